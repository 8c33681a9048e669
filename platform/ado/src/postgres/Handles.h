// RAII guards for libpq's objects: TResult owns one PGresult, TConnection one PGconn, with the
// few calls the provider makes through them. Nothing outside this folder sees a libpq handle.
//
// Every statement goes to the server with its values as bound parameters (text format, types
// inferred by the server from where each parameter stands); no value is ever written into SQL
// text. Statements the provider runs again and again (a cursor's lookups) are prepared once per
// connection under a name of their own and run by name, so the server parses and plans them
// once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace ado::postgres {

// A parameter value as libpq takes it: text, or SQL NULL.
struct TParam {
  std::string Text;
  bool Null = true;
};

// One result of the server, cleared with its guard. Move-only.
class TResult {
public:
  TResult() noexcept = default;
  explicit TResult(pg_result* Result) noexcept : Result_(Result) {}
  TResult(TResult&& Other) noexcept;
  TResult& operator=(TResult&& Other) noexcept;
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;
  ~TResult();

  pg_result* Handle() const noexcept { return Result_; }
  int Rows() const noexcept;
  int Columns() const noexcept;
  bool IsNull(int Row, int Column) const noexcept;
  // The text of a value (empty for NULL); valid while the result lives.
  std::string_view Text(int Row, int Column) const noexcept;
  // The number of rows a command changed (0 when it says none).
  int64_t ChangedRows() const noexcept;

private:
  pg_result* Result_ = nullptr;
};

// What a connection is opened with. Empty strings leave a setting to libpq's defaults.
struct TConnectOptions {
  std::string Host;     // a host name, an address, or a folder holding the Unix socket
  std::string Port;     // the port (the socket's name on a folder)
  std::string Database; // the database
  std::string User;     // the role
  std::string Password; // never shown in a message
  int ConnectTimeoutSeconds = 10;
};

// One open connection to a server, finished with its guard.
class TConnection {
public:
  // Connects. Raises EADOError naming the database, host and port (never the password) when
  // the server cannot be reached or refuses the login; nothing stays open then.
  explicit TConnection(const TConnectOptions& Options);
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection();

  pg_conn* Handle() const noexcept { return Conn_; }
  // "[db on host:port]", for messages.
  const std::string& Describe() const noexcept { return Description_; }

  // Runs Sql (one or more statements, no parameters), discarding rows. Raises EADOError with
  // Context; the statements before a failing one stay done unless a transaction holds them.
  void Execute(std::string_view Sql, std::string_view Context);
  // Runs one statement Sql with Params bound to $1, $2, ...; answers its result. Raises
  // EADOError with Context.
  TResult Query(std::string_view Sql, std::span<const TParam> Params, std::string_view Context);
  // Runs the statement Sql prepared once on this connection with Params: at its first use the
  // statement is prepared under a name of its own and run in the same round trip, later by
  // name. Raises EADOError with Context.
  TResult QueryPrepared(const std::string& Sql, std::span<const TParam> Params,
                        std::string_view Context);
  // One statement of a batch: Sql with its Params.
  struct TStatement {
    const std::string& Sql;
    std::span<const TParam> Params;
  };
  // Runs Statements, each as QueryPrepared does, all in one round trip; answers their results
  // in order. Raises EADOError with Context for the first that fails (those after it are not
  // run).
  std::vector<TResult> QueryPrepared(std::span<const TStatement> Statements,
                                     std::string_view Context);
  // A statement prepared for a caller that runs it by name, and its description (parameter and
  // column types).
  struct TPrepared {
    std::string Name;
    TResult Description;
  };
  // Prepares and describes Sql in one round trip. Raises EADOError with Context.
  TPrepared Prepare(std::string_view Sql, std::string_view Context);
  // Runs the statement prepared as Name with Params. Raises EADOError with Context.
  TResult RunPrepared(const std::string& Name, std::span<const TParam> Params,
                      std::string_view Context);
  // Forgets the statement prepared as Name, quietly and without a round trip of its own: it
  // goes to the server ahead of the next batch (a failure leaves it to the session's end).
  void Deallocate(const std::string& Name) noexcept;

  // True inside a transaction block (BEGIN ... COMMIT) of the application.
  bool InTransaction() const noexcept;

private:
  // Raises EADOError for Result unless its status says success.
  TResult Checked(pg_result* Result, std::string_view Context) const;
  // One message of a pipeline.
  struct TStep {
    enum class TKind { Prepare, Run, Describe } Kind;
    std::string Name;
    std::string_view Sql;           // for Prepare
    std::span<const TParam> Params; // for Run
  };
  // Sends the pending deallocations and Steps in pipeline mode, with one flush, and answers
  // each step's result in order. Raises EADOError with Context for the first failing step.
  std::vector<TResult> Pipeline(std::span<const TStep> Steps, std::string_view Context);

  pg_conn* Conn_ = nullptr;
  std::string Description_;
  std::unordered_map<std::string, std::string> Prepared_; // SQL -> statement name
  unsigned NextName_ = 0;                                 // for the next statement name
  std::vector<std::string> Forgotten_;                    // names to deallocate
};

} // namespace ado::postgres
