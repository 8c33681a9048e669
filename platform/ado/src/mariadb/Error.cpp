/*
 * Builds and throws the EADOError for failures of a connection, of a statement and of loading the
 * library. The first two read the number, the SQLSTATE and the text from a live handle and meet in
 * Raise, which composes the message. A load failure takes its own path, since the library's
 * functions cannot be asked for a reason then.
 */
#include "mariadb/Error.h"

#include "mariadb/LibMariaDb.h"

#include "provider/Secrets.h"
#include <quorvel/ado/ADOError.h>
#include <quorvel/rtl/Message.h>

#include <string>

namespace ado::mariadb {

namespace {

[[noreturn]] void Raise(int Code, std::string State, std::string Message, std::string_view Context,
                        std::string_view Password) {
  // Filled in first, so that neither the composed text nor the bare reason in the failure record
  // is empty.
  if (Message.empty())
    Message = "the server gave no reason";
  if (!Password.empty())
    Message = provider::WithoutSecrets(Message, {std::string(Password)});
  // Composed before State and Message are moved from below. Code 1146 with state 42S02 ends the
  // text in "(error 1146, SQLSTATE 42S02)".
  std::string text = std::string(Context) + ": " + Message + " (error " + std::to_string(Code) +
                     ", SQLSTATE " + State + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::move(State), Code, Code, std::move(Message)});
}

} // namespace

void RaiseEngineError(st_mysql* Conn, std::string_view Context, std::string_view Password) {
  // Without a handle the library could not make one: its only reason is memory.
  if (Conn == nullptr)
    Raise(2008, "HY000", "the client library could not make a connection handle", Context,
          Password);
  const TLibMariaDb& lib = LibMariaDb();
  Raise(static_cast<int>(lib.mysql_errno(Conn)), lib.mysql_sqlstate(Conn), lib.mysql_error(Conn),
        Context, Password);
}

void RaiseStatementError(st_mysql_stmt* Statement, std::string_view Context) {
  const TLibMariaDb& lib = LibMariaDb();
  Raise(static_cast<int>(lib.mysql_stmt_errno(Statement)), lib.mysql_stmt_sqlstate(Statement),
        lib.mysql_stmt_error(Statement), Context, {});
}

void RaiseNotLoaded(std::string_view Library, const std::string& Reason) {
  // No engine number exists here, so the text names only the SQLSTATE and both codes are 0.
  std::string text = "The MariaDB provider cannot load " + rtl::Quoted(Library) + ": " + Reason +
                     " (SQLSTATE " + std::string(ConnectFailedState) + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::string(ConnectFailedState), 0, 0, Reason});
}

} // namespace ado::mariadb
