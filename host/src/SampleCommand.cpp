// The sample command.
#include "SampleCommand.h"

#include "ModuleSession.h"
#include "Progress.h"
#include "SampleCustomers.h"

namespace host {

void RunSample(const std::string& Folder, std::ostream& Out) {
  const std::filesystem::path folder =
      Folder.empty() ? samples::DefaultFolder() : std::filesystem::path(Folder);
  for (const char* module : {"QuorvelIB7", "QuorvelAdo7", "QuorvelClient7"}) {
    // Lives for one pass of the loop, so each module's session ends before the next one begins.
    TModuleSession session(module);
    try {
      const TFamily family = session.Family();
      // Only the file name of the default path is kept, so that a Folder given by the caller
      // decides where the file goes.
      const std::string file = (folder / samples::DefaultFile(family).filename()).string();
      const bool created = LoadedFamily(family).MakeSample(file);
      Out << (created ? "created " : "exists ") << file << "\n";
    } catch (...) {
      RethrowOutlivingModule();
    }
    session.Stop();
    TInterruptScope::Check(); // Ctrl-C: the file made is whole, the next is not begun
  }
}

} // namespace host
