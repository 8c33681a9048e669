// The clientdata library's unit: constant data, so that loading the library runs nothing.
#include <quorvel/clientdata/Unit.h>

namespace cds {

constinit const rtl::TUnit ClientDataUnit{"clientdata", nullptr, nullptr};

} // namespace cds
