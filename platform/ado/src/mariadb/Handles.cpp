#include "mariadb/Handles.h"

#include "mariadb/Error.h"
#include "mariadb/LibMariaDb.h"

#include "rtl/Message.h"
#include "rtl/ScopeGuard.h"

namespace ado::mariadb {

TConnection::TConnection(const TConnectOptions& Options) {
  Description_ =
      rtl::Quoted(Options.Database + " on " +
                  (!Options.Socket.empty() ? Options.Socket
                                           : (Options.Host.empty() ? "localhost" : Options.Host) +
                                                 ":" + std::to_string(Options.Port)));
  const TLibMariaDb& lib = LibMariaDb();
  MYSQL* conn = lib.mysql_init(nullptr);
  if (conn == nullptr)
    RaiseEngineError(nullptr, "Connecting to database " + Description_);
  rtl::TScopeExit close([&]() noexcept { LibMariaDb().mysql_close(conn); });
  const unsigned timeout = static_cast<unsigned>(Options.ConnectTimeoutSeconds);
  lib.mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  lib.mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // No option file of the system or the account changes where or how we connect.
  const auto text = [](const std::string& Value) {
    return Value.empty() ? nullptr : Value.c_str();
  };
  if (lib.mysql_real_connect(conn, Options.Socket.empty() ? text(Options.Host) : "localhost",
                             text(Options.User), Options.Password.c_str(), text(Options.Database),
                             static_cast<unsigned>(Options.Port), text(Options.Socket),
                             CLIENT_MULTI_STATEMENTS) == nullptr)
    RaiseEngineError(conn, "Connecting to database " + Description_, Options.Password);
  close.Release();
  Conn_ = conn;
}

TConnection::~TConnection() {
  LibMariaDb().mysql_close(Conn_);
}

void TConnection::Execute(std::string_view Sql, std::string_view Context) {
  const TLibMariaDb& lib = LibMariaDb();
  if (lib.mysql_real_query(Conn_, Sql.data(), static_cast<unsigned long>(Sql.size())) != 0)
    RaiseEngineError(Conn_, Context);
  // Every statement's result is read and freed; a failing one ends the run.
  for (;;) {
    if (MYSQL_RES* result = lib.mysql_store_result(Conn_))
      lib.mysql_free_result(result);
    const int more = lib.mysql_next_result(Conn_);
    if (more < 0)
      return;
    if (more > 0)
      RaiseEngineError(Conn_, Context);
  }
}

} // namespace ado::mariadb
