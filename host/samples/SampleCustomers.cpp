// The sample customers and how each family's file of them is made and opened. Every value goes
// into the files through statement parameters or field values; the SQL holds only fixed,
// quoted identifiers.
#include "SampleCustomers.h"

#include "ado/ADODB.h"
#include "clientdata/ClientDataSet.h"
#include "interbase/IBDatabase.h"
#include "interbase/IBTable.h"
#include "rtl/Message.h"
#include "rtl/ScopeGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace samples {

namespace fs = std::filesystem;

namespace {

constexpr TCustomer CustomerList[] = {
    {"Andersen", "Lene", "Aarhus"}, {"Bauer", "Jonas", "Graz"},
    {"Ekström", "Ayşe", "Malmö"},   {"Dubois", "Claire", "Lyon"},
    {"Müller", "Jörg", "Zürich"},   {"Müller", "Karl", "Bern"},
    {"Nowak", "Piotr", "Kraków"},   {"O'Brien", "Siobhán", "Cork"},
    {"Rossi", "Giulia", "Torino"},  {"Straße", "Uwe", "Kassel"},
    {"Jansen", "Femke", "Utrecht"}, {"Lindqvist", "Åsa", "Göteborg"},
};

// Makes the folder that is to hold FileName; raises ESampleError naming both when it cannot.
void MakeFolderFor(const std::string& FileName) {
  const fs::path folder = fs::path(FileName).parent_path();
  if (folder.empty())
    return;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw ESampleError("cannot make the folder " + rtl::Quoted(folder.string()) +
                       " for the sample file " + rtl::Quoted(FileName) + ": " + error.message());
}

bool FileExists(const std::string& FileName) {
  std::error_code error;
  return fs::exists(FileName, error);
}

// Removes a half made file; a failure to do so is dropped, the making's own failure counts.
void RemoveQuietly(const std::string& FileName) noexcept {
  std::error_code error;
  fs::remove(FileName, error);
}

// The name a sample file is made under before it takes its own: hidden, beside it (so that the
// rename stays within one file system), and this process's own.
std::string MakingName(const std::string& FileName) {
  const fs::path path(FileName);
  return (path.parent_path() /
          ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".partial"))
      .string();
}

// A sample file made under its making name: whole under FileName once Publish is called, and
// removed on every other way out, so that no half made file ever bears FileName.
class TMaking {
public:
  explicit TMaking(std::string FileName)
      : FileName_(std::move(FileName)), Name_(MakingName(FileName_)) {
    RemoveQuietly(Name_); // a leftover of a dead process that had this process's number
  }
  ~TMaking() {
    if (!Published_)
      RemoveQuietly(Name_);
  }
  TMaking(const TMaking&) = delete;
  TMaking& operator=(const TMaking&) = delete;

  // Where the file is made.
  const std::string& Name() const noexcept { return Name_; }
  // Gives the made file (closed by then) its own name; raises ESampleError naming both.
  void Publish() {
    if (std::rename(Name_.c_str(), FileName_.c_str()) != 0)
      throw ESampleError("cannot rename " + rtl::Quoted(Name_) + " to " + rtl::Quoted(FileName_) +
                         ": " + std::strerror(errno));
    Published_ = true;
  }

private:
  std::string FileName_;
  std::string Name_;
  bool Published_ = false;
};

// ---- InterBase family: a Firebird database on the embedded engine

class TIBSample final : public TSample {
public:
  TIBSample(const std::string& FileName, bool Create) : TSample(FileName, Create) {
    Database_.SetDefaultTransaction(&Transaction_);
    if (Create) {
      // Made under another name and detached before it takes its own.
      TMaking making(FileName);
      Database_.SetDatabaseName(making.Name());
      CreateCustomers();
      Database_.Close();
      making.Publish();
    }
    Database_.SetDatabaseName(FileName);
    Database_.Open();
    Table_.SetDatabase(&Database_);
    Table_.SetTableName(CustomersTable);
    Table_.IndexDefs().Update();
    Table_.SetIndexName(ByNameIndex);
    Table_.Open();
  }
  ~TIBSample() override { Table_.Close(); }

  db::TDataSet& DataSet() noexcept override { return Table_; }

private:
  // Runs Sql in the default transaction and commits it.
  void Run(const std::string& Sql) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Database_);
    query.SetSQL(Sql);
    query.ExecSQL();
    Transaction_.Commit();
  }
  // Creates the database with its customers. LAST_NAME's collation ignores case, so that the
  // index BY_NAME is case-insensitive on it. A database made only in part is dropped again.
  void CreateCustomers() {
    Database_.CreateDatabase();
    try {
      Run("CREATE TABLE \"CUSTOMERS\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, "
          "\"LAST_NAME\" VARCHAR(30) COLLATE UNICODE_CI, \"FIRST_NAME\" VARCHAR(30), "
          "\"CITY\" VARCHAR(30))");
      Run("CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\", \"FIRST_NAME\")");
      ib::TIBQuery insert(nullptr);
      insert.SetDatabase(&Database_);
      insert.SetSQL("INSERT INTO \"CUSTOMERS\" VALUES (:ID, :LAST, :FIRST, :CITY)");
      int32_t id = 1;
      for (const TCustomer& c : Customers()) {
        insert.ParamByName("ID").Value = rtl::Variant(id++);
        insert.ParamByName("LAST").Value = rtl::Variant(c.Last);
        insert.ParamByName("FIRST").Value = rtl::Variant(c.First);
        insert.ParamByName("CITY").Value = rtl::Variant(c.City);
        insert.ExecSQL();
      }
      Transaction_.Commit();
    } catch (...) {
      try {
        Database_.DropDatabase();
      } catch (...) {
      }
      throw;
    }
  }

  ib::TIBDatabase Database_{nullptr};       // destroyed last: detaches
  ib::TIBTransaction Transaction_{nullptr}; // the database's default transaction
  ib::TIBTable Table_{nullptr};             // CUSTOMERS ordered by BY_NAME
};

// ---- ADO family: an SQLite file read through a server cursor, so that the table seeks on
// its index

class TAdoSample final : public TSample {
public:
  TAdoSample(const std::string& FileName, bool Create) : TSample(FileName, Create) {
    if (Create) {
      // Made under another name and closed before it takes its own. The engine opens only
      // existing files; an empty file is an empty database.
      TMaking making(FileName);
      std::ofstream(making.Name(), std::ios::binary);
      {
        const rtl::TScopeExit close([this]() noexcept { Connection_.Close(); });
        Connect(making.Name());
        CreateCustomers();
      }
      making.Publish();
    }
    Connect(FileName);
    Table_.SetConnection(&Connection_);
    Table_.SetTableName(CustomersTable);
    Table_.SetCursorLocation(ado::TCursorLocation::clUseServer);
    Table_.SetIndexName(ByNameIndex);
    Table_.Open();
  }
  ~TAdoSample() override {
    Table_.Close();
    Connection_.Close();
  }

  db::TDataSet& DataSet() noexcept override { return Table_; }

private:
  void Connect(const std::string& File) {
    // The path stands in double quotes, a quote in it doubled, so that no ';' in it ends it.
    std::string quoted;
    for (char c : File)
      quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    Connection_.SetConnectionString("Data Source=\"" + quoted + "\"");
    Connection_.Open();
  }
  // Makes the table, its index (NOCASE on LAST_NAME, so that it is case-insensitive there) and
  // the customers in one transaction.
  void CreateCustomers() {
    Connection_.Execute(
        "CREATE TABLE \"CUSTOMERS\" (\"ID\" INTEGER PRIMARY KEY, "
        "\"LAST_NAME\" TEXT COLLATE NOCASE, \"FIRST_NAME\" TEXT, \"CITY\" TEXT);"
        "CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\", \"FIRST_NAME\")");
    Connection_.BeginTrans();
    ado::TADOQuery insert(nullptr);
    insert.SetConnection(&Connection_);
    insert.SetSQL("INSERT INTO \"CUSTOMERS\" VALUES (:ID, :LAST, :FIRST, :CITY)");
    int32_t id = 1;
    for (const TCustomer& c : Customers()) {
      insert.Parameters().SetValue("ID", rtl::Variant(id++));
      insert.Parameters().SetValue("LAST", rtl::Variant(c.Last));
      insert.Parameters().SetValue("FIRST", rtl::Variant(c.First));
      insert.Parameters().SetValue("CITY", rtl::Variant(c.City));
      insert.ExecSQL();
    }
    Connection_.CommitTrans();
  }

  ado::TADOConnection Connection_{nullptr}; // destroyed last: closes the file
  ado::TADOTable Table_{nullptr};           // CUSTOMERS, server cursor, index BY_NAME
};

// ---- client data sets: records in memory, kept in a client data set file between runs

class TClientSample final : public TSample {
public:
  TClientSample(const std::string& FileName, bool Create) : TSample(FileName, Create) {
    if (Create)
      CreateCustomers();
    else
      Table_.LoadFromFile(FileName);
    Table_.SetIndexName(ByNameIndex);
    Table_.First();
  }
  ~TClientSample() override { Table_.Close(); }

  db::TDataSet& DataSet() noexcept override { return Table_; }

private:
  // Fills the data set with the customers and the index (case-insensitive on LAST_NAME), then
  // saves it; the file is written beside its place first, so a failure leaves none.
  void CreateCustomers() {
    Table_.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
    Table_.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
    Table_.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 30);
    Table_.FieldDefs().Add("CITY", db::TFieldType::ftString, 30);
    Table_.CreateDataSet();
    Table_.AddIndex(ByNameIndex, "LAST_NAME;FIRST_NAME", {}, {}, "LAST_NAME");
    int32_t id = 1;
    for (const TCustomer& c : Customers()) {
      Table_.Append();
      Table_.FieldByName("ID").SetValue(rtl::Variant(id++));
      Table_.FieldByName("LAST_NAME").SetValue(rtl::Variant(c.Last));
      Table_.FieldByName("FIRST_NAME").SetValue(rtl::Variant(c.First));
      Table_.FieldByName("CITY").SetValue(rtl::Variant(c.City));
      Table_.Post();
    }
    Table_.SaveToFile(FileName());
  }

  cds::TClientDataSet Table_{nullptr}; // the customers, ordered by BY_NAME
};

} // namespace

ESampleError::~ESampleError() = default;
TSample::~TSample() = default;

std::span<const TCustomer> Customers() noexcept {
  return CustomerList;
}

const char* FamilyName(TSampleFamily Family) noexcept {
  switch (Family) {
  case TSampleFamily::InterBase:
    return "interbase";
  case TSampleFamily::Ado:
    return "ado";
  case TSampleFamily::Client:
    return "clientdata";
  }
  return "unknown";
}

fs::path DefaultFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/')
    return fs::path(data) / "quorvel";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0')
    return fs::path(home) / ".local" / "share" / "quorvel";
  return fs::temp_directory_path() / "quorvel";
}

fs::path DefaultFile(TSampleFamily Family) {
  switch (Family) {
  case TSampleFamily::InterBase:
    return DefaultFolder() / "customers.fdb";
  case TSampleFamily::Ado:
    return DefaultFolder() / "customers.sqlite";
  case TSampleFamily::Client:
    break;
  }
  return DefaultFolder() / "customers.cds";
}

std::unique_ptr<TSample> OpenSample(TSampleFamily Family, const std::string& FileName) {
  const bool create = !FileExists(FileName);
  if (create)
    MakeFolderFor(FileName);
  try {
    switch (Family) {
    case TSampleFamily::InterBase:
      return std::make_unique<TIBSample>(FileName, create);
    case TSampleFamily::Ado:
      return std::make_unique<TAdoSample>(FileName, create);
    case TSampleFamily::Client:
      break;
    }
    return std::make_unique<TClientSample>(FileName, create);
  } catch (const rtl::Exception& error) {
    throw ESampleError(std::string(create ? "cannot make" : "cannot open") + " the " +
                       FamilyName(Family) + " sample customers " + rtl::Quoted(FileName) + ": " +
                       error.Message());
  }
}

} // namespace samples
