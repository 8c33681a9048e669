#include "postgres/LibPq.h"

#include "postgres/Error.h"

#include "rtl/Message.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace ado::postgres {

namespace {

constexpr const char* LibraryName = "libpq.so.5";

TLibPq Load() {
  void* library = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    RaiseNotLoaded(LibraryName, reason != nullptr ? reason : "the loader gave no reason");
  }
  // Closed only if a function is missing; once whole, the table keeps libpq for good.
  TLibPq table;
  const auto resolve = [library](auto& Pointer, const char* Name) {
    void* symbol = ::dlsym(library, Name);
    if (symbol == nullptr) {
      ::dlclose(library);
      RaiseNotLoaded(LibraryName, "it has no function " + rtl::Quoted(Name));
    }
    Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(symbol);
  };
#define QV_LIBPQ_RESOLVE(Name) resolve(table.Name, #Name);
  QV_LIBPQ_FUNCTIONS(QV_LIBPQ_RESOLVE)
#undef QV_LIBPQ_RESOLVE
  return table;
}

} // namespace

const TLibPq& LibPq() {
  // Initialised on the first call, not at load; a throwing first call leaves it to the next.
  static const TLibPq table = Load();
  return table;
}

} // namespace ado::postgres
