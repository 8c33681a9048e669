// qvhost's palette command: loads modules, starts them, has them register their components,
// shows the palette page "QV Addition" (each component's class, module, description, version
// and picture in colour), optionally exports the pictures as .bmp files, then stops and
// unloads the modules again.
#pragma once

#include "rtl/Exception.h"

#include <ostream>
#include <string>
#include <vector>

namespace host {

// A failure of the host itself, such as an export file that cannot be written; names the
// file in brackets.
class EHostError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~EHostError() override;
};

// The page the modules register on.
inline constexpr const char* AdditionPage = "QV Addition";

struct TPaletteOptions {
  std::vector<std::string> Modules; // module names or paths; none: the three beside the program
  std::string ExportFolder;         // where to write the pictures as .bmp files; empty: nowhere
};

// The folder holding the running program.
std::string ProgramFolder();

// The module files for Modules: a path (holding a '/' or ending in ".so") stays as it is, a
// name becomes the module file of that name in ProgramFolder, or in ProgramFolder/../lib when
// it is not there. No Modules means QuorvelIB7, QuorvelAdo7 and QuorvelClient7.
std::vector<std::string> ModuleFiles(const std::vector<std::string>& Modules,
                                     const std::string& ProgramFolder);

// Runs the palette command for Options, writing the page to Out. Loads the modules in order,
// initializes them, calls each one's Register, prints the page, exports the pictures, then
// finalizes and unloads them in reverse order. Every failure (a module the loader refuses, a
// unit's start-up, a registration, an export file) travels to the caller as it was raised,
// after the modules loaded so far have been stopped and unloaded.
void RunPalette(const TPaletteOptions& Options, std::ostream& Out);

} // namespace host
