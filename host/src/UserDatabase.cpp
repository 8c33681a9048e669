// The user's database for each family: a Firebird database (embedded engine or a server), an
// SQLite file or connection string, a client data set file.
#include "UserDatabase.h"

#include "HostError.h"
#include "Suggest.h"
#include "Terminal.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// Raises EHostError naming File when no file is there; creates nothing.
void CheckFileExists(const std::string& File) {
  // The overload with an error code does not raise for a file system failure, so a path that
  // cannot be examined gets the same "not found" message as one that is missing.
  std::error_code error;
  const fs::file_status status = fs::status(File, error);
  if (error || !fs::exists(status))
    throw EHostError("database " + rtl::Quoted(File) + " not found");
  if (fs::is_directory(status))
    throw EHostError("database " + rtl::Quoted(File) + " is a folder, not a database file");
}

// The index definitions as a list for a message: "[BY_NAME] LAST_NAME;FIRST_NAME (...)".
std::string IndexListText(const db::TIndexDefs& Defs) {
  std::string text;
  for (const db::TIndexDef& def : Defs)
    text += (text.empty() ? "" : ", ") + rtl::Quoted(def.Name) + " " + IndexText(def);
  return text.empty() ? "(none)" : text;
}

// Keeps the order of Defs, so that SuggestionText names the indexes in the order the table lists
// them.
std::vector<std::string> IndexNames(const db::TIndexDefs& Defs) {
  std::vector<std::string> names;
  for (const db::TIndexDef& def : Defs)
    names.push_back(def.Name);
  return names;
}

} // namespace

// The lookup runs on each call and answers a reference to the registered entry, not a copy; a null
// result becomes the error here, so callers need no check of their own.
const Qvldata::TDatabaseFamily& LoadedFamily(TFamily Family) {
  const char* name = samples::FamilyName(Family);
  if (const Qvldata::TDatabaseFamily* family = Qvldata::FindDatabaseFamily(name))
    return *family;
  throw EModuleError("no loaded module opens databases of the family " + rtl::Quoted(name));
}

std::string DatabaseDisplayName(const std::string& Database) {
  if (!IsConnectionString(Database))
    return Database;
  // Looked up directly and not through LoadedFamily, which would raise: this text goes into
  // messages, and a missing module must not replace the error being reported. The fallback shows
  // nothing of the string itself.
  const Qvldata::TDatabaseFamily* ado = Qvldata::FindDatabaseFamily("ado");
  return ado != nullptr && ado->ShownName != nullptr ? ado->ShownName(Database)
                                                     : std::string("connection string");
}

// The checks run from cheap to costly: an empty name, then the family's module, then the local
// file, and only then the connect. With both the module and the file missing, the module is what
// the user hears about.
std::unique_ptr<TUserDatabase> ConnectDatabase(TFamily Family, const TDatabaseOptions& Options) {
  if (Options.Database.empty())
    throw EUsageError("no database given (--database)");
  const Qvldata::TDatabaseFamily& family = LoadedFamily(Family);
  // Only a local file is looked for; a server's name or a connection string is the engine's.
  const bool file = Family == TFamily::InterBase ? !IsServerName(Options.Database)
                    : Family == TFamily::Ado     ? !IsConnectionString(Options.Database)
                                                 : true;
  if (file)
    CheckFileExists(Options.Database);
  Qvldata::TConnectOptions connect;
  connect.Database = Options.Database;
  connect.User = Options.User;
  connect.ConnectTimeout = Options.ConnectTimeout;
  connect.FetchProgress = Options.FetchProgress;
  // ReadPassword asks on the controlling terminal, not on standard input, but it is handed over
  // only when standard input is a terminal too; a run with piped input gets no prompt from here.
  if (StandardInputIsTerminal())
    connect.ReadPassword = ReadPassword;
  return family.Connect(connect);
}

std::string ChooseTable(const std::vector<std::string>& Tables, const TDatabaseOptions& Options,
                        const std::string& Database) {
  if (Tables.empty())
    throw EUsageError("database " + rtl::Quoted(Database) + " holds no table");
  // With no name given, a single table is taken without asking; with two or more, guessing could
  // open the wrong one, so the message lists them.
  if (Options.Table.empty()) {
    if (Tables.size() == 1)
      return Tables.front();
    throw EUsageError("database " + rtl::Quoted(Database) + " holds " +
                      std::to_string(Tables.size()) +
                      " tables; name one with --table: " + NameList(Tables));
  }
  // The exact spelling is tried first because names may differ only in case: with [Orders] and
  // [ORDERS], "ORDERS" finds its table here, while "orders" matches both below and is refused.
  if (std::find(Tables.begin(), Tables.end(), Options.Table) != Tables.end())
    return Options.Table;
  // Every match is collected, not just the first, since only the count tells a unique match from
  // an ambiguous one.
  std::vector<std::string> matches;
  for (const std::string& table : Tables)
    if (rtl::SameAsciiText(table, Options.Table))
      matches.push_back(table);
  if (matches.size() == 1)
    return matches.front();
  throw EUsageError("table " + rtl::Quoted(Options.Table) + " not found in " +
                    rtl::Quoted(Database) + SuggestionText(Options.Table, Tables));
}

// The sources are tried in a fixed order and the first that applies decides; index fields that
// match no index end the search too, without falling back to the primary key.
std::string ChooseIndex(const db::TIndexDefs& Defs, const TDatabaseOptions& Options,
                        const std::string& Table) {
  if (!Options.Index.empty()) {
    // Answers the name as the definition spells it, not as the user typed it.
    if (const db::TIndexDef* def = Defs.FindIndex(Options.Index))
      return def->Name;
    throw EUsageError("index " + rtl::Quoted(Options.Index) + " not found on table " +
                      rtl::Quoted(Table) + SuggestionText(Options.Index, IndexNames(Defs)) +
                      "; its indexes: " + IndexListText(Defs));
  }
  if (!Options.IndexFields.empty()) {
    const db::TIndexDef* def = Defs.FindIndexForFields(Options.IndexFields);
    // The empty name is no failure here: it tells OpenUserTable that no index covers the fields,
    // and that function decides whether the family can do without one.
    return def != nullptr ? def->Name : std::string();
  }
  for (const db::TIndexDef& def : Defs)
    if (def.Options.Contains(db::TIndexOption::ixPrimary))
      return def.Name;
  if (Defs.Count() == 1)
    return Defs.Items(0).Name;
  // Reached with no index at all, or with two or more of which none is the primary key.
  throw EUsageError(
      "table " + rtl::Quoted(Table) + " has " +
      (Defs.Count() == 0 ? std::string("no index") : std::to_string(Defs.Count()) + " indexes") +
      " and no primary key; name one with --index or --index-fields: " + IndexListText(Defs));
}

// Each else-if keeps the stronger statement and drops the weaker: a primary key is not also called
// unique, and an option on the whole index hides its field list. Fields "A;B", unique, with
// DescFields "B", gives "A;B (unique, descending on B)".
std::string IndexText(const db::TIndexDef& Index) {
  std::vector<std::string> options;
  if (Index.Options.Contains(db::TIndexOption::ixPrimary))
    options.emplace_back("primary key");
  else if (Index.Options.Contains(db::TIndexOption::ixUnique))
    options.emplace_back("unique");
  if (Index.Options.Contains(db::TIndexOption::ixDescending))
    options.emplace_back("descending");
  else if (!Index.DescFields.empty())
    options.push_back("descending on " + Index.DescFields);
  if (Index.Options.Contains(db::TIndexOption::ixCaseInsensitive))
    options.emplace_back("case-insensitive");
  else if (!Index.CaseInsFields.empty())
    options.push_back("case-insensitive on " + Index.CaseInsFields);
  if (Index.Options.Contains(db::TIndexOption::ixNonMaintained))
    options.emplace_back("inactive");
  std::string text = Index.Fields;
  // The first option opens the bracket and the return closes it, so an index without options shows
  // its fields alone.
  for (size_t i = 0; i < options.size(); ++i)
    text += (i == 0 ? " (" : ", ") + options[i];
  return options.empty() ? text : text + ")";
}

void CheckFieldNames(const std::string& FieldNames, const std::vector<std::string>& Fields,
                     const std::string& Table) {
  // Stops at the first unknown name, in the order the user wrote them, so a later one is reported
  // only once this one is corrected.
  for (const std::string& name : db::SplitFieldNames(FieldNames))
    if (std::none_of(Fields.begin(), Fields.end(),
                     [&name](const std::string& Field) { return db::SameFieldName(Field, name); }))
      throw EUsageError("index field " + rtl::Quoted(name) + " not found in table " +
                        rtl::Quoted(Table) + SuggestionText(name, Fields));
}

// The order matters: the table is bound before its fields and indexes are read, and the index is
// chosen before the table opens. When a step raises, the unique_ptr destroys the database object
// on the way out.
std::unique_ptr<TUserDatabase> OpenUserTable(TFamily Family, const TDatabaseOptions& Options) {
  std::unique_ptr<TUserDatabase> database = ConnectDatabase(Family, Options);
  const std::string table = ChooseTable(database->TableNames(), Options, database->Name());
  database->BindTable(table);
  // A named index wins over the fields, which are then neither checked nor used. The check comes
  // before ChooseIndex so that a mistyped field is reported as such and not as a missing index.
  if (Options.Index.empty() && !Options.IndexFields.empty())
    CheckFieldNames(Options.IndexFields, database->FieldNames(), table);
  const std::string index = ChooseIndex(database->IndexDefs(), Options, table);
  // Refused here, before opening, for a family that can order only by an existing index.
  if (index.empty() && !Options.IndexFields.empty() && !database->OrdersByAnyFields())
    throw EUsageError("table " + rtl::Quoted(table) + " has no index on the fields " +
                      rtl::Quoted(Options.IndexFields) +
                      "; its indexes: " + IndexListText(database->IndexDefs()));
  // One of the two arguments is always empty: if "A;B" matched an index BY_AB, the call passes
  // "BY_AB" and no fields; if none matched, it passes an empty name and "A;B".
  database->OpenTable(index, index.empty() ? Options.IndexFields : std::string());
  return database;
}

} // namespace host
