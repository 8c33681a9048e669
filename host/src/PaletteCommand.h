// qvhost's palette command: loads modules, starts them, has them register their components,
// shows the palette page "QV Addition" (each component's class, module, description, version
// and, on a colour terminal, picture), optionally exports the pictures as .bmp files, then stops
// and unloads the modules again.
#pragma once

#include "HostError.h"
#include "ModuleLookup.h"

#include <ostream>
#include <string>
#include <vector>

namespace host {

struct TPaletteOptions {
  std::vector<std::string> Modules; // module names or paths; none: AddOnModules()
  std::string ExportFolder;         // where to write the pictures as .bmp files; empty: nowhere
  bool Colour = true;               // draw the pictures (24-bit colour); else name them only
};

// Runs the palette command for Options, writing the page to Out. Finds the modules (see
// ModuleFiles; a module not found raises EModuleError before anything is loaded), loads them in
// order, initializes them, calls each one's Register, prints the page, exports the pictures, then
// finalizes and unloads them in reverse order. A module the loader refuses raises its
// rtl::EPackageError, a unit's start-up or a registration EModuleError with its message, an
// export file EHostError naming it; the modules loaded so far are stopped and unloaded first.
void RunPalette(const TPaletteOptions& Options, std::ostream& Out);

} // namespace host
