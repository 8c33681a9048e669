// What the Params lines of a TIBDatabase say, and their reader. TIBDatabase reads its lines
// through it on every attach; the reader attaches to nothing, so the library's tests and fuzz
// targets reach it directly (exported for that, not part of the public headers).
#pragma once

#include <quorvel/interbase/Export.h>

#include "client/IBConnection.h"

#include <cstring>
#include <string>
#include <vector>

namespace ib {

struct TDatabaseParams {
  client::TConnectParams Connect; // user, password, character set, role
  int PageSize = 0;               // for CreateDatabase; 0: the engine's default
  TDatabaseParams() = default;
  TDatabaseParams(const TDatabaseParams&) = delete;
  TDatabaseParams& operator=(const TDatabaseParams&) = delete;
  // The password's copy is wiped, not only freed.
  ~TDatabaseParams() { ::explicit_bzero(Connect.Password.data(), Connect.Password.size()); }
};

// Reads Lines ("name=value", the name without case and with or without its "isc_dpb_" prefix,
// both trimmed of spaces; blank lines skipped; the last of a name wins) into Out. Raises
// db::EDatabaseError, prefixed by Who, for a line without '=', an unknown name or a page size
// that is not a number. A message gives the line's number and never any text of the line: an
// unknown name may be a mistyped line that holds the password ("password S3cr3t=x"), and
// nothing tells that name from a secret. Out holds what the lines before the faulty one said.
QV_IB_EXPORT void ReadParams(const std::vector<std::string>& Lines, const std::string& Who,
                             TDatabaseParams& Out);

} // namespace ib
