// The ADO family's sample customers: an SQLite file. Every value goes in through statement
// parameters; the SQL holds only fixed, quoted identifiers.
#include "SampleCustomers.h"
#include "SampleMaking.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <fstream>

namespace samples {

namespace {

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

} // namespace

std::unique_ptr<TSample> OpenAdoSample(const std::string& FileName) {
  return OpenSampleWith(TSampleFamily::Ado, FileName,
                        [](const std::string& File, bool Create) -> std::unique_ptr<TSample> {
                          return std::make_unique<TAdoSample>(File, Create);
                        });
}

} // namespace samples
