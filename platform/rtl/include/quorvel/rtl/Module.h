// The module runtime: units, module tables, the loader and the list of loaded modules.
//
// A unit is a named pair of start-up and clean-up operations; every library with state of its
// own (the palette, engine handles) keeps that state in a unit, so that mapping a library runs
// nothing. A module is a shared library that answers one plain C entry point, QvModuleTable,
// with a constant table: its name, description, version, flags, the modules it requires, every
// unit it uses (those of its required modules included) in the order they must start, its own
// unit last, its resources and its design-time Register. Two more entry points, Initialize and
// Finalize, start and clean up those units through the runtime, which counts the units' users
// so that a unit shared by several modules starts once and is cleaned up with its last user.
//
// The loader opens a module file with the modules it requires (found beside it), checks each
// step on its own and closes everything again when a step fails, raising EPackageError with
// the file and what was missing in brackets. Loading starts no unit. While the module is
// mapped it is in the runtime's list of loaded modules; the loader enters it there once it is
// checked and takes it out before unmapping it, on the module's behalf, so that no code of
// the module runs at mapping time.
//
// Everything here runs on the host's one thread; the runtime takes no locks.
#pragma once

#include <quorvel/rtl/Export.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Resource.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// One unit of a library, defined once as constant data in that library and listed by address
// in the table of every module that uses it; the address is the unit's identity.
struct TUnit {
  std::string_view Name; // the unit's name, e.g. "vcl" or "QvlIBSet"
  void (*Startup)();     // brings the unit's state up; null when the unit has none
  void (*Cleanup)();     // releases that state; null when the unit has none
};

// A four-part version as a module carries it (1.14.0.0).
struct TModuleVersion {
  std::uint16_t Major;   // incompatible changes
  std::uint16_t Minor;   // compatible additions
  std::uint16_t Release; // fixes
  std::uint16_t Build;   // the build number
};

// Where a module may be used; a module carries a combination of these.
enum TModuleFlag : std::uint32_t {
  mfDesignTime = 1u << 0, // the development environment may load it and call Register
  mfRunTime = 1u << 1,    // an application may load it and use its classes
};

// The table layout this runtime reads; a module built for another layout is refused.
inline constexpr std::uint32_t ModuleTableFormat = 1;

// A module's table: constant data in the module, answered by its QvModuleTable entry point.
struct TModuleTable {
  std::uint32_t Format;                       // ModuleTableFormat when the module was built
  std::string_view Name;                      // the module's name, e.g. "QuorvelIB7"
  std::string_view Description;               // shown by hosts, e.g. "Quorvel Components (ADO)"
  TModuleVersion FileVersion;                 // version of the module file
  TModuleVersion ProductVersion;              // version of the product it belongs to
  std::uint32_t Flags;                        // TModuleFlag values or-ed together
  std::span<const std::string_view> Requires; // required modules by name, in load order
  std::span<const TUnit* const> Units;        // every unit used, in start order, own unit last
  std::span<const TResource> Resources;       // named resources, e.g. palette pictures
  void (*Register)();                         // design-time registration; null when none
};

// The names of a module's entry points, all extern "C".
inline constexpr const char* ModuleTableEntry = "QvModuleTable"; // const TModuleTable* ()
inline constexpr const char* InitializeEntry = "Initialize";     // void ()
inline constexpr const char* FinalizeEntry = "Finalize";         // void ()

// A module file that cannot be loaded: absent, not a module, a broken table, a required
// module missing. The message names the file and what was missing, values in brackets.
class QV_RTL_EXPORT EPackageError : public Exception {
public:
  using Exception::Exception;
  ~EPackageError() override;
};

// Starts the units of Table in its order: each unit that no started module uses yet is
// started, the others only gain a user. Does nothing when Table's units are already up.
// When a start-up raises, the units this call started are cleaned up again in reverse order
// (a failure of those clean-ups is dropped), no use is counted, and the start-up's exception
// travels on unchanged.
QV_RTL_EXPORT void InitializeUnits(const TModuleTable& Table);
// Releases the units of Table in reverse order: each unit whose last user this was is cleaned
// up. Does nothing when Table's units are not up. Every clean-up runs even when one raises;
// the first failure is raised again at the end.
QV_RTL_EXPORT void FinalizeUnits(const TModuleTable& Table);
// True while Table's units are up (between InitializeUnits and FinalizeUnits).
QV_RTL_EXPORT bool UnitsInitialized(const TModuleTable& Table) noexcept;
// True while Unit has at least one started module using it.
QV_RTL_EXPORT bool UnitStarted(const TUnit& Unit) noexcept;

// The rtl library's unit, first in every module's table. No start-up or clean-up work: the
// runtime's own state is built on first use and holds nothing once the last module is gone.
QV_RTL_EXPORT extern const TUnit RtlUnit;

// The file name of the module called Name: "lib" + Name + ".so".
QV_RTL_EXPORT std::string ModuleFileName(std::string_view Name);
// The folders of the module search path QUORVEL_MODULE_PATH (separated by ':'), in order, empty
// entries left out; none when it is unset. A host looks there for a module by name first.
QV_RTL_EXPORT std::vector<std::string> ModulePathFolders();
// The file name (the shared-object name) of the tree's library called Name, as a module lists
// it among its required modules: the project's prefix, the name, and the library version,
// "libquorvel-interbase.so.1.14"; a name that carries the suite's name already keeps it,
// "libQuorvel7.so.1.14". The rule is the build's (cmake/QvLibrary.cmake), passed in from there.
QV_RTL_EXPORT std::string LibraryFileName(std::string_view Name);

// The type of a module note among the notes of the owner "Quorvel".
inline constexpr std::uint32_t ModuleNoteType = 0x51560001;
// The note a module file carries beside its table, so that a host reads the module's version
// without mapping it (and so without the libraries it requires): an ELF note of the owner
// "Quorvel" and the type ModuleNoteType in an allocated section (QV_MODULE_NOTE), whose
// description is the table format and the file version.
struct TModuleNote {
  std::uint32_t NameSize = 8;          // "Quorvel" and its terminating zero
  std::uint32_t DescriptionSize = 12;  // Format and FileVersion
  std::uint32_t Type = ModuleNoteType; // the note's kind for its owner
  char Owner[8] = {'Q', 'u', 'o', 'r', 'v', 'e', 'l', '\0'};
  std::uint32_t Format = ModuleTableFormat; // the table layout the module was built for
  TModuleVersion FileVersion;               // as the module's table says
};
static_assert(sizeof(TModuleNote) == 32);

// The file version in the module note of the module file FileName, read from the file without
// mapping it. Raises EPackageError naming the file when it cannot be read, is no ELF file of
// this machine's kind, or carries no module note (or one of another table format).
QV_RTL_EXPORT TModuleVersion ReadModuleVersion(const std::string& FileName);

// A module mapped by the loader. It belongs to its TModuleHandle; while that lives the module
// is in the runtime's list of loaded modules.
class QV_RTL_EXPORT TModule {
public:
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;
  ~TModule();

  const std::string& FileName() const noexcept { return FileName_; } // absolute path
  const TModuleTable& Table() const noexcept { return *Table_; }
  std::string_view Name() const noexcept { return Table_->Name; }

  // Calls the module's Initialize entry point; a unit's start-up failure arrives unchanged.
  void Initialize() const;
  // Calls the module's Finalize entry point; a clean-up failure arrives unchanged.
  void Finalize() const;
  // True while the module's units are up.
  bool Initialized() const noexcept { return UnitsInitialized(*Table_); }
  // Calls the module's Register; does nothing for a module without one. Failures travel
  // to the caller unchanged.
  void Register() const;

  // The module's resource of kind Type called Name (matched in upper case), or null.
  const TResource* FindResource(TResourceType Type, std::string_view Name) const;
  // True when Address lies in this module's image (its code or constant data).
  bool Contains(const void* Address) const noexcept;

private:
  friend struct TModuleLoader;
  struct TCloseLibrary {
    void operator()(void* Library) const noexcept; // dlclose
  };
  using TLibrary = std::unique_ptr<void, TCloseLibrary>;

  TModule() = default;

  std::string FileName_;                // the absolute path the module was loaded from
  std::vector<TLibrary> Required_;      // required modules held open, in the table's order
  TLibrary Library_;                    // the module itself; closed before the required ones
  const TModuleTable* Table_ = nullptr; // in the module's image
  void (*Initialize_)() = nullptr;      // the module's Initialize entry point
  void (*Finalize_)() = nullptr;        // the module's Finalize entry point
  const void* Base_ = nullptr;          // load address of the image, for Contains
};

// Unloads a module: finalizes it when its units are still up (a clean-up failure at this
// point is dropped, since unloading cannot fail), tells the module-unload procedures, takes
// it out of the list of loaded modules and unmaps it with its required modules.
struct QV_RTL_EXPORT TUnloadModule {
  void operator()(TModule* Module) const noexcept;
};
using TModuleHandle = std::unique_ptr<TModule, TUnloadModule>;

// Loads the module file FileName (made absolute) with its required modules, found beside it
// as ModuleFileName(name), and enters it in the list of loaded modules. Starts no unit.
// Raises EPackageError, after closing whatever it had opened, when the file is absent, cannot
// be mapped, has no QvModuleTable, Initialize or Finalize entry point, answers no table or one
// of another format, no name or no units, a null unit, a required module that is absent or
// cannot be mapped, or a module of the same name that is already loaded.
QV_RTL_EXPORT TModuleHandle LoadModule(const std::string& FileName);

// The loaded modules in the order they were loaded; valid until one of them is unloaded.
QV_RTL_EXPORT std::vector<const TModule*> LoadedModules();
// The loaded module called Name, or null.
QV_RTL_EXPORT const TModule* FindModule(std::string_view Name) noexcept;
// The loaded module whose image holds Address (a class's metaclass, say), or null.
QV_RTL_EXPORT const TModule* FindModuleOf(const void* Address) noexcept;

// Told of each module about to be unmapped, after its units were finalized, so that a
// library can drop what it holds of the module (the palette its classes). Must not raise.
using TModuleUnloadProc = void (*)(const TModule& Module);
// Adds Proc to the procedures told of unloading; adding it twice tells it twice.
QV_RTL_EXPORT void AddModuleUnloadProc(TModuleUnloadProc Proc);
// Removes one addition of Proc; does nothing when it was not added.
QV_RTL_EXPORT void RemoveModuleUnloadProc(TModuleUnloadProc Proc) noexcept;

} // namespace rtl

// Defines the module note of a module (see rtl::TModuleNote) with the file version Version, a
// constant expression. Expand it once per module, at namespace scope.
#define QV_MODULE_NOTE(Version)                                                                    \
  [[gnu::used, gnu::section(".note.quorvel.module"),                                               \
    gnu::aligned(4)]] constinit const ::rtl::TModuleNote QvModuleNote {                            \
    .FileVersion = (Version)                                                                       \
  }

// Defines the three entry points of a module whose table is the constant Table, exported with
// the module's export macro Export. Expand it once per module, at namespace scope outside any
// namespace.
#define QV_MODULE_ENTRY_POINTS(Export, Table)                                                      \
  extern "C" Export const ::rtl::TModuleTable* QvModuleTable() {                                   \
    return &(Table);                                                                               \
  }                                                                                                \
  extern "C" Export void Initialize() {                                                            \
    ::rtl::InitializeUnits(Table);                                                                 \
  }                                                                                                \
  extern "C" Export void Finalize() {                                                              \
    ::rtl::FinalizeUnits(Table);                                                                   \
  }
