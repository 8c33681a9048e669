/*
 * Runs SQL over the MariaDB C client library, either as plain text whose results are discarded or
 * as prepared statements whose rows come back as TValue. TConnection owns the connection handle
 * and a cache of statements keyed by their SQL; Query takes one from it, calls Run and then Fetch
 * until that answers false. Run binds the parameters, stores the result on the client and binds
 * the row buffers that Fetch reads. Pending_ marks a result not yet freed, which the end of the
 * rows, an error or the next Run releases.
 */
#include "mariadb/Handles.h"

#include "mariadb/Error.h"
#include "mariadb/LibMariaDb.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <cstdlib>
#include <cstring>

namespace ado::mariadb {

namespace {

// How a result column is read: integers and floats in their binary form, the rest as bytes.
enum_field_types BufferType(const TColumnMeta& Column) {
  // Integers of every width share one 64-bit buffer and both float types one double. Decimals fall
  // to the default and arrive as text, which keeps their digits exact.
  switch (Column.Type) {
  case MYSQL_TYPE_TINY:
  case MYSQL_TYPE_SHORT:
  case MYSQL_TYPE_INT24:
  case MYSQL_TYPE_LONG:
  case MYSQL_TYPE_LONGLONG:
  case MYSQL_TYPE_YEAR:
    return MYSQL_TYPE_LONGLONG;
  case MYSQL_TYPE_FLOAT:
  case MYSQL_TYPE_DOUBLE:
    return MYSQL_TYPE_DOUBLE;
  default:
    return MYSQL_TYPE_STRING;
  }
}

// Whether a column read as bytes holds bytes (a binary string or blob), not text: numbers,
// dates and times have the binary character set too, but their bytes are text.
bool HoldsBytes(const TColumnMeta& Column) {
  // Character set 63 is the binary one. It decides only for the types listed here; a DATETIME or
  // DECIMAL column can carry 63 too and still counts as text.
  switch (Column.Type) {
  case MYSQL_TYPE_STRING:
  case MYSQL_TYPE_VAR_STRING:
  case MYSQL_TYPE_VARCHAR:
  case MYSQL_TYPE_TINY_BLOB:
  case MYSQL_TYPE_MEDIUM_BLOB:
  case MYSQL_TYPE_LONG_BLOB:
  case MYSQL_TYPE_BLOB:
  case MYSQL_TYPE_BIT:
  case MYSQL_TYPE_GEOMETRY:
    return Column.Charset == 63;
  default:
    return false;
  }
}

// The first size of a text buffer; a longer value grows it.
constexpr size_t FirstBufferSize = 64;

} // namespace

// ---- TStatement

TStatement::TStatement(st_mysql* Conn, std::string_view Sql, std::string_view Context,
                       TPrepare When) {
  const TLibMariaDb& lib = LibMariaDb();
  Stmt_ = lib.mysql_stmt_init(Conn);
  if (Stmt_ == nullptr)
    RaiseEngineError(Conn, Context);
  // Nothing is sent to the server yet. A non-empty Sql_ is the mark by which Run knows that the
  // statement still has to be prepared.
  if (When == TPrepare::AtFirstRun) {
    Sql_ = std::string(Sql);
    return;
  }
  // The destructor does not run when a constructor throws, so this guard closes the handle if
  // preparing or reading the columns fails. The error is read from the handle before the unwinding
  // closes it.
  rtl::TScopeExit close([this]() noexcept { LibMariaDb().mysql_stmt_close(Stmt_); });
  if (lib.mysql_stmt_prepare(Stmt_, Sql.data(), static_cast<unsigned long>(Sql.size())) != 0)
    RaiseStatementError(Stmt_, Context);
  ParamCount_ = lib.mysql_stmt_param_count(Stmt_);
  ReadColumns();
  close.Release();
}

// Records the columns of the prepared statement and makes a slot and a bind for each. It needs a
// prepared statement, so it runs once: in the constructor, or after the first run that succeeds. A
// statement without a result set has no metadata and is left with no columns.
void TStatement::ReadColumns() {
  const TLibMariaDb& lib = LibMariaDb();
  if (MYSQL_RES* meta = lib.mysql_stmt_result_metadata(Stmt_)) {
    const unsigned count = lib.mysql_num_fields(meta);
    const MYSQL_FIELD* fields = lib.mysql_fetch_fields(meta);
    for (unsigned i = 0; i < count; ++i)
      Columns_.push_back({std::string(fields[i].name, fields[i].name_length),
                          static_cast<int>(fields[i].type), fields[i].flags, fields[i].charsetnr,
                          fields[i].decimals, fields[i].length});
    lib.mysql_free_result(meta);
  }
  // The binds hold addresses inside the slots, so Slots_ must not change its size once BindResult
  // has run.
  Slots_.resize(Columns_.size());
  ResultBinds_ = std::make_unique<MYSQL_BIND[]>(Columns_.size());
  for (TSlot& slot : Slots_)
    slot.Buffer.resize(FirstBufferSize);
}

TStatement::~TStatement() {
  LibMariaDb().mysql_stmt_close(Stmt_);
}

// Points each column's bind at its slot, where every fetch then writes the value, its length and
// its null flag. It only fills ResultBinds_; the caller must hand them to mysql_stmt_bind_result
// afterwards, and do both again whenever a slot's buffer has moved.
void TStatement::BindResult() {
  for (size_t i = 0; i < Columns_.size(); ++i) {
    MYSQL_BIND& bind = ResultBinds_[i];
    std::memset(&bind, 0, sizeof bind);
    TSlot& slot = Slots_[i];
    bind.buffer_type = BufferType(Columns_[i]);
    bind.is_null = &slot.Null;
    bind.error = &slot.Error;
    bind.length = &slot.Length;
    bind.is_unsigned = (Columns_[i].Flags & UNSIGNED_FLAG) != 0;
    if (bind.buffer_type == MYSQL_TYPE_LONGLONG) {
      bind.buffer = &slot.Int;
    } else if (bind.buffer_type == MYSQL_TYPE_DOUBLE) {
      bind.buffer = &slot.Real;
    } else {
      bind.buffer = slot.Buffer.data();
      bind.buffer_length = static_cast<unsigned long>(slot.Buffer.size());
    }
  }
}

void TStatement::Run(std::span<const TValue> Params, std::string_view Context) {
  const TLibMariaDb& lib = LibMariaDb();
  Release();
  // On the first run the server has not yet told how many places the statement has, so the number
  // of values given is taken. That count stays for later runs: after a first run with 3 values, a
  // run with 2 sends NULL for the third, and a fourth value would be ignored.
  const bool first = !Sql_.empty();
  if (first)
    ParamCount_ = static_cast<unsigned long>(Params.size());
  std::vector<MYSQL_BIND> binds(ParamCount_);
  for (size_t i = 0; i < binds.size(); ++i) {
    MYSQL_BIND& bind = binds[i];
    std::memset(&bind, 0, sizeof bind);
    if (i >= Params.size()) {
      bind.buffer_type = MYSQL_TYPE_NULL; // a place without a value is NULL
      continue;
    }
    const TValue& value = Params[i];
    switch (value.Kind) {
    case TValue::TKind::Null:
      bind.buffer_type = MYSQL_TYPE_NULL;
      break;
    case TValue::TKind::Integer:
    case TValue::TKind::Unsigned:
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      // The bind points into the caller's Params instead of copying, so those values must live
      // until the statement has executed. The library only reads parameter buffers, which makes
      // the const_cast harmless.
      bind.buffer = const_cast<int64_t*>(&value.Int);
      bind.is_unsigned = value.Kind == TValue::TKind::Unsigned;
      break;
    case TValue::TKind::Float:
      bind.buffer_type = MYSQL_TYPE_DOUBLE;
      bind.buffer = const_cast<double*>(&value.Real);
      break;
    case TValue::TKind::Text:
    case TValue::TKind::Binary:
      bind.buffer_type = value.Kind == TValue::TKind::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
      bind.buffer = const_cast<char*>(value.Bytes.data());
      bind.buffer_length = static_cast<unsigned long>(value.Bytes.size());
      break;
    }
  }
  if (first) {
    // Prepared and run in one round trip; later runs take the prepared statement.
    const unsigned count = static_cast<unsigned>(ParamCount_);
    // The count must be set before binding, because mysql_stmt_bind_param on an unprepared
    // statement has no other way to know how many binds to read.
    if (lib.mysql_stmt_attr_set(Stmt_, STMT_ATTR_PREBIND_PARAMS, &count) != 0 ||
        (!binds.empty() && lib.mysql_stmt_bind_param(Stmt_, binds.data()) != 0))
      RaiseStatementError(Stmt_, Context);
    // A failed first run is a first run again the next time.
    if (lib.mariadb_stmt_execute_direct(Stmt_, Sql_.data(), Sql_.size()) != 0)
      RaiseStatementError(Stmt_, Context);
    // Cleared only after success; from here on Run takes the branch for a prepared statement.
    Sql_.clear();
    ReadColumns();
  } else {
    if (!binds.empty() && lib.mysql_stmt_bind_param(Stmt_, binds.data()) != 0)
      RaiseStatementError(Stmt_, Context);
    if (lib.mysql_stmt_execute(Stmt_) != 0)
      RaiseStatementError(Stmt_, Context);
  }
  // Without columns there is no result to store, and Pending_ stays false, so that Fetch answers
  // false at once.
  if (Columns_.empty())
    return;
  // Set before storing, so that Release also frees what a failed store leaves behind.
  Pending_ = true;
  if (lib.mysql_stmt_store_result(Stmt_) != 0) {
    Release();
    RaiseStatementError(Stmt_, Context);
  }
  BindResult();
  if (lib.mysql_stmt_bind_result(Stmt_, ResultBinds_.get()) != 0) {
    Release();
    RaiseStatementError(Stmt_, Context);
  }
}

// Reads the next row into Row and answers false when none is left, also on repeated calls after
// the end. A fetch that reports truncation is no error here: it is neither MYSQL_NO_DATA nor 1,
// and the lengths checked below show which values were cut.
bool TStatement::Fetch(std::vector<TValue>& Row, std::string_view Context) {
  if (!Pending_)
    return false;
  const TLibMariaDb& lib = LibMariaDb();
  const int status = lib.mysql_stmt_fetch(Stmt_);
  if (status == MYSQL_NO_DATA) {
    Release();
    return false;
  }
  if (status == 1) {
    Release();
    RaiseStatementError(Stmt_, Context);
  }
  Row.resize(Columns_.size());
  bool grown = false;
  for (size_t i = 0; i < Columns_.size(); ++i) {
    TSlot& slot = Slots_[i];
    TValue& value = Row[i];
    const MYSQL_BIND& bind = ResultBinds_[i];
    if (slot.Null) {
      // Only Kind is set. A Row used again keeps the Int, Real or Bytes of an earlier row, so a
      // reader must look at Kind first.
      value.Kind = TValue::TKind::Null;
      continue;
    }
    if (bind.buffer_type == MYSQL_TYPE_LONGLONG) {
      // An unsigned value counts as Unsigned only when it does not fit int64_t: 5 stays an
      // Integer, while 18446744073709551615 arrives with the bits of -1 and becomes Unsigned.
      value.Kind =
          bind.is_unsigned && slot.Int < 0 ? TValue::TKind::Unsigned : TValue::TKind::Integer;
      value.Int = slot.Int;
      continue;
    }
    if (bind.buffer_type == MYSQL_TYPE_DOUBLE) {
      value.Kind = TValue::TKind::Float;
      value.Real = slot.Real;
      continue;
    }
    value.Kind = HoldsBytes(Columns_[i]) ? TValue::TKind::Binary : TValue::TKind::Text;
    // Length is the value's full length even when the buffer was too small. For 200 bytes in a
    // buffer of 64, the buffer grows to 200 and the column is fetched again from offset 0.
    if (slot.Length > slot.Buffer.size()) {
      // Longer than the buffer: read whole into a buffer that holds it, kept for the next rows.
      slot.Buffer.resize(slot.Length);
      MYSQL_BIND whole = bind;
      whole.buffer = slot.Buffer.data();
      whole.buffer_length = slot.Length;
      if (lib.mysql_stmt_fetch_column(Stmt_, &whole, static_cast<unsigned>(i), 0) != 0) {
        Release();
        RaiseStatementError(Stmt_, Context);
      }
      grown = true;
    }
    value.Bytes.assign(slot.Buffer.data(), slot.Length);
  }
  // Growing may have moved a buffer, and the statement still holds the old address and size; the
  // next fetch would write there without a new bind.
  if (grown) {
    BindResult();
    if (lib.mysql_stmt_bind_result(Stmt_, ResultBinds_.get()) != 0) {
      Release();
      RaiseStatementError(Stmt_, Context);
    }
  }
  return true;
}

// The library answers the largest unsigned value, its -1, when it has no count to give; that is
// reported as 0.
int64_t TStatement::ChangedRows() const noexcept {
  const unsigned long long changed = LibMariaDb().mysql_stmt_affected_rows(Stmt_);
  return changed == static_cast<unsigned long long>(-1) ? 0 : static_cast<int64_t>(changed);
}

void TStatement::Release() noexcept {
  if (Pending_) {
    LibMariaDb().mysql_stmt_free_result(Stmt_);
    Pending_ = false;
  }
}

// ---- TConnection

TConnection::TConnection(const TConnectOptions& Options) : Database_(Options.Database) {
  // Names the target in error messages, such as "shop on db1:3306". A socket path takes the place
  // of host and port, and an empty host shows as localhost.
  Description_ =
      rtl::Quoted(Options.Database + " on " +
                  (!Options.Socket.empty() ? Options.Socket
                                           : (Options.Host.empty() ? "localhost" : Options.Host) +
                                                 ":" + std::to_string(Options.Port)));
  const TLibMariaDb& lib = LibMariaDb();
  MYSQL* conn = lib.mysql_init(nullptr);
  if (conn == nullptr)
    RaiseEngineError(nullptr, "Connecting to database " + Description_);
  // Covers the handle until Conn_ takes it over, since the destructor will not run if connecting
  // fails.
  rtl::TScopeExit close([&]() noexcept { LibMariaDb().mysql_close(conn); });
  const unsigned timeout = static_cast<unsigned>(Options.ConnectTimeoutSeconds);
  lib.mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  lib.mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // No option file of the system or the account changes where or how we connect.
  const auto text = [](const std::string& Value) {
    return Value.empty() ? nullptr : Value.c_str();
  };
  // The client library uses a socket only for the host "localhost", so a given socket overrides
  // Host. Empty settings go as null, which leaves the choice to the library's defaults.
  // CLIENT_MULTI_STATEMENTS lets Execute send several statements in one text.
  if (lib.mysql_real_connect(conn, Options.Socket.empty() ? text(Options.Host) : "localhost",
                             text(Options.User),
                             Options.Password ? Options.Password->c_str() : nullptr,
                             text(Options.Database), static_cast<unsigned>(Options.Port),
                             text(Options.Socket), CLIENT_MULTI_STATEMENTS) == nullptr)
    RaiseEngineError(conn, "Connecting to database " + Description_, Options.Password.value_or(""));
  close.Release();
  Conn_ = conn;
}

TConnection::~TConnection() {
  Prepared_.clear(); // the statements go before their connection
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
    // Negative means no further result, 0 another one to read, positive that the next statement
    // failed. Reading to the end matters, because the connection refuses new commands while
    // results are outstanding.
    const int more = lib.mysql_next_result(Conn_);
    if (more < 0)
      return;
    if (more > 0)
      RaiseEngineError(Conn_, Context);
  }
}

// Runs like Execute but drops any failure: the loop ends alike when the results run out and when a
// statement fails.
void TConnection::ExecuteQuietly(const char* Sql) noexcept {
  const TLibMariaDb& lib = LibMariaDb();
  if (lib.mysql_real_query(Conn_, Sql, static_cast<unsigned long>(std::strlen(Sql))) != 0)
    return;
  do {
    if (MYSQL_RES* result = lib.mysql_store_result(Conn_))
      lib.mysql_free_result(result);
  } while (lib.mysql_next_result(Conn_) == 0);
}

// Must be called before another statement is sent, since the server keeps warnings for the latest
// one only. A count of zero saves the round trip.
std::vector<TConnection::TWarning> TConnection::Warnings(std::string_view Context) {
  const TLibMariaDb& lib = LibMariaDb();
  std::vector<TWarning> warnings;
  if (lib.mysql_warning_count(Conn_) == 0)
    return warnings;
  // As text: a statement prepared for it would be a statement of its own, after the last one.
  constexpr std::string_view show = "SHOW WARNINGS";
  if (lib.mysql_real_query(Conn_, show.data(), static_cast<unsigned long>(show.size())) != 0)
    RaiseEngineError(Conn_, Context);
  MYSQL_RES* result = lib.mysql_store_result(Conn_);
  if (result == nullptr)
    RaiseEngineError(Conn_, Context);
  const rtl::TScopeExit free([result]() noexcept { LibMariaDb().mysql_free_result(result); });
  while (MYSQL_ROW row = lib.mysql_fetch_row(result))
    warnings.push_back(
        {row[1] != nullptr ? std::atoi(row[1]) : 0, row[2] != nullptr ? row[2] : ""});
  return warnings;
}

// The reference stays owned by the cache. Asking for the same SQL again gives the same statement,
// and running it frees the rows not yet fetched from its earlier run.
TStatement& TConnection::Prepared(const std::string& Sql, std::string_view Context) {
  auto found = Prepared_.find(Sql);
  if (found == Prepared_.end())
    found = Prepared_
                .emplace(Sql, std::make_unique<TStatement>(Conn_, Sql, Context,
                                                           TStatement::TPrepare::AtFirstRun))
                .first;
  return *found->second;
}

void TConnection::Query(const std::string& Sql, std::span<const TValue> Params,
                        std::vector<std::vector<TValue>>& Rows, std::string_view Context) {
  TStatement& statement = Prepared(Sql, Context);
  statement.Run(Params, Context);
  // Cleared only after the run succeeded, so a failing Run leaves Rows untouched; a failing Fetch
  // leaves the rows read so far.
  Rows.clear();
  std::vector<TValue> row;
  while (statement.Fetch(row, Context))
    Rows.push_back(row);
}

} // namespace ado::mariadb
