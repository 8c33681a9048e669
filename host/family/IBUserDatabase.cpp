// The InterBase family's user database: a Firebird database on the embedded engine or on a
// server.
#include "HostFamily.h"
#include "SampleCustomers.h"

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <cstdlib>
#include <cstring>

namespace hostfamily {

namespace {

// Attaches to a Firebird database in the constructor, asking for a password first where one is
// needed, and then answers questions about it. Table and column names come from queries on the
// system catalogue, while records and indexes come from Table_. BindTable names the table that
// FieldNames and OpenTable then use.
class TIBUserDatabase final : public Qvldata::TUserDatabase {
public:
  explicit TIBUserDatabase(const Qvldata::TConnectOptions& Options)
      : TUserDatabase(Options.Database) {
    Database_.SetDatabaseName(Options.Database);
    Database_.SetDefaultTransaction(&Transaction_);
    if (!Options.User.empty())
      Database_.Params().push_back("user_name=" + Options.User);
    Database_.Params().push_back("connect_timeout=" + std::to_string(Options.ConnectTimeout));
    std::string password;
    // Asks only for a server database, only when ISC_PASSWORD is not in the environment (set but
    // empty counts as present), and only when the caller gave a reader.
    if (Qvldata::IsServerName(Options.Database) && std::getenv("ISC_PASSWORD") == nullptr &&
        Options.ReadPassword) {
      const char* user = std::getenv("ISC_USER");
      // This name only words the prompt: Options.User first, then ISC_USER, then SYSDBA. With no
      // User and ISC_USER=anna it asks "Password for anna on ...".
      const std::string who = !Options.User.empty() ? Options.User : user ? user : "SYSDBA";
      password = Options.ReadPassword("Password for " + who + " on " + Options.Database + ": ");
      Database_.Params().push_back("password=" + password);
    }
    {
      // The password lives only for the open; both copies are wiped, not only freed.
      const rtl::TScopeExit wipe([this, &password]() noexcept {
        ::explicit_bzero(password.data(), password.size());
        // Overwriting comes before clear(), which would release the strings with their text still
        // in memory.
        for (std::string& line : Database_.Params())
          if (line.starts_with("password="))
            ::explicit_bzero(line.data(), line.size());
        // Drops user_name and connect_timeout too, so another Open on this object would need them
        // added again.
        Database_.Params().clear();
      });
      // When Open throws, the guard still runs as the block is left.
      Database_.Open();
    }
    Table_.SetDatabase(&Database_);
    Table_.SetFetchProgress(Options.FetchProgress);
  }
  ~TIBUserDatabase() override { Table_.Close(); }

  std::vector<std::string> TableNames() override {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Database_);
    // TRIM strips the blanks that pad catalogue names. A null system flag counts as 0, a user's
    // relation; views are stored in RDB$RELATIONS as well, so they are listed with the tables.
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
    // Columns come in their declared order. The table name is a parameter, so a quote in it needs
    // no escaping, and the table itself need not be open.
    query.SetSQL("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                 " WHERE RDB$RELATION_NAME = :TABLE_NAME ORDER BY RDB$FIELD_POSITION");
    query.ParamByName("TABLE_NAME").Value = rtl::Variant(Table());
    query.Open();
    std::vector<std::string> names;
    for (; !query.Eof(); query.Next())
      names.push_back(query.Fields(0).AsString());
    return names;
  }
  bool OrdersByAnyFields() const noexcept override { return true; }
  void OpenTable(const std::string& Index, const std::string& IndexFields) override {
    Qvldata::OrderBy(Table_, Index, IndexFields);
    Table_.Open();
  }
  db::TDataSet& DataSet() noexcept override { return Table_; }
  db::TIndexDefs& IndexDefs() noexcept override { return Table_.IndexDefs(); }

private:
  // Members are destroyed in reverse order, so Table_ and Transaction_ go while the database they
  // point to still exists.
  ib::TIBDatabase Database_{nullptr};       // destroyed last: detaches
  ib::TIBTransaction Transaction_{nullptr}; // the database's default transaction
  ib::TIBTable Table_{nullptr};
};

std::unique_ptr<Qvldata::TUserDatabase> Connect(const Qvldata::TConnectOptions& Options) {
  return std::make_unique<TIBUserDatabase>(Options);
}

bool MakeSample(const std::string& FileName) {
  return samples::OpenIBSample(FileName)->Created();
}

// Takes no connection, since the call is static and reaches attachments without a TIBUserDatabase
// at hand.
void AbortServerWork() noexcept {
  ib::TIBDatabase::AbortServerAttachments();
}

} // namespace

constinit const Qvldata::TDatabaseFamily InterBaseDatabases{"interbase", &Connect, nullptr,
                                                            &MakeSample, &AbortServerWork};

} // namespace hostfamily
