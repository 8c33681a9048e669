// Reads a shared library's dynamic symbol table from its file, as the system's loader sees it,
// so that tests can hold a module's visible names against the list it is meant to export.
#pragma once

#include <set>
#include <string>

namespace qvtest {

struct TDynamicSymbols {
  std::set<std::string> Defined;   // names the library makes visible, demangled
  std::set<std::string> Undefined; // names it takes from other libraries, demangled
};

// The dynamic symbols of the 64-bit ELF file File: defined ones of global, weak or unique
// binding and default or protected visibility, and undefined ones. Raises std::runtime_error
// naming the file when it cannot be read or is no 64-bit ELF file with a dynamic symbol table.
TDynamicSymbols ReadDynamicSymbols(const std::string& File);

} // namespace qvtest
