// The interbase library's unit (the InterBase family of data sets), listed by every module that
// uses the library, in the module's start-up order after the units interbase depends on.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/rtl/Module.h>

namespace ib {

// The unit "interbase". It has no start-up or clean-up work: the embedded engine is prepared
// on the first attach, and it is shut down when the process exits rather than here, because
// once shut down the engine cannot be started again in the same process, and a host may stop
// a module and start it again. The library is never unmapped before exit (it is linked
// nodelete), so unloading the last module that required it does not run that shutdown early.
QV_IB_EXPORT extern const rtl::TUnit IBUnit;

} // namespace ib
