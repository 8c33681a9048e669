// Files read and written whole: a private temporary file, flushed, then renamed over the target.
#include "FileAccess.h"

#include <quorvel/clientdata/ClientFileError.h>
#include <quorvel/rtl/Message.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cds {
namespace {

constexpr size_t BufferBytes = 1 << 18;   // bytes gathered before each write
constexpr char TempSuffix[] = ".partial"; // after the unique part of the temporary name
constexpr mode_t PermissionBits = 0777;   // the bits a replacement keeps (no set-id bits)

// The process's umask, read without changing it (umask() would change it for every thread
// for a moment). Where it cannot be read, 077: a new file is then private, never too open.
mode_t CurrentUmask() noexcept {
  FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr)
    return 077;
  mode_t mask = 077;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value) & PermissionBits;
      break;
    }
  }
  std::fclose(status);
  return mask;
}

// The folder FileName lies in, for flushing the rename.
std::string FolderOf(const std::string& FileName) {
  const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

constexpr char UniquePart[] = ".XXXXXX"; // what mkostemps makes unique, before the suffix
constexpr size_t UniqueBytes = sizeof UniquePart - 2; // the six letters after the dot

// True when Entry is the name of a temporary file of Target (a name without its folder):
// Target, a dot, six letters or digits as mkostemps makes them, then the suffix.
bool IsTemporaryOf(std::string_view Entry, std::string_view Target) noexcept {
  constexpr std::string_view suffix(TempSuffix, sizeof TempSuffix - 1);
  if (Entry.size() != Target.size() + 1 + UniqueBytes + suffix.size() ||
      Entry.substr(0, Target.size()) != Target || Entry[Target.size()] != '.' ||
      Entry.substr(Entry.size() - suffix.size()) != suffix)
    return false;
  for (const char c : Entry.substr(Target.size() + 1, UniqueBytes))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  return true;
}

// Removes the temporary files of FileName's earlier saves that no live save holds: each save
// holds a lock on its own while it lives (the kernel lets it go when the process ends, however
// it ends), so one whose lock can be taken is a leftover. Only this user's regular files are
// looked at; a file that cannot be opened, locked or removed is left as it is.
void RemoveLeftovers(const std::string& FileName, const std::string& Own) {
  const std::filesystem::path target(FileName);
  const std::string folderName = FolderOf(FileName);
  const std::string name = target.filename().string();
  DIR* folder = ::opendir(folderName.c_str());
  if (folder == nullptr)
    return;
  const int folderFile = ::dirfd(folder);
  const std::string own = std::filesystem::path(Own).filename().string();
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entryName(entry->d_name);
    if (!IsTemporaryOf(entryName, name) || entryName == own)
      continue;
    const int file = ::openat(folderFile, entry->d_name,
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
      continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(file, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFile, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      (void)::unlinkat(folderFile, entry->d_name, 0);
    ::close(file); // lets the lock go
  }
  ::closedir(folder);
}

// While it lives, SIGXFSZ is blocked on the calling thread. A write past the process's file
// size limit (RLIMIT_FSIZE) then fails with EFBIG instead of ending the process; the signal it
// raises is sent to the thread that wrote, and Taken() takes it away before the mask is put
// back. A mask of the writing thread rather than a process-wide SIG_IGN: the disposition is
// the whole process's (its other threads, other saves running at once, the program's own
// handler), a thread's mask is its own.
class TFileSizeSignalBlock {
public:
  TFileSizeSignalBlock() noexcept {
    sigemptyset(&Signal_);
    sigaddset(&Signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &Signal_, &Before_);
    sigset_t pending;
    PendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
  }
  ~TFileSizeSignalBlock() {
    if (Raised_ && !PendingBefore_) {
      const timespec now{};
      while (sigtimedwait(&Signal_, nullptr, &now) == SIGXFSZ) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &Before_, nullptr);
  }
  TFileSizeSignalBlock(const TFileSizeSignalBlock&) = delete;
  TFileSizeSignalBlock& operator=(const TFileSizeSignalBlock&) = delete;

  // A write failed with EFBIG: the signal it raised is taken away with the block.
  void Taken() noexcept { Raised_ = true; }

private:
  sigset_t Signal_, Before_;
  bool PendingBefore_ = false; // one was pending already: not this thread's write's
  bool Raised_ = false;
};

// What a file of Mode is, for a message that refuses it; empty for a regular file.
std::string KindOfFile(mode_t Mode) {
  switch (Mode & S_IFMT) {
  case S_IFREG:
    return {};
  case S_IFDIR:
    return "a folder";
  case S_IFIFO:
    return "a FIFO";
  case S_IFCHR:
    return "a character device";
  case S_IFBLK:
    return "a block device";
  case S_IFSOCK:
    return "a socket";
  default:
    return "not a file";
  }
}

[[noreturn]] void NotRegular(const std::string& FileName, const std::string& Kind) {
  throw EClientFileError("cannot open file " + rtl::Quoted(FileName) + ": it is " + Kind +
                             ", not a regular file",
                         FileName, -1);
}

} // namespace

int OpenRegularFile(const std::string& FileName, size_t& Size) {
  CheckFileName(FileName, "open");
  // O_NONBLOCK: opening a FIFO without a writer, or a device, does not wait; O_NOCTTY: a
  // terminal does not become the process's own.
  const int file = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) {
    const int error = errno;
    struct stat st {};
    // A socket cannot be opened at all (ENXIO): say what the name is, where it is no file.
    if (::stat(FileName.c_str(), &st) == 0 && !KindOfFile(st.st_mode).empty())
      NotRegular(FileName, KindOfFile(st.st_mode));
    CannotAccess(FileName, "open", error);
  }
  struct stat st {};
  if (::fstat(file, &st) != 0) {
    const int error = errno;
    ::close(file);
    CannotAccess(FileName, "read", error);
  }
  if (const std::string kind = KindOfFile(st.st_mode); !kind.empty()) {
    ::close(file);
    NotRegular(FileName, kind);
  }
  // A regular file's reads never wait on a writer; the flag goes all the same, so that the
  // descriptor reads as any other.
  const int flags = ::fcntl(file, F_GETFL);
  if (flags < 0 || ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(file);
    CannotAccess(FileName, "read", error);
  }
  Size = static_cast<size_t>(st.st_size);
  return file;
}

void CannotAccess(const std::string& FileName, const std::string& What, int Error) {
  throw EClientFileError("cannot " + What + " file " + rtl::Quoted(FileName) + ": " +
                             std::strerror(Error),
                         FileName, -1);
}

void CheckFileName(const std::string& FileName, const std::string& What) {
  if (FileName.find('\0') != std::string::npos)
    throw EClientFileError("cannot " + What + " file " + rtl::Quoted(FileName) +
                               ": the name holds a NUL byte",
                           FileName, -1);
}

TFileReplacement::TFileReplacement(std::string FileName) : FileName_(std::move(FileName)) {
  CheckFileName(FileName_, "write");
  for (;;) {
    TempName_ = FileName_ + UniquePart + TempSuffix;
    // mkostemps opens with O_CREAT | O_EXCL and mode 0600: a name that exists, a symbolic
    // link included, is never opened; O_NOFOLLOW says the same once more.
    File_ = ::mkostemps(TempName_.data(), static_cast<int>(sizeof TempSuffix - 1),
                        O_CLOEXEC | O_NOFOLLOW);
    if (File_ < 0)
      CannotAccess(FileName_, "write", errno);
    // The lock tells the file from a leftover for as long as it is held. Taken an instant
    // after the file was made, it can lose to a later save that took the new file for one and
    // removed it (the file is then gone, or locked by that save for the moment it takes):
    // then another name. A file system without locks leaves the file unlocked, and a save
    // there can take no lock of a leftover either, so it removes none.
    struct stat st {};
    const bool lost = (::flock(File_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                      (::fstat(File_, &st) == 0 && st.st_nlink == 0);
    if (!lost)
      break;
    ::close(File_);
    File_ = -1;
  }
  RemoveLeftovers(FileName_, TempName_);
  Buffer_.reserve(BufferBytes);
}

TFileReplacement::~TFileReplacement() {
  if (!Committed_)
    ::unlink(TempName_.c_str()); // while still locked
  if (File_ >= 0)
    ::close(File_);
}

void TFileReplacement::Flush() {
  const uint8_t* p = Buffer_.data();
  size_t left = Buffer_.size();
  if (left == 0)
    return;
  TFileSizeSignalBlock block; // a file past the size limit is an error of this save
  while (left > 0) {
    const ssize_t n = ::write(File_, p, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EFBIG)
      block.Taken();
    if (n < 0)
      CannotAccess(FileName_, "write", errno);
    p += n;
    left -= static_cast<size_t>(n);
  }
  Buffer_.clear();
}

void TFileReplacement::Write(const void* Data, size_t Size) {
  if (Buffer_.size() + Size > BufferBytes) {
    Flush();
    if (Size >= BufferBytes) {
      // A large piece goes straight to the file.
      Buffer_.assign(static_cast<const uint8_t*>(Data), static_cast<const uint8_t*>(Data) + Size);
      Flush();
      return;
    }
  }
  Buffer_.insert(Buffer_.end(), static_cast<const uint8_t*>(Data),
                 static_cast<const uint8_t*>(Data) + Size);
}

void TFileReplacement::Commit() {
  Flush();
  // The replaced file's mode and owner; a new target gets what a new file would.
  struct stat old {};
  mode_t mode;
  if (::lstat(FileName_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & PermissionBits;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      // Only a privileged process may give a file away; any owner may pass it to one of its
      // groups. Failing both, the file stays the saving user's.
      if (::fchown(File_, old.st_uid, old.st_gid) != 0 &&
          ::fchown(File_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither: the file stays the saving user's, as a new file would be.
      }
    }
  } else {
    mode = 0666 & ~CurrentUmask();
  }
  if (::fchmod(File_, mode) != 0 || ::fsync(File_) != 0)
    CannotAccess(FileName_, "write", errno);
  // Renamed while still open, and so locked: a save starting meanwhile leaves it alone.
  if (std::rename(TempName_.c_str(), FileName_.c_str()) != 0)
    CannotAccess(FileName_, "write", errno);
  Committed_ = true;
  const int file = File_;
  File_ = -1;
  if (::close(file) != 0)
    Unsure("it cannot be closed", errno);
  const int folder = ::open(FolderOf(FileName_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = folder < 0 ? errno : 0;
  if (folder >= 0) {
    if (::fsync(folder) != 0 && errno != EINVAL) // EINVAL: a file system without folder flushes
      error = errno;
    ::close(folder);
  }
  if (error != 0)
    Unsure("its folder cannot be flushed to disk", error);
}

void TFileReplacement::Unsure(const std::string& What, int Error) const {
  throw EClientFileError(
      "file " + rtl::Quoted(FileName_) + " was replaced, but " + What +
          ", so the replacement may not survive a crash: " + std::strerror(Error),
      FileName_, -1);
}

} // namespace cds
