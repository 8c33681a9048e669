// One module, loaded, started and registered for the length of a command, and what the host
// asks of it: the data-access family it serves and the find components it put on the palette.
// The host knows the components only as the base module's classes and creates them by their
// class reference. qvhost and qvform share this.
#pragma once

#include "UserDatabase.h"

#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Module.h>

#include <string>

namespace host {

// The page the modules register on.
inline constexpr const char* AdditionPage = "QV Addition";

class TModuleSession {
public:
  // Finds Module (a name or a path, see FindModuleFile), loads it, starts its units and calls
  // its Register. Raises EModuleError naming the module (and, for a load, the file) with the
  // loader's, the unit's or the registration's own message; whatever was loaded is unloaded
  // again.
  explicit TModuleSession(const std::string& Module);
  // Finalizes (a clean-up failure is dropped: see Stop) and unloads the module.
  ~TModuleSession();
  TModuleSession(const TModuleSession&) = delete;
  TModuleSession& operator=(const TModuleSession&) = delete;

  const rtl::TModule& Module() const noexcept { return *Module_; }
  std::string Name() const { return std::string(Module_->Name()); }

  // The family the module serves: the data-access module it requires. Raises EModuleError
  // naming the module when it requires none the host can open.
  TFamily Family() const;
  // The class on the page AdditionPage that the module registered and that derives from Base;
  // raises EModuleError naming the module and What ("find panel") when there is none.
  rtl::TClassRef ComponentClass(rtl::TClassRef Base, const char* What) const;

  // Finalizes the module's units, so that a clean-up failure is reported (as EModuleError);
  // the destructor then only unloads.
  void Stop();

private:
  rtl::TModuleHandle Module_;
};

// Raises the exception being handled again so that it outlives the unloading of a module: the
// host's own failures (EHostError and those derived from it) and the loader's (EPackageError)
// travel unchanged; any other rtl::Exception, whose type a module's library may define, as
// EHostError with the same message (and so the same exit status). Call it in a handler inside
// a module's session, before the session ends.
[[noreturn]] void RethrowOutlivingModule();

} // namespace host
