// How often a table data set on a server reads its table's structure, on every server provider:
// IndexDefs().Update() and the open after it read it once between them, as an open alone does
// (counted in the server's own log of statements, not timed), and an open sees a column or
// index another connection, or this one, added since the structure was last read. One body runs
// on the PostgreSQL and MariaDB providers and on the ODBC provider with each server's driver
// ("On/AdoStructureRead.<case>/<provider>").
#include "support/MariaDbServer.h"
#include "support/OdbcDrivers.h"
#include "support/PostgresCluster.h"

#include <quorvel/ado/ADODB.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class TServer { PostgreSQL, MariaDB, OdbcPostgreSQL, OdbcMariaDB };

std::string ServerName(const ::testing::TestParamInfo<TServer>& Info) {
  const char* const names[] = {"PostgreSQL", "MariaDB", "ODBC_PostgreSQL", "ODBC_MariaDB"};
  return names[static_cast<int>(Info.param)];
}

bool OnPostgreSQL(TServer Server) {
  return Server == TServer::PostgreSQL || Server == TServer::OdbcPostgreSQL;
}

// The text of File from byte From on.
std::string FileFrom(const std::string& File, std::streamoff From) {
  std::ifstream in(File, std::ios::binary);
  in.seekg(From);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number of lines of Text holding any of Marks.
int LinesWith(const std::string& Text, const std::vector<std::string>& Marks) {
  std::istringstream lines(Text);
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    for (const std::string& mark : Marks)
      if (line.find(mark) != std::string::npos) {
        ++count;
        break;
      }
  return count;
}

class AdoStructureRead : public ::testing::TestWithParam<TServer> {
protected:
  void SetUp() override {
    if (OnPostgreSQL(GetParam())) {
      qvtest::TPostgresCluster& cluster = qvtest::SharedPostgresCluster();
      // The server logs each statement it runs, before it answers, in its log file.
      cluster.Execute(std::string("ALTER ROLE ") + qvtest::TPostgresCluster::User +
                      " SET log_statement = 'all'");
      EndLogging = [&cluster] {
        cluster.Execute(std::string("ALTER ROLE ") + qvtest::TPostgresCluster::User +
                        " RESET log_statement");
      };
      LogFile = cluster.SocketFolder() + "/server.log";
      StatementMarks = {"LOG:  statement: ", "LOG:  execute "};
      Text = GetParam() == TServer::PostgreSQL ? cluster.ConnectionString()
                                               : qvtest::OdbcPostgresConnectionString(cluster);
    } else {
      qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
      const std::string socket = server.SocketPath();
      LogFile = socket.substr(0, socket.rfind('/')) + "/general.log";
      // The general log holds every statement as the server takes it, written before it runs.
      server.Execute("SET GLOBAL general_log_file = '" + LogFile +
                         "'; SET GLOBAL log_output = 'FILE'; SET GLOBAL general_log = 1",
                     "mysql");
      EndLogging = [&server] { server.Execute("SET GLOBAL general_log = 0", "mysql"); };
      StatementMarks = {" Query\t", " Execute\t"};
      Text = GetParam() == TServer::MariaDB ? server.ConnectionString()
                                            : qvtest::OdbcMariaDbConnectionString(server);
    }
    Connection.SetConnectionString(Text);
    Connection.Open();
    Connection.Execute("DROP TABLE IF EXISTS folk");
    Connection.Execute("CREATE TABLE folk (id integer PRIMARY KEY, name varchar(30))");
    Connection.Execute("CREATE INDEX by_name ON folk (name)");
    Connection.Execute("INSERT INTO folk VALUES (1, 'Ann'), (2, 'Bob')");
    Table.SetConnection(&Connection);
    Table.SetTableName("folk");
    Table.SetCursorLocation(ado::TCursorLocation::clUseServer);
  }
  void TearDown() override {
    Table.Close();
    Connection.Close();
    if (EndLogging)
      EndLogging();
  }

  // The statements the server ran while Work ran.
  int StatementsOf(const std::function<void()>& Work) {
    std::ifstream log(LogFile, std::ios::binary | std::ios::ate);
    const std::streamoff from = log ? static_cast<std::streamoff>(log.tellg()) : 0;
    Work();
    return LinesWith(FileFrom(LogFile, from), StatementMarks);
  }

  std::string Text;
  std::string LogFile;
  std::vector<std::string> StatementMarks;
  std::function<void()> EndLogging;
  ado::TADOConnection Connection{nullptr};
  ado::TADOTable Table{nullptr};
};

// The host's way to a search: the index definitions first (to choose the index), then the open
// on the chosen index, which takes the structure the definitions came with.
TEST_P(AdoStructureRead, IndexDefsAndTheOpenAfterThemReadTheStructureOnce) {
  Table.SetIndexName("by_name");
  Table.Open(); // what a connection reads once, at its first open, stays out of the counts
  Table.Close();
  const int openAlone = StatementsOf([&] { Table.Open(); });
  Table.Close();
  const int both = StatementsOf([&] {
    Table.IndexDefs().Update();
    Table.Open();
  });
  EXPECT_GT(openAlone, 0) << "the server's log shows no statement";
  EXPECT_EQ(both, openAlone) << "the structure was read again for the open";
  EXPECT_EQ(Table.FieldCount(), 2);
  ASSERT_NE(Table.IndexDefs().FindIndex("by_name"), nullptr);
  EXPECT_EQ(Table.FieldByName("name").AsString(), "Ann");
}

// A column and an index added between two reads show in the second open, whether another
// connection added them or this one, and whether the open reads the structure itself or takes
// it from the index definitions read just before.
TEST_P(AdoStructureRead, AnOpenSeesTheColumnsAndIndexesAddedSinceTheLastRead) {
  ado::TADOConnection other(nullptr);
  other.SetConnectionString(Text);
  struct TCase {
    const char* What;
    bool ThroughOther; // the change goes through another connection, else this one
    bool UpdateAfter;  // IndexDefs().Update() after the change, before the open
    bool UpdateBefore; // IndexDefs().Update() before the change
  };
  const TCase cases[] = {
      {"another connection, then an open", true, false, false},
      {"another connection, then the definitions and an open", true, true, false},
      {"this connection after the definitions, then an open", false, false, true},
      {"this connection, then the definitions and an open", false, true, false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string column = "c" + std::to_string(++n);
    Table.Open();
    Table.Close();
    if (c.UpdateBefore)
      Table.IndexDefs().Update();
    ado::TADOConnection& changer = c.ThroughOther ? other : Connection;
    changer.Open();
    changer.Execute("ALTER TABLE folk ADD COLUMN " + column + " varchar(10)");
    changer.Execute("CREATE INDEX by_" + column + " ON folk (" + column + ")");
    if (c.UpdateAfter)
      Table.IndexDefs().Update();
    Table.SetIndexName("by_" + column);
    Table.Open();
    EXPECT_NE(Table.FindField(column), nullptr) << "the open missed the new column";
    EXPECT_NE(Table.IndexDefs().FindIndex("by_" + column), nullptr);
    Table.Close();
    Table.SetIndexName("");
  }
}

INSTANTIATE_TEST_SUITE_P(On, AdoStructureRead,
                         ::testing::Values(TServer::PostgreSQL, TServer::MariaDB,
                                           TServer::OdbcPostgreSQL, TServer::OdbcMariaDB),
                         ServerName);

} // namespace
