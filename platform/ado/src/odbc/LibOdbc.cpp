#include "odbc/LibOdbc.h"

#include "odbc/Error.h"

#include "rtl/Message.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace ado::odbc {

namespace {

constexpr const char* LibraryName = "libodbc.so.2";

TLibOdbc Load() {
  void* library = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    RaiseNotLoaded(LibraryName, reason != nullptr ? reason : "the loader gave no reason");
  }
  // Closed only if a function is missing; once whole, the table keeps the driver manager for good.
  TLibOdbc table;
  const auto resolve = [library](auto& Pointer, const char* Name) {
    void* symbol = ::dlsym(library, Name);
    if (symbol == nullptr) {
      ::dlclose(library);
      RaiseNotLoaded(LibraryName, "it has no function " + rtl::Quoted(Name));
    }
    Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(symbol);
  };
#define QV_LIBODBC_RESOLVE(Name) resolve(table.Name, #Name);
  QV_LIBODBC_FUNCTIONS(QV_LIBODBC_RESOLVE)
#undef QV_LIBODBC_RESOLVE
  return table;
}

} // namespace

const TLibOdbc& LibOdbc() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TLibOdbc table = Load();
  return table;
}

} // namespace ado::odbc
