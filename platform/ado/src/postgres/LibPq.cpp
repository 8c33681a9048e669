#include "postgres/LibPq.h"

#include "postgres/Error.h"

#include <quorvel/rtl/LibraryTable.h>

namespace ado::postgres {

const TLibPq& LibPq() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TLibPq table = rtl::LoadLibraryTable<TLibPq>(
      "libpq.so.5",
      [](auto& Table, const auto& Resolve) {
#define QV_RESOLVE(Name) Resolve(Table.Name, #Name);
        QV_LIBPQ_FUNCTIONS(QV_RESOLVE)
#undef QV_RESOLVE
      },
      &RaiseNotLoaded);
  return table;
}

} // namespace ado::postgres
