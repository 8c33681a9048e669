// Loading, starting and registering one module for a command.
#include "ModuleSession.h"

#include "HostError.h"
#include "ModuleLookup.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/vcl/Palette.h>

#include <algorithm>

namespace host {

// Carries one module from file to registered components: the constructor finds, loads, initializes
// and registers it, the queries then read its table and the shared palette, and Stop finalizes it.
// ComponentClass depends on Register having run, since it looks only at classes already on the
// page. Failures of these steps are reworded as EModuleError, which gives the module exit status.
TModuleSession::TModuleSession(const std::string& Module) {
  const std::string file = FindModuleFile(Module, ProgramFolder());
  try {
    Module_ = rtl::LoadModule(file);
  } catch (const rtl::Exception& error) {
    throw EModuleError("module " + rtl::Quoted(Module) + " cannot be loaded: " + error.Message());
  }
  try {
    Module_->Initialize();
    Module_->Register();
  } catch (const rtl::Exception& error) {
    throw EModuleError("module " + rtl::Quoted(Module) + " cannot be started: " + error.Message());
  }
}

TModuleSession::~TModuleSession() = default;

TFamily TModuleSession::Family() const {
  const rtl::TModuleTable& table = Module_->Table();
  // The order decides for a module that requires several of these: InterBase wins over Ado, and
  // Ado over Client.
  for (TFamily family : {TFamily::InterBase, TFamily::Ado, TFamily::Client}) {
    const std::string_view name = samples::FamilyName(family);
    if (std::find(table.Requires.begin(), table.Requires.end(), name) != table.Requires.end())
      return family;
  }
  throw EModuleError("module " + rtl::Quoted(table.Name) +
                     " requires no data-access module the host can open "
                     "([interbase], [ado], [clientdata])");
}

rtl::TClassRef TModuleSession::ComponentClass(rtl::TClassRef Base, const char* What) const {
  for (const vcl::TPalettePage& page : vcl::PalettePages()) {
    if (page.Name != AdditionPage)
      continue;
    // Other loaded modules may share the page, so the class must also belong to this module; the
    // first match in page order is taken.
    for (rtl::TClassRef Class : page.Classes)
      if (rtl::FindModuleOf(Class) == Module_.get() && Class->InheritsFrom(Base))
        return Class;
  }
  throw EModuleError("module " + rtl::Quoted(Module_->Name()) + " registers no " + What +
                     " on the palette page " + rtl::Quoted(AdditionPage));
}

void TModuleSession::Stop() {
  try {
    Module_->Finalize();
  } catch (const rtl::Exception& error) {
    throw EModuleError("module " + rtl::Quoted(Module_->Name()) +
                       " cannot be stopped: " + error.Message());
  }
}

void RethrowOutlivingModule() {
  try {
    // Rethrowing inside a new try sorts the current exception by type. The handler for
    // rtl::Exception must stay last, or it would catch EHostError too; exceptions outside that
    // hierarchy, such as std::bad_alloc, match none and pass unchanged.
    throw;
  } catch (const EHostError&) {
    throw;
  } catch (const rtl::EPackageError&) {
    throw;
  } catch (const rtl::Exception& error) {
    throw EHostError(error.Message());
  }
}

} // namespace host
