// The units of the base module Quorvel7, Qvlindex and then Qvlset, listed in this order by
// every module that uses the base module, after the platform units they depend on.
#pragma once

#include <quorvel/Quorvel7/Export.h>

#include <quorvel/rtl/Module.h>

namespace Qvlindex {
// The unit "Qvlindex": index descriptions. No start-up or clean-up work: it keeps no state.
QV_QUORVEL7_EXPORT extern const rtl::TUnit QvlindexUnit;
} // namespace Qvlindex

namespace Qvlset {
// The unit "Qvlset": find index, panels, dialog. No start-up or clean-up work: no state.
QV_QUORVEL7_EXPORT extern const rtl::TUnit QvlsetUnit;
} // namespace Qvlset
