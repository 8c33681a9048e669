// The InterBase family's sample customers: a Firebird database on the embedded engine. Every
// value goes in through statement parameters; the SQL holds only fixed, quoted identifiers.
#include "SampleCustomers.h"
#include "SampleMaking.h"

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>

namespace samples {

namespace {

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

} // namespace

std::unique_ptr<TSample> OpenIBSample(const std::string& FileName) {
  return OpenSampleWith(TSampleFamily::InterBase, FileName,
                        [](const std::string& File, bool Create) -> std::unique_ptr<TSample> {
                          return std::make_unique<TIBSample>(File, Create);
                        });
}

} // namespace samples
