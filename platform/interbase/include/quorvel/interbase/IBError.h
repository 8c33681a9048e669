// The failure of the InterBase-family engine: what the engine said, with its SQL code and its
// own error code, so that a caller can tell a missing database from a syntax error or a lock
// conflict. Raised only by the one place that reads the engine's status vector.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/db/DatabaseError.h>

#include <cstdint>
#include <string>

namespace ib {

// A failure reported by the Firebird engine, or of the InterBase family's use of it, with the
// engine's SQL code and error code.
class QV_IB_EXPORT EIBInterBaseError : public db::EDatabaseError {
public:
  // Message is the full text shown to a user (what we tried, then the engine's lines); it never
  // holds a password. SQLCode is the engine's SQL code (negative for errors, e.g. -902 for an
  // unavailable database, -104 for bad SQL); IBErrorCode the engine's first status code
  // (e.g. 335544344 for an I/O error opening a file).
  EIBInterBaseError(std::string Message, int32_t SQLCode, int32_t IBErrorCode);
  ~EIBInterBaseError() override;

  int32_t SQLCode() const noexcept { return SQLCode_; }
  int32_t IBErrorCode() const noexcept { return IBErrorCode_; }

private:
  int32_t SQLCode_;     // the engine's SQL code, 0 when it gave none
  int32_t IBErrorCode_; // the engine's first status code (isc_... value)
};

} // namespace ib
