#include "mariadb/LibMariaDb.h"

#include "mariadb/Error.h"

#include <quorvel/rtl/LibraryTable.h>

namespace ado::mariadb {

const TLibMariaDb& LibMariaDb() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TLibMariaDb table = rtl::LoadLibraryTable<TLibMariaDb>(
      "libmariadb.so.3",
      [](auto& Table, const auto& Resolve) {
#define QV_RESOLVE(Name) Resolve(Table.Name, #Name);
        QV_LIBMARIADB_FUNCTIONS(QV_RESOLVE)
#undef QV_RESOLVE
      },
      &RaiseNotLoaded);
  return table;
}

} // namespace ado::mariadb
