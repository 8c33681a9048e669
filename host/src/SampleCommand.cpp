// The sample command.
#include "SampleCommand.h"

#include "Progress.h"
#include "SampleCustomers.h"

namespace host {

void RunSample(const std::string& Folder, std::ostream& Out) {
  const std::filesystem::path folder =
      Folder.empty() ? samples::DefaultFolder() : std::filesystem::path(Folder);
  for (samples::TSampleFamily family :
       {samples::TSampleFamily::InterBase, samples::TSampleFamily::Ado,
        samples::TSampleFamily::Client}) {
    const std::string file = (folder / samples::DefaultFile(family).filename()).string();
    const std::unique_ptr<samples::TSample> sample = samples::OpenSample(family, file);
    Out << (sample->Created() ? "created " : "exists ") << sample->FileName() << "\n";
    TInterruptScope::Check(); // Ctrl-C: the file made is whole, the next is not begun
  }
}

} // namespace host
