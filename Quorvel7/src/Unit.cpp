// The base module's units: constant data, so that loading the base module runs nothing.
#include <quorvel/Quorvel7/Unit.h>

namespace Qvlindex {
constinit const rtl::TUnit QvlindexUnit{"Qvlindex", nullptr, nullptr};
} // namespace Qvlindex

namespace Qvlset {
constinit const rtl::TUnit QvlsetUnit{"Qvlset", nullptr, nullptr};
} // namespace Qvlset
