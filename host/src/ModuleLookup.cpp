// The module search path.
#include "ModuleLookup.h"

#include "HostError.h"
#include "Suggest.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Module.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef QV_MODULE_FOLDER_FROM_PROGRAM
// Turns module names into file paths by trying an ordered list of folders, and gathers the known
// names that a failed lookup offers as suggestions. ModuleFiles resolves each name through
// FindModuleFile, which takes its folders from ModuleFolders and calls KnownModules only when it
// is about to raise. No module is loaded here, and the only state kept is the constant list of
// add-on names.
#define QV_MODULE_FOLDER_FROM_PROGRAM "../lib/quorvel/modules"
#endif

namespace host {

namespace fs = std::filesystem;

namespace {

std::string InstalledFolder(const std::string& ProgramFolder) {
  // Normalized as text only, so the folder need not exist: "/opt/qv/bin" gives
  // "/opt/qv/lib/quorvel/modules".
  return (fs::path(ProgramFolder) / QV_MODULE_FOLDER_FROM_PROGRAM).lexically_normal().string();
}

bool IsFile(const fs::path& Path) {
  std::error_code error;
  // With the error code nothing is thrown: a missing or unreadable path counts as no file and the
  // search goes on to the next folder.
  return fs::is_regular_file(Path, error);
}

} // namespace

const std::vector<std::string>& AddOnModules() {
  static const std::vector<std::string> modules{"QuorvelIB7", "QuorvelAdo7", "QuorvelClient7"};
  return modules;
}

std::string ProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

std::vector<std::string> ModuleFolders(const std::string& ProgramFolder) {
  std::vector<std::string> folders = rtl::ModulePathFolders();
  folders.push_back(InstalledFolder(ProgramFolder));
  folders.push_back((fs::path(ProgramFolder).parent_path() / "lib").string());
  return folders;
}

bool IsModulePath(const std::string& Module) noexcept {
  return Module.find('/') != std::string::npos || Module.ends_with(".so");
}

std::string FindModuleFile(const std::string& Module, const std::string& ProgramFolder) {
  // A path is not tested here, so a wrong one shows only when the file is loaded.
  if (IsModulePath(Module))
    return Module;
  const std::vector<std::string> folders = ModuleFolders(ProgramFolder);
  // An empty name skips the search and goes straight to the error.
  if (!Module.empty())
    for (const std::string& folder : folders) {
      const fs::path file = fs::path(folder) / rtl::ModuleFileName(Module);
      if (IsFile(file))
        return file.string();
    }
  throw EModuleError("module " + rtl::Quoted(Module) + " not found in " + NameList(folders) +
                     SuggestionText(Module, KnownModules(ProgramFolder)));
}

std::vector<std::string> ModuleFiles(const std::vector<std::string>& Modules,
                                     const std::string& ProgramFolder) {
  const std::vector<std::string>& names = Modules.empty() ? AddOnModules() : Modules;
  std::vector<std::string> files;
  for (const std::string& name : names)
    files.push_back(FindModuleFile(name, ProgramFolder));
  return files;
}

std::vector<std::string> KnownModules(const std::string& ProgramFolder) {
  std::vector<std::string> names = AddOnModules();
  std::vector<std::string> folders = rtl::ModulePathFolders();
  folders.push_back(InstalledFolder(ProgramFolder));
  for (const std::string& folder : folders) {
    std::error_code error;
    std::vector<std::string> found;
    // A folder that is missing or cannot be read ends the loop without raising; names found before
    // a failure are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string file = it->path().filename().string();
      // The size test leaves at least one letter for the name: "libA.so" has 7 characters and
      // gives "A", while "lib.so" has 6 and is skipped.
      if (file.size() > 6 && file.starts_with("lib") && file.ends_with(".so"))
        found.push_back(file.substr(3, file.size() - 6));
    }
    // Directory order is unspecified; sorting within each folder keeps the list repeatable while
    // the folders stay in search order.
    std::sort(found.begin(), found.end());
    for (std::string& name : found)
      if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
  }
  return names;
}

} // namespace host
