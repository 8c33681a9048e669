// RAII guard for the client library's connection: TConnection owns one MYSQL handle, with the
// few calls the provider makes through it. Nothing outside this folder sees a client handle.
#pragma once

#include <string>
#include <string_view>

struct st_mysql;

namespace ado::mariadb {

// What a connection is opened with. Empty strings leave a setting to the library's defaults.
struct TConnectOptions {
  std::string Host;     // a host name or address
  int Port = 3306;      // the server's port
  std::string Socket;   // the server's Unix socket, used instead of Host and Port when given
  std::string Database; // the database
  std::string User;     // the account
  std::string Password; // never shown in a message
  int ConnectTimeoutSeconds = 10;
};

// One open session on a server, closed with its guard. Text travels as UTF-8 (utf8mb4).
class TConnection {
public:
  // Connects. Raises EADOError naming the database, host and port (never the password) when
  // the server cannot be reached or refuses the login; nothing stays open then.
  explicit TConnection(const TConnectOptions& Options);
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection();

  st_mysql* Handle() const noexcept { return Conn_; }
  // "[db on host:port]" (or "[db on socket]"), for messages.
  const std::string& Describe() const noexcept { return Description_; }

  // Runs Sql (one or more statements separated by ';', no parameters), discarding rows.
  // Raises EADOError with Context; the statements before a failing one stay done.
  void Execute(std::string_view Sql, std::string_view Context);

private:
  st_mysql* Conn_ = nullptr;
  std::string Description_;
};

} // namespace ado::mariadb
