// The clientdata library's unit (client data sets), listed by every module that uses the library,
// in the module's start-up order after the units clientdata depends on.
#pragma once

#include <quorvel/clientdata/Export.h>

#include <quorvel/rtl/Module.h>

namespace cds {

// The unit "clientdata". It has no start-up or clean-up work today: the library keeps no state
// that loading would have to bring up; state it gains belongs in this unit's start-up and
// clean-up, never in a static constructor.
QV_CDS_EXPORT extern const rtl::TUnit ClientDataUnit;

} // namespace cds
