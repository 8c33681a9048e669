#include "mariadb/Error.h"

#include "mariadb/LibMariaDb.h"

#include "ado/ADOError.h"
#include "provider/Secrets.h"
#include "rtl/Message.h"

#include <string>

namespace ado::mariadb {

void RaiseEngineError(st_mysql* Conn, std::string_view Context, std::string_view Password) {
  // Without a handle the library could not make one: its only reason is memory.
  const int code = Conn != nullptr ? static_cast<int>(LibMariaDb().mysql_errno(Conn)) : 2008;
  std::string state = Conn != nullptr ? LibMariaDb().mysql_sqlstate(Conn) : "HY000";
  std::string message = Conn != nullptr ? LibMariaDb().mysql_error(Conn)
                                        : "the client library could not make a connection handle";
  if (message.empty())
    message = "the server gave no reason";
  if (!Password.empty())
    message = provider::WithoutSecrets(message, {std::string(Password)});
  std::string text = std::string(Context) + ": " + message + " (error " + std::to_string(code) +
                     ", SQLSTATE " + state + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::move(state), code, code, std::move(message)});
}

void RaiseNotLoaded(std::string_view Library, const std::string& Reason) {
  std::string text = "The MariaDB provider cannot load " + rtl::Quoted(Library) + ": " + Reason +
                     " (SQLSTATE " + std::string(ConnectFailedState) + ")";
  throw EADOError(std::move(text),
                  {std::string(ProviderName), std::string(ConnectFailedState), 0, 0, Reason});
}

} // namespace ado::mariadb
