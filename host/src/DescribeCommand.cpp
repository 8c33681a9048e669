// The describe command: tables, columns and indexes of a user's database.
#include "DescribeCommand.h"

#include "HostError.h"
#include "ModuleSession.h"
#include "Progress.h"
#include "SearchCommand.h"
#include "Suggest.h"
#include "Terminal.h"

#include <quorvel/db/FieldType.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>

namespace host {

namespace {

// Prints what a user's database holds: its table names, then the columns and indexes of one chosen
// table. RunDescribe starts the module, connects through its family, binds and opens the table,
// and writes each part to Out, with TypeText wording the column types.
std::string TypeText(const db::TFieldDef& Def) {
  std::string text = db::FieldTypeName(Def.DataType);
  // A required string column of size 30 gets "(30)" and then " not null"; an integer column shows
  // no size.
  if (Def.Size > 0 && (db::IsStringType(Def.DataType) || Def.DataType == db::TFieldType::ftBCD))
    text += "(" + std::to_string(Def.Size) + ")";
  return Def.Required ? text + " not null" : text;
}

} // namespace

void RunDescribe(const TDescribeOptions& Options, std::ostream& Out) {
  TModuleSession module(Options.Module);
  try {
    const TFamily family = module.Family();
    TDatabaseOptions where = Options.Database;
    // Noted before WithSampleDefaults, after which an empty name could no longer be told from a
    // given one.
    const bool sample = where.Database.empty();
    where = WithSampleDefaults(family, where);
    if (sample)
      where.Index.clear(); // the sample's search index is not needed to describe it
    TInterruptScope::WatchFor(LoadedFamily(family));
    // Owned inside the try block, so it is destroyed before module.Stop() or the catch handler
    // runs.
    const std::unique_ptr<TUserDatabase> database = ConnectDatabase(family, where);
    const std::vector<std::string> tables = database->TableNames();
    const auto heading = [&](const std::string& Text) {
      return Options.Colour ? "\x1b[1m" + Text + "\x1b[0m" : Text;
    };
    Out << heading("database") << " " << rtl::Quoted(database->Name()) << "\n";
    Out << heading("tables") << " " << NameList(tables) << "\n";
    const std::string table = ChooseTable(tables, where, database->Name());
    database->BindTable(table);
    // Empty names ask for no particular order; opening is for the definitions, and no record is
    // read here.
    database->OpenTable("", "");
    db::TDataSet& dataSet = database->DataSet();
    Out << "\n" << heading("table") << " " << rtl::Quoted(table) << "\n";
    Out << heading("columns") << "\n";
    size_t width = 0;
    for (const db::TFieldDef& def : dataSet.FieldDefs())
      width = std::max(width, rtl::TextWidth(def.Name));
    // Pads by text width, not bytes, so non-ASCII names line up. With ID and LAST_NAME the width
    // is 9, so ID is followed by 9 - 2 + 2 = 9 spaces and LAST_NAME by 2.
    for (const db::TFieldDef& def : dataSet.FieldDefs())
      Out << "  " << def.Name << std::string(width - rtl::TextWidth(def.Name) + 2, ' ')
          << TypeText(def) << "\n";
    Out << heading("indexes") << "\n";
    if (database->IndexDefs().Count() == 0)
      Out << "  (none)\n";
    for (const db::TIndexDef& def : database->IndexDefs())
      Out << "  " << rtl::Quoted(def.Name) << " " << IndexText(def) << "\n";
  } catch (...) {
    RethrowOutlivingModule();
  }
  module.Stop();
}

} // namespace host
