// What the Firebird benchmarks share: the floors' calls on the client API checked, a temporary
// folder for the run's database, a plain attachment as the components attach, and the
// descriptor blocks of a statement's columns and parameters.
#pragma once

#include "support/TempFolder.h"

#include <ibase.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fbbench {

// Raises std::runtime_error with the engine's first line when Status reports a failure.
inline void Check(const ISC_STATUS* Status, const char* What) {
  if (Status[0] != 1 || Status[1] == 0)
    return;
  char line[512] = {};
  const ISC_STATUS* cursor = Status;
  fb_interpret(line, sizeof line, &cursor);
  throw std::runtime_error(std::string(What) + ": " + line);
}

// An attachment of the client API to the database file Path, as the components attach:
// SYSDBA, UTF8. Detached quietly at the end.
class TRawAttachment {
public:
  explicit TRawAttachment(const std::string& Path) {
    const std::string dpb = std::string{isc_dpb_version1, isc_dpb_user_name, 6} + "SYSDBA" +
                            std::string{isc_dpb_lc_ctype, 4} + "UTF8";
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, 0, Path.c_str(), &Handle, static_cast<short>(dpb.size()),
                        dpb.data());
    Check(status, "attach");
  }
  TRawAttachment(const TRawAttachment&) = delete;
  TRawAttachment& operator=(const TRawAttachment&) = delete;
  ~TRawAttachment() {
    ISC_STATUS_ARRAY status;
    if (Handle != 0)
      isc_detach_database(status, &Handle);
  }
  isc_db_handle Handle = 0;
};

// A descriptor block of Count entries; Bind gives each described entry a place of its own.
class TSqlda {
public:
  explicit TSqlda(short Count) : Block_(XSQLDA_LENGTH(Count)), Nulls_(Count) {
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = Count;
  }
  XSQLDA* Get() noexcept { return reinterpret_cast<XSQLDA*>(Block_.data()); }
  // After a prepare described the entries: a buffer of its length and a Null flag for each.
  void Bind() {
    size_t words = 0;
    for (int i = 0; i < Get()->sqld; ++i)
      words += (static_cast<size_t>(Get()->sqlvar[i].sqllen) + 2 + 7) / 8;
    Buffer_.assign(words, 0);
    size_t offset = 0;
    for (int i = 0; i < Get()->sqld; ++i) {
      XSQLVAR& var = Get()->sqlvar[i];
      var.sqldata = reinterpret_cast<char*>(Buffer_.data() + offset);
      var.sqlind = &Nulls_[static_cast<size_t>(i)];
      offset += (static_cast<size_t>(var.sqllen) + 2 + 7) / 8;
    }
  }
  short* NullFlag(size_t I) noexcept { return &Nulls_[I]; }

private:
  std::vector<char> Block_;
  std::vector<int64_t> Buffer_;
  std::vector<short> Nulls_;
};

} // namespace fbbench
