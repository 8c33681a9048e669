// The one place that turns a failure of the MariaDB client library or server into an exception
// (ado::EADOError): every failing call of this folder hands its connection here, so that every
// failure carries our context, the server's message, its error number and its SQLSTATE in one
// form.
#pragma once

#include <string>
#include <string_view>

struct st_mysql;
struct st_mysql_stmt;

namespace ado::mariadb {

// The provider's name, as "Provider=" names it and its errors say.
inline constexpr std::string_view ProviderName = "MariaDB";

// The SQLSTATE given when the client library cannot be loaded.
inline constexpr std::string_view ConnectFailedState = "08001";

// Raises EADOError for the connection's last failure. The message is Context, ": ", the
// server's (or the client's) message, then "(error N, SQLSTATE xxxxx)"; EADOError::NativeCode()
// carries N, SqlState() the SQLSTATE. Password, when given, is cut out of every text should it
// appear.
[[noreturn]] void RaiseEngineError(st_mysql* Conn, std::string_view Context,
                                   std::string_view Password = {});

// The same for a prepared statement's last failure.
[[noreturn]] void RaiseStatementError(st_mysql_stmt* Statement, std::string_view Context);

// Raises EADOError (SQLSTATE ConnectFailedState) for the client library, the file Library, that
// cannot be loaded or lacks a function: Reason says why.
[[noreturn]] void RaiseNotLoaded(std::string_view Library, const std::string& Reason);

} // namespace ado::mariadb
