// The db library's unit (data sets, fields, index definitions and key matching), listed by every
// module that uses the library, in the module's start-up order after the units db depends on.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/rtl/Module.h>

namespace db {

// The unit "db". It has no start-up or clean-up work today: the library keeps no state
// that loading would have to bring up; state it gains belongs in this unit's start-up and
// clean-up, never in a static constructor.
QV_DB_EXPORT extern const rtl::TUnit DbUnit;

} // namespace db
