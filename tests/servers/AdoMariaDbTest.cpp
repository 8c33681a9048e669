// The MariaDB provider's engine layer on a private server: the client library loads at the first
// connection, a session runs SQL, and every failure names the database and carries the server's
// error number and SQLSTATE, never the password.
#include "support/MariaDbServer.h"

#include "mariadb/Handles.h"

#include "ado/ADOError.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

using ado::mariadb::TConnection;
using ado::mariadb::TConnectOptions;

TConnectOptions Options(const qvtest::TMariaDbServer& Server) {
  TConnectOptions options;
  options.Host = "127.0.0.1";
  options.Port = Server.Port();
  options.Database = qvtest::TMariaDbServer::Database;
  options.User = qvtest::TMariaDbServer::User;
  options.Password = Server.Password();
  return options;
}

TEST(AdoMariaDbEngine, ASessionRunsSqlAndItsFailuresCarryTheServersCodes) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  TConnection connection(Options(server));
  EXPECT_NE(::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the first connection loads the client library";
  connection.Execute("DROP TABLE IF EXISTS t; CREATE TABLE t (id integer PRIMARY KEY); "
                     "INSERT INTO t VALUES (1)",
                     "Making t");
  struct TCase {
    const char* Sql;
    int Native;
    const char* SqlState;
  };
  const TCase cases[] = {
      {"INSERT INTO t VALUES (1)", 1062, "23000"},
      {"SELEC 1", 1064, "42000"},
      {"SELECT * FROM no_such_table", 1146, "42S02"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      connection.Execute(c.Sql, "Running it");
      ADD_FAILURE() << "ran";
    } catch (const ado::EADOError& e) {
      EXPECT_EQ(e.Provider(), "MariaDB");
      EXPECT_EQ(e.NativeCode(), c.Native) << e.Message();
      EXPECT_EQ(e.SqlState(), c.SqlState) << e.Message();
      EXPECT_EQ(e.Message().rfind("Running it: ", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find("SQLSTATE " + std::string(c.SqlState)), std::string::npos);
    }
  }
}

TEST(AdoMariaDbEngine, AFailedLoginNamesTheDatabaseAndNeverThePassword) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  TConnectOptions options = Options(server);
  options.Password = "Wr0ng-" + server.Password();
  try {
    TConnection connection(options);
    FAIL() << "logged in with a wrong password";
  } catch (const ado::EADOError& e) {
    EXPECT_EQ(e.NativeCode(), 1045) << e.Message();
    EXPECT_EQ(e.SqlState(), "28000") << e.Message();
    EXPECT_NE(e.Message().find("[qv_test on 127.0.0.1:" + std::to_string(server.Port()) + "]"),
              std::string::npos)
        << e.Message();
    EXPECT_EQ(e.Message().find(options.Password), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find(server.Password()), std::string::npos) << e.Message();
  }
}

} // namespace
