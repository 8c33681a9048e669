// qvhost --version: the host's version, and the file version of each add-on module that can be
// found (see FindModuleFile), read from its module note (rtl::ReadModuleVersion) without mapping
// it, so that neither the module nor its family's engine loads.
#pragma once

#include <quorvel/rtl/Module.h>

#include <ostream>
#include <string>

namespace host {

// "MAJOR.MINOR.RELEASE.BUILD".
std::string VersionText(const rtl::TModuleVersion& Version);

// The host's version, from the project's.
std::string HostVersion();

// Writes "qvhost VERSION", then "MODULE VERSION (FILE)" for each add-on module, or "MODULE
// unavailable: REASON" when it cannot be found or its note read. Never raises for a module.
void WriteVersions(std::ostream& Out);

} // namespace host
