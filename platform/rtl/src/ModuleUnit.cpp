// The rtl library's unit: constant data, so that loading rtl runs nothing.
#include <quorvel/rtl/Module.h>

namespace rtl {

constinit const TUnit RtlUnit{"rtl", nullptr, nullptr};

} // namespace rtl
