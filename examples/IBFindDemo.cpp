// A find panel on a Firebird table: the InterBase module's find panel bound to a table of a
// Firebird database that the embedded engine opens directly (no server, no password); each
// search runs through the data set's Locate.
//
// Usage: ib_find_demo [DATABASE.fdb]. The database is made with a table CUSTOMERS when it is
// not there; without one, the program makes it in a temporary folder and removes it at the end.
#include "Customers.h"

#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <cstdio>
#include <string>

namespace {

// Runs Sql in Database's default transaction and commits it.
void Run(ib::TIBDatabase& Database, const std::string& Sql) {
  ib::TIBQuery query(nullptr);
  query.SetDatabase(&Database);
  query.SetSQL(Sql);
  query.ExecSQL();
  Database.DefaultTransaction()->Commit();
}

// Makes the database with the table, its index (LAST_NAME's collation ignores case) and the
// customers, the values as bound parameters. A database made only in part is dropped again.
void MakeCustomers(ib::TIBDatabase& Database) {
  Database.CreateDatabase();
  rtl::TScopeExit drop([&Database]() noexcept {
    try {
      Database.DropDatabase();
    } catch (...) {
    }
  });
  Run(Database, "CREATE TABLE \"CUSTOMERS\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, "
                "\"LAST_NAME\" VARCHAR(30) COLLATE UNICODE_CI, \"FIRST_NAME\" VARCHAR(30), "
                "\"CITY\" VARCHAR(30))");
  Run(Database, "CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\", \"FIRST_NAME\")");
  ib::TIBQuery insert(nullptr);
  insert.SetDatabase(&Database);
  insert.SetSQL("INSERT INTO \"CUSTOMERS\" VALUES (:ID, :LAST, :FIRST, :CITY)");
  for (const examples::TCustomer& c : examples::Customers) {
    insert.ParamByName("ID").Value = rtl::Variant(c.Id);
    insert.ParamByName("LAST").Value = rtl::Variant(c.Last);
    insert.ParamByName("FIRST").Value = rtl::Variant(c.First);
    insert.ParamByName("CITY").Value = rtl::Variant(c.City);
    insert.ExecSQL();
  }
  Database.DefaultTransaction()->Commit();
  drop.Release();
}

} // namespace

int main(int argc, char** argv) {
  try {
    const examples::TExampleFile file(argc, argv, "customers.fdb");
    ib::TIBDatabase database(nullptr);
    ib::TIBTransaction transaction(nullptr);
    database.SetDatabaseName(file.Path());
    database.SetDefaultTransaction(&transaction);
    if (file.Exists())
      database.Open();
    else
      MakeCustomers(database);

    ib::TIBTable customers(nullptr);
    customers.SetDatabase(&database);
    customers.SetTableName("CUSTOMERS");
    customers.IndexDefs().Update();
    customers.SetIndexName("BY_NAME");
    customers.Open();
    examples::SearchWithPanel<QvlIBSet::TQVIBFindPanel>(
        customers, "Firebird table CUSTOMERS in " + file.Path() + ", index BY_NAME:",
        {{true, {"Müller", "Karl"}},
         {true, {"STRAßE"}},
         {true, {"Nowak", "Jan"}},
         {false, {"Ro"}}});
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ib_find_demo: %s\n", error.what());
    return 1;
  }
}
