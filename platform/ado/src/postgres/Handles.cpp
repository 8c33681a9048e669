/*
 * Owns libpq's connections and results and runs statements through them. Statements pass their raw
 * result to Checked, which takes ownership before looking at the status, so the result is cleared
 * whether it is returned or an exception leaves; Deallocate alone drops its outcome. QueryPrepared
 * builds on Prepare and RunPrepared and remembers the statement names per connection.
 */
#include "postgres/Handles.h"

#include "postgres/Error.h"
#include "postgres/LibPq.h"

#include "rtl/Message.h"

#include <cstdlib>
#include <utility>

namespace ado::postgres {

namespace {

// libpq's parameter arrays for Params (pointers into Params, valid while it lives).
std::vector<const char*> Values(std::span<const TParam> Params) {
  std::vector<const char*> values;
  values.reserve(Params.size());
  // A null pointer tells libpq SQL NULL, while an empty Text is sent as an empty string.
  for (const TParam& p : Params)
    values.push_back(p.Null ? nullptr : p.Text.c_str());
  return values;
}

} // namespace

// ---- TResult

TResult::TResult(TResult&& Other) noexcept : Result_(std::exchange(Other.Result_, nullptr)) {}

TResult& TResult::operator=(TResult&& Other) noexcept {
  if (this != &Other) {
    // The result held so far is freed before the new one replaces it.
    if (Result_ != nullptr)
      LibPq().PQclear(Result_);
    Result_ = std::exchange(Other.Result_, nullptr);
  }
  return *this;
}

TResult::~TResult() {
  if (Result_ != nullptr)
    LibPq().PQclear(Result_);
}

int TResult::Rows() const noexcept {
  return Result_ ? LibPq().PQntuples(Result_) : 0;
}
int TResult::Columns() const noexcept {
  return Result_ ? LibPq().PQnfields(Result_) : 0;
}
bool TResult::IsNull(int Row, int Column) const noexcept {
  return LibPq().PQgetisnull(Result_, Row, Column) != 0;
}
// The view points into the result's own memory and is valid only until that is cleared. NULL reads
// as an empty text here, so IsNull must tell the two apart.
std::string_view TResult::Text(int Row, int Column) const noexcept {
  return {LibPq().PQgetvalue(Result_, Row, Column),
          static_cast<size_t>(LibPq().PQgetlength(Result_, Row, Column))};
}
int64_t TResult::ChangedRows() const noexcept {
  const char* count = Result_ ? LibPq().PQcmdTuples(Result_) : nullptr;
  // libpq gives an empty string for a command that counts no rows, such as CREATE TABLE, which
  // becomes 0; an UPDATE of three rows gives "3".
  return count == nullptr || *count == 0 ? 0 : std::strtoll(count, nullptr, 10);
}

// ---- TConnection

TConnection::TConnection(const TConnectOptions& Options) {
  // Database shop with no host and port 5433 reads shop on localhost:5433 inside the quotes.
  Description_ = rtl::Quoted(Options.Database + " on " +
                             (Options.Host.empty() ? std::string("localhost") : Options.Host) +
                             (Options.Port.empty() ? std::string() : ":" + Options.Port));
  const std::string timeout = std::to_string(Options.ConnectTimeoutSeconds);
  const std::string encoding = "UTF8";
  std::vector<const char*> keys, values;
  // Value must outlive the call below: libpq reads the pointers kept here.
  const auto add = [&](const char* Key, const std::string& Value) {
    // An empty option is left out, so that libpq applies its own default for it.
    if (!Value.empty()) {
      keys.push_back(Key);
      values.push_back(Value.c_str());
    }
  };
  add("host", Options.Host);
  add("port", Options.Port);
  add("dbname", Options.Database);
  add("user", Options.User);
  add("password", Options.Password);
  add("connect_timeout", timeout);
  add("client_encoding", encoding);
  // libpq finds the end of both arrays by the null key.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname 0: a database name is a name, never a connection string of its own.
  Conn_ = LibPq().PQconnectdbParams(keys.data(), values.data(), 0);
  if (Conn_ == nullptr || LibPq().PQstatus(Conn_) != CONNECTION_OK) {
    // A constructor that throws gets no destructor call, so the failed connection is finished
    // here. That waits for the catch because RaiseEngineError still reads the message from it.
    pg_conn* failed = std::exchange(Conn_, nullptr);
    try {
      RaiseEngineError(failed, nullptr, "Cannot connect to database " + Description_,
                       Options.Password);
    } catch (...) {
      LibPq().PQfinish(failed);
      throw;
    }
  }
}

TConnection::~TConnection() {
  if (Conn_ != nullptr)
    LibPq().PQfinish(Conn_);
}

// Anything but a completed command or returned rows raises, an empty statement included. A null
// result counts as a fatal error, and its reason then comes from the connection.
TResult TConnection::Checked(pg_result* Result, std::string_view Context) const {
  TResult result(Result);
  const ExecStatusType status = Result ? LibPq().PQresultStatus(Result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    RaiseEngineError(Conn_, Result, Context);
  return result;
}

void TConnection::Execute(std::string_view Sql, std::string_view Context) {
  // The copy gives libpq the terminating zero a string_view may lack; it lives until the call is
  // over.
  Checked(LibPq().PQexec(Conn_, std::string(Sql).c_str()), Context);
}

TResult TConnection::Query(std::string_view Sql, std::span<const TParam> Params,
                           std::string_view Context) {
  const std::vector<const char*> values = Values(Params);
  // Without parameter types the server infers them, and the final 0 asks for values as text, which
  // Text hands out.
  return Checked(LibPq().PQexecParams(Conn_, std::string(Sql).c_str(),
                                      static_cast<int>(Params.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0),
                 Context);
}

std::string TConnection::Prepare(std::string_view Sql, std::string_view Context) {
  // The number is used up even when the prepare fails, so a name is not tried twice on this
  // connection.
  std::string name = "qv_" + std::to_string(NextName_++);
  Checked(LibPq().PQprepare(Conn_, name.c_str(), std::string(Sql).c_str(), 0, nullptr), Context);
  return name;
}

TResult TConnection::RunPrepared(const std::string& Name, std::span<const TParam> Params,
                                 std::string_view Context) {
  const std::vector<const char*> values = Values(Params);
  return Checked(LibPq().PQexecPrepared(Conn_, Name.c_str(), static_cast<int>(Params.size()),
                                        values.data(), nullptr, nullptr, 0),
                 Context);
}

TResult TConnection::QueryPrepared(const std::string& Sql, std::span<const TParam> Params,
                                   std::string_view Context) {
  auto found = Prepared_.find(Sql);
  // The key is the exact SQL text, so a different spacing prepares another statement. A failing
  // Prepare throws before the entry is made, and the next call tries again.
  if (found == Prepared_.end())
    found = Prepared_.emplace(Sql, Prepare(Sql, Context)).first;
  return RunPrepared(found->second, Params, Context);
}

TResult TConnection::DescribePrepared(const std::string& Name, std::string_view Context) {
  return Checked(LibPq().PQdescribePrepared(Conn_, Name.c_str()), Context);
}

void TConnection::Deallocate(const std::string& Name) noexcept {
  // The outcome is not looked at, so a refusal, as in a failed transaction, passes silently.
  // Prepared_ is not updated either: a name held there must not be deallocated, or QueryPrepared
  // would run a statement that is gone.
  LibPq().PQclear(LibPq().PQexec(Conn_, ("DEALLOCATE " + Name).c_str()));
}

bool TConnection::InTransaction() const noexcept {
  const PGTransactionStatusType status = LibPq().PQtransactionStatus(Conn_);
  // A transaction in error still counts, since it stays open until it is rolled back.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

} // namespace ado::postgres
