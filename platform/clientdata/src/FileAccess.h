// Client data set files on disk, read and written whole, and the one way their failures to be
// reached are reported.
//
// Writing replaces a file whole. The new contents go to a private temporary file beside the target
// (same folder, so that the final rename stays on one file system), created exclusively with
// a fresh unique name and mode 0600, so that nothing planted in the folder (a symbolic link
// above all) is followed, opened or overwritten, and no other user can open the contents
// while they are written. On Commit the file is flushed to disk, given the replaced file's
// permission bits and (where the process may) its owner and group, renamed over the target,
// and the folder is flushed so that the rename itself survives a crash.
//
// What readers and other writers see: a reader that opens the target gets the old file or the
// new one, whole, never a mixture; several writers at once (threads or processes) each write
// their own temporary file, and every one lands whole, the last rename winning. A process
// killed mid-write leaves the target untouched and its temporary file (TARGET.XXXXXX.partial)
// behind; the next save of the target removes it. Each save holds a lock (flock) on its own
// temporary file from its start until the file is renamed or removed, and removes only those
// of the target's temporary files whose lock it can take: another save in progress, in this
// process or another, is never touched.
//
// A write past the process's file size limit (ulimit -f) is a write error of the save
// (EFBIG), not the end of the process: SIGXFSZ is blocked on the writing thread while it
// writes.
//
// A target that is a symbolic link is replaced by the new file, not written through.
#pragma once

#include <quorvel/clientdata/Export.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cds {

// Raises EClientFileError (Offset -1): "cannot What file 'FileName': " and Error's text.
[[noreturn]] void CannotAccess(const std::string& FileName, const std::string& What, int Error);

// Raises EClientFileError (Offset -1) when FileName holds a NUL byte: the system would open the
// name cut at it, another file than the one named.
void CheckFileName(const std::string& FileName, const std::string& What);

// Opens FileName for reading and answers the descriptor (close-on-exec), which the caller
// closes. Only a regular file is read: anything else (a folder, a FIFO, a device, a socket)
// is refused with EClientFileError (Offset -1) naming the file and what it is, checked on
// the opened descriptor and without ever waiting, so that neither a FIFO without a writer
// nor a device holds the caller. Raises likewise when the file cannot be opened. Size is set
// to the file's size when it was opened.
int OpenRegularFile(const std::string& FileName, size_t& Size);

// Exported for its tests.
class QV_CDS_EXPORT TFileReplacement {
public:
  // Creates the temporary file beside FileName. Raises EClientFileError (Offset -1) naming
  // FileName when it cannot (a missing or unwritable folder).
  explicit TFileReplacement(std::string FileName);
  // Removes the temporary file unless Commit succeeded; the target stays as it was.
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // Appends Size bytes (buffered). Raises EClientFileError naming the target on a write error
  // (a full disk, say); the replacement is then of no use and Commit must not be called.
  void Write(const void* Data, size_t Size);
  // Flushes the contents to disk, gives the file the target's mode and owner (a new target:
  // mode 0666 less the process's umask, as any new file), renames it over the target and
  // flushes the folder. Raises EClientFileError naming the target: before the rename the
  // target is then untouched; when only the folder's flush failed, the message says that the
  // file was replaced but may not survive a crash.
  void Commit();

private:
  void Flush();
  // Raises EClientFileError: the file was replaced, but What (Error) may undo it in a crash.
  [[noreturn]] void Unsure(const std::string& What, int Error) const;

  std::string FileName_;        // the target as the caller named it
  std::string TempName_;        // the temporary file
  int File_ = -1;               // open on the temporary file until Commit or destruction
  bool Committed_ = false;      // the temporary file has become the target
  std::vector<uint8_t> Buffer_; // bytes not yet written
};

} // namespace cds
