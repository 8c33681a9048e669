// The failure of an ADO provider's engine: what we tried, which provider raised it, and what
// its engine said in its own terms (its message, its native error code, and the SQLSTATE where
// it reports one), so that a caller can tell a missing file from a busy database or bad SQL on
// any provider. Raised only by each provider's one converter of its engine's results into
// exceptions; failures of the data sets themselves (a closed data set, an unknown index) are
// plain db::EDatabaseError.
#pragma once

#include <quorvel/ado/Export.h>

#include <quorvel/db/DatabaseError.h>

#include <string>

namespace ado {

// A failure of the ADO family's engine or of its use: the message says what was tried and
// what the engine answered.
class QV_ADO_EXPORT EADOError : public db::EDatabaseError {
public:
  // What the engine of a provider said of a failure.
  struct TEngineFailure {
    // The provider that raised it, as "Provider=" names it ("SQLite", "PostgreSQL").
    std::string Provider;
    // The five-character SQLSTATE ("23505" for a duplicate key); empty where the engine
    // reports none (SQLite).
    std::string SqlState;
    // The engine's own error number (SQLite's primary result code: 5 for a busy database, 14
    // for a file that cannot be opened); 0 where the engine has none beside its SQLSTATE
    // (PostgreSQL).
    int NativeCode = 0;
    // A finer code where the engine has one (SQLite's extended result code, NativeCode in its
    // low byte); else NativeCode.
    int ExtendedCode = 0;
    // What the engine said, without our context.
    std::string Message;
  };

  // Message is the full text shown to a user: what we tried (naming the file, table, index or
  // parameter), then the engine's own message and its code; it never holds a password.
  EADOError(std::string Message, TEngineFailure Failure);
  ~EADOError() override;

  const std::string& Provider() const noexcept { return Failure_.Provider; }
  const std::string& SqlState() const noexcept { return Failure_.SqlState; }
  int NativeCode() const noexcept { return Failure_.NativeCode; }
  int ExtendedCode() const noexcept { return Failure_.ExtendedCode; }
  const std::string& EngineMessage() const noexcept { return Failure_.Message; }
  // All of the above at once, to raise the failure again with another text.
  const TEngineFailure& Failure() const noexcept { return Failure_; }

private:
  TEngineFailure Failure_;
};

} // namespace ado
