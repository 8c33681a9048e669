// The versions of the host and of the add-on modules.
#include "VersionCommand.h"

#include "ModuleLookup.h"

#include "rtl/Module.h"

#ifndef QV_HOST_VERSION
// Writes the host's version and one line per add-on module, with the version read from the module
// itself; this value stands in when the build defines none.
#define QV_HOST_VERSION "0.0"
#endif

namespace host {

std::string VersionText(const rtl::TModuleVersion& Version) {
  return std::to_string(Version.Major) + "." + std::to_string(Version.Minor) + "." +
         std::to_string(Version.Release) + "." + std::to_string(Version.Build);
}

std::string HostVersion() {
  return QV_HOST_VERSION;
}

void WriteVersions(std::ostream& Out) {
  Out << "qvhost " << HostVersion() << "\n";
  const std::string program = ProgramFolder();
  for (const std::string& name : AddOnModules()) {
    // The try sits inside the loop, so a module that cannot be found or loaded gets an
    // "unavailable" line with the reason and the remaining modules are still listed.
    try {
      const std::string file = FindModuleFile(name, program);
      const rtl::TModuleHandle module = rtl::LoadModule(file);
      Out << name << " " << VersionText(module->Table().FileVersion) << " (" << module->FileName()
          << ")\n";
    } catch (const std::exception& error) {
      Out << name << " unavailable: " << error.what() << "\n";
    }
  }
}

} // namespace host
