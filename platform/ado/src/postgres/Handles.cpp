/*
 * Wraps libpq's results and connections in owning objects and runs statements through them. Single
 * calls pass their result to Checked, which takes ownership and raises on failure. Prepare and the
 * batch QueryPrepared build steps for Pipeline, which sends them together and returns one result
 * per step in order. A connection carries three pieces of state between calls: the map from SQL to
 * prepared name, the counter for new names, and the list of names waiting to be deallocated, which
 * the next Pipeline call sends first.
 */
#include "postgres/Handles.h"

#include "postgres/Error.h"
#include "postgres/LibPq.h"

#include <quorvel/rtl/Message.h>

#include <cstdlib>
#include <utility>

namespace ado::postgres {

namespace {

// libpq's parameter arrays for Params (pointers into Params, valid while it lives).
std::vector<const char*> Values(std::span<const TParam> Params) {
  std::vector<const char*> values;
  values.reserve(Params.size());
  // A null pointer is how libpq takes SQL NULL, so an empty but non-null text stays an empty
  // string.
  for (const TParam& p : Params)
    values.push_back(p.Null ? nullptr : p.Text.c_str());
  return values;
}

} // namespace

// ---- TResult

TResult::TResult(TResult&& Other) noexcept : Result_(std::exchange(Other.Result_, nullptr)) {}

TResult& TResult::operator=(TResult&& Other) noexcept {
  // Without this test a self-move would clear the result and then keep the dangling pointer.
  if (this != &Other) {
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
  // An empty guard, default-constructed or moved from, counts as having no rows.
  return Result_ ? LibPq().PQntuples(Result_) : 0;
}
int TResult::Columns() const noexcept {
  return Result_ ? LibPq().PQnfields(Result_) : 0;
}
bool TResult::IsNull(int Row, int Column) const noexcept {
  return LibPq().PQgetisnull(Result_, Row, Column) != 0;
}
std::string_view TResult::Text(int Row, int Column) const noexcept {
  // Row and Column count from 0 and must lie within Rows() and Columns(). The length comes from
  // libpq, so the text is not scanned for its end.
  return {LibPq().PQgetvalue(Result_, Row, Column),
          static_cast<size_t>(LibPq().PQgetlength(Result_, Row, Column))};
}
int64_t TResult::ChangedRows() const noexcept {
  const char* count = Result_ ? LibPq().PQcmdTuples(Result_) : nullptr;
  // libpq gives the count as text, empty for commands that have none: "3" after an update of three
  // rows gives 3, "" gives 0.
  return count == nullptr || *count == 0 ? 0 : std::strtoll(count, nullptr, 10);
}

// ---- TConnection

TConnection::TConnection(const TConnectOptions& Options) {
  // With database sales, no host and port 5432 this quotes "sales on localhost:5432".
  Description_ = rtl::Quoted(Options.Database + " on " +
                             (Options.Host.empty() ? std::string("localhost") : Options.Host) +
                             (Options.Port.empty() ? std::string() : ":" + Options.Port));
  const std::string timeout = std::to_string(Options.ConnectTimeoutSeconds);
  const std::string encoding = "UTF8";
  std::vector<const char*> keys, values;
  // Value must outlive the call below: libpq reads the pointers kept here.
  const auto add = [&](const char* Key, const std::string& Value) {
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
  // libpq finds the end of both arrays by a null key, so this pair has to come last.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname 0: a database name is a name, never a connection string of its own.
  Conn_ = LibPq().PQconnectdbParams(keys.data(), values.data(), 0);
  if (Conn_ == nullptr || LibPq().PQstatus(Conn_) != CONNECTION_OK) {
    // A constructor that throws gets no destructor call, so the failed connection is finished
    // here. That must wait until RaiseEngineError has read the reason from it.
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

TResult TConnection::Checked(pg_result* Result, std::string_view Context) const {
  // Takes ownership before anything can raise, so the result is cleared on the error path too. A
  // null result counts as a fatal error, explained by the connection's message.
  TResult result(Result);
  const ExecStatusType status = Result ? LibPq().PQresultStatus(Result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    RaiseEngineError(Conn_, Result, Context);
  return result;
}

void TConnection::Execute(std::string_view Sql, std::string_view Context) {
  // PQexec needs terminated text, which a string_view does not promise, hence the copy. The
  // returned guard dies at once, and the rows with it.
  Checked(LibPq().PQexec(Conn_, std::string(Sql).c_str()), Context);
}

TResult TConnection::Query(std::string_view Sql, std::span<const TParam> Params,
                           std::string_view Context) {
  const std::vector<const char*> values = Values(Params);
  return Checked(LibPq().PQexecParams(Conn_, std::string(Sql).c_str(),
                                      static_cast<int>(Params.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0),
                 Context);
}

std::vector<TResult> TConnection::Pipeline(std::span<const TStep> Steps, std::string_view Context) {
  const TLibPq& pq = LibPq();
  // Entering fails unless the connection is idle. The pending names are taken only afterwards, so
  // a failure here leaves them queued.
  if (pq.PQenterPipelineMode(Conn_) == 0)
    RaiseEngineError(Conn_, nullptr, Context);
  // Each sync closes a segment: a deallocation that fails cannot abort the steps after it.
  int segments = 0;
  bool sent = true;
  // Emptying the list up front means each name is sent at most once, whether or not its
  // deallocation succeeds.
  std::vector<std::string> forgotten = std::exchange(Forgotten_, {});
  for (const std::string& name : forgotten)
    sent = sent && pq.PQsendQueryParams(Conn_, ("DEALLOCATE " + name).c_str(), 0, nullptr, nullptr,
                                        nullptr, nullptr, 0) != 0;
  if (!forgotten.empty() && sent)
    sent = pq.PQpipelineSync(Conn_) != 0, ++segments;
  for (const TStep& step : Steps) {
    // After the first failed send nothing more is queued; the results are still read and the
    // failure is raised at the end.
    if (!sent)
      break;
    switch (step.Kind) {
    case TStep::TKind::Prepare:
      sent = pq.PQsendPrepare(Conn_, step.Name.c_str(), std::string(step.Sql).c_str(), 0,
                              nullptr) != 0;
      break;
    case TStep::TKind::Run: {
      // libpq copies the parameters into its own buffer during the send, so this array may go at
      // the end of the case.
      const std::vector<const char*> values = Values(step.Params);
      sent = pq.PQsendQueryPrepared(Conn_, step.Name.c_str(), static_cast<int>(values.size()),
                                    values.data(), nullptr, nullptr, 0) != 0;
      break;
    }
    case TStep::TKind::Describe:
      sent = pq.PQsendDescribePrepared(Conn_, step.Name.c_str()) != 0;
      break;
    }
  }
  if (sent)
    sent = pq.PQpipelineSync(Conn_) != 0, ++segments;
  // The results: each step's, then a null; each segment ends with its sync's. A broken
  // connection answers nulls only, and two in a row end the reading.
  std::vector<TResult> deallocations, results;
  size_t firstFailed = Steps.size();
  // With one deallocation and two steps the server answers: result, null, sync, result, null,
  // result, null, sync. Nulls there never touch, so two in a row mean a broken connection.
  for (int synced = 0, nulls = 0; synced < segments && nulls < 2;) {
    pg_result* result = pq.PQgetResult(Conn_);
    if (result == nullptr) {
      ++nulls;
      continue;
    }
    nulls = 0;
    const ExecStatusType status = pq.PQresultStatus(result);
    if (status == PGRES_PIPELINE_SYNC) {
      pq.PQclear(result);
      ++synced;
      continue;
    }
    // Before the first sync, results belong to the deallocations, if there were some. They are
    // kept only to be cleared, and their failures are ignored.
    std::vector<TResult>& into = synced == 0 && !forgotten.empty() ? deallocations : results;
    // Steps after a failed one come back as aborted. Keeping the first bad index makes the error
    // report the cause and not its consequences.
    if (&into == &results && firstFailed == Steps.size() && status != PGRES_COMMAND_OK &&
        status != PGRES_TUPLES_OK)
      firstFailed = results.size();
    into.emplace_back(result);
  }
  // Leaving works only once the results have been read, and comes before the raises so that the
  // connection can take ordinary calls again.
  pq.PQexitPipelineMode(Conn_);
  if (firstFailed < results.size())
    RaiseEngineError(Conn_, results[firstFailed].Handle(), Context);
  // No step reported a failure, but some were not sent or not answered, so the reason has to come
  // from the connection.
  if (!sent || results.size() < Steps.size())
    RaiseEngineError(Conn_, nullptr, Context);
  return results;
}

TConnection::TPrepared TConnection::Prepare(std::string_view Sql, std::string_view Context) {
  // The counter is shared with QueryPrepared, so names (qv_0, qv_1, ...) do not collide on this
  // connection.
  std::string name = "qv_" + std::to_string(NextName_++);
  const TStep steps[] = {{TStep::TKind::Prepare, name, Sql, {}},
                         {TStep::TKind::Describe, name, {}, {}}};
  std::vector<TResult> results = Pipeline(steps, Context);
  // Index 1 is the Describe step. It exists because Pipeline raises when it has fewer results than
  // steps.
  return {std::move(name), std::move(results[1])};
}

TResult TConnection::RunPrepared(const std::string& Name, std::span<const TParam> Params,
                                 std::string_view Context) {
  const std::vector<const char*> values = Values(Params);
  return Checked(LibPq().PQexecPrepared(Conn_, Name.c_str(), static_cast<int>(Params.size()),
                                        values.data(), nullptr, nullptr, 0),
                 Context);
}

std::vector<TResult> TConnection::QueryPrepared(std::span<const TStatement> Statements,
                                                std::string_view Context) {
  std::vector<TStep> steps;
  std::vector<size_t> runs; // the step of each statement's run
  std::vector<std::pair<const std::string*, std::string>> fresh;
  for (const TStatement& statement : Statements) {
    // Known SQL adds one step, new SQL two. For a known statement followed by a new one the steps
    // are Run, Prepare, Run, and runs holds 0 and 2.
    const auto found = Prepared_.find(statement.Sql);
    std::string name;
    if (found != Prepared_.end()) {
      name = found->second;
    } else {
      name = "qv_" + std::to_string(NextName_++);
      fresh.emplace_back(&statement.Sql, name);
      steps.push_back({TStep::TKind::Prepare, name, statement.Sql, {}});
    }
    runs.push_back(steps.size());
    steps.push_back({TStep::TKind::Run, std::move(name), {}, statement.Params});
  }
  // On a failure, what was prepared before it stays on the server until the session ends.
  std::vector<TResult> results = Pipeline(steps, Context);
  // A raise in Pipeline skips this, so a failed batch adds no names to the map. If the batch held
  // the same new SQL twice, the first name is kept.
  for (const auto& [sql, name] : fresh)
    Prepared_.emplace(*sql, name);
  std::vector<TResult> answers;
  answers.reserve(runs.size());
  for (const size_t step : runs)
    answers.push_back(std::move(results[step]));
  return answers;
}

TResult TConnection::QueryPrepared(const std::string& Sql, std::span<const TParam> Params,
                                   std::string_view Context) {
  const auto found = Prepared_.find(Sql);
  // Known SQL runs without the pipeline, so pending deallocations keep waiting for a call that
  // uses it.
  if (found != Prepared_.end())
    return RunPrepared(found->second, Params, Context);
  const TStatement statement[] = {{Sql, Params}};
  return std::move(QueryPrepared(statement, Context).front());
}

void TConnection::Deallocate(const std::string& Name) noexcept {
  try {
    // Only queues the name, so this needs no idle connection and can be called during cleanup.
    Forgotten_.push_back(Name);
  } catch (...) {
    // Out of memory: the statement stays until the session ends.
  }
}

bool TConnection::InTransaction() const noexcept {
  const PGTransactionStatusType status = LibPq().PQtransactionStatus(Conn_);
  // A block that has failed still counts, because it stays open until it is rolled back.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

} // namespace ado::postgres
