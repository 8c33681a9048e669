// The embedded engine's process settings: the private lock folder and the local/server test of
// database names.
#include "IBEmbedded.h"

#include "IBEngineSection.h"

#include "db/DatabaseError.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace ib::client {

namespace {

constexpr const char* LockVariable = "FIREBIRD_LOCK";

// The environment's value of Name, or an empty view when it is unset or empty.
std::string_view Environment(const char* Name) noexcept {
  const char* value = std::getenv(Name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// True when Path is a real folder (not a link) owned by the effective user.
bool IsOwnFolder(const std::string& Path) noexcept {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

[[noreturn]] void FailFolder(const std::string& Folder, std::string_view Why) {
  std::string message = "Cannot prepare the embedded engine's lock folder [" + Folder + "]: ";
  message.append(Why);
  throw db::EDatabaseError(std::move(message));
}

// Creates Folder with mode 0700, or accepts it when it exists as this user's own folder and
// makes it private. Raises EDatabaseError naming the folder otherwise.
void MakePrivateFolder(const std::string& Folder) {
  if (::mkdir(Folder.c_str(), 0700) == 0)
    return;
  const int error = errno;
  if (error != EEXIST)
    FailFolder(Folder, std::strerror(error));
  struct stat info {};
  if (::lstat(Folder.c_str(), &info) != 0)
    FailFolder(Folder, std::strerror(errno));
  if (!S_ISDIR(info.st_mode))
    FailFolder(Folder, "it exists and is not a folder");
  if (info.st_uid != ::geteuid())
    FailFolder(Folder, "it belongs to another user");
  if ((info.st_mode & 077) != 0 && ::chmod(Folder.c_str(), 0700) != 0)
    FailFolder(Folder, std::strerror(errno));
}

// At exit: stops the embedded engine's threads and closes what is still attached, so that the
// database files are left consistent and no engine thread runs while the process ends.
void ShutdownEngineAtExit() noexcept {
  const TEngineSection section;
  fb_shutdown(0, fb_shutrsn_app_stopped);
}

} // namespace

bool IsServerName(std::string_view DatabaseName) noexcept {
  if (DatabaseName.find("://") != std::string_view::npos)
    return true;
  // A path that starts at the root or the current folder is local even when it holds a colon.
  if (DatabaseName.empty() || DatabaseName.front() == '/' || DatabaseName.front() == '.')
    return false;
  const size_t colon = DatabaseName.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return false;
  // "host:path" or "host/port:path": at most one separator before the colon.
  const std::string_view host = DatabaseName.substr(0, colon);
  return std::count(host.begin(), host.end(), '/') <= 1;
}

std::string EmbeddedLockFolder() {
  if (const std::string_view given = Environment(LockVariable); !given.empty())
    return std::string(given);
  return DefaultLockFolder();
}

std::string DefaultLockFolder() {
  const std::string_view runtime = Environment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime.front() == '/' && IsOwnFolder(std::string(runtime)))
    return std::string(runtime) + "/qv-firebird";
  return "/tmp/qv-firebird-" + std::to_string(::geteuid());
}

void PrepareEmbeddedEngine() {
  // Constant-initialised: nothing runs at load time, and a failed preparation is retried.
  static std::mutex guard;
  static bool prepared = false;
  const std::lock_guard<std::mutex> lock(guard);
  if (prepared)
    return;
  if (Environment(LockVariable).empty()) {
    const std::string folder = DefaultLockFolder();
    MakePrivateFolder(folder);
    if (::setenv(LockVariable, folder.c_str(), 1) != 0)
      FailFolder(folder, std::strerror(errno));
  }
  // Registered after the client library's own clean-up, so it runs before it.
  std::atexit(ShutdownEngineAtExit);
  prepared = true;
}

} // namespace ib::client
