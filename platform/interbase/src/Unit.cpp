// The interbase library's unit: constant data, so that loading the library runs nothing.
#include <quorvel/interbase/Unit.h>

namespace ib {

constinit const rtl::TUnit IBUnit{"interbase", nullptr, nullptr};

} // namespace ib
