// The module loader: maps a module file with its required modules, checks each step on its
// own, and keeps the runtime's list of loaded modules. Every failure closes what was opened
// and names the file and what was missing in brackets.
#include <quorvel/rtl/Module.h>

#include <quorvel/rtl/Message.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>

namespace rtl {

namespace {

struct TLoaderState {
  std::vector<const TModule*> Loaded;         // mapped modules, in load order
  std::vector<TModuleUnloadProc> UnloadProcs; // told before a module is unmapped
};

TLoaderState& LoaderState() {
  static TLoaderState State;
  return State;
}

// The text of the loader's last failure; dlerror's answer is consumed by reading it.
std::string LastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown failure";
}

// The load address of the image that holds Address, or null when none does.
const void* ImageBaseOf(const void* Address) noexcept {
  Dl_info info{};
  if (Address == nullptr || dladdr(Address, &info) == 0)
    return nullptr;
  return info.dli_fbase;
}

// The load address of the image Library was opened on, or null.
const void* ImageBaseOfLibrary(void* Library) noexcept {
  link_map* map = nullptr;
  if (dlinfo(Library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
    return nullptr;
  return ImageBaseOf(map->l_ld);
}

} // namespace

void TModule::TCloseLibrary::operator()(void* Library) const noexcept {
  dlclose(Library);
}

TModule::~TModule() = default;

void TModule::Initialize() const {
  Initialize_();
}

void TModule::Finalize() const {
  Finalize_();
}

void TModule::Register() const {
  if (Table_->Register != nullptr)
    Table_->Register();
}

const TResource* TModule::FindResource(TResourceType Type, std::string_view Name) const {
  return rtl::FindResource(Table_->Resources, Type, Name);
}

bool TModule::Contains(const void* Address) const noexcept {
  return Base_ != nullptr && ImageBaseOf(Address) == Base_;
}

// Builds a TModule step by step; each failing step raises, and the half-built module's
// destructor closes whatever it had opened.
struct TModuleLoader {
  // The entry point Name of Module's own image (never one of its required modules'), or
  // raises EPackageError naming the entry point and the file.
  static void* Entry(const TModule& Module, const char* Name) {
    void* entry = dlsym(Module.Library_.get(), Name);
    if (entry == nullptr || ImageBaseOf(entry) != Module.Base_)
      throw EPackageError("no entry point " + rtl::Quoted(Name) + " in module " +
                          rtl::Quoted(Module.FileName_));
    return entry;
  }

  // Checks that the table answered for Module can be read by this runtime.
  static void CheckTable(const TModule& Module) {
    const TModuleTable* table = Module.Table_;
    const std::string& file = Module.FileName_;
    if (table == nullptr)
      throw EPackageError("module " + rtl::Quoted(file) + " answers no unit table");
    if (table->Format != ModuleTableFormat)
      throw EPackageError("module " + rtl::Quoted(file) + " has table format [" +
                          std::to_string(table->Format) + "], expected [" +
                          std::to_string(ModuleTableFormat) + "]");
    if (table->Name.empty())
      throw EPackageError("module " + rtl::Quoted(file) + " has no name in its unit table");
    if (table->Units.empty())
      throw EPackageError("module " + rtl::Quoted(file) + " lists no units");
    for (std::size_t i = 0; i < table->Units.size(); ++i)
      if (table->Units[i] == nullptr)
        throw EPackageError("module " + rtl::Quoted(file) + " lists no unit at position [" +
                            std::to_string(i) + "]");
    if (const TModule* other = FindModule(table->Name))
      throw EPackageError("module " + rtl::Quoted(table->Name) + " of " + rtl::Quoted(file) +
                          " is already loaded from " + rtl::Quoted(other->FileName()));
  }

  // The library Name already mapped under one of its file names (a module's, then a platform
  // library's), or null. The process's list of mapped images is read, and the one found is
  // opened by its path: a bare file name would have the loader try every folder of its search
  // path first.
  static TModule::TLibrary MappedRequired(std::string_view Name) {
    for (const std::string& fileName : {ModuleFileName(Name), LibraryFileName(Name)}) {
      const std::string path = MappedPath(fileName);
      if (path.empty())
        continue;
      if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD))
        return TModule::TLibrary(library);
    }
    return TModule::TLibrary();
  }

  // The path of the mapped image whose file is called FileName, or empty when none is.
  static std::string MappedPath(const std::string& FileName) {
    struct TSearch {
      const std::string* FileName;
      std::string Path;
    } search{&FileName, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* Info, std::size_t, void* Data) -> int {
          auto* search = static_cast<TSearch*>(Data);
          const std::string_view path = Info->dlpi_name != nullptr ? Info->dlpi_name : "";
          const std::size_t slash = path.rfind('/');
          if (path.empty() ||
              path.substr(slash == std::string_view::npos ? 0 : slash + 1) != *search->FileName)
            return 0;
          search->Path = path;
          return 1;
        },
        &search);
    return search.Path;
  }

  // The file of the library Name beside the module in Folder, under one of its file names, or
  // the module file name's path when neither is there.
  static std::filesystem::path RequiredBeside(std::string_view Name,
                                              const std::filesystem::path& Folder) {
    const std::filesystem::path library = Folder / LibraryFileName(Name);
    std::error_code error;
    if (std::filesystem::is_regular_file(library, error))
      return library;
    return Folder / ModuleFileName(Name);
  }

  // Opens each required module: the one already mapped under its file name, else the file
  // beside the module.
  static void OpenRequired(TModule& Module, const std::filesystem::path& Folder) {
    for (std::string_view name : Module.Table_->Requires) {
      TModule::TLibrary library = MappedRequired(name);
      if (!library) {
        const std::filesystem::path beside = RequiredBeside(name, Folder);
        std::error_code error;
        if (!std::filesystem::is_regular_file(beside, error))
          throw EPackageError("required module " + rtl::Quoted(name) + " of module " +
                              rtl::Quoted(Module.FileName_) +
                              " not found: " + rtl::Quoted(beside.string()));
        library.reset(dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (!library)
          throw EPackageError("cannot load required module " + rtl::Quoted(name) + " of module " +
                              rtl::Quoted(Module.FileName_) + ": " +
                              rtl::Quoted(LastLoaderError()));
      }
      Module.Required_.push_back(std::move(library));
    }
  }

  static TModuleHandle Load(const std::string& FileName) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(fs::path(FileName), error).lexically_normal();
    if (error)
      path = FileName;
    std::unique_ptr<TModule> module(new TModule());
    module->FileName_ = path.string();
    if (!fs::is_regular_file(path, error))
      throw EPackageError("module file " + rtl::Quoted(module->FileName_) + " not found");

    module->Library_.reset(dlopen(module->FileName_.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!module->Library_)
      throw EPackageError("cannot load module " + rtl::Quoted(module->FileName_) + ": " +
                          rtl::Quoted(LastLoaderError()));
    module->Base_ = ImageBaseOfLibrary(module->Library_.get());

    using TTableQuery = const TModuleTable* (*)();
    using TProc = void (*)();
    auto query = reinterpret_cast<TTableQuery>(Entry(*module, ModuleTableEntry));
    module->Initialize_ = reinterpret_cast<TProc>(Entry(*module, InitializeEntry));
    module->Finalize_ = reinterpret_cast<TProc>(Entry(*module, FinalizeEntry));
    module->Table_ = query();
    CheckTable(*module);
    OpenRequired(*module, path.parent_path());

    LoaderState().Loaded.push_back(module.get());
    return TModuleHandle(module.release());
  }
};

TModuleHandle LoadModule(const std::string& FileName) {
  return TModuleLoader::Load(FileName);
}

void TUnloadModule::operator()(TModule* Module) const noexcept {
  if (Module == nullptr)
    return;
  if (Module->Initialized()) {
    try {
      Module->Finalize();
    } catch (...) {
      // Unloading cannot fail; the units are down whatever their clean-up answered.
    }
  }
  const std::vector<TModuleUnloadProc> procs = LoaderState().UnloadProcs; // a proc may leave
  for (TModuleUnloadProc proc : procs)
    proc(*Module);
  auto& loaded = LoaderState().Loaded;
  loaded.erase(std::remove(loaded.begin(), loaded.end(), Module), loaded.end());
  delete Module;
}

std::vector<const TModule*> LoadedModules() {
  return LoaderState().Loaded;
}

const TModule* FindModule(std::string_view Name) noexcept {
  for (const TModule* module : LoaderState().Loaded)
    if (module->Name() == Name)
      return module;
  return nullptr;
}

const TModule* FindModuleOf(const void* Address) noexcept {
  for (const TModule* module : LoaderState().Loaded)
    if (module->Contains(Address))
      return module;
  return nullptr;
}

void AddModuleUnloadProc(TModuleUnloadProc Proc) {
  LoaderState().UnloadProcs.push_back(Proc);
}

void RemoveModuleUnloadProc(TModuleUnloadProc Proc) noexcept {
  auto& procs = LoaderState().UnloadProcs;
  auto it = std::find(procs.begin(), procs.end(), Proc);
  if (it != procs.end())
    procs.erase(it);
}

} // namespace rtl
