// The ado library's unit (the ADO family of data sets), listed by every module that uses the
// library, in the module's start-up order after the units ado depends on.
#pragma once

#include <quorvel/ado/Export.h>

#include <quorvel/rtl/Module.h>

namespace ado {

// The unit "ado". It has no start-up or clean-up work today: the library keeps no state
// that loading would have to bring up; state it gains belongs in this unit's start-up and
// clean-up, never in a static constructor.
QV_ADO_EXPORT extern const rtl::TUnit AdoUnit;

} // namespace ado
