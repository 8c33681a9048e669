#include "mariadb/LibMariaDb.h"

#include "mariadb/Error.h"

#include "rtl/Message.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace ado::mariadb {

namespace {

constexpr const char* LibraryName = "libmariadb.so.3";

TLibMariaDb Load() {
  void* library = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    RaiseNotLoaded(LibraryName, reason != nullptr ? reason : "the loader gave no reason");
  }
  // Closed only if a function is missing; once whole, the table keeps the library for good.
  TLibMariaDb table;
  const auto resolve = [library](auto& Pointer, const char* Name) {
    void* symbol = ::dlsym(library, Name);
    if (symbol == nullptr) {
      ::dlclose(library);
      RaiseNotLoaded(LibraryName, "it has no function " + rtl::Quoted(Name));
    }
    Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(symbol);
  };
#define QV_LIBMARIADB_RESOLVE(Name) resolve(table.Name, #Name);
  QV_LIBMARIADB_FUNCTIONS(QV_LIBMARIADB_RESOLVE)
#undef QV_LIBMARIADB_RESOLVE
  return table;
}

} // namespace

const TLibMariaDb& LibMariaDb() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TLibMariaDb table = Load();
  return table;
}

} // namespace ado::mariadb
