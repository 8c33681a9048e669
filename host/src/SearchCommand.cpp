// The search command: the host's side of one search through a loaded module's component.
#include "SearchCommand.h"

#include "PaletteCommand.h"
#include "Quorvel7/Qvlset.h"
#include "SampleCustomers.h"
#include "rtl/Module.h"
#include "vcl/Palette.h"

#include <algorithm>
#include <memory>

namespace host {

namespace {

// The family whose sample customers fit Table's module: the data-access module it requires.
// Raises EHostError naming the module when it requires none the host has samples of.
samples::TSampleFamily FamilyOf(const rtl::TModuleTable& Table) {
  for (samples::TSampleFamily family :
       {samples::TSampleFamily::InterBase, samples::TSampleFamily::Ado,
        samples::TSampleFamily::Client}) {
    const std::string_view name = samples::FamilyName(family);
    if (std::find(Table.Requires.begin(), Table.Requires.end(), name) != Table.Requires.end())
      return family;
  }
  throw EHostError("module [" + std::string(Table.Name) +
                   "] requires no data-access module the host has sample customers for "
                   "(interbase, ado, clientdata)");
}

// The class on the palette page "QV Addition" that Module registered and that derives from
// Base; raises EHostError naming the module and what was looked for when there is none.
rtl::TClassRef ComponentClassOf(const rtl::TModule& Module, rtl::TClassRef Base, const char* What) {
  for (const vcl::TPalettePage& page : vcl::PalettePages()) {
    if (page.Name != AdditionPage)
      continue;
    for (rtl::TClassRef Class : page.Classes)
      if (rtl::FindModuleOf(Class) == &Module && Class->InheritsFrom(Base))
        return Class;
  }
  throw EHostError("module [" + std::string(Module.Name()) + "] registers no " + What +
                   " on the palette page \"" + AdditionPage + "\"");
}

// "found: #ID LAST, FIRST (CITY)" for the current record of DataSet, or "not found" when it has
// none.
std::string RecordText(db::TDataSet& DataSet) {
  if (DataSet.IsEmpty())
    return "not found";
  return "found: #" + DataSet.FieldByName("ID").AsString() + " " +
         DataSet.FieldByName("LAST_NAME").AsString() + ", " +
         DataSet.FieldByName("FIRST_NAME").AsString() + " (" +
         DataSet.FieldByName("CITY").AsString() + ")";
}

// Types Values into Panel's key fields and runs the search Options asks for, through Dialog
// when it is given; answers whether a record was found (a nearest search finds one whenever
// the data set has records).
bool Search(const TSearchOptions& Options, Qvlset::TDBCustomFindPanel& Panel,
            Qvlset::TDBFindDialog* Dialog, db::TDataSet& DataSet, const std::string& Module) {
  const int fields = Panel.ValueCount();
  if (Options.Values.size() > static_cast<size_t>(fields))
    throw EHostError(std::to_string(Options.Values.size()) + " values given, but the index [" +
                     DataSet.CurrentIndexName() + "] that module [" + Module + "] searches has " +
                     std::to_string(fields) + " fields");
  Panel.ClearKeys();
  for (size_t i = 0; i < Options.Values.size(); ++i)
    Panel.SetKeyText(static_cast<int>(i), Options.Values[i]);
  if (Options.Nearest) {
    if (Dialog != nullptr)
      Dialog->FindNearest();
    else
      Panel.FindNearest();
    return !DataSet.IsEmpty();
  }
  return Dialog != nullptr ? Dialog->FindKey() : Panel.FindKey();
}

} // namespace

bool RunSearch(const TSearchOptions& Options, std::ostream& Out) {
  const std::vector<std::string> files = ModuleFiles({Options.Module}, ProgramFolder());
  // Declared first, destroyed last: finalized and unloaded on every path, after the component
  // and the sample below are gone.
  const rtl::TModuleHandle module = rtl::LoadModule(files.front());
  module->Initialize();
  module->Register();
  const std::string name(module->Name());
  bool found = false;
  {
    const samples::TSampleFamily family = FamilyOf(module->Table());
    const rtl::TClassRef Class =
        Options.Dialog
            ? ComponentClassOf(*module, Qvlset::TDBFindDialog::ClassInfo(), "find dialog")
            : ComponentClassOf(*module, Qvlset::TDBCustomFindPanel::ClassInfo(), "find panel");
    const std::string file =
        Options.Database.empty() ? samples::DefaultFile(family).string() : Options.Database;
    const std::unique_ptr<samples::TSample> sample = samples::OpenSample(family, file);
    if (sample->Created())
      Out << "created " << sample->FileName() << "\n";
    // Freed before the sample closes, so that it lets go of the data set first.
    const std::unique_ptr<vcl::TComponent> component(vcl::CreateComponent(Class, nullptr));
    try {
      if (Options.Dialog) {
        auto& dialog = static_cast<Qvlset::TDBFindDialog&>(*component);
        dialog.SetDataSet(&sample->DataSet());
        found = Search(Options, dialog.Panel(), &dialog, sample->DataSet(), name);
      } else {
        auto& panel = static_cast<Qvlset::TDBCustomFindPanel&>(*component);
        panel.SetDataSet(&sample->DataSet());
        found = Search(Options, panel, nullptr, sample->DataSet(), name);
      }
    } catch (const EHostError&) {
      throw;
    } catch (const rtl::Exception& error) {
      throw EHostError("search through module [" + name + "] in [" + file +
                       "]: " + error.Message());
    }
    Out << (found ? RecordText(sample->DataSet()) : std::string("not found")) << "\n";
  }
  module->Finalize();
  return found;
}

} // namespace host
