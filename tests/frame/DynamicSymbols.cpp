// The dynamic symbol table reader of the visible-name tests: section headers, .dynsym and its
// string table, names demangled with the C++ runtime's demangler.
#include "DynamicSymbols.h"

#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qvtest {

namespace {

// The runtime's demangler hands back a malloc'ed buffer, so the unique_ptr releases it with
// std::free. A name it rejects, such as the plain C name "Initialize", leaves a non-zero status
// and is returned unchanged.
std::string Demangled(const char* Name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(Name, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(Name);
}

// Copies a T out of the file's bytes after checking that it lies wholly inside them. The memcpy
// matters because a file offset need not be aligned for T.
template <class T>
T At(const std::vector<char>& Data, std::size_t Offset, const std::string& File) {
  if (Offset + sizeof(T) > Data.size())
    throw std::runtime_error("[" + File + "] is cut short at offset [" + std::to_string(Offset) +
                             "]");
  T value;
  std::memcpy(&value, Data.data() + Offset, sizeof(T));
  return value;
}

} // namespace

TDynamicSymbols ReadDynamicSymbols(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read [" + File + "]");
  const std::vector<char> data{std::istreambuf_iterator<char>(in), {}};
  const auto header = At<Elf64_Ehdr>(data, 0, File);
  // Everything after this check reads Elf64 structures, whose layout does not fit a 32-bit file.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error("[" + File + "] is no 64-bit ELF file");

  std::vector<Elf64_Shdr> sections;
  for (int i = 0; i < header.e_shnum; ++i)
    sections.push_back(At<Elf64_Shdr>(data, header.e_shoff + i * sizeof(Elf64_Shdr), File));
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM)
      continue;
    // For a SHT_DYNSYM section, sh_link is the index of the section holding its names.
    const Elf64_Shdr& strings = sections.at(section.sh_link);
    TDynamicSymbols symbols;
    // Starts one entry in, because entry 0 of an ELF symbol table is the reserved null symbol.
    for (std::size_t at = sizeof(Elf64_Sym); at < section.sh_size; at += sizeof(Elf64_Sym)) {
      const auto symbol = At<Elf64_Sym>(data, section.sh_offset + at, File);
      if (symbol.st_name >= strings.sh_size)
        throw std::runtime_error("[" + File + "] has a symbol name outside its string table");
      const std::string name = Demangled(data.data() + strings.sh_offset + symbol.st_name);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      const int visibility = ELF64_ST_VISIBILITY(symbol.st_other);
      // Tested before binding and visibility: an undefined symbol is usually global and default
      // too, and would otherwise be counted as defined.
      if (symbol.st_shndx == SHN_UNDEF)
        symbols.Undefined.insert(name);
      else if ((binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE) &&
               (visibility == STV_DEFAULT || visibility == STV_PROTECTED))
        symbols.Defined.insert(name);
    }
    return symbols;
  }
  throw std::runtime_error("[" + File + "] has no dynamic symbol table");
}

} // namespace qvtest
