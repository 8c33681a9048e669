// The versions of the host and of the add-on modules.
#include "VersionCommand.h"

#include "ModuleLookup.h"

#include <quorvel/rtl/Module.h>

#include <filesystem>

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
    try {
      // Read from the file's note: a version costs no mapping of the module and its engine.
      const std::string file =
          std::filesystem::absolute(FindModuleFile(name, program)).lexically_normal().string();
      Out << name << " " << VersionText(rtl::ReadModuleVersion(file)) << " (" << file << ")\n";
    } catch (const std::exception& error) {
      Out << name << " unavailable: " << error.what() << "\n";
    }
  }
}

} // namespace host
