// A find panel on an SQLite table: the ADO module's find panel bound to a table read through a
// server cursor, so that each search seeks on the table's index.
//
// Usage: ado_find_demo [DATABASE.sqlite]. The file is made with a table CUSTOMERS when it is
// not there; without one, the program makes it in a temporary folder and removes it at the end.
#include "Customers.h"

#include "QuorvelAdo7/QvlAdoSet.h"
#include "ado/ADODB.h"
#include "rtl/ScopeGuard.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// Opens File on Connection; the path stands in double quotes (a quote in it doubled), so that
// no ';' in it ends it.
void Connect(ado::TADOConnection& Connection, const std::string& File) {
  std::string quoted;
  for (char c : File)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  Connection.SetConnectionString("Data Source=\"" + quoted + "\"");
  Connection.Open();
}

// Makes the table, its index (case-insensitive on LAST_NAME) and the customers, the values as
// bound parameters, in one transaction.
void MakeCustomers(ado::TADOConnection& Connection) {
  Connection.Execute("CREATE TABLE \"CUSTOMERS\" (\"ID\" INTEGER PRIMARY KEY, "
                     "\"LAST_NAME\" TEXT COLLATE NOCASE, \"FIRST_NAME\" TEXT, \"CITY\" TEXT);"
                     "CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\", \"FIRST_NAME\")");
  Connection.BeginTrans();
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO \"CUSTOMERS\" VALUES (:ID, :LAST, :FIRST, :CITY)");
  for (const examples::TCustomer& c : examples::Customers) {
    insert.Parameters().SetValue("ID", rtl::Variant(c.Id));
    insert.Parameters().SetValue("LAST", rtl::Variant(c.Last));
    insert.Parameters().SetValue("FIRST", rtl::Variant(c.First));
    insert.Parameters().SetValue("CITY", rtl::Variant(c.City));
    insert.ExecSQL();
  }
  Connection.CommitTrans();
}

} // namespace

int main(int argc, char** argv) {
  try {
    const examples::TExampleFile file(argc, argv, "customers.sqlite");
    ado::TADOConnection connection(nullptr);
    if (file.Exists()) {
      Connect(connection, file.Path());
    } else {
      std::ofstream(file.Path(), std::ios::binary); // the engine opens existing files only
      // A file made only in part is removed again, so that the next run makes it anew.
      rtl::TScopeExit unmake([&]() noexcept {
        try {
          connection.Close();
        } catch (...) {
        }
        std::error_code ignored;
        std::filesystem::remove(file.Path(), ignored);
      });
      Connect(connection, file.Path());
      MakeCustomers(connection);
      unmake.Release();
    }

    ado::TADOTable customers(nullptr);
    customers.SetConnection(&connection);
    customers.SetTableName("CUSTOMERS");
    customers.SetCursorLocation(ado::TCursorLocation::clUseServer);
    customers.SetIndexName("BY_NAME");
    customers.Open();
    examples::SearchWithPanel<QvlAdoSet::TQVAdoFindPanel>(
        customers, "SQLite table CUSTOMERS in " + file.Path() + ", index BY_NAME:",
        {{true, {"Müller", "Karl"}}, {true, {"NOWAK"}}, {true, {"Nowak", "Jan"}}, {false, {"Ro"}}});
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ado_find_demo: %s\n", error.what());
    return 1;
  }
}
