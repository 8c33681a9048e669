// The one place that turns a failure of the driver manager, a driver or its database into an
// exception (ado::EADOError). Every failing call of this folder hands its handle here, so that
// every failure carries our context, the driver's diagnostics, the SQLSTATE and the native
// error code in one form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ado::odbc {

// The SQLSTATE of a driver manager that cannot be loaded (a connection that cannot be made).
inline constexpr std::string_view ConnectFailedState = "08001";

// Raises EADOError for the last failing call on Handle, a handle of type HandleType
// (SQL_HANDLE_ENV, _DBC or _STMT; null for none). The message is Context, ": ", each diagnostic
// record's text (joined by "; ", each on one line), then "(SQLSTATE xxxxx, native code n)" of
// the first record that is no warning (SQLSTATE "01...") where there is one, else of the first;
// EADOError::SqlState() and NativeCode() carry them. Every place where a piece of Secrets
// stands in the driver's text is shown as "***" (drivers may echo their connection string).
[[noreturn]] void RaiseEngineError(short HandleType, void* Handle, std::string_view Context,
                                   const std::vector<std::string>& Secrets = {});

// Raises EADOError (SQLSTATE ConnectFailedState) for the driver manager, the file Library, that
// cannot be loaded or lacks a function: Reason says why.
[[noreturn]] void RaiseNotLoaded(std::string_view Library, const std::string& Reason);

} // namespace ado::odbc
