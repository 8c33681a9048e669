// The embedded engine's process settings: the private lock folder, the engine's settings shared
// through it, and the local/server test of database names.
#include "IBEmbedded.h"

#include "IBEngineSection.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ib::client {

namespace {

constexpr const char* LockVariable = "FIREBIRD_LOCK";
constexpr const char* RootVariable = "FIREBIRD";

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

// Places a new file of Folder (named after Name and this process) with Make, then renames it to
// Name, so that another process reading Name sees the old entry or the new one, never a part.
template <class TMake>
void PlaceEntry(const std::string& Folder, const std::string& Name, TMake Make) {
  const std::string path = Folder + "/" + Name;
  const std::string temporary = path + ".new-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (!Make(temporary) || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    FailFolder(path, std::strerror(error));
  }
}

// Makes Folder/Name a symbolic link to Target unless it is one already.
void PlaceLink(const std::string& Folder, const std::string& Name, const std::string& Target) {
  char current[4096];
  const ssize_t length = ::readlink((Folder + "/" + Name).c_str(), current, sizeof current);
  if (length >= 0 && std::string_view(current, static_cast<size_t>(length)) == Target)
    return;
  PlaceEntry(Folder, Name,
             [&](const std::string& Path) { return ::symlink(Target.c_str(), Path.c_str()) == 0; });
}

// Makes Folder/Name a copy of the file Source unless it is one already (the same size and
// modification time, which the copy takes from Source).
void PlaceCopy(const std::string& Folder, const std::string& Name, const std::string& Source) {
  struct stat source {};
  struct stat copy {};
  if (::stat(Source.c_str(), &source) != 0)
    FailFolder(Source, std::strerror(errno));
  if (::lstat((Folder + "/" + Name).c_str(), &copy) == 0 && S_ISREG(copy.st_mode) &&
      copy.st_size == source.st_size && copy.st_mtim.tv_sec == source.st_mtim.tv_sec &&
      copy.st_mtim.tv_nsec == source.st_mtim.tv_nsec)
    return;
  PlaceEntry(Folder, Name, [&](const std::string& Path) {
    std::error_code error;
    std::filesystem::copy_file(Source, Path, error);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (error || ::utimensat(AT_FDCWD, Path.c_str(), times, 0) != 0) {
      errno = error ? error.value() : errno;
      return false;
    }
    return true;
  });
}

// Makes Folder/Name a file holding Text unless it holds it already.
void PlaceFile(const std::string& Folder, const std::string& Name, const std::string& Text) {
  std::ifstream existing(Folder + "/" + Name, std::ios::binary);
  if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == Text)
    return;
  PlaceEntry(Folder, Name, [&](const std::string& Path) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    out.close();
    if (!out)
      errno = errno != 0 ? errno : EIO;
    return static_cast<bool>(out);
  });
}

// Fills Folder with the entries of the installed folder Installed: links, except the modules
// (".so"), which are copies (the engine finds a character set module only as a file of its own
// root), and except firebird.conf and intl, which PrepareSharedSettings makes.
void PlaceEntries(const std::string& Folder, const std::string& Installed) {
  DIR* folder = ::opendir(Installed.c_str());
  if (folder == nullptr)
    FailFolder(Installed, std::strerror(errno));
  const rtl::TScopeExit close([folder]() noexcept { ::closedir(folder); });
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "firebird.conf" || name == "intl")
      continue;
    if (name.ends_with(".so"))
      PlaceCopy(Folder, name, Installed + "/" + name);
    else
      PlaceLink(Folder, name, Installed + "/" + name);
  }
}

// The engine's settings for every process that uses the lock folder Lock: the folder Lock/engine
// becomes the engine's root, holding the installed root's entries as links (its folder intl as
// a folder of its own, see PlaceEntries) and a firebird.conf
// that takes the installed settings and changes two: ServerMode = SuperClassic, with which the
// engine of each process opens a database file shared and coordinates with the other processes
// through the lock table in Lock, instead of opening it for this process alone (where a second
// process is refused outright), and DeadlockTimeout = 1, so that a lock a killed process held
// keeps another one waiting a second at most (the lock manager finds a dead owner only when it
// scans the locks that wait, every DeadlockTimeout seconds). The processes that share a lock
// folder share these settings, so they all agree on them. Called with FIREBIRD unset; sets it
// to the new root.
void PrepareSharedSettings(const std::string& Lock) {
  const std::string root = Lock + "/engine";
  MakePrivateFolder(root);
  // Set before the engine's configuration is first asked anything: it reads the root once.
  if (::setenv(RootVariable, root.c_str(), 1) != 0)
    FailFolder(root, std::strerror(errno));
  rtl::TScopeExit unset([]() noexcept { ::unsetenv(RootVariable); });
  // The installed root, which the environment does not change.
  const std::string installed =
      Firebird::fb_get_master_interface()->getConfigManager()->getInstallDirectory();
  const std::string intl = root + "/intl";
  struct stat info {};
  if (::lstat(intl.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    ::unlink(intl.c_str());
  MakePrivateFolder(intl);
  PlaceEntries(intl, installed + "/intl");
  PlaceEntries(root, installed);
  std::string settings =
      "# The engine's settings for the processes that share this lock folder: the installed\n"
      "# ones, with each database opened shared and coordinated through the lock folder.\n";
  settings += "include " + installed + "/firebird.conf\n";
  settings += "ServerMode = SuperClassic\n"
              "# A process killed outright is found by the lock manager's scan of waiting locks:\n"
              "# scanned every second, a lock it held keeps another one waiting a second at most.\n"
              "DeadlockTimeout = 1\n";
  PlaceFile(root, "firebird.conf", settings);
  unset.Release();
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
  // A root the environment gives holds the settings the user chose.
  if (Environment(RootVariable).empty())
    PrepareSharedSettings(std::string(Environment(LockVariable)));
  // Registered after the client library's own clean-up, so it runs before it.
  std::atexit(ShutdownEngineAtExit);
  prepared = true;
}

} // namespace ib::client
