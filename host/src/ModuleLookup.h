// Finding a module by its name. A module given by name ("QuorvelIB7") is searched in the
// folders of QUORVEL_MODULE_PATH (colon-separated, in order), then in the installed modules
// folder (found relative to the program's own folder, so that an installed or moved tree
// works), then in the build tree's library folder (<program folder>/../lib). A module given as
// a path (holding a '/' or ending in ".so") is used as given. qvhost and qvform share this.
#pragma once

#include <string>
#include <vector>

namespace host {

// The three add-on modules, in the order the palette shows them.
const std::vector<std::string>& AddOnModules();

// The folder holding the running program ("." when it cannot be read).
std::string ProgramFolder();

// The folders a module name is searched in, in order, for a program in ProgramFolder:
// QUORVEL_MODULE_PATH's folders (empty entries skipped), the installed modules folder, the
// build tree's library folder. Nothing is tested for existence.
std::vector<std::string> ModuleFolders(const std::string& ProgramFolder);

// True when Module is a path rather than a name: it holds a '/' or ends in ".so".
bool IsModulePath(const std::string& Module) noexcept;

// The module file for Module: a path as given; for a name, the first of ModuleFolders that
// holds ModuleFileName(Module). Raises EModuleError naming the module and the folders searched,
// with suggestions from KnownModules (a case-insensitive match first), when no folder holds it.
std::string FindModuleFile(const std::string& Module, const std::string& ProgramFolder);

// The module files for Modules, each found as FindModuleFile does; no Modules means
// AddOnModules(). Raises as FindModuleFile for the first that is not found.
std::vector<std::string> ModuleFiles(const std::vector<std::string>& Modules,
                                     const std::string& ProgramFolder);

// The names a module may be given by: AddOnModules(), then the name of every module file
// ("libNAME.so") in QUORVEL_MODULE_PATH's folders and the installed modules folder, each once.
// (The build tree's library folder holds the platform's libraries too, so only the add-on
// modules are named from it.)
std::vector<std::string> KnownModules(const std::string& ProgramFolder);

} // namespace host
