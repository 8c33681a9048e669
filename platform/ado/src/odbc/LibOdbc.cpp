#include "odbc/LibOdbc.h"

#include "odbc/Error.h"

#include <quorvel/rtl/LibraryTable.h>

namespace ado::odbc {

const TLibOdbc& LibOdbc() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TLibOdbc table = rtl::LoadLibraryTable<TLibOdbc>(
      "libodbc.so.2",
      [](auto& Table, const auto& Resolve) {
#define QV_RESOLVE(Name) Resolve(Table.Name, #Name);
        QV_LIBODBC_FUNCTIONS(QV_RESOLVE)
#undef QV_RESOLVE
      },
      &RaiseNotLoaded);
  return table;
}

} // namespace ado::odbc
