// The Qt side of the designer tests: one QApplication for the test program, on Qt's offscreen
// platform unless the environment names a display, with a private runtime folder; and the
// customers the find widgets search, in an SQLite file made in a test's temporary folder.
#pragma once

#include "support/TempFolder.h"

#include <quorvel/ado/ADODB.h>

#include <QApplication>

#include <stdlib.h>

#include <memory>
#include <string>

namespace qvtest {

// The application, made on first use; the runtime folder lives as long as the program.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "designer_tests";
  static char* argv[] = {name, nullptr};
  static TTempFolder runtime;
  static QApplication* app = [] {
    if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The customers in the table CUSTOMERS (ID, LAST_NAME without case, CITY) with the indexes
// BY_NAME and BY_CITY, in a new SQLite file File; the connection is open.
inline std::unique_ptr<ado::TADOConnection> MakeCustomers(const std::string& File) {
  FILE* made = std::fopen(File.c_str(), "wb"); // the engine opens existing files only
  if (made != nullptr)
    std::fclose(made);
  auto connection = std::make_unique<ado::TADOConnection>(nullptr);
  connection->SetConnectionString("Data Source=\"" + File + "\"");
  connection->Open();
  connection->Execute(
      "CREATE TABLE \"CUSTOMERS\" (\"ID\" INTEGER PRIMARY KEY, \"LAST_NAME\" TEXT COLLATE "
      "NOCASE, \"CITY\" TEXT);"
      "CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\");"
      "CREATE INDEX \"BY_CITY\" ON \"CUSTOMERS\" (\"CITY\");"
      "INSERT INTO \"CUSTOMERS\" VALUES (1, 'Meier', 'Basel'), (2, 'Müller', 'Zürich'),"
      " (3, 'Nowak', 'Kraków'), (4, 'Rossi', 'Torino'), (5, 'Dubois', 'Lyon'),"
      " (6, 'Jensen', 'Aarhus')");
  return connection;
}

// The table CUSTOMERS of Connection in the order of Index, open.
inline std::unique_ptr<ado::TADOTable> OpenCustomers(ado::TADOConnection& Connection,
                                                     const std::string& Index = "BY_NAME") {
  auto table = std::make_unique<ado::TADOTable>(nullptr);
  table->SetName("customers");
  table->SetConnection(&Connection);
  table->SetTableName("CUSTOMERS");
  table->SetCursorLocation(ado::TCursorLocation::clUseServer);
  table->SetIndexName(Index);
  table->Open();
  return table;
}

} // namespace qvtest
