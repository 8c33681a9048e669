#include "Icu.h"

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/LibraryTable.h>

#include <unicode/uvernum.h>

// Name as ICU's headers rename it: with the version suffix, as the library exports it.
#define QV_ICU_EXPORTED_NAME(Name) QV_ICU_QUOTED(Name)
#define QV_ICU_QUOTED(Name) #Name

namespace rtl {

namespace {

[[noreturn]] void RaiseNotLoaded(std::string_view Library, const std::string& Reason) {
  throw Exception("the Unicode library " + Quoted(Library) + " cannot be loaded: " + Reason);
}

} // namespace

const TIcu& Icu() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TIcu table = LoadLibraryTable<TIcu>(
      "libicuuc.so." U_ICU_VERSION_SHORT,
      [](auto& Table, const auto& Resolve) {
#define QV_RESOLVE(Name) Resolve(Table.Name, QV_ICU_EXPORTED_NAME(Name));
        QV_ICU_FUNCTIONS(QV_RESOLVE)
#undef QV_RESOLVE
      },
      &RaiseNotLoaded);
  return table;
}

} // namespace rtl
