/*
 * Runs a MariaDB server as a child process and prepares it for tests. The constructor makes the
 * data folder once, starts the server on a newly chosen port per attempt, asks it through the
 * socket until it answers, and only then creates the test account and database. The readiness
 * check and Execute share ClientLaunch, so both go in as root through the socket and log to
 * client.log.
 */
#include "MariaDbServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace qvtest {

namespace {

constexpr const char* InstallDb = "/usr/bin/mariadb-install-db";
constexpr const char* ServerProgram = "/usr/sbin/mariadbd";
constexpr const char* ClientProgram = "/usr/bin/mariadb";
constexpr int StartAttempts = 5;

// Inherited MYSQL* variables would change where the client and the server look.
const std::vector<std::string> DroppedVariables = {"MYSQL", "MARIADB"};

// Goes to the install program and the server alike, so the account that makes the data files also
// opens them; an ordinary account adds no argument.
std::vector<std::string> AsUser() {
  if (::geteuid() == 0)
    return {"--user=root"};
  return {};
}

} // namespace

bool TMariaDbServer::Installed() {
  return ::access(InstallDb, X_OK) == 0 && ::access(ServerProgram, X_OK) == 0 &&
         ::access(ClientProgram, X_OK) == 0;
}

TLaunch TMariaDbServer::ClientLaunch(const std::string& Sql, const std::string& Db) const {
  TLaunch launch;
  launch.Argv = {
      ClientProgram, "--no-defaults", "--batch", "-S", SocketPath(), "-uroot", "-e", Sql, Db};
  launch.DropPrefixes = DroppedVariables;
  launch.Log = Folder_ + "/client.log";
  return launch;
}

TMariaDbServer::TMariaDbServer()
    : Folder_(MakePlainTempFolder("qv-mariadb-")), Password_("Qv" + RandomHex(18)) {
  try {
    if (!Installed())
      throw std::runtime_error(std::string("the MariaDB server is not installed (") +
                               ServerProgram + "; package mariadb-server)");
    // The "normal" method gives root an empty password, so ClientLaunch gets in under whatever
    // account runs the tests; socket authentication would demand the system's root.
    TLaunch install;
    // Its temporary files in the folder too: the system's /tmp is shared with other servers.
    install.Argv = {InstallDb,
                    "--no-defaults",
                    "--datadir=" + Folder_ + "/data",
                    "--tmpdir=" + Folder_,
                    "--auth-root-authentication-method=normal",
                    "--skip-test-db"};
    for (const std::string& user : AsUser())
      install.Argv.push_back(user);
    install.DropPrefixes = DroppedVariables;
    install.Log = Folder_ + "/install.log";
    RunToSuccess(install, HangLimit);
    for (int attempt = 1; attempt <= StartAttempts; ++attempt) {
      Port_ = FreeLoopbackPort();
      TLaunch server;
      server.Argv = {ServerProgram,
                     "--no-defaults",
                     "--datadir=" + Folder_ + "/data",
                     "--tmpdir=" + Folder_,
                     "--socket=" + SocketPath(),
                     "--port=" + std::to_string(Port_),
                     "--bind-address=127.0.0.1",
                     "--pid-file=" + Folder_ + "/pid",
                     "--log-error=" + Folder_ + "/server.log",
                     "--skip-name-resolve",
                     "--innodb-flush-log-at-trx-commit=0"};
      for (const std::string& user : AsUser())
        server.Argv.push_back(user);
      server.DropPrefixes = DroppedVariables;
      server.DeathSignal = SIGKILL;
      Process_ = std::make_unique<TChildProcess>(server);
      bool ready = false;
      if (WaitUntilListening(Port_, *Process_, HangLimit)) {
        // Listening on the port comes after the socket: the client answers once both are up,
        // and is asked again, a few milliseconds apart, for as long as the server runs.
        const auto hung = std::chrono::steady_clock::now() + HangLimit;
        while (Process_->Running() && !ready && std::chrono::steady_clock::now() < hung) {
          // The test database does not exist yet, so the ping names mysql, made by the install
          // step; an unknown database would fail the client even on a ready server.
          TChildProcess ping(ClientLaunch("SELECT 1", "mysql"));
          ready = ping.Wait(HangLimit) == 0;
          if (!ready)
            std::this_thread::sleep_for(5ms);
        }
      }
      if (ready)
        break;
      // The failed server must be gone before the next attempt opens the same data folder.
      // Attempts 1 to 4 go round again and the fifth throws, so the code after the loop has a
      // ready server.
      Process_->Stop(SIGKILL, 5s);
      if (attempt == StartAttempts)
        throw std::runtime_error("the MariaDB server did not start:\n" + Log());
    }
    // The password is random hexadecimal: it cannot close the quotes it stands in.
    Execute(std::string("CREATE DATABASE ") + Database + " CHARACTER SET utf8mb4; CREATE USER '" +
                User + "'@'127.0.0.1' IDENTIFIED BY '" + Password_ + "'; GRANT ALL ON " + Database +
                ".* TO '" + User + "'@'127.0.0.1'",
            "mysql");
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the cleanup happens here;
    // Process_ is still null when the failure came before the first start.
    RemoveServer(Process_, Folder_);
    throw;
  }
}

TMariaDbServer::~TMariaDbServer() {
  if (Process_)
    Process_->Stop(SIGTERM, 10s);
  RemoveServer(Process_, Folder_);
}

std::string TMariaDbServer::ConnectionString() const {
  return std::string("Provider=MariaDB;Host=127.0.0.1;Port=") + std::to_string(Port_) +
         ";Database=" + Database + ";User ID=" + User + ";Password=" + Password_;
}

void TMariaDbServer::Execute(const std::string& Sql, const std::string& Db) const {
  TChildProcess client(ClientLaunch(Sql, Db));
  const int status = client.Wait(HangLimit);
  // The client stops at the first statement that fails, so later ones in Sql have not run.
  if (status != 0)
    throw std::runtime_error("[" + Sql.substr(0, 200) +
                             "] failed: " + FileTail(Folder_ + "/client.log"));
}

std::string TMariaDbServer::Log() const {
  return FileTail(Folder_ + "/server.log");
}

TMariaDbServer& SharedMariaDbServer() {
  static std::unique_ptr<TMariaDbServer> server;
  // A constructor that throws leaves the pointer null, so the next call tries again from the
  // start.
  if (!server)
    server = std::make_unique<TMariaDbServer>();
  return *server;
}

} // namespace qvtest
