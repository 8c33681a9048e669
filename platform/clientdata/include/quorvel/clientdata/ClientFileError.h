// The failure of a client data set file: which file, and where in it a damaged or truncated
// file broke. Raised by the file reader and writer alone; failures of the data set itself (a
// closed data set, an unknown index) are plain db::EDatabaseError.
#pragma once

#include <quorvel/clientdata/Export.h>

#include <quorvel/db/DatabaseError.h>

#include <cstdint>
#include <string>

namespace cds {

// A client data set file that cannot be read or written. Offset() is the byte at which a
// damaged or truncated file broke, or -1 when the file could not be opened, read or written.
class QV_CDS_EXPORT EClientFileError : public db::EDatabaseError {
public:
  // Message is the full text shown to a user, naming FileName; Offset as Offset() answers.
  EClientFileError(std::string Message, std::string FileName, int64_t Offset);
  ~EClientFileError() override;

  const std::string& FileName() const noexcept { return FileName_; }
  int64_t Offset() const noexcept { return Offset_; }

private:
  std::string FileName_; // the file as the caller named it
  int64_t Offset_;       // where it broke, or -1
};

} // namespace cds
