#include "PostgresCluster.h"

#include <dlfcn.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>

namespace qvtest {

namespace {

namespace fs = std::filesystem;

const std::string BinFolder = "/usr/lib/postgresql/15/bin";
constexpr int StartAttempts = 5;

// The account the server runs under: "postgres" when this process is root (the server refuses
// root), else this process's own.
std::optional<TAccount> ServerAccount() {
  if (::geteuid() != 0)
    return std::nullopt;
  return AccountNamed("postgres");
}

// Inherited PG* variables would change where libpq, initdb and the server look.
const std::vector<std::string> DroppedVariables = {"PG"};

// The few functions of libpq the fixture calls, loaded when the first cluster starts: a test
// program that holds the fixture but starts no cluster never loads libpq, so it can tell
// whether code under test did.
struct TLibPq {
  decltype(&::PQconnectdbParams) ConnectdbParams;
  decltype(&::PQpingParams) PingParams;
  decltype(&::PQstatus) Status;
  decltype(&::PQerrorMessage) ErrorMessage;
  decltype(&::PQexec) Exec;
  decltype(&::PQexecParams) ExecParams;
  decltype(&::PQresultStatus) ResultStatus;
  decltype(&::PQclear) Clear;
  decltype(&::PQfinish) Finish;
};

const TLibPq& LibPq() {
  static const TLibPq table = [] {
    void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
      throw std::runtime_error(std::string("cannot load libpq: ") + ::dlerror());
    const auto resolve = [library](auto& Pointer, const char* Name) {
      Pointer =
          reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(::dlsym(library, Name));
      if (Pointer == nullptr)
        throw std::runtime_error(std::string("libpq has no ") + Name);
    };
    TLibPq functions{};
    resolve(functions.ConnectdbParams, "PQconnectdbParams");
    resolve(functions.PingParams, "PQpingParams");
    resolve(functions.Status, "PQstatus");
    resolve(functions.ErrorMessage, "PQerrorMessage");
    resolve(functions.Exec, "PQexec");
    resolve(functions.ExecParams, "PQexecParams");
    resolve(functions.ResultStatus, "PQresultStatus");
    resolve(functions.Clear, "PQclear");
    resolve(functions.Finish, "PQfinish");
    return functions;
  }();
  return table;
}

// A libpq connection closed when it goes.
struct TPgConn {
  PGconn* Conn = nullptr;
  ~TPgConn() {
    if (Conn != nullptr)
      LibPq().Finish(Conn);
  }
};

PGconn* ConnectSuperuser(const std::string& Socket, int Port, const std::string& Db) {
  const std::string port = std::to_string(Port);
  const char* keys[] = {"host", "port", "dbname", "user", nullptr};
  const char* values[] = {Socket.c_str(), port.c_str(), Db.c_str(), "postgres", nullptr};
  return LibPq().ConnectdbParams(keys, values, 0);
}

} // namespace

bool TPostgresCluster::Installed() {
  return ::access((BinFolder + "/postgres").c_str(), X_OK) == 0 &&
         ::access((BinFolder + "/initdb").c_str(), X_OK) == 0;
}

// Argv holds only the program here; callers append its arguments.
TLaunch TPostgresCluster::ServerLaunch(const std::string& Program) const {
  TLaunch launch;
  launch.Argv = {BinFolder + "/" + Program};
  launch.DropPrefixes = DroppedVariables;
  launch.Environment = {"LC_ALL=C.UTF-8"};
  launch.Folder = Folder_;
  launch.RunAs = ServerAccount();
  launch.Log = Folder_ + "/server.log";
  return launch;
}

TPostgresCluster::TPostgresCluster()
    : Folder_(MakePlainTempFolder("qv-postgres-")), Password_("Qv" + RandomHex(18)) {
  try {
    if (!Installed())
      throw std::runtime_error("the PostgreSQL server is not installed (" + BinFolder +
                               "; package postgresql-15)");
    if (const std::optional<TAccount> account = ServerAccount())
      if (::chown(Folder_.c_str(), account->Uid, account->Gid) != 0)
        throw std::runtime_error("cannot give [" + Folder_ + "] to [" + account->Name + "]");
    TLaunch initdb = ServerLaunch("initdb");
    initdb.Argv.insert(initdb.Argv.end(),
                       {"-D", Folder_ + "/data", "-U", "postgres", "-A", "trust",
                        "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "-N"});
    RunToSuccess(initdb, HangLimit);
    for (int attempt = 1; attempt <= StartAttempts; ++attempt) {
      Port_ = FreeLoopbackPort();
      TLaunch server = ServerLaunch("postgres");
      server.Argv.insert(server.Argv.end(),
                         {"-D", Folder_ + "/data", "-c", "listen_addresses=127.0.0.1", "-c",
                          "port=" + std::to_string(Port_), "-c",
                          "unix_socket_directories=" + Folder_, "-c", "fsync=off", "-c",
                          "synchronous_commit=off", "-c", "full_page_writes=off"});
      server.DeathSignal = SIGQUIT; // immediate shutdown: the server takes its children along
      Process_ = std::make_unique<TChildProcess>(server);
      // The server either listens and then answers, or ends (a port another took first ends
      // it at once): both are waited for as long as they take. The limit only turns a server
      // that hangs into a failure instead of a test that never ends.
      bool ready = false;
      if (WaitUntilListening(Port_, *Process_, HangLimit)) {
        // Listening is not yet accepting: wait until the server answers a ping.
        const std::string port = std::to_string(Port_);
        const char* keys[] = {"host", "port", "dbname", "user", nullptr};
        const char* values[] = {Folder_.c_str(), port.c_str(), "postgres", "postgres", nullptr};
        const auto hung = std::chrono::steady_clock::now() + HangLimit;
        while (Process_->Running() && !ready && std::chrono::steady_clock::now() < hung) {
          ready = LibPq().PingParams(keys, values, 0) == PQPING_OK;
          if (!ready)
            std::this_thread::sleep_for(5ms);
        }
      }
      if (ready)
        break;
      Process_->Stop(SIGQUIT, 5s);
      if (attempt == StartAttempts)
        throw std::runtime_error("the PostgreSQL server did not start:\n" + Log());
    }
    // The password travels as a bound value of a function call, never as SQL text.
    TPgConn admin{ConnectSuperuser(Folder_, Port_, "postgres")};
    if (LibPq().Status(admin.Conn) != CONNECTION_OK)
      throw std::runtime_error(std::string("cannot reach the new cluster: ") +
                               LibPq().ErrorMessage(admin.Conn));
    const std::string makeRole = std::string("DO $$ BEGIN EXECUTE format('CREATE ROLE %I LOGIN "
                                             "PASSWORD %L', '") +
                                 User + "', current_setting('qv.password')); END $$";
    const char* setPassword = "SELECT set_config('qv.password', $1, false)";
    const char* params[] = {Password_.c_str()};
    for (const std::string& sql : {std::string(setPassword), makeRole,
                                   std::string("CREATE DATABASE ") + Database + " OWNER " + User +
                                       " ENCODING 'UTF8' TEMPLATE template0",
                                   std::string("RESET qv.password")}) {
      PGresult* result =
          sql == setPassword
              ? LibPq().ExecParams(admin.Conn, sql.c_str(), 1, nullptr, params, nullptr, nullptr, 0)
              : LibPq().Exec(admin.Conn, sql.c_str());
      const ExecStatusType status = LibPq().ResultStatus(result);
      LibPq().Clear(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("cannot make the test role and database: " +
                                 std::string(LibPq().ErrorMessage(admin.Conn)));
    }
  } catch (...) {
    RemoveServer(Process_, Folder_);
    throw;
  }
}

TPostgresCluster::~TPostgresCluster() {
  if (Process_)
    Process_->Stop(SIGINT, 10s); // fast shutdown: ends the sessions, checkpoints, exits
  RemoveServer(Process_, Folder_);
}

std::string TPostgresCluster::ConnectionString() const {
  return std::string("Provider=PostgreSQL;Host=127.0.0.1;Port=") + std::to_string(Port_) +
         ";Database=" + Database + ";User ID=" + User + ";Password=" + Password_;
}

std::string TPostgresCluster::SocketConnectionString() const {
  return "Provider=PostgreSQL;Host=" + Folder_ + ";Port=" + std::to_string(Port_) +
         ";Database=" + Database + ";User ID=" + User + ";Password=" + Password_;
}

void TPostgresCluster::Execute(const std::string& Sql, const std::string& Db) const {
  TPgConn conn{ConnectSuperuser(Folder_, Port_, Db)};
  if (LibPq().Status(conn.Conn) != CONNECTION_OK)
    throw std::runtime_error(std::string("cannot reach the cluster: ") +
                             LibPq().ErrorMessage(conn.Conn));
  PGresult* result = LibPq().Exec(conn.Conn, Sql.c_str());
  const ExecStatusType status = LibPq().ResultStatus(result);
  LibPq().Clear(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw std::runtime_error("[" + Sql.substr(0, 200) +
                             "] failed: " + LibPq().ErrorMessage(conn.Conn));
}

std::string TPostgresCluster::Log() const {
  return FileTail(Folder_ + "/server.log");
}

TPostgresCluster& SharedPostgresCluster() {
  static std::unique_ptr<TPostgresCluster> cluster;
  // If the constructor throws, the pointer stays empty and the next call tries again.
  if (!cluster)
    cluster = std::make_unique<TPostgresCluster>();
  return *cluster;
}

} // namespace qvtest
