// The private PostgreSQL cluster of the tests: it runs under an account the server accepts,
// asks the test role for its password on the loopback port, and leaves nothing behind.
#include "support/PostgresCluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

namespace {

// The status of a connection as User with Password through the loopback port, and the server's
// message when it fails.
std::pair<bool, std::string> TryLogin(const qvtest::TPostgresCluster& Cluster,
                                      const std::string& Password) {
  const std::string port = std::to_string(Cluster.Port());
  const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
  const char* values[] = {"127.0.0.1",
                          port.c_str(),
                          qvtest::TPostgresCluster::Database,
                          qvtest::TPostgresCluster::User,
                          Password.c_str(),
                          nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  const bool ok = PQstatus(conn) == CONNECTION_OK;
  std::string message = PQerrorMessage(conn);
  PQfinish(conn);
  return {ok, message};
}

TEST(PostgresClusterFixture, StartsLogsInByPasswordAndLeavesNothingBehind) {
  pid_t pid = 0;
  std::string folder;
  {
    qvtest::TPostgresCluster cluster;
    pid = cluster.Process().Pid();
    folder = cluster.SocketFolder();
    EXPECT_TRUE(std::filesystem::exists(folder + "/.s.PGSQL." + std::to_string(cluster.Port())));
    EXPECT_TRUE(TryLogin(cluster, cluster.Password()).first);
    const auto [ok, message] = TryLogin(cluster, "wrong-" + cluster.Password());
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    cluster.Execute("CREATE TABLE t (id integer PRIMARY KEY)");
  }
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
