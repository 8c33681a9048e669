// The private Firebird server of the tests, and the InterBase family through it: the fixture
// leaves nothing behind, every form of a server's database name creates, writes and reads the
// same database, and a wrong password is the engine's login error without the password.
#include "support/FirebirdServer.h"
#include "support/TempFolder.h"

#include "client/IBConnection.h"
#include "client/IBStatement.h"
#include "client/IBTransaction.h"

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBError.h>
#include <quorvel/interbase/IBQuery.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using ib::client::TConnection;
using ib::client::TConnectParams;
using ib::client::TStatement;
using ib::client::TTransaction;

TConnectParams Login(const qvtest::TFirebirdServer& Server) {
  TConnectParams params;
  params.UserName = qvtest::TFirebirdServer::User;
  params.Password = Server.Password();
  return params;
}

void Execute(TConnection& Db, const std::string& Sql, const std::vector<rtl::Variant>& Params) {
  TTransaction tr;
  tr.Start(Db);
  TStatement st(Db, tr);
  st.Prepare(Sql);
  for (std::size_t i = 0; i < Params.size(); ++i)
    st.SetParam(static_cast<int>(i), Params[i]);
  st.Execute();
  tr.Commit();
}

std::vector<std::vector<rtl::Variant>> Rows(TConnection& Db, const std::string& Sql) {
  TTransaction tr;
  tr.Start(Db);
  TStatement st(Db, tr);
  st.Prepare(Sql);
  st.Execute();
  std::vector<std::vector<rtl::Variant>> rows;
  std::vector<rtl::Variant> row;
  while (st.FetchRow(row))
    rows.push_back(row);
  return rows;
}

TEST(FirebirdServerFixture, StopsTheServerAndRemovesItsFolder) {
  pid_t pid = 0;
  std::filesystem::path folder;
  {
    qvtest::TFirebirdServer server;
    pid = server.Process().Pid();
    EXPECT_TRUE(server.Process().Running());
    EXPECT_GT(server.Port(), 0);
    EXPECT_EQ(server.DatabaseName("/x/y.fdb"),
              "localhost/" + std::to_string(server.Port()) + ":/x/y.fdb");
    folder = server.Folder();
    EXPECT_TRUE(std::filesystem::exists(folder / "security3.fdb"));
    EXPECT_FALSE(std::filesystem::exists(folder / "security.sql")); // held the password
  }
  EXPECT_EQ(::kill(pid, 0), -1); // reaped: not even a zombie is left
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(FirebirdServerFixture, ServersRunSideBySide) {
  qvtest::TFirebirdServer first, second;
  EXPECT_NE(first.Port(), second.Port());
  EXPECT_NE(first.Password(), second.Password());
  qvtest::TTempFolder folder;
  TConnection a, b;
  a.Create(first.DatabaseName(folder.File("a.fdb")), Login(first));
  b.Create(second.DatabaseName(folder.File("b.fdb")), Login(second));
  a.Drop();
  b.Drop();
}

// Each form of a name a client gives for a database on the server reaches the same file.
TEST(FirebirdServer, EveryNameFormCreatesWritesAndReads) {
  qvtest::TFirebirdServer& server = qvtest::SharedFirebirdServer();
  const std::string port = std::to_string(server.Port());
  struct TCase {
    std::string Prefix; // put before the file's absolute path
  };
  const TCase cases[] = {
      {"localhost/" + port + ":"},
      {"127.0.0.1/" + port + ":"},
      {"inet://127.0.0.1:" + port + "/"},
      {"inet4://localhost:" + port + "/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Prefix);
    qvtest::TTempFolder folder;
    const std::string path = folder.File("remote.fdb");
    {
      TConnection db;
      db.Create(c.Prefix + path, Login(server));
      EXPECT_TRUE(std::filesystem::exists(path)); // made by the server, where the name says
      Execute(db, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))", {});
      Execute(db, "INSERT INTO T (ID, NAME) VALUES (?, ?)",
              {rtl::Variant(int32_t{1}), rtl::Variant("Müller 'x'")});
      db.Detach();
    }
    TConnection again;
    again.Attach(c.Prefix + path, Login(server));
    const auto rows = Rows(again, "SELECT ID, NAME, CURRENT_USER FROM T");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsInt64(), 1);
    EXPECT_EQ(rows[0][1].AsString(), "Müller 'x'");
    EXPECT_EQ(rows[0][2].AsString(), "SYSDBA");
    again.Drop();
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// A wrong password is refused with the engine's login error, whichever way it was given, and
// the message never holds it (nor the right one).
TEST(FirebirdServer, WrongPasswordIsTheLoginErrorWithoutThePassword) {
  qvtest::TFirebirdServer& server = qvtest::SharedFirebirdServer();
  qvtest::TTempFolder folder;
  const std::string name = server.DatabaseName(folder.File("login.fdb"));
  {
    TConnection db;
    db.Create(name, Login(server));
  }
  const std::string wrong = "Wr0ng-" + server.Password().substr(2);
  const auto expectLoginError = [&](const std::function<void()>& Open) {
    try {
      Open();
      ADD_FAILURE() << "opened with a wrong password";
    } catch (const ib::EIBInterBaseError& e) {
      EXPECT_EQ(e.IBErrorCode(), isc_login) << e.Message();
      EXPECT_EQ(e.Message().find(wrong), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(server.Password()), std::string::npos) << e.Message();
    }
  };
  TConnectParams params = Login(server);
  params.Password = wrong;
  expectLoginError([&] {
    TConnection db;
    db.Attach(name, params);
  });
  expectLoginError([&] {
    ::setenv("ISC_USER", "SYSDBA", 1);
    ::setenv("ISC_PASSWORD", wrong.c_str(), 1);
    TConnection db;
    try {
      db.Attach(name, TConnectParams{});
    } catch (...) {
      ::unsetenv("ISC_USER");
      ::unsetenv("ISC_PASSWORD");
      throw;
    }
  });
  ::unsetenv("ISC_USER");
  ::unsetenv("ISC_PASSWORD");
  expectLoginError([&] {
    ib::TIBDatabase db(nullptr);
    db.SetDatabaseName(name);
    db.Params() = {"user_name=SYSDBA", "password=" + wrong};
    db.Open();
  });
  expectLoginError([&] {
    TConnection db;
    TConnectParams none = Login(server);
    none.Password.clear(); // no password at all is refused the same way
    db.Attach(name, none);
  });

  TConnection db;
  db.Attach(name, Login(server));
  db.Drop();
}

// A database on the server is shared: what one attachment commits, another sees.
TEST(FirebirdServer, AttachmentsShareCommittedWork) {
  qvtest::TFirebirdServer& server = qvtest::SharedFirebirdServer();
  qvtest::TTempFolder folder;
  const std::string name = server.DatabaseName(folder.File("shared.fdb"));
  TConnection writer, reader;
  writer.Create(name, Login(server));
  Execute(writer, "CREATE TABLE T (ID INTEGER)", {});
  reader.Attach(name, Login(server));
  Execute(writer, "INSERT INTO T VALUES (?)", {rtl::Variant(int32_t{7})});
  const auto rows = Rows(reader, "SELECT ID FROM T");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].AsInt64(), 7);
  reader.Detach();
  writer.Drop();
}

} // namespace
