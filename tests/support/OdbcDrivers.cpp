/*
 * Builds connection strings for the ODBC provider, after steering the driver manager to a private
 * driver list. Each string function calls OdbcDriverFolder first, whose first success writes the
 * list and sets the environment, so a caller can connect with the string at once. The folder lives
 * until the program ends.
 */
#include "support/OdbcDrivers.h"

#include "support/MariaDbServer.h"
#include "support/PostgresCluster.h"
#include "support/TempFolder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace qvtest {

namespace {

constexpr const char* DriverFolder = "/usr/lib/x86_64-linux-gnu/odbc/";

TTempFolder& MakeFolder() {
  static TTempFolder folder;
  {
    std::ofstream list(folder.File("odbcinst.ini"));
    // The section names are what Driver= in the connection strings below refers to, so a name must
    // change in both places.
    list << "[SQLite3]\nDriver=" << DriverFolder << "libsqlite3odbc.so\n\n"
         << "[PostgreSQL]\nDriver=" << DriverFolder << "psqlodbcw.so\n\n"
         << "[MariaDB]\nDriver=" << DriverFolder << "libmaodbc.so\n";
    std::ofstream sources(folder.File("odbc.ini"));
    if (!list || !sources)
      throw std::runtime_error("cannot write the ODBC driver list in " + folder.Path().string());
  }
  ::setenv("ODBCSYSINI", folder.Path().c_str(), 1);
  ::setenv("ODBCINI", folder.File("odbc.ini").c_str(), 1);
  return folder;
}

} // namespace

const std::string& OdbcDriverFolder() {
  // When writing the files fails, the throw leaves path unset, and the next call writes them again
  // in the same folder.
  static const std::string path = MakeFolder().Path().string();
  return path;
}

std::string OdbcSqliteConnectionString(const std::string& Path) {
  OdbcDriverFolder();
  return "Provider=ODBC;Driver=SQLite3;Database=\"" + Path + "\"";
}

std::string OdbcPostgresConnectionString(const TPostgresCluster& Cluster) {
  OdbcDriverFolder();
  return "Provider=ODBC;Driver=PostgreSQL;Server=127.0.0.1;Port=" + std::to_string(Cluster.Port()) +
         ";Database=" + TPostgresCluster::Database + ";UID=" + TPostgresCluster::User +
         ";PWD=" + Cluster.Password() + ";BoolsAsChar=0";
}

std::string OdbcMariaDbConnectionString(const TMariaDbServer& Server) {
  OdbcDriverFolder();
  return "Provider=ODBC;Driver=MariaDB;Server=127.0.0.1;Port=" + std::to_string(Server.Port()) +
         ";Database=" + TMariaDbServer::Database + ";UID=" + TMariaDbServer::User +
         ";PWD=" + Server.Password();
}

} // namespace qvtest
