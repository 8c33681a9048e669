// The interbase library's unit (the InterBase family of data sets), listed by every module that
// uses the library, in the module's start-up order after the units interbase depends on.
#pragma once

#include "interbase_export.h"

#include "rtl/Module.h"

namespace ib {

// The unit "interbase". It has no start-up or clean-up work today: the library keeps no state
// that loading would have to bring up; state it gains belongs in this unit's start-up and
// clean-up, never in a static constructor.
QV_IB_EXPORT extern const rtl::TUnit IBUnit;

} // namespace ib
