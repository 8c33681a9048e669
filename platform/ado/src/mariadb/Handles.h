// RAII guards for the client library's objects: TConnection owns one MYSQL handle, TStatement
// one prepared statement, with the few calls the provider makes through them. Nothing outside
// this folder sees a client handle.
//
// Every statement with values goes to the server as a prepared statement with the values bound
// in the binary protocol (integers as integers, floats as doubles, bytes as bytes, everything
// else as text the server converts to the type of the column it meets); no value is ever written
// into SQL text. Statements the provider runs again and again (a cursor's lookups) are prepared
// once per connection and kept, so the server parses them once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct st_mysql;
struct st_mysql_stmt;
struct st_mysql_field;
struct st_mysql_bind;

namespace ado::mariadb {

// One value between the provider and the server: bound as a parameter, read from a row.
struct TValue {
  enum class TKind : uint8_t {
    Null,
    Integer,  // Int
    Unsigned, // Int's bits as an unsigned number (an unsigned BIGINT beyond the signed range)
    Float,    // Real
    Text,     // Bytes, UTF-8 text (numbers, decimals, dates and times as the server writes them)
    Binary,   // Bytes, bytes of a binary column
  };
  TKind Kind = TKind::Null;
  int64_t Int = 0;
  double Real = 0;
  std::string Bytes;

  bool IsNull() const noexcept { return Kind == TKind::Null; }
};

// What the server says of a result column.
struct TColumnMeta {
  std::string Name;
  int Type = 0;             // the client library's enum_field_types
  unsigned Flags = 0;       // NOT_NULL_FLAG, UNSIGNED_FLAG, ...
  unsigned Charset = 0;     // its character set number; 63 is binary
  unsigned Decimals = 0;    // digits after the point (decimals, fractions of seconds)
  unsigned long Length = 0; // its display width in bytes of the result's character set
};

// What a connection is opened with. Empty strings leave a setting to the library's defaults.
struct TConnectOptions {
  std::string Host;     // a host name or address
  int Port = 3306;      // the server's port
  std::string Socket;   // the server's Unix socket, used instead of Host and Port when given
  std::string Database; // the database
  std::string User;     // the account
  std::optional<std::string> Password; // never shown in a message; none: the MYSQL_PWD variable
  int ConnectTimeoutSeconds = 10;
};

// One statement prepared on a connection, closed with its guard.
class TStatement {
public:
  // When the statement is prepared: now (its parameters and columns are known at once), or at
  // its first Run, in the same round trip as that run (the columns are known after it; a
  // failure to prepare is raised there).
  enum class TPrepare : uint8_t { Now, AtFirstRun };
  // Prepares Sql (one statement, positional "?" parameters) on Conn. Raises EADOError with
  // Context when it does not prepare.
  TStatement(st_mysql* Conn, std::string_view Sql, std::string_view Context,
             TPrepare When = TPrepare::Now);
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  ~TStatement();

  // The number of parameters (once prepared).
  int ParameterCount() const noexcept { return static_cast<int>(ParamCount_); }
  // The result's columns (none for a statement that gives no rows).
  const std::vector<TColumnMeta>& Columns() const noexcept { return Columns_; }

  // Runs the statement with Params (one per parameter) and keeps its rows on the client for
  // Fetch. Raises EADOError with Context; then no row is kept.
  void Run(std::span<const TValue> Params, std::string_view Context);
  // Reads the next row of the last Run into Row (one value per column) and answers true; false
  // after the last. Raises EADOError with Context when the library fails.
  bool Fetch(std::vector<TValue>& Row, std::string_view Context);
  // The number of rows the last Run changed.
  int64_t ChangedRows() const noexcept;
  // Lets go of the rows of the last Run that were not fetched.
  void Release() noexcept;

private:
  void BindResult();
  void ReadColumns();

  st_mysql_stmt* Stmt_ = nullptr;
  std::string Sql_; // until a statement prepared at its first run has run
  unsigned long ParamCount_ = 0;
  std::vector<TColumnMeta> Columns_;
  bool Pending_ = false; // rows of the last Run are held

  // The result's buffers, one per column.
  struct TSlot {
    int64_t Int = 0;
    double Real = 0;
    std::string Buffer;
    unsigned long Length = 0;
    char Null = 0;
    char Error = 0;
  };
  std::vector<TSlot> Slots_;
  std::unique_ptr<st_mysql_bind[]> ResultBinds_;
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
  // The database the session works in, as the server names it.
  const std::string& Database() const noexcept { return Database_; }

  // Runs Sql (one or more statements separated by ';', no parameters), discarding rows.
  // Raises EADOError with Context; the statements before a failing one stay done.
  void Execute(std::string_view Sql, std::string_view Context);
  // The statement Sql prepared once on this connection, at its first run, and kept (Run it with
  // its values: one per "?").
  TStatement& Prepared(const std::string& Sql, std::string_view Context);
  // Runs Sql prepared once with Params and reads every row into Rows (one vector per row).
  void Query(const std::string& Sql, std::span<const TValue> Params,
             std::vector<std::vector<TValue>>& Rows, std::string_view Context);

  // Runs Sql (no parameters), discarding any result and any failure: for undoing on a path
  // that already fails.
  void ExecuteQuietly(const char* Sql) noexcept;
  // One note, warning or error the last statement left.
  struct TWarning {
    int Code = 0;
    std::string Message;
  };
  // What the last statement left (none when it left nothing). Raises EADOError with Context.
  std::vector<TWarning> Warnings(std::string_view Context);

  // True inside a transaction the application began.
  bool InTransaction() const noexcept { return InTransaction_; }
  void SetInTransaction(bool Value) noexcept { InTransaction_ = Value; }

private:
  st_mysql* Conn_ = nullptr;
  std::string Description_;
  std::string Database_;
  std::unordered_map<std::string, std::unique_ptr<TStatement>> Prepared_; // by SQL
  bool InTransaction_ = false;
};

} // namespace ado::mariadb
