// A private Firebird 3 server for tests: the system's server program (Debian's
// firebird3.0-server) run as an ordinary child process with everything of its own in a fresh
// temporary folder, on a free loopback port.
//
// The folder holds the server's configuration (firebird.conf naming the port, the loopback
// address and the security database; copies of the system's plugins.conf and of its
// system's character-set module), its security database with the SYSDBA password this fixture
// chose at random, and its lock folder. The security database is made with the system's
// isql-fb on the embedded engine before the server starts. The server runs under this
// process's account and can make databases in any folder that account can write.
//
// Starting takes about 0.3 s. A port taken by someone else before the server bound it is
// retried on another port. Stopping sends SIGTERM, waits up to 2 s (Debian's 3.0 server ignores
// the signal after some starts, in one of three to sixteen), then kills it; databases stay
// sound either way, and
// nothing of the server is left running or on disk afterwards. The server also goes when the
// thread that started it dies (see ChildProcess.h).
#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace qvtest {

class TFirebirdServer {
public:
  // The user the security database knows.
  static constexpr const char* User = "SYSDBA";

  // Starts the server. Throws std::runtime_error with the end of the server's log when it
  // cannot start (the server or isql-fb absent, no port after several tries).
  TFirebirdServer();
  TFirebirdServer(const TFirebirdServer&) = delete;
  TFirebirdServer& operator=(const TFirebirdServer&) = delete;
  // Stops the server and removes its folder.
  ~TFirebirdServer();

  int Port() const noexcept { return Port_; }
  // SYSDBA's password: random, for this server only.
  const std::string& Password() const noexcept { return Password_; }
  // The name under which a client reaches the database file Path (absolute) on this server:
  // "localhost/PORT:Path".
  std::string DatabaseName(const std::string& Path) const;
  // The server's own folder (configuration, security database, locks, log).
  const std::string& Folder() const noexcept { return Folder_; }
  // The server's log, for messages of failing tests.
  std::string Log() const;
  // The server process (for tests of the fixture itself).
  TChildProcess& Process() noexcept { return *Process_; }

private:
  void WriteConfiguration() const;
  void MakeSecurityDatabase() const;

  std::string Folder_;   // the server's own folder, removed at the end
  std::string Password_; // SYSDBA's password
  int Port_ = 0;         // the loopback port it listens on
  std::unique_ptr<TChildProcess> Process_;
};

// One server for the whole test program, started at its first use and stopped when the program
// ends. Throws as the constructor does (and again at each later call) when it cannot start.
TFirebirdServer& SharedFirebirdServer();

} // namespace qvtest
