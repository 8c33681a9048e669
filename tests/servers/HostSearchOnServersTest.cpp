// qvhost's search on databases on servers, run as a user runs it: the sample customers on a
// private Firebird server ("localhost/PORT:PATH", the password from ISC_PASSWORD) and on a
// private PostgreSQL cluster and a private MariaDB server (ADO connection strings, PostgreSQL's
// also through ODBC), found, nearest and missed through each module's panel and dialog; a wrong
// password fails without showing it.
#include "support/FirebirdServer.h"
#include "support/MariaDbServer.h"
#include "support/OdbcDrivers.h"
#include "support/PostgresCluster.h"
#include "support/TempFolder.h"
#include "support/TurnCounter.h"

#include "SampleCustomers.h"
#include "host/Program.h"

#include <quorvel/ado/ADODB.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The end of one run of qvhost: its exit status and everything it wrote.
struct TRun {
  // Stays -1 for a run that a signal ended; real exit statuses are 0 to 255, so the two cannot be
  // confused.
  int Status = -1;
  std::string Output;
};

TRun RunHost(const qvtest::TTempFolder& Folder, std::vector<std::string> Args,
             std::vector<std::string> Environment = {}) {
  qvtest::TLaunch launch;
  launch.Argv = {QVTEST_QVHOST};
  launch.Argv.insert(launch.Argv.end(), Args.begin(), Args.end());
  launch.Environment = std::move(Environment);
  launch.DropPrefixes = {"ISC_", "PG", "MYSQL"};
  launch.Log = Folder.File("qvhost.log");
  std::remove(launch.Log.c_str());
  qvtest::TChildProcess child(launch);
  const int status = child.Wait(qvtest::HangLimit);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qvtest::FileTail(launch.Log, 100000)};
}

// The searches both servers answer the same, on the sample customers by BY_NAME.
struct TSearch {
  std::vector<std::string> Args; // after the module and the database
  int Status;                    // 0 found, 1 not found
  const char* Shows;             // a part of the output
};

// Both tests walk this one list, so a search added here must hold on Firebird and PostgreSQL
// alike. "Ro" equals no last name it expects, yet --nearest counts as found (status 0) and shows
// Rossi.
const std::vector<TSearch>& Searches() {
  static const std::vector<TSearch> searches = {
      {{"--index", "BY_NAME", "Müller", "Karl"}, 0, "Bern"},
      {{"--index", "BY_NAME", "--dialog", "Müller", "Karl"}, 0, "Bern"},
      {{"--index", "BY_NAME", "--nearest", "Ro"}, 0, "Rossi"},
      {{"--index", "BY_NAME", "--dialog", "--nearest", "Ro"}, 0, "Rossi"},
      {{"--index", "BY_NAME", "Nobody"}, 1, "not found"},
  };
  return searches;
}

// The searches of Searches(), and one whose index is named by its fields, which the host
// checks against the table's fields before it opens the table.
std::vector<TSearch> SearchesAndOneByFields() {
  std::vector<TSearch> searches = Searches();
  searches.push_back({{"--index-fields", "LAST_NAME;FIRST_NAME", "Müller", "Karl"}, 0, "Bern"});
  return searches;
}

// Runs each of SearchesAndOneByFields through a relay in front of the server at Port (the
// string Text names it), expecting its answer and between Least (the relay saw the session)
// and Most turns of the server.
void ExpectTurnsOfEachSearch(const qvtest::TTempFolder& Folder, const std::string& Text, int Port,
                             int Least, int Most) {
  const std::string port = "Port=" + std::to_string(Port);
  for (const TSearch& s : SearchesAndOneByFields()) {
    qvtest::TTurnCounter relay(Port);
    std::string text = Text;
    text.replace(text.find(port), port.size(), "Port=" + std::to_string(relay.Port()));
    std::vector<std::string> args = {"search", "QuorvelAdo7", "--database", text};
    args.insert(args.end(), s.Args.begin(), s.Args.end());
    const TRun run = RunHost(Folder, args);
    EXPECT_EQ(run.Status, s.Status) << run.Output;
    EXPECT_NE(run.Output.find(s.Shows), std::string::npos) << run.Output;
    EXPECT_LE(relay.Turns(), Most) << s.Args.back();
    EXPECT_GE(relay.Turns(), Least) << s.Args.back();
  }
}

TEST(HostSearchOnServers, TheInterBaseModuleSearchesAFirebirdServer) {
  qvtest::TFirebirdServer& server = qvtest::SharedFirebirdServer();
  qvtest::TTempFolder folder;
  const std::string path = folder.File("customers.fdb");
  // The sample is made by its plain path, not by the server's name for it, and its connection is
  // gone before the server is asked to open the file.
  samples::OpenSample(samples::TSampleFamily::InterBase, path).reset(); // made, closed
  const std::string name = server.DatabaseName(path);
  const std::vector<std::string> login = {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()};
  for (const TSearch& s : Searches()) {
    std::vector<std::string> args = {"search", "QuorvelIB7", "--database", name};
    args.insert(args.end(), s.Args.begin(), s.Args.end());
    const TRun run = RunHost(folder, args, login);
    EXPECT_EQ(run.Status, s.Status) << run.Output;
    EXPECT_NE(run.Output.find(s.Shows), std::string::npos) << run.Output;
  }
  // Longer than the real password, so it can never equal it.
  const std::string wrong = "Wr0ng-" + server.Password();
  const TRun refused = RunHost(folder, {"search", "QuorvelIB7", "--database", name, "Müller"},
                               {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + wrong});
  // A refused login has a status of its own, so it is not mistaken for a search that found nothing
  // (1).
  EXPECT_EQ(refused.Status, 3) << refused.Output;
  EXPECT_NE(refused.Output.find("user name and password are not defined"), std::string::npos)
      << refused.Output;
  EXPECT_EQ(refused.Output.find(wrong), std::string::npos) << refused.Output;
}

// A search on a Firebird server waits for it a fixed number of times: the attach and its login,
// the transaction, the metadata (read once), the first row, the row at the key (prepared, run,
// fetched), and the end; the open prepares the statement its keyed window runs first, once.
TEST(HostSearchOnServers, AFirebirdSearchWaitsForTheServerAFixedNumberOfTimes) {
  qvtest::TFirebirdServer& server = qvtest::SharedFirebirdServer();
  qvtest::TTempFolder folder;
  const std::string path = folder.File("customers.fdb");
  samples::OpenSample(samples::TSampleFamily::InterBase, path).reset(); // made, closed
  const std::vector<std::string> login = {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()};
  for (const TSearch& s : Searches()) {
    qvtest::TTurnCounter relay(server.Port());
    std::string name = server.DatabaseName(path);
    const std::string port = "/" + std::to_string(server.Port()) + ":";
    name.replace(name.find(port), port.size(), "/" + std::to_string(relay.Port()) + ":");
    std::vector<std::string> args = {"search", "QuorvelIB7", "--database", name};
    args.insert(args.end(), s.Args.begin(), s.Args.end());
    const TRun run = RunHost(folder, args, login);
    EXPECT_EQ(run.Status, s.Status) << run.Output;
    EXPECT_NE(run.Output.find(s.Shows), std::string::npos) << run.Output;
    EXPECT_LE(relay.Turns(), 20) << s.Args.back();
    EXPECT_GE(relay.Turns(), 5) << s.Args.back(); // the relay saw the session
  }
}

// Inserts the sample customers through Connection with Sql, which takes :Id, :Last, :First and
// :City.
void InsertSampleCustomers(ado::TADOConnection& Connection, const std::string& Sql) {
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL(Sql);
  int32_t id = 0;
  for (const samples::TCustomer& customer : samples::Customers()) {
    insert.Parameters().SetValue("Id", rtl::Variant(++id));
    insert.Parameters().SetValue("Last", rtl::Variant(customer.Last));
    insert.Parameters().SetValue("First", rtl::Variant(customer.First));
    insert.Parameters().SetValue("City", rtl::Variant(customer.City));
    insert.ExecSQL();
  }
}

// The sample customers in CUSTOMERS of the cluster's test database, indexed by BY_NAME.
void MakePostgresCustomers(const qvtest::TPostgresCluster& cluster) {
  ado::TADOConnection connection(nullptr);
  connection.SetConnectionString(cluster.ConnectionString());
  connection.Open();
  connection.Execute("DROP SCHEMA public CASCADE; CREATE SCHEMA public;"
                     "CREATE TABLE \"CUSTOMERS\" (\"ID\" integer PRIMARY KEY, \"LAST_NAME\" "
                     "varchar(40) NOT NULL, \"FIRST_NAME\" varchar(40) NOT NULL, \"CITY\" "
                     "varchar(40));"
                     "CREATE INDEX \"BY_NAME\" ON \"CUSTOMERS\" (\"LAST_NAME\", \"FIRST_NAME\")");
  InsertSampleCustomers(connection, "INSERT INTO \"CUSTOMERS\" VALUES (:Id, :Last, :First, :City)");
}

// A Firebird server stopped (SIGSTOP, not killed) mid-session: SIGINT and SIGTERM still end
// qvhost with their own statuses, nothing written, where it would wait for the server's
// answer; a server stopped before the attach makes the attach fail at its connect timeout.
TEST(HostSearchOnServers, AFrozenFirebirdServerHoldsNoSearch) {
  qvtest::TFirebirdServer server; // its own: the test stops it
  const pid_t serverPid = server.Process().Pid();
  bool frozen = false;
  const auto freeze = [&] {
    ASSERT_EQ(::kill(serverPid, SIGSTOP), 0);
    frozen = true;
  };
  const auto thaw = [&] {
    if (frozen)
      ::kill(serverPid, SIGCONT);
    frozen = false;
  };
  const struct TThaw {
    std::function<void()> Run;
    ~TThaw() { Run(); }
  } thawAtTheEnd{thaw};
  qvtest::TTempFolder folder;
  const std::string path = folder.File("customers.fdb");
  samples::OpenSample(samples::TSampleFamily::InterBase, path).reset(); // made, closed
  const std::string name = server.DatabaseName(path);
  const std::vector<std::string> search = {"search",  "QuorvelIB7", "--database", name,
                                           "--index", "BY_NAME",    "--nearest",  "Ro"};
  hosttest::TRunOptions options;
  options.Environment = {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", server.Password()}};
  for (const hosttest::TStop& stop : hosttest::Stops) {
    SCOPED_TRACE(stop.Says);
    // Held in its first read of rows, the server is stopped, then the program gets the signal:
    // everything it does from there waits on the server.
    options.HoldRead = true;
    options.WhenHeld = freeze;
    options.SignalWhenHeld = stop.Signal;
    const hosttest::TRun run = hosttest::RunProgram(QVTEST_QVHOST, search, options);
    thaw();
    EXPECT_EQ(run.Status, stop.Status) << run.Err;
    EXPECT_NE(run.Err.find(stop.Says), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }
  // Stopped before the attach: the connect timeout ends the wait, naming the database.
  hosttest::TRunOptions attach;
  attach.Environment = options.Environment;
  freeze();
  std::vector<std::string> timed = search;
  timed.insert(timed.begin() + 4, {"--connect-timeout", "1"});
  const hosttest::TRun refused = hosttest::RunProgram(QVTEST_QVHOST, timed, attach);
  thaw();
  EXPECT_EQ(refused.Status, 3) << refused.Err;
  EXPECT_NE(refused.Err.find("Cannot open database [" + name + "]"), std::string::npos)
      << refused.Err;
  // Running again, the server answers as before.
  const hosttest::TRun found = hosttest::RunProgram(QVTEST_QVHOST, search, attach);
  EXPECT_EQ(found.Status, 0) << found.Err;
  EXPECT_NE(found.Out.find("Rossi"), std::string::npos) << found.Out;
}

TEST(HostSearchOnServers, TheAdoModuleSearchesAPostgreSQLDatabase) {
  qvtest::TPostgresCluster& cluster = qvtest::SharedPostgresCluster();
  qvtest::TTempFolder folder;
  MakePostgresCustomers(cluster);
  for (const TSearch& s : Searches()) {
    std::vector<std::string> args = {"search", "QuorvelAdo7", "--database",
                                     cluster.ConnectionString()};
    args.insert(args.end(), s.Args.begin(), s.Args.end());
    const TRun run = RunHost(folder, args);
    EXPECT_EQ(run.Status, s.Status) << run.Output;
    EXPECT_NE(run.Output.find(s.Shows), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(cluster.Password()), std::string::npos) << run.Output;
  }
  const std::string wrong = "Wr0ng-" + cluster.Password();
  std::string text = cluster.ConnectionString();
  text.replace(text.find(cluster.Password()), cluster.Password().size(), wrong);
  const TRun refused = RunHost(folder, {"search", "QuorvelAdo7", "--database", text, "Müller"});
  EXPECT_EQ(refused.Status, 3) << refused.Output;
  EXPECT_NE(refused.Output.find("password authentication failed"), std::string::npos)
      << refused.Output;
  EXPECT_EQ(refused.Output.find(wrong), std::string::npos) << refused.Output;
}

// The same through the ODBC provider on the PostgreSQL driver (the driver list inherited from
// the test), and its description of the database: the driver's names, never the password.
TEST(HostSearchOnServers, TheAdoModuleSearchesAndDescribesThroughOdbc) {
  qvtest::TPostgresCluster& cluster = qvtest::SharedPostgresCluster();
  qvtest::TTempFolder folder;
  MakePostgresCustomers(cluster);
  const std::string text = qvtest::OdbcPostgresConnectionString(cluster);
  for (const TSearch& s : Searches()) {
    std::vector<std::string> args = {"search", "QuorvelAdo7", "--database", text};
    args.insert(args.end(), s.Args.begin(), s.Args.end());
    const TRun run = RunHost(folder, args);
    EXPECT_EQ(run.Status, s.Status) << run.Output;
    EXPECT_NE(run.Output.find(s.Shows), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(cluster.Password()), std::string::npos) << run.Output;
  }
  const TRun described = RunHost(folder, {"describe", "QuorvelAdo7", "--database", text});
  EXPECT_EQ(described.Status, 0) << described.Output;
  for (const char* part :
       {"tables [CUSTOMERS]", "LAST_NAME", "[BY_NAME] LAST_NAME;FIRST_NAME", "(primary key)"})
    EXPECT_NE(described.Output.find(part), std::string::npos) << described.Output;
  EXPECT_EQ(described.Output.find(cluster.Password()), std::string::npos) << described.Output;

  const std::string wrong = "Wr0ng-" + cluster.Password();
  std::string bad = text;
  bad.replace(bad.find(cluster.Password()), cluster.Password().size(), wrong);
  const TRun refused = RunHost(folder, {"search", "QuorvelAdo7", "--database", bad, "Müller"});
  EXPECT_EQ(refused.Status, 3) << refused.Output;
  EXPECT_NE(refused.Output.find("password authentication failed"), std::string::npos)
      << refused.Output;
  EXPECT_EQ(refused.Output.find(wrong), std::string::npos) << refused.Output;
}

// A search waits for the server as few times as it can: its connection's start (SSL refused,
// startup, two SCRAM messages), one round trip per step of the search: the table list, the
// table's structure (its name, columns and indexes together, its indexes' collations with no
// round trip of their own when they are the server's own ones; read once, by the host, and
// handed on to the data set's open), the first row, the row at the key; and its end. Each
// statement is prepared and run together, never one round trip to prepare and another to run.
TEST(HostSearchOnServers, APostgreSQLSearchWaitsForTheServerAFixedNumberOfTimes) {
  qvtest::TPostgresCluster& cluster = qvtest::SharedPostgresCluster();
  qvtest::TTempFolder folder;
  MakePostgresCustomers(cluster);
  ExpectTurnsOfEachSearch(folder, cluster.ConnectionString(), cluster.Port(), 5, 9);
}

// Passwords as people write them in a connection string: spaces around '=', either quote,
// doubled quotes, ';' inside quotes, keys in any case, and passwords made of the mask's own
// letters. Whether the server takes the password or not, no output of qvhost shows it, and
// every run ends. The table is named and the roles are granted the schema, as other tests of
// the same cluster make their own tables and make the schema anew (without the cluster's grant
// to everyone).
TEST(HostSearchOnServers, NoPostgreSQLPasswordShowsInAnyOutputHoweverItIsWritten) {
  qvtest::TPostgresCluster& cluster = qvtest::SharedPostgresCluster();
  qvtest::TTempFolder folder;
  cluster.Execute("DROP ROLE IF EXISTS qv_odd; CREATE ROLE qv_odd LOGIN PASSWORD "
                  "'Ab;c\"d''e Zq81'; DROP ROLE IF EXISTS qv_plain; CREATE ROLE qv_plain LOGIN "
                  "PASSWORD 'PgPw5519zk'; DROP TABLE IF EXISTS \"ODD\"; CREATE TABLE \"ODD\" "
                  "(\"ID\" integer PRIMARY KEY); GRANT SELECT ON \"ODD\" TO qv_odd, qv_plain; "
                  "GRANT USAGE ON SCHEMA public TO qv_odd, qv_plain");
  const std::string server =
      "Provider=PostgreSQL;Host=127.0.0.1;Port=" + std::to_string(cluster.Port()) +
      ";Database=qv_test;";
  struct TCase {
    std::string Login; // after the server's keys
    int Status;        // of describe; a table that is not there is always 2 once logged in
    const char* Secret;
  } cases[] = {
      {"User ID=qv_odd;Password=\"Ab;c\"\"d'e Zq81\"", 0, "Zq81"},
      {"User ID=qv_odd;Password='Ab;c\"d''e Zq81'", 0, "Zq81"},
      {"user id = qv_odd ; PASSWORD = \"Ab;c\"\"d'e Zq81\" ;", 0, "Zq81"},
      {"User ID=qv_plain;Password = PgPw5519zk ;", 0, "PgPw5519zk"},
      {"User ID=qv_plain;pAsSwOrD=PgPw5519zk", 0, "PgPw5519zk"},
      {"User ID=qv_plain;Password=PgPw5519zk-wrong", 3, "PgPw5519zk"},
      {"User ID=qv*;Password=*", 3, nullptr},
      {"User ID=qv**;Password=**", 3, nullptr},
      {"User ID=qv***;Password=***", 3, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Login);
    const std::string database = server + c.Login;
    const TRun described =
        RunHost(folder, {"describe", "QuorvelAdo7", "--database", database, "--table", "ODD"});
    const TRun missing =
        RunHost(folder, {"describe", "QuorvelAdo7", "--database", database, "--table", "NOPE"});
    EXPECT_EQ(described.Status, c.Status) << described.Output;
    EXPECT_EQ(missing.Status, c.Status == 0 ? 2 : c.Status) << missing.Output;
    if (c.Status != 0) {
      EXPECT_NE(described.Output.find("password authentication failed"), std::string::npos)
          << described.Output;
    }
    if (c.Secret != nullptr) {
      EXPECT_EQ(described.Output.find(c.Secret), std::string::npos) << described.Output;
      EXPECT_EQ(missing.Output.find(c.Secret), std::string::npos) << missing.Output;
    }
  }
}

// The sample customers in CUSTOMERS, the only table of the MariaDB server's test database,
// indexed by BY_NAME.
void MakeMariaDbCustomers(const qvtest::TMariaDbServer& Server) {
  Server.Execute("DROP DATABASE IF EXISTS qv_test; CREATE DATABASE qv_test", "mysql");
  ado::TADOConnection connection(nullptr);
  connection.SetConnectionString(Server.ConnectionString());
  connection.Open();
  connection.Execute("CREATE TABLE CUSTOMERS (ID integer PRIMARY "
                     "KEY, LAST_NAME varchar(40) NOT NULL, FIRST_NAME varchar(40) NOT NULL, CITY "
                     "varchar(40), INDEX BY_NAME (LAST_NAME, FIRST_NAME)) DEFAULT CHARSET utf8mb4");
  InsertSampleCustomers(connection, "INSERT INTO CUSTOMERS VALUES (:Id, :Last, :First, :City)");
}

TEST(HostSearchOnServers, TheAdoModuleSearchesAndDescribesAMariaDbDatabase) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  qvtest::TTempFolder folder;
  MakeMariaDbCustomers(server);
  for (const TSearch& s : Searches()) {
    std::vector<std::string> args = {"search", "QuorvelAdo7", "--database",
                                     server.ConnectionString()};
    args.insert(args.end(), s.Args.begin(), s.Args.end());
    const TRun run = RunHost(folder, args);
    EXPECT_EQ(run.Status, s.Status) << run.Output;
    EXPECT_NE(run.Output.find(s.Shows), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(server.Password()), std::string::npos) << run.Output;
  }
  const TRun described =
      RunHost(folder, {"describe", "QuorvelAdo7", "--database", server.ConnectionString()});
  EXPECT_EQ(described.Status, 0) << described.Output;
  for (const char* part : {"CUSTOMERS", "BY_NAME", "LAST_NAME", "PRIMARY"})
    EXPECT_NE(described.Output.find(part), std::string::npos) << part << described.Output;
  EXPECT_EQ(described.Output.find(server.Password()), std::string::npos) << described.Output;

  const std::string wrong = "Wr0ng-" + server.Password();
  std::string text = server.ConnectionString();
  text.replace(text.find(server.Password()), server.Password().size(), wrong);
  for (const char* command : {"search", "describe"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "QuorvelAdo7", "--database", text};
    if (std::string(command) == "search")
      args.push_back("M\xc3\xbcller");
    const TRun refused = RunHost(folder, args);
    EXPECT_EQ(refused.Status, 3) << refused.Output;
    EXPECT_NE(refused.Output.find("Access denied"), std::string::npos) << refused.Output;
    EXPECT_EQ(refused.Output.find(wrong), std::string::npos) << refused.Output;
  }
}

// A MariaDB search waits for the server a fixed number of times: its connection's login, one
// round trip per step of the search: the table list, the table's structure (its kind, columns'
// collations and indexes, then its columns as a statement gives them; read once, by the host,
// and handed on to the data set's open), the first row, the row at the key; and its end.
TEST(HostSearchOnServers, AMariaDbSearchWaitsForTheServerAFixedNumberOfTimes) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  qvtest::TTempFolder folder;
  MakeMariaDbCustomers(server);
  ExpectTurnsOfEachSearch(folder, server.ConnectionString(), server.Port(), 3, 7);
}

// qvform opens the same string: the window on the table's index (its picture saved, then the
// program ends), and a wrong password fails with qvhost's status, never showing it.
TEST(HostSearchOnServers, TheFormOpensAMariaDbDatabase) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  qvtest::TTempFolder folder;
  MakeMariaDbCustomers(server);
  hosttest::TRunOptions options;
  if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr)
    options.Environment["QT_QPA_PLATFORM"] = "offscreen";
  const std::string picture = folder.File("form.png");
  const hosttest::TRun opened =
      hosttest::RunProgram(QVTEST_QVFORM,
                           {"QuorvelAdo7", "--database", server.ConnectionString(), "--table",
                            "CUSTOMERS", "--index", "BY_NAME", "--screenshot", picture},
                           options);
  EXPECT_EQ(opened.Status, 0) << opened.Err;
  EXPECT_TRUE(std::filesystem::exists(picture)) << opened.Err;
  std::string text = server.ConnectionString();
  const std::string wrong = "Wr0ng-" + server.Password();
  text.replace(text.find(server.Password()), server.Password().size(), wrong);
  const hosttest::TRun refused =
      hosttest::RunProgram(QVTEST_QVFORM, {"QuorvelAdo7", "--database", text}, options);
  EXPECT_EQ(refused.Status, 3) << refused.Err;
  EXPECT_NE(refused.Err.find("Access denied"), std::string::npos) << refused.Err;
  EXPECT_EQ(refused.Err.find(wrong), std::string::npos) << refused.Err;
  EXPECT_EQ(refused.Out.find(wrong), std::string::npos) << refused.Out;
}

} // namespace
