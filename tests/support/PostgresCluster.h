// A private PostgreSQL 15 cluster for tests and benchmarks: the system's server programs
// (Debian's postgresql-15, in /usr/lib/postgresql/15/bin) run as an ordinary child process on a
// cluster made with initdb in a fresh temporary folder, listening on a Unix socket in that
// folder and on a free loopback port.
//
// The server refuses to run as root, and CI runs as root: then initdb and the server run under
// the unprivileged account "postgres" (which the package creates), and the folder belongs to
// it. Otherwise they run under this process's account. The socket trusts the cluster's
// superuser, the fixture's way in; the loopback port asks for a password (SCRAM). The fixture
// makes one role with a random password and one database it owns, which the tests use through
// the port as a user's program would.
//
// Starting takes under a second (initdb most of it). A port taken by someone else before the
// server bound it is retried on another one. Stopping asks for a fast shutdown (SIGINT), waits
// a bounded time, then kills the server; it also goes (immediate shutdown) when the thread that
// started it dies (see ChildProcess.h). The folder goes with the fixture.
#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace qvtest {

class TPostgresCluster {
public:
  // The role and database the fixture makes for the tests.
  static constexpr const char* User = "qv_tester";
  static constexpr const char* Database = "qv_test";

  // True when the server's programs are installed (benchmarks skip without them).
  static bool Installed();

  // Makes and starts the cluster. Throws std::runtime_error with the end of the server's log when
  // it cannot (programs absent, initdb failing, no port after several tries).
  TPostgresCluster();
  TPostgresCluster(const TPostgresCluster&) = delete;
  TPostgresCluster& operator=(const TPostgresCluster&) = delete;
  // Stops the server and removes the folder.
  ~TPostgresCluster();

  int Port() const noexcept { return Port_; }
  // The folder of the Unix socket (libpq's "host" for it).
  const std::string& SocketFolder() const noexcept { return Folder_; }
  // User's password: random, for this cluster only.
  const std::string& Password() const noexcept { return Password_; }
  // The connection string of the family's PostgreSQL provider for the test database, as User
  // on the loopback port.
  std::string ConnectionString() const;
  // The same through the Unix socket.
  std::string SocketConnectionString() const;

  // Runs Sql as the cluster's superuser in Db (default: the test database), through the
  // socket. Throws std::runtime_error with the server's message on failure.
  void Execute(const std::string& Sql, const std::string& Db = Database) const;

  std::string Log() const;
  TChildProcess& Process() noexcept { return *Process_; }

private:
  TLaunch ServerLaunch(const std::string& Program) const;

  std::string Folder_;   // the cluster's folder: data/, the socket, the log
  std::string Password_; // User's password
  int Port_ = 0;
  std::unique_ptr<TChildProcess> Process_;
};

// One cluster for the whole test program, started at its first use and stopped when the program
// ends.
TPostgresCluster& SharedPostgresCluster();

} // namespace qvtest
