#include "FirebirdServer.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qvtest {

namespace {

namespace fs = std::filesystem;

constexpr const char* ServerProgram = "/usr/sbin/firebird";
constexpr const char* IsqlProgram = "/usr/bin/isql-fb";
constexpr const char* SystemConfigFolder = "/etc/firebird/3.0";
constexpr int StartAttempts = 5;

// The folder of the engine's character-set modules (Debian puts it under the multiarch folder).
fs::path IntlFolder() {
  std::error_code ignored;
  for (const fs::directory_entry& arch : fs::directory_iterator("/usr/lib", ignored)) {
    const fs::path intl = arch.path() / "firebird" / "3.0" / "intl";
    if (fs::is_directory(intl, ignored))
      return intl;
  }
  throw std::runtime_error("the Firebird server's character-set modules are not installed "
                           "(package firebird3.0-server)");
}

void WriteFile(const fs::path& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
  out.close();
  if (!out)
    throw std::runtime_error("cannot write [" + Path.string() + "]");
}

// The environment of the engine's programs: this server's configuration and locks, and none of
// the caller's engine settings (a user or password there would change what isql-fb does).
TLaunch EngineLaunch(const std::string& Folder) {
  TLaunch launch;
  launch.Environment = {"FIREBIRD=" + Folder, "FIREBIRD_LOCK=" + Folder + "/lock"};
  launch.DropPrefixes = {"ISC_", "FIREBIRD"};
  launch.Folder = Folder;
  return launch;
}

} // namespace

TFirebirdServer::TFirebirdServer()
    : Folder_(MakePlainTempFolder("qv-firebird-server-")), Password_("Qv" + RandomHex(14)) {
  try {
    if (!fs::exists(ServerProgram) || !fs::exists(IsqlProgram))
      throw std::runtime_error(std::string("the Firebird server is not installed (") +
                               ServerProgram + ", " + IsqlProgram +
                               "; packages firebird3.0-server, firebird3.0-utils)");
    fs::create_directory(fs::path(Folder_) / "lock");
    // Copies, not links: the character-set module refuses to serve its character sets when it
    // was loaded through a link (they are then "not installed").
    fs::create_directory(fs::path(Folder_) / "intl");
    for (const char* file : {"libfbintl.so", "fbintl.conf"})
      fs::copy_file(IntlFolder() / file, fs::path(Folder_) / "intl" / file);
    fs::copy_file(fs::path(SystemConfigFolder) / "plugins.conf",
                  fs::path(Folder_) / "plugins.conf");
    Port_ = FreeLoopbackPort();
    WriteConfiguration();
    MakeSecurityDatabase();
    for (int attempt = 1; attempt <= StartAttempts; ++attempt) {
      TLaunch launch = EngineLaunch(Folder_);
      launch.Argv = {ServerProgram};
      launch.Log = Folder_ + "/server.log";
      Process_ = std::make_unique<TChildProcess>(launch);
      if (WaitUntilListening(Port_, *Process_, HangLimit))
        return;
      Process_->Stop(SIGKILL, 0ms);
      if (attempt == StartAttempts)
        throw std::runtime_error("the Firebird server did not start on port " +
                                 std::to_string(Port_) + ":\n" + Log());
      Port_ = FreeLoopbackPort();
      WriteConfiguration();
    }
  } catch (...) {
    RemoveServer(Process_, Folder_);
    throw;
  }
}

TFirebirdServer::~TFirebirdServer() {
  // A server that takes the signal ends within half a second; one that missed it never does.
  Process_->Stop(SIGTERM, 2s);
  RemoveServer(Process_, Folder_);
}

std::string TFirebirdServer::DatabaseName(const std::string& Path) const {
  return "localhost/" + std::to_string(Port_) + ":" + Path;
}

std::string TFirebirdServer::Log() const {
  return FileTail(Folder_ + "/server.log");
}

void TFirebirdServer::WriteConfiguration() const {
  WriteFile(fs::path(Folder_) / "firebird.conf", "RemoteServicePort = " + std::to_string(Port_) +
                                                     "\n"
                                                     "RemoteBindAddress = 127.0.0.1\n"
                                                     "SecurityDatabase = " +
                                                     Folder_ + "/security3.fdb\n");
}

void TFirebirdServer::MakeSecurityDatabase() const {
  // The password goes through a file of the private folder (mode 0700), never a command line.
  const fs::path script = fs::path(Folder_) / "security.sql";
  WriteFile(script, "create database '" + Folder_ + "/security3.fdb';\ncreate user " + User +
                        " password '" + Password_ + "';\ncommit;\nexit;\n");
  TLaunch launch = EngineLaunch(Folder_);
  launch.Argv = {IsqlProgram, "-q", "-bail"};
  launch.Input = script.string();
  launch.Log = Folder_ + "/isql.log";
  try {
    RunToSuccess(launch, HangLimit);
  } catch (const std::exception& e) {
    fs::remove(script);
    std::string message = e.what();
    for (std::size_t at; (at = message.find(Password_)) != std::string::npos;)
      message.replace(at, Password_.size(), "***");
    throw std::runtime_error("cannot make the Firebird server's security database: " + message);
  }
  fs::remove(script);
}

TFirebirdServer& SharedFirebirdServer() {
  static std::unique_ptr<TFirebirdServer> server;
  if (!server)
    server = std::make_unique<TFirebirdServer>();
  return *server;
}

} // namespace qvtest
