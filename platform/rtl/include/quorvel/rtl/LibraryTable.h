// How a library of the platform loads an outside library on its first use instead of at its
// own start (an engine's client library, ICU): the library opened by its soname with the
// loader's usual search, one pointer per function the caller uses resolved by name into the
// caller's table of them, and the library kept for the life of the process once whole.
#pragma once

#include <quorvel/rtl/Message.h>

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace rtl {

// Opens Library (a soname) and answers a table (TTable) whose pointers Fill sets: Fill is
// called with the table and a function Resolve(Pointer, Name) that sets one pointer to the
// library's function called Name. Raises through RaiseNotLoaded(Library, Reason), which does
// not return, when the library cannot be opened or lacks a function (the library is closed
// again then).
template <class TTable, class TFill>
TTable LoadLibraryTable(const char* Library, TFill&& Fill,
                        void (*RaiseNotLoaded)(std::string_view, const std::string&)) {
  void* library = ::dlopen(Library, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    RaiseNotLoaded(Library, reason != nullptr ? reason : "the loader gave no reason");
  }
  TTable table;
  const auto resolve = [&](auto& Pointer, const char* Name) {
    void* symbol = ::dlsym(library, Name);
    if (symbol == nullptr) {
      ::dlclose(library);
      RaiseNotLoaded(Library, "it has no function " + rtl::Quoted(Name));
    }
    Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(symbol);
  };
  Fill(table, resolve);
  return table;
}

} // namespace rtl
