// The clientdata library's unit: constant data, so that loading the library runs nothing.
#include "clientdata/Unit.h"

namespace cds {

constinit const rtl::TUnit ClientDataUnit{"clientdata", nullptr, nullptr};

} // namespace cds
