// The search command: the host's side of one search through a loaded module's component.
#include "SearchCommand.h"

#include "HostError.h"
#include "ModuleSession.h"
#include "Progress.h"
#include "Terminal.h"
#include <quorvel/Quorvel7/Qvlset.h>

#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace host {

namespace {

// Types Values into Panel's key fields and runs the search Options asks for, through Dialog
// when it is given; answers whether a record was found (a nearest search finds one whenever
// the data set has records).
bool Search(const TSearchOptions& Options, Qvlset::TDBCustomFindPanel& Panel,
            Qvlset::TDBFindDialog* Dialog, db::TDataSet& DataSet, const std::string& Module) {
  const int fields = Panel.ValueCount();
  if (Options.Values.size() > static_cast<size_t>(fields))
    throw EUsageError(std::to_string(Options.Values.size()) + " values given, but the index " +
                      rtl::Quoted(DataSet.CurrentIndexName()) + " that module " +
                      rtl::Quoted(Module) + " searches has " + std::to_string(fields) + " fields");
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

// Text as a message shows it: each byte of a sequence that is not valid UTF-8 as "\xHH".
std::string EscapedText(const std::string& Text) {
  std::string shown;
  for (size_t at = 0; at < Text.size();) {
    const size_t bad = rtl::InvalidUtf8Offset(Text.substr(at));
    const size_t end = bad == std::string::npos ? Text.size() : at + bad;
    shown.append(Text, at, end - at);
    if (end == Text.size())
      break;
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(Text[end]));
    shown += hex;
    at = end + 1;
  }
  return shown;
}

// Raises EUsageError naming the first of Values that is not valid UTF-8, and the byte offset in
// it where that begins: such a value would be searched as some other text.
void CheckValuesText(const std::vector<std::string>& Values) {
  for (size_t i = 0; i < Values.size(); ++i) {
    const size_t at = rtl::InvalidUtf8Offset(Values[i]);
    if (at != std::string::npos)
      throw EUsageError("value " + std::to_string(i + 1) + " " +
                        rtl::Quoted(EscapedText(Values[i])) +
                        " is not valid UTF-8 at byte offset " + std::to_string(at));
  }
}

} // namespace

TDatabaseOptions WithSampleDefaults(TFamily Family, TDatabaseOptions Options) {
  if (!Options.Database.empty())
    return Options;
  Options.Database = samples::DefaultFile(Family).string();
  std::error_code error;
  if (!std::filesystem::exists(Options.Database, error))
    throw EHostError("no database given, and the sample database " + rtl::Quoted(Options.Database) +
                     " is not there; \"qvhost sample\" makes it");
  if (Options.Index.empty() && Options.IndexFields.empty())
    Options.Index = samples::ByNameIndex;
  return Options;
}

bool RunSearch(const TSearchOptions& Options, std::ostream& Out) {
  CheckValuesText(Options.Values);
  // Declared first, destroyed last: finalized and unloaded on every path, after the component
  // and the database below are gone.
  TModuleSession module(Options.Module);
  const std::string name = module.Name();
  bool found = false;
  try {
    const TFamily family = module.Family();
    const rtl::TClassRef Class =
        Options.Dialog
            ? module.ComponentClass(Qvlset::TDBFindDialog::ClassInfo(), "find dialog")
            : module.ComponentClass(Qvlset::TDBCustomFindPanel::ClassInfo(), "find panel");
    TDatabaseOptions where = WithSampleDefaults(family, Options.Database);
    // Outlives the database, whose data set tells it the rows fetched.
    TFetchWatch watch(TFetchWatch::StderrIsTerminal(),
                      "reading " + rtl::Quoted(DatabaseDisplayName(where.Database)));
    where.FetchProgress = [&watch](int64_t Rows) { watch.Told(Rows); };
    TInterruptScope::WatchFor(LoadedFamily(family));
    const std::unique_ptr<TUserDatabase> database = OpenUserTable(family, where);
    db::TDataSet& dataSet = database->DataSet();
    TSearchResult result;
    result.Table = database->Table();
    result.Fields = ChooseColumns(dataSet, Options.Columns);
    // Freed before the database closes, so that it lets go of the data set first.
    const std::unique_ptr<vcl::TComponent> component(vcl::CreateComponent(Class, nullptr));
    try {
      if (Options.Dialog) {
        auto& dialog = *rtl::Cast<Qvlset::TDBFindDialog>(component.get());
        dialog.SetDataSet(&dataSet);
        found = Search(Options, dialog.Panel(), &dialog, dataSet, name);
      } else {
        auto& panel = *rtl::Cast<Qvlset::TDBCustomFindPanel>(component.get());
        panel.SetDataSet(&dataSet);
        found = Search(Options, panel, nullptr, dataSet, name);
      }
    } catch (const EHostError&) {
      throw; // EInterrupted among them
    } catch (const rtl::EConvertError& error) {
      // A value typed that its key field cannot hold: the command line's mistake.
      throw EUsageError("search through module " + rtl::Quoted(name) + " in " +
                        rtl::Quoted(database->Name()) + ": " + error.Message());
    } catch (const rtl::Exception& error) {
      throw EHostError("search through module " + rtl::Quoted(name) + " in " +
                       rtl::Quoted(database->Name()) + ": " + error.Message());
    }
    watch.Clear();
    TInterruptScope::Check(); // a Ctrl-C between two checks: still nothing is written
    result.Found = found;
    result.Index = dataSet.CurrentIndexName().empty() ? dataSet.CurrentIndexFieldNames()
                                                      : dataSet.CurrentIndexName();
    WriteResult(Out, Options.Format, result, Options.Colour);
  } catch (...) {
    RethrowOutlivingModule();
  }
  module.Stop();
  return found;
}

} // namespace host
