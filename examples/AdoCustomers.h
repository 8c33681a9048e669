// The customers in an SQLite file, for the examples that keep them there: the file is made with
// the table CUSTOMERS when it is not there yet, and opened again when it is.
#pragma once

#include "Customers.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace examples {

// Opens File on Connection; the path stands in double quotes (a quote in it doubled), so that
// no ';' in it ends it.
inline void Connect(ado::TADOConnection& Connection, const std::string& File) {
  std::string quoted;
  for (char c : File)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  Connection.SetConnectionString("Data Source=\"" + quoted + "\"");
  Connection.Open();
}

// Makes the table, its index (case-insensitive on LAST_NAME) and the customers, the values as
// bound parameters, in one transaction.
inline void MakeCustomers(ado::TADOConnection& Connection) {
  Connection.Execute("CREATE TABLE \"CUSTOMERS\" (\"ID\" INTEGER PRIMARY KEY, "
                     "\"LAST_NAME\" TEXT COLLATE NOCASE, \"FIRST_NAME\" TEXT, \"CITY\" TEXT);"
                     "CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\", \"FIRST_NAME\")");
  Connection.BeginTrans();
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO \"CUSTOMERS\" VALUES (:ID, :LAST, :FIRST, :CITY)");
  for (const TCustomer& c : Customers) {
    insert.Parameters().SetValue("ID", rtl::Variant(c.Id));
    insert.Parameters().SetValue("LAST", rtl::Variant(c.Last));
    insert.Parameters().SetValue("FIRST", rtl::Variant(c.First));
    insert.Parameters().SetValue("CITY", rtl::Variant(c.City));
    insert.ExecSQL();
  }
  Connection.CommitTrans();
}

// Opens File on Connection, making it with the customers first when it is not there. A file
// made only in part is removed again, so that the next run makes it anew.
inline void OpenCustomerFile(ado::TADOConnection& Connection, const std::string& File) {
  if (std::filesystem::exists(File)) {
    Connect(Connection, File);
    return;
  }
  std::ofstream(File, std::ios::binary); // the engine opens existing files only
  rtl::TScopeExit unmake([&]() noexcept {
    try {
      Connection.Close();
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove(File, ignored);
  });
  Connect(Connection, File);
  MakeCustomers(Connection);
  unmake.Release();
}

// The table CUSTOMERS of Connection, read through a server cursor (each search seeks on the
// index) in the order of BY_NAME, open.
inline std::unique_ptr<ado::TADOTable> OpenCustomers(ado::TADOConnection& Connection) {
  auto customers = std::make_unique<ado::TADOTable>(nullptr);
  customers->SetName("customers");
  customers->SetConnection(&Connection);
  customers->SetTableName("CUSTOMERS");
  customers->SetCursorLocation(ado::TCursorLocation::clUseServer);
  customers->SetIndexName("BY_NAME");
  customers->Open();
  return customers;
}

} // namespace examples
