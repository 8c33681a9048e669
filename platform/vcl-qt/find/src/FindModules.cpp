// Finding, loading and holding the add-on modules for the find widgets.
#include <quorvel/qtfind/FindModules.h>

#include <quorvel/rtl/Message.h>
#include <quorvel/vcl-qt/QtWidgetSet.h>
#include <quorvel/vcl/Palette.h>
#include <quorvel/vcl/WidgetSet.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

namespace qtfind {

namespace fs = std::filesystem;

// Finds module files, loads and starts them, and keeps them until the TFindModules object that
// loaded them is destroyed. Load tries the folders of ModuleFolders in order; the classes a
// started module registers are then looked up on the AdditionPage palette page. ServesClass
// matches a data set to a module by library file names. The constructor makes the object current
// and installs a Qt widget set where there is none; the destructor emits Unloading before any
// module goes, so that widgets can drop their components first.
EFindModuleError::~EFindModuleError() = default;

namespace {

// The one current TFindModules; a plain pointer, set by its constructor.
constinit TFindModules* CurrentModules = nullptr;

// The folder of the shared object holding Address, or empty when the loader cannot say.
fs::path LibraryFolderOf(const void* Address) {
  Dl_info info{};
  // dladdr answers 0 for failure, not for success.
  if (::dladdr(Address, &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code error;
  const fs::path file = fs::canonical(info.dli_fname, error);
  // Links are resolved to reach the folder where the file really lies; if that fails, the loader's
  // own spelling of the path serves.
  return error ? fs::path(info.dli_fname).parent_path() : file.parent_path();
}

// The file name of the shared object holding Address ("libquorvel-ado.so.1.14"), or empty.
std::string LibraryFileOf(const void* Address) {
  Dl_info info{};
  if (::dladdr(Address, &info) == 0 || info.dli_fname == nullptr)
    return {};
  return fs::path(info.dli_fname).filename().string();
}

// The library files of the data-access modules Module requires: all but the base module's.
std::vector<std::string> FamilyLibraries(const rtl::TModule& Module) {
  std::vector<std::string> files;
  // The base module is left out because its library would otherwise count as a family in
  // ServesClass.
  for (std::string_view name : Module.Table().Requires)
    if (name != "Quorvel7")
      files.push_back(rtl::LibraryFileName(name));
  return files;
}

} // namespace

const std::vector<std::string>& AddOnModules() {
  static const std::vector<std::string> Names{"QuorvelIB7", "QuorvelAdo7", "QuorvelClient7"};
  return Names;
}

std::vector<std::string> ModuleFolders() {
  std::vector<std::string> folders = rtl::ModulePathFolders();
  const fs::path own = LibraryFolderOf(reinterpret_cast<const void*>(&ModuleFolders));
  if (!own.empty()) {
    // Joined by text alone, without touching the disk: from /usr/lib a relative value of
    // ../modules would give /usr/modules, while an absolute value would replace the folder.
    folders.push_back((own / QV_QTFIND_MODULES_FROM_LIBDIR).lexically_normal().string());
    folders.push_back(own.string());
  }
  return folders;
}

std::vector<rtl::TClassRef> AdditionClasses() {
  for (const vcl::TPalettePage& page : vcl::PalettePages())
    if (page.Name == AdditionPage)
      return page.Classes;
  return {};
}

rtl::TClassRef ComponentClass(const rtl::TModule& Module, rtl::TClassRef Base) {
  // The first match in page order wins when a module registers several classes derived from Base.
  for (rtl::TClassRef Class : AdditionClasses())
    if (rtl::FindModuleOf(Class) == &Module && Class->InheritsFrom(Base))
      return Class;
  return nullptr;
}

bool ServesClass(const rtl::TModule& Module, rtl::TClassRef DataSetClass) {
  const std::vector<std::string> families = FamilyLibraries(Module);
  // Walking up the parents lets a class declared in the application match through an ancestor that
  // lives in a family's library.
  for (rtl::TClassRef c = DataSetClass; c != nullptr; c = c->Parent) {
    const std::string file = LibraryFileOf(c);
    if (!file.empty() && std::find(families.begin(), families.end(), file) != families.end())
      return true;
  }
  return false;
}

struct TFindModules::TState {
  std::vector<rtl::TModuleHandle> Modules;        // loaded here, in load order
  std::unique_ptr<vclqt::TQtWidgetSet> WidgetSet; // installed here, or null
  TFindModules* Before = nullptr;                 // the current one when this was made
};

TFindModules::TFindModules() : State_(std::make_unique<TState>()) {
  State_->Before = CurrentModules;
  CurrentModules = this;
  // A widget set that is already installed stays, even one that is not for Qt; the find widgets
  // then report that no Qt widget set is installed.
  if (vcl::WidgetSet() == nullptr) {
    State_->WidgetSet = std::make_unique<vclqt::TQtWidgetSet>();
    vcl::SetWidgetSet(State_->WidgetSet.get());
  }
}

TFindModules::~TFindModules() {
  // Must come first: the components' code lies in the modules, so they have to be destroyed while
  // it is still loaded.
  emit Unloading();
  // Popped one at a time because a vector's own destruction promises no order.
  while (!State_->Modules.empty())
    State_->Modules.pop_back(); // finalized and unloaded, the last loaded first
  // The global pointer is cleared before the widget set is destroyed, and only if it still points
  // to ours.
  if (State_->WidgetSet && vcl::WidgetSet() == State_->WidgetSet.get())
    vcl::SetWidgetSet(nullptr);
  State_->WidgetSet.reset();
  if (CurrentModules == this)
    CurrentModules = State_->Before;
}

TFindModules* TFindModules::Current() noexcept {
  return CurrentModules;
}

const rtl::TModule& TFindModules::Load(const std::string& Name) {
  // A module that is already loaded is returned without being taken over, so this object will not
  // unload it unless it loaded it earlier.
  if (const rtl::TModule* loaded = rtl::FindModule(Name))
    return *loaded;
  std::string file;
  std::string searched;
  for (const std::string& folder : ModuleFolders()) {
    const fs::path candidate = fs::path(folder) / rtl::ModuleFileName(Name);
    std::error_code error;
    // With the error code overload, a folder that cannot be read counts as one without the file,
    // and the search goes on.
    if (fs::is_regular_file(candidate, error)) {
      file = candidate.string();
      break;
    }
    searched += (searched.empty() ? "" : ", ") + rtl::Quoted(folder);
  }
  if (file.empty())
    throw EFindModuleError("module " + rtl::Quoted(Name) + " not found in " + searched);
  rtl::TModuleHandle module;
  try {
    module = rtl::LoadModule(file);
  } catch (const rtl::Exception& error) {
    throw EFindModuleError("module " + rtl::Quoted(Name) + " cannot be loaded: " + error.Message());
  }
  // Until both calls succeed only the local handle holds the module, so a failed start never
  // enters the list.
  try {
    module->Initialize();
    module->Register();
  } catch (const rtl::Exception& error) {
    throw EFindModuleError("module " + rtl::Quoted(Name) +
                           " cannot be started: " + error.Message());
  }
  State_->Modules.push_back(std::move(module));
  // The reference is to the module, not to the list's slot, so it stays valid when the list grows.
  return *State_->Modules.back();
}

bool TFindModules::Owns(const rtl::TModule* Module) const noexcept {
  return std::any_of(State_->Modules.begin(), State_->Modules.end(),
                     [Module](const rtl::TModuleHandle& held) { return held.get() == Module; });
}

vclqt::TQtWidgetSet* TFindModules::OwnWidgetSet() const noexcept {
  return State_->WidgetSet.get();
}

} // namespace qtfind
