// The failure of the ADO family's engine: what we tried, what the engine said and the engine's
// own result codes, so that a caller can tell a missing file from a busy database or bad SQL.
// Raised only by each provider's one converter of its engine's results into exceptions;
// failures of the data sets themselves (a closed data set, an unknown index) are plain
// db::EDatabaseError.
#pragma once

#include "ado_export.h"

#include "db/DatabaseError.h"

#include <string>

namespace ado {

class QV_ADO_EXPORT EADOError : public db::EDatabaseError {
public:
  // Message is the full text shown to a user: what we tried (naming the file, table, index or
  // parameter), then the engine's own message and the name of its result code; it never holds
  // a password. EngineCode is the engine's primary result code (5 for a busy database, 14 for a
  // file that cannot be opened, ...), ExtendedCode its extended code (EngineCode in the low
  // byte), EngineMessage the engine's text alone. SqlState is the five-character SQLSTATE of an
  // engine that reports one ("23505" for a duplicate key), empty for one that does not.
  EADOError(std::string Message, int EngineCode, int ExtendedCode, std::string EngineMessage,
            std::string SqlState = {});
  ~EADOError() override;

  int EngineCode() const noexcept { return EngineCode_; }
  int ExtendedCode() const noexcept { return ExtendedCode_; }
  const std::string& EngineMessage() const noexcept { return EngineMessage_; }
  const std::string& SqlState() const noexcept { return SqlState_; }

private:
  int EngineCode_;            // the engine's primary result code
  int ExtendedCode_;          // the engine's extended result code
  std::string EngineMessage_; // what the engine said, without our context
  std::string SqlState_;      // the SQLSTATE, empty when the engine reports none
};

} // namespace ado
