// ODBC's drivers for tests: a private driver list (odbcinst.ini) naming Debian's drivers for
// SQLite, PostgreSQL and MariaDB, made once per test program in a temporary folder that the
// driver manager reads through ODBCSYSINI (and an empty odbc.ini through ODBCINI), never the
// system's lists nor the account's; and the family's connection strings of the ODBC provider
// on each driver.
#pragma once

#include <string>

namespace qvtest {

class TPostgresCluster;
class TMariaDbServer;

// Makes the folder and points the environment at it, on the first call; answers the folder.
const std::string& OdbcDriverFolder();

// "Provider=ODBC;Driver=SQLite3;Database=<Path>" (the driver list made first).
std::string OdbcSqliteConnectionString(const std::string& Path);
// The test database of Cluster as its test role on the loopback port, through the PostgreSQL
// driver, booleans shown as booleans (the driver's default shows them as text).
std::string OdbcPostgresConnectionString(const TPostgresCluster& Cluster);
// The test database of Server as its test account on the loopback port, through the MariaDB
// driver.
std::string OdbcMariaDbConnectionString(const TMariaDbServer& Server);

} // namespace qvtest
