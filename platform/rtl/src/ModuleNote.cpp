// Reading a module file's note without mapping the file: the ELF header, the program headers
// and the note segments, each checked against the file's size before it is used. Each part is
// one positioned read.
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Module.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace rtl {

namespace {

[[noreturn]] void NoNote(const std::string& FileName, const std::string& Why) {
  throw EPackageError("cannot read the version of module " + Quoted(FileName) + ": " + Why);
}

// Reads up to Size bytes at Offset of the file Fd into Out; answers how many there were (fewer
// where the file ends, or where it cannot be read).
std::size_t ReadAt(int Fd, std::uint64_t Offset, void* Out, std::size_t Size) {
  std::size_t done = 0;
  while (done < Size) {
    const ssize_t got =
        ::pread(Fd, static_cast<char*>(Out) + done, Size - done, static_cast<off_t>(Offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

constexpr std::uint64_t AlignUp(std::uint64_t Value, std::uint64_t Alignment) noexcept {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// The module note among the notes of Segment, or null.
const TModuleNote* FindNote(const std::vector<char>& Segment, std::uint64_t Alignment) {
  std::uint64_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= Segment.size()) {
    Elf64_Nhdr header;
    std::memcpy(&header, Segment.data() + at, sizeof header);
    const std::uint64_t name = at + sizeof header;
    const std::uint64_t description = name + AlignUp(header.n_namesz, Alignment);
    const std::uint64_t next = description + AlignUp(header.n_descsz, Alignment);
    if (description > Segment.size() || next > Segment.size())
      return nullptr; // a torn note ends the walk
    if (header.n_type == ModuleNoteType && header.n_namesz == 8 &&
        header.n_descsz == sizeof(TModuleNote) - 20 &&
        std::memcmp(Segment.data() + name, "Quorvel", 8) == 0)
      return reinterpret_cast<const TModuleNote*>(Segment.data() + at);
    at = next;
  }
  return nullptr;
}

} // namespace

TModuleVersion ReadModuleVersion(const std::string& FileName) {
  const int file = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    NoNote(FileName, std::strerror(errno));
  const TScopeExit close([file]() noexcept { ::close(file); });
  Elf64_Ehdr header;
  if (ReadAt(file, 0, &header, sizeof header) != sizeof header ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr))
    NoNote(FileName, "not a 64-bit ELF file");
  // All program headers in one read; those past the file's end are missing.
  std::vector<Elf64_Phdr> programs(header.e_phnum);
  const std::size_t whole =
      ReadAt(file, header.e_phoff, programs.data(), programs.size() * sizeof(Elf64_Phdr)) /
      sizeof(Elf64_Phdr);
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    if (i >= whole)
      NoNote(FileName, "its program headers are cut short");
    const Elf64_Phdr& program = programs[i];
    // Notes are small; a segment claiming more than a page of them is not read.
    if (program.p_type != PT_NOTE || program.p_filesz > 4096)
      continue;
    std::vector<char> segment(program.p_filesz);
    if (ReadAt(file, program.p_offset, segment.data(), segment.size()) != segment.size())
      NoNote(FileName, "its notes are cut short");
    // Aligned(8) copy: the note is read from a buffer of chars.
    if (const TModuleNote* found = FindNote(segment, program.p_align == 8 ? 8 : 4)) {
      TModuleNote note;
      std::memcpy(&note, found, sizeof note);
      if (note.Format != ModuleTableFormat)
        NoNote(FileName, "its table format is " + std::to_string(note.Format) + ", not " +
                             std::to_string(ModuleTableFormat));
      return note.FileVersion;
    }
  }
  NoNote(FileName, "it carries no module note");
}

} // namespace rtl
