// A private MariaDB server for tests and benchmarks: the system's server (Debian's
// mariadb-server) runs as an ordinary child process on a data folder made with
// mariadb-install-db in a fresh temporary folder, listening on a Unix socket in that folder and
// on a free loopback port, its temporary files in that folder too (the system's /tmp is shared
// with every other server, whose bootstrap files there can meet its own). --no-defaults keeps
// the system's configuration out of it.
//
// The server runs as this process's account; as root it is told so (--user=root), since it
// refuses root otherwise. Its root account is reached through the socket only, the fixture's way
// in; the fixture makes one account with a random password, allowed from 127.0.0.1, and one
// database it owns, which the tests use through the port as a user's program would.
//
// Starting takes about a second. A port taken by someone else before the server bound it is
// retried on another one. Stopping sends SIGTERM and waits a bounded time, then kills the
// server; it also goes when the thread that started it dies (see ChildProcess.h). The folder
// goes with the fixture.
#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace qvtest {

class TMariaDbServer {
public:
  // The account and database the fixture makes for the tests.
  static constexpr const char* User = "qv_tester";
  static constexpr const char* Database = "qv_test";

  // True when the server's programs are installed (benchmarks skip without them).
  static bool Installed();

  // Makes and starts the server. Throws std::runtime_error with the end of the server's log
  // when it cannot (programs absent, the data folder not made, no port after several tries).
  TMariaDbServer();
  TMariaDbServer(const TMariaDbServer&) = delete;
  TMariaDbServer& operator=(const TMariaDbServer&) = delete;
  // Stops the server and removes the folder.
  ~TMariaDbServer();

  int Port() const noexcept { return Port_; }
  // The server's Unix socket.
  std::string SocketPath() const { return Folder_ + "/sock"; }
  // User's password: random, for this server only.
  const std::string& Password() const noexcept { return Password_; }
  // The connection string of the family's MariaDB provider for the test database, as User on
  // the loopback port.
  std::string ConnectionString() const;

  // Runs Sql (one or more statements) as the server's root in Db (default: the test database)
  // through the socket, with the server's own client. Throws std::runtime_error with the
  // client's message on failure.
  void Execute(const std::string& Sql, const std::string& Db = Database) const;

  std::string Log() const;
  TChildProcess& Process() noexcept { return *Process_; }

private:
  // The server's own client as root through the socket, running Sql in Db.
  TLaunch ClientLaunch(const std::string& Sql, const std::string& Db) const;

  std::string Folder_;   // the server's folder: data/, the socket, the logs
  std::string Password_; // User's password
  int Port_ = 0;
  std::unique_ptr<TChildProcess> Process_;
};

// One server for the whole test program, started at its first use and stopped when the program
// ends.
TMariaDbServer& SharedMariaDbServer();

} // namespace qvtest
