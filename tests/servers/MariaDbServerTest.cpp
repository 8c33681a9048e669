// The private MariaDB server of the tests: it accepts the test account's password on the
// loopback port and refuses another, runs SQL as its root through its socket, and leaves
// nothing behind.
#include "support/MariaDbServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

namespace {

// Whether the server's client logs in as User with Password through the loopback port and
// runs a statement, and what it said.
std::pair<bool, std::string> TryLogin(const qvtest::TMariaDbServer& Server,
                                      const std::string& Password, const std::string& Log) {
  qvtest::TLaunch client;
  client.Argv = {"/usr/bin/mariadb",
                 "--no-defaults",
                 "--batch",
                 "-h127.0.0.1",
                 "-P" + std::to_string(Server.Port()),
                 std::string("-u") + qvtest::TMariaDbServer::User,
                 "--password=" + Password,
                 "-e",
                 "SELECT 1",
                 qvtest::TMariaDbServer::Database};
  client.Log = Log;
  qvtest::TChildProcess process(client);
  const int status = process.Wait(qvtest::HangLimit);
  return {status == 0, qvtest::FileTail(Log)};
}

TEST(MariaDbServerFixture, StartsLogsInByPasswordAndLeavesNothingBehind) {
  const std::filesystem::path logs =
      std::filesystem::temp_directory_path() / ("qv-mariadb-login-" + std::to_string(::getpid()));
  std::filesystem::create_directories(logs);
  pid_t pid = 0;
  std::string socket;
  {
    qvtest::TMariaDbServer server;
    pid = server.Process().Pid();
    socket = server.SocketPath();
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_TRUE(TryLogin(server, server.Password(), (logs / "right.log").string()).first);
    const auto [ok, message] =
        TryLogin(server, "wrong-" + server.Password(), (logs / "wrong.log").string());
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("Access denied"), std::string::npos) << message;
    server.Execute("CREATE TABLE t (id integer PRIMARY KEY); INSERT INTO t VALUES (1)");
    EXPECT_THROW(server.Execute("SELEC 1"), std::runtime_error);
  }
  std::filesystem::remove_all(logs);
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
}

} // namespace
