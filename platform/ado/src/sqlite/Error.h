// The one place that turns an SQLite result code into an exception (ado::EADOError). Every
// engine call of the engine layer hands its failing result code here, so that every failure
// carries our context, the engine's text and its codes in the same form.
#pragma once

#include <string_view>

struct sqlite3;

namespace ado::sqlite {

// Raises EADOError for the failed result code Code. The message is Context (what we tried,
// naming the file, table, index or parameter; never a password), ": ", the engine's message,
// then the code's name and number in parentheses: "Cannot open database [/tmp/a.db]: unable
// to open database file (SQLITE_CANTOPEN, 14)". The engine's message is read from Db when Db is
// given and still reports Code, else it is the engine's standard text for Code.
[[noreturn]] void RaiseEngineError(int Code, sqlite3* Db, std::string_view Context);

// Returns normally when Code is SQLITE_OK (0); raises as RaiseEngineError otherwise.
inline void Check(int Code, sqlite3* Db, std::string_view Context) {
  if (Code != 0)
    RaiseEngineError(Code, Db, Context);
}

// The name of an SQLite primary result code, "SQLITE_BUSY"; "SQLITE_UNKNOWN" for none known.
const char* ResultCodeName(int Code) noexcept;

} // namespace ado::sqlite
