// The user's database for each family: a Firebird database (embedded engine or a server), an
// SQLite file or connection string, a client data set file.
#include "UserDatabase.h"

#include "HostError.h"
#include "Suggest.h"
#include "Terminal.h"

#include "ado/ADODB.h"
#include "clientdata/ClientDataSet.h"
#include "interbase/IBDatabase.h"
#include "interbase/IBQuery.h"
#include "interbase/IBTable.h"
#include "rtl/Message.h"
#include "rtl/ScopeGuard.h"
#include "rtl/Strings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// Raises EHostError naming File when no file is there; creates nothing.
void CheckFileExists(const std::string& File) {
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

std::vector<std::string> IndexNames(const db::TIndexDefs& Defs) {
  std::vector<std::string> names;
  for (const db::TIndexDef& def : Defs)
    names.push_back(def.Name);
  return names;
}

// The names of DataSet's field definitions, in record order.
std::vector<std::string> DefinedNames(const db::TDataSet& DataSet) {
  std::vector<std::string> names;
  for (const db::TFieldDef& def : DataSet.FieldDefs())
    names.push_back(def.Name);
  return names;
}

// Orders Table (of a family that orders by any fields) by the index Index, or when that is empty
// by the fields IndexFields (empty: the table's own order).
template <class TTable>
void OrderBy(TTable& Table, const std::string& Index, const std::string& IndexFields) {
  if (!Index.empty())
    Table.SetIndexName(Index);
  else
    Table.SetIndexFieldNames(IndexFields);
}

// ---- InterBase family: a Firebird database on the embedded engine or on a server

class TIBUserDatabase final : public TUserDatabase {
public:
  explicit TIBUserDatabase(const TDatabaseOptions& Options)
      : TUserDatabase(TFamily::InterBase, Options.Database) {
    const bool server = IsServerName(Options.Database);
    if (!server)
      CheckFileExists(Options.Database);
    Database_.SetDatabaseName(Options.Database);
    Database_.SetDefaultTransaction(&Transaction_);
    if (!Options.User.empty())
      Database_.Params().push_back("user_name=" + Options.User);
    Database_.Params().push_back("connect_timeout=" + std::to_string(Options.ConnectTimeout));
    std::string password;
    if (server && std::getenv("ISC_PASSWORD") == nullptr && StandardInputIsTerminal()) {
      const char* user = std::getenv("ISC_USER");
      const std::string who = !Options.User.empty() ? Options.User : user ? user : "SYSDBA";
      password = ReadPassword("Password for " + who + " on " + Options.Database + ": ");
      Database_.Params().push_back("password=" + password);
    }
    {
      // The password lives only for the open; both copies are wiped, not only freed.
      const rtl::TScopeExit wipe([this, &password]() noexcept {
        ::explicit_bzero(password.data(), password.size());
        for (std::string& line : Database_.Params())
          if (line.starts_with("password="))
            ::explicit_bzero(line.data(), line.size());
        Database_.Params().clear();
      });
      Database_.Open();
    }
    Table_.SetDatabase(&Database_);
    Table_.SetFetchProgress(Options.FetchProgress);
  }
  ~TIBUserDatabase() override { Table_.Close(); }

  std::vector<std::string> TableNames() override {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Database_);
    query.SetSQL("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                 " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$RELATION_NAME");
    query.Open();
    std::vector<std::string> names;
    for (; !query.Eof(); query.Next())
      names.push_back(query.Fields(0).AsString());
    return names;
  }
  void BindTable(const std::string& Table) override {
    Table_.SetTableName(Table);
    Table_.IndexDefs().Update();
    TUserDatabase::Table_ = Table;
  }
  std::vector<std::string> FieldNames() override {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Database_);
    query.SetSQL("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                 " WHERE RDB$RELATION_NAME = :TABLE_NAME ORDER BY RDB$FIELD_POSITION");
    query.ParamByName("TABLE_NAME").Value = rtl::Variant(Table());
    query.Open();
    std::vector<std::string> names;
    for (; !query.Eof(); query.Next())
      names.push_back(query.Fields(0).AsString());
    return names;
  }
  void OpenTable(const std::string& Index, const std::string& IndexFields) override {
    OrderBy(Table_, Index, IndexFields);
    Table_.Open();
  }
  db::TDataSet& DataSet() noexcept override { return Table_; }
  db::TIndexDefs& IndexDefs() noexcept override { return Table_.IndexDefs(); }

private:
  ib::TIBDatabase Database_{nullptr};       // destroyed last: detaches
  ib::TIBTransaction Transaction_{nullptr}; // the database's default transaction
  ib::TIBTable Table_{nullptr};
};

// ---- ADO family: an SQLite file (or a connection string) on a server cursor, so that the
// table seeks on its indexes

class TAdoUserDatabase final : public TUserDatabase {
public:
  explicit TAdoUserDatabase(const TDatabaseOptions& Options)
      : TUserDatabase(TFamily::Ado, DatabaseDisplayName(Options.Database)) {
    if (IsConnectionString(Options.Database)) {
      Connection_.SetConnectionString(Options.Database);
    } else {
      CheckFileExists(Options.Database);
      // The path stands in double quotes, a quote in it doubled, so that no ';' in it ends it.
      std::string quoted;
      for (char c : Options.Database)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      Connection_.SetConnectionString("Data Source=\"" + quoted + "\"");
    }
    if (AsksForPassword(Connection_))
      OpenWithPromptedPassword();
    else
      Connection_.Open();
    Table_.SetConnection(&Connection_);
    Table_.SetCursorLocation(ado::TCursorLocation::clUseServer);
  }
  ~TAdoUserDatabase() override {
    Table_.Close();
    Connection_.Close();
  }

  std::vector<std::string> TableNames() override { return Connection_.TableNames(); }
  void BindTable(const std::string& Table) override {
    Table_.SetTableName(Table);
    Table_.IndexDefs().Update();
    TUserDatabase::Table_ = Table;
  }
  std::vector<std::string> FieldNames() override {
    // The server cursor describes its records on opening, without reading the table.
    Table_.SetIndexName("");
    Table_.Open();
    const rtl::TScopeExit close([this]() noexcept { Table_.Close(); });
    return DefinedNames(Table_);
  }
  void OpenTable(const std::string& Index, const std::string& IndexFields) override {
    if (Index.empty() && !IndexFields.empty())
      throw EUsageError("table " + rtl::Quoted(Table()) + " has no index on the fields " +
                        rtl::Quoted(IndexFields) +
                        "; its indexes: " + IndexListText(Table_.IndexDefs()));
    Table_.SetIndexName(Index);
    Table_.Open();
  }
  db::TDataSet& DataSet() noexcept override { return Table_; }
  db::TIndexDefs& IndexDefs() noexcept override { return Table_.IndexDefs(); }

private:
  // True when Connection's string logs a user into a PostgreSQL server without a password, no
  // PGPASSWORD or password file gives one, and there is a terminal to ask on.
  static bool AsksForPassword(const ado::TADOConnection& Connection) {
    const std::optional<std::string> provider = Connection.ConnectionValue("Provider");
    if (!provider || !rtl::SameAsciiText(*provider, "PostgreSQL") ||
        !Connection.ConnectionValue("User ID") || Connection.ConnectionValue("Password") ||
        std::getenv("PGPASSWORD") != nullptr || std::getenv("PGPASSFILE") != nullptr ||
        !StandardInputIsTerminal())
      return false;
    const char* home = std::getenv("HOME");
    std::error_code error;
    return home == nullptr || !fs::exists(fs::path(home) / ".pgpass", error);
  }
  // Asks for the password on the terminal and opens the connection with it. The password
  // reaches the engine through PGPASSWORD for the open only, never through the connection
  // string (which messages and the process's memory keep); every copy is wiped after.
  void OpenWithPromptedPassword() {
    const std::string user = *Connection_.ConnectionValue("User ID");
    const std::string host = Connection_.ConnectionValue("Host").value_or("localhost");
    std::string password = ReadPassword("Password for " + user + " on " + host + ": ");
    const rtl::TScopeExit wipe([&password]() noexcept {
      if (char* given = std::getenv("PGPASSWORD"))
        ::explicit_bzero(given, std::strlen(given));
      ::unsetenv("PGPASSWORD");
      ::explicit_bzero(password.data(), password.size());
    });
    if (::setenv("PGPASSWORD", password.c_str(), 1) != 0)
      throw EHostError("cannot hand the password to the engine");
    Connection_.Open();
  }

  ado::TADOConnection Connection_{nullptr}; // destroyed last: closes the file
  ado::TADOTable Table_{nullptr};           // server cursor, table-direct
};

// ---- client data sets: one table in a file

class TClientUserDatabase final : public TUserDatabase {
public:
  explicit TClientUserDatabase(const TDatabaseOptions& Options)
      : TUserDatabase(TFamily::Client, Options.Database), File_(Options.Database) {
    CheckFileExists(File_);
  }
  ~TClientUserDatabase() override { Table_.Close(); }

  std::vector<std::string> TableNames() override { return {fs::path(File_).stem().string()}; }
  void BindTable(const std::string& Table) override {
    Table_.LoadFromFile(File_);
    TUserDatabase::Table_ = Table;
  }
  std::vector<std::string> FieldNames() override { return DefinedNames(Table_); }
  void OpenTable(const std::string& Index, const std::string& IndexFields) override {
    OrderBy(Table_, Index, IndexFields);
    Table_.First();
  }
  db::TDataSet& DataSet() noexcept override { return Table_; }
  db::TIndexDefs& IndexDefs() noexcept override { return Table_.IndexDefs(); }

private:
  std::string File_;
  cds::TClientDataSet Table_{nullptr};
};

} // namespace

TUserDatabase::~TUserDatabase() = default;

bool IsServerName(const std::string& Database) noexcept {
  const size_t colon = Database.find(':');
  if (colon == std::string::npos || colon == 0)
    return false;
  const std::string_view prefix = std::string_view(Database).substr(0, colon);
  const size_t slash = prefix.find('/');
  if (slash == std::string::npos)
    return true; // host:path
  // host/port:path
  const std::string_view port = prefix.substr(slash + 1);
  return slash > 0 && !port.empty() &&
         std::all_of(port.begin(), port.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool IsConnectionString(const std::string& Database) noexcept {
  const size_t equals = Database.find('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  return std::all_of(
      Database.begin(), Database.begin() + static_cast<std::ptrdiff_t>(equals),
      [](char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == ' '; });
}

std::string DatabaseDisplayName(const std::string& Database) {
  return IsConnectionString(Database) ? ado::ShownConnectionString(Database) : Database;
}

std::unique_ptr<TUserDatabase> ConnectDatabase(TFamily Family, const TDatabaseOptions& Options) {
  if (Options.Database.empty())
    throw EUsageError("no database given (--database)");
  switch (Family) {
  case TFamily::InterBase:
    return std::make_unique<TIBUserDatabase>(Options);
  case TFamily::Ado:
    return std::make_unique<TAdoUserDatabase>(Options);
  case TFamily::Client:
    break;
  }
  return std::make_unique<TClientUserDatabase>(Options);
}

std::string ChooseTable(const std::vector<std::string>& Tables, const TDatabaseOptions& Options,
                        const std::string& Database) {
  if (Tables.empty())
    throw EUsageError("database " + rtl::Quoted(Database) + " holds no table");
  if (Options.Table.empty()) {
    if (Tables.size() == 1)
      return Tables.front();
    throw EUsageError("database " + rtl::Quoted(Database) + " holds " +
                      std::to_string(Tables.size()) +
                      " tables; name one with --table: " + NameList(Tables));
  }
  if (std::find(Tables.begin(), Tables.end(), Options.Table) != Tables.end())
    return Options.Table;
  std::vector<std::string> matches;
  for (const std::string& table : Tables)
    if (rtl::SameAsciiText(table, Options.Table))
      matches.push_back(table);
  if (matches.size() == 1)
    return matches.front();
  throw EUsageError("table " + rtl::Quoted(Options.Table) + " not found in " +
                    rtl::Quoted(Database) + SuggestionText(Options.Table, Tables));
}

std::string ChooseIndex(const db::TIndexDefs& Defs, const TDatabaseOptions& Options,
                        const std::string& Table) {
  if (!Options.Index.empty()) {
    if (const db::TIndexDef* def = Defs.FindIndex(Options.Index))
      return def->Name;
    throw EUsageError("index " + rtl::Quoted(Options.Index) + " not found on table " +
                      rtl::Quoted(Table) + SuggestionText(Options.Index, IndexNames(Defs)) +
                      "; its indexes: " + IndexListText(Defs));
  }
  if (!Options.IndexFields.empty()) {
    const db::TIndexDef* def = Defs.FindIndexForFields(Options.IndexFields);
    return def != nullptr ? def->Name : std::string();
  }
  for (const db::TIndexDef& def : Defs)
    if (def.Options.Contains(db::TIndexOption::ixPrimary))
      return def.Name;
  if (Defs.Count() == 1)
    return Defs.Items(0).Name;
  throw EUsageError(
      "table " + rtl::Quoted(Table) + " has " +
      (Defs.Count() == 0 ? std::string("no index") : std::to_string(Defs.Count()) + " indexes") +
      " and no primary key; name one with --index or --index-fields: " + IndexListText(Defs));
}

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
  for (size_t i = 0; i < options.size(); ++i)
    text += (i == 0 ? " (" : ", ") + options[i];
  return options.empty() ? text : text + ")";
}

void CheckFieldNames(const std::string& FieldNames, const std::vector<std::string>& Fields,
                     const std::string& Table) {
  for (const std::string& name : db::SplitFieldNames(FieldNames))
    if (std::none_of(Fields.begin(), Fields.end(),
                     [&name](const std::string& Field) { return db::SameFieldName(Field, name); }))
      throw EUsageError("index field " + rtl::Quoted(name) + " not found in table " +
                        rtl::Quoted(Table) + SuggestionText(name, Fields));
}

std::unique_ptr<TUserDatabase> OpenUserTable(TFamily Family, const TDatabaseOptions& Options) {
  std::unique_ptr<TUserDatabase> database = ConnectDatabase(Family, Options);
  const std::string table = ChooseTable(database->TableNames(), Options, database->Name());
  database->BindTable(table);
  if (Options.Index.empty() && !Options.IndexFields.empty())
    CheckFieldNames(Options.IndexFields, database->FieldNames(), table);
  const std::string index = ChooseIndex(database->IndexDefs(), Options, table);
  database->OpenTable(index, index.empty() ? Options.IndexFields : std::string());
  return database;
}

} // namespace host
