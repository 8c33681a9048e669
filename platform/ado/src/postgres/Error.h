// The one place that turns a failure of libpq or of the server into an exception
// (ado::EADOError). Every failing call of this folder hands its connection and result here, so
// that every failure carries our context, the server's message and its SQLSTATE in one form.
#pragma once

#include <string>
#include <string_view>

struct pg_conn;
struct pg_result;

namespace ado::postgres {

// The SQLSTATE given to a connection that could not be made: the server's own code does not
// reach libpq's caller before the connection exists.
inline constexpr std::string_view ConnectFailedState = "08001";

// Raises EADOError for a failed Result (or, with none, for the connection's last failure). The
// message is Context, ": ", the server's primary message (and its detail when there is one),
// then "(SQLSTATE xxxxx)"; EADOError::SqlState() carries the code (the server has no native
// error number beside it: NativeCode() is 0).
// Neither libpq nor the server echo a password; Password, when given, is still cut out of
// every text should it appear.
[[noreturn]] void RaiseEngineError(pg_conn* Conn, pg_result* Result, std::string_view Context,
                                   std::string_view Password = {});

// Raises EADOError (SQLSTATE ConnectFailedState) for libpq, the file Library, that cannot be
// loaded or lacks a function: Reason says why.
[[noreturn]] void RaiseNotLoaded(std::string_view Library, const std::string& Reason);

} // namespace ado::postgres
