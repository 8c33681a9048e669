// Turning SQLite result codes into EADOError: the single converter of the engine layer.
#include "sqlite/Error.h"

#include "sqlite/Provider.h"

#include <quorvel/ado/ADOError.h>

#include <sqlite3.h>

#include <string>

namespace ado::sqlite {

// Turns a failed engine result into a thrown EADOError. The raising function picks the message and
// extended code, from the connection while its last failure still matches and from the code alone
// otherwise, then builds the text with the name looked up here. Both functions mask with 0xff,
// because an extended code keeps its primary code in the low byte: 517 gives 5, SQLITE_BUSY.
// Neither keeps state, and the lookup returns string literals, so callers need not free them.
const char* ResultCodeName(int Code) noexcept {
  switch (Code & 0xff) {
  case SQLITE_OK:
    return "SQLITE_OK";
  case SQLITE_ERROR:
    return "SQLITE_ERROR";
  case SQLITE_INTERNAL:
    return "SQLITE_INTERNAL";
  case SQLITE_PERM:
    return "SQLITE_PERM";
  case SQLITE_ABORT:
    return "SQLITE_ABORT";
  case SQLITE_BUSY:
    return "SQLITE_BUSY";
  case SQLITE_LOCKED:
    return "SQLITE_LOCKED";
  case SQLITE_NOMEM:
    return "SQLITE_NOMEM";
  case SQLITE_READONLY:
    return "SQLITE_READONLY";
  case SQLITE_INTERRUPT:
    return "SQLITE_INTERRUPT";
  case SQLITE_IOERR:
    return "SQLITE_IOERR";
  case SQLITE_CORRUPT:
    return "SQLITE_CORRUPT";
  case SQLITE_NOTFOUND:
    return "SQLITE_NOTFOUND";
  case SQLITE_FULL:
    return "SQLITE_FULL";
  case SQLITE_CANTOPEN:
    return "SQLITE_CANTOPEN";
  case SQLITE_PROTOCOL:
    return "SQLITE_PROTOCOL";
  case SQLITE_EMPTY:
    return "SQLITE_EMPTY";
  case SQLITE_SCHEMA:
    return "SQLITE_SCHEMA";
  case SQLITE_TOOBIG:
    return "SQLITE_TOOBIG";
  case SQLITE_CONSTRAINT:
    return "SQLITE_CONSTRAINT";
  case SQLITE_MISMATCH:
    return "SQLITE_MISMATCH";
  case SQLITE_MISUSE:
    return "SQLITE_MISUSE";
  case SQLITE_NOLFS:
    return "SQLITE_NOLFS";
  case SQLITE_AUTH:
    return "SQLITE_AUTH";
  case SQLITE_FORMAT:
    return "SQLITE_FORMAT";
  case SQLITE_RANGE:
    return "SQLITE_RANGE";
  case SQLITE_NOTADB:
    return "SQLITE_NOTADB";
  case SQLITE_NOTICE:
    return "SQLITE_NOTICE";
  case SQLITE_WARNING:
    return "SQLITE_WARNING";
  case SQLITE_ROW:
    return "SQLITE_ROW";
  case SQLITE_DONE:
    return "SQLITE_DONE";
  default:
    return "SQLITE_UNKNOWN";
  }
}

// Never returns, so a caller must release its handles first or leave that to scope guards, which
// run during unwinding after the message is taken.
void RaiseEngineError(int Code, sqlite3* Db, std::string_view Context) {
  // The connection's message belongs to its most recent failure; it is ours only when that
  // failure is the one we were handed (a guard's cleanup may have run an engine call since).
  int extended = Code;
  std::string engineMessage;
  // Only primary codes are compared, so a plain 5 still matches a connection reporting 517, and
  // extended then becomes 517.
  if (Db != nullptr && (sqlite3_extended_errcode(Db) & 0xff) == (Code & 0xff)) {
    extended = sqlite3_extended_errcode(Db);
    // Copied at once, since the engine's buffer may be overwritten by the next call on the
    // connection.
    engineMessage = sqlite3_errmsg(Db);
  } else {
    // Needs no connection; extended stays equal to Code.
    engineMessage = sqlite3_errstr(Code);
  }
  std::string message(Context);
  message.append(": ");
  message.append(engineMessage);
  message.append(" (");
  message.append(ResultCodeName(Code));
  message.append(", ");
  message.append(std::to_string(Code & 0xff));
  message.append(")");
  // engineMessage can be moved here because its text is already in message.
  throw EADOError(std::move(message),
                  {std::string(ProviderName), {}, Code & 0xff, extended, std::move(engineMessage)});
}

} // namespace ado::sqlite
