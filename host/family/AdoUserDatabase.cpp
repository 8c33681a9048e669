// The ADO family's user database: an SQLite file, or any connection string, on a server cursor,
// so that the table seeks on its indexes.
#include "HostFamily.h"
#include "SampleCustomers.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/ScopeGuard.h>
#include <quorvel/rtl/Strings.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace hostfamily {

namespace {

namespace fs = std::filesystem;

std::string ShownName(const std::string& Database) {
  return Qvldata::IsConnectionString(Database) ? ado::ShownConnectionString(Database) : Database;
}

class TAdoUserDatabase final : public Qvldata::TUserDatabase {
public:
  explicit TAdoUserDatabase(const Qvldata::TConnectOptions& Options)
      : TUserDatabase(ShownName(Options.Database)) {
    if (Qvldata::IsConnectionString(Options.Database)) {
      Connection_.SetConnectionString(Options.Database);
    } else {
      // The path stands in double quotes, a quote in it doubled, so that no ';' in it ends it.
      std::string quoted;
      for (char c : Options.Database)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      Connection_.SetConnectionString("Data Source=\"" + quoted + "\"");
    }
    if (Options.ReadPassword && AsksForPassword(Connection_))
      OpenWithPromptedPassword(Options.ReadPassword);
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
  // The field definitions BindTable's read of the index definitions gave: the table is not
  // opened, so the open on the chosen index still takes the structure read there.
  std::vector<std::string> FieldNames() override { return Qvldata::DefinedFieldNames(Table_); }
  bool OrdersByAnyFields() const noexcept override { return false; }
  void OpenTable(const std::string& Index, const std::string&) override {
    Table_.SetIndexName(Index);
    Table_.Open();
  }
  db::TDataSet& DataSet() noexcept override { return Table_; }
  db::TIndexDefs& IndexDefs() noexcept override { return Table_.IndexDefs(); }

private:
  // True when Connection's string logs a user into a PostgreSQL server without a password, and
  // no PGPASSWORD or password file gives one.
  static bool AsksForPassword(const ado::TADOConnection& Connection) {
    const std::optional<std::string> provider = Connection.ConnectionValue("Provider");
    if (!provider || !rtl::SameAsciiText(*provider, "PostgreSQL") ||
        !Connection.ConnectionValue("User ID") || Connection.ConnectionValue("Password") ||
        std::getenv("PGPASSWORD") != nullptr || std::getenv("PGPASSFILE") != nullptr)
      return false;
    const char* home = std::getenv("HOME");
    std::error_code error;
    return home == nullptr || !fs::exists(fs::path(home) / ".pgpass", error);
  }
  // Asks for the password with Read and opens the connection with it. The password reaches
  // the engine through PGPASSWORD for the open only, never through the connection string
  // (which messages and the process's memory keep); every copy is wiped after.
  void OpenWithPromptedPassword(const std::function<std::string(const std::string&)>& Read) {
    const std::string user = *Connection_.ConnectionValue("User ID");
    const std::string host = Connection_.ConnectionValue("Host").value_or("localhost");
    std::string password = Read("Password for " + user + " on " + host + ": ");
    const rtl::TScopeExit wipe([&password]() noexcept {
      if (char* given = std::getenv("PGPASSWORD"))
        ::explicit_bzero(given, std::strlen(given));
      ::unsetenv("PGPASSWORD");
      ::explicit_bzero(password.data(), password.size());
    });
    if (::setenv("PGPASSWORD", password.c_str(), 1) != 0)
      throw db::EDatabaseError("cannot hand the password to the engine");
    Connection_.Open();
  }

  ado::TADOConnection Connection_{nullptr}; // destroyed last: closes the file
  ado::TADOTable Table_{nullptr};           // server cursor, table-direct
};

std::unique_ptr<Qvldata::TUserDatabase> Connect(const Qvldata::TConnectOptions& Options) {
  return std::make_unique<TAdoUserDatabase>(Options);
}

bool MakeSample(const std::string& FileName) {
  return samples::OpenAdoSample(FileName)->Created();
}

} // namespace

constinit const Qvldata::TDatabaseFamily AdoDatabases{"ado", &Connect, &ShownName, &MakeSample,
                                                      nullptr};

} // namespace hostfamily
