// Preparing, executing and fetching one statement through the engine's DSQL calls.
#include "IBStatement.h"

#include "IBConnection.h"
#include "IBStatus.h"
#include "IBTransaction.h"

#include <quorvel/db/DatabaseError.h>

#include <string>
#include <vector>

namespace ib::client {

namespace {

// The statement type the engine answers for an isc_info_sql_stmt_type request.
TStatementType TypeFromEngine(int Code) noexcept {
  // A code without a case here becomes Other, which keeps Unknown for the times when no type has
  // been read: before Prepare, after Free, or when the engine's answer lacks the type item.
  switch (Code) {
  case isc_info_sql_stmt_select:
    return TStatementType::Select;
  case isc_info_sql_stmt_select_for_upd:
    return TStatementType::SelectForUpdate;
  case isc_info_sql_stmt_insert:
    return TStatementType::Insert;
  case isc_info_sql_stmt_update:
    return TStatementType::Update;
  case isc_info_sql_stmt_delete:
    return TStatementType::Delete;
  case isc_info_sql_stmt_ddl:
    return TStatementType::DDL;
  case isc_info_sql_stmt_exec_procedure:
    return TStatementType::ExecProcedure;
  case isc_info_sql_stmt_set_generator:
    return TStatementType::SetGenerator;
  case isc_info_sql_stmt_savepoint:
    return TStatementType::Savepoint;
  default:
    return TStatementType::Other;
  }
}

// Separates statements with an engine cursor from those without. Execute, Fetch and CloseCursor
// must all agree on this, because only the former may be fetched from or closed through the
// engine.
bool HasCursor(TStatementType Type) noexcept {
  return Type == TStatementType::Select || Type == TStatementType::SelectForUpdate;
}

// Reads the little-endian number of Length bytes at Data, as the engine's info answers hold it.
int64_t InfoNumber(const char* Data, short Length) noexcept {
  // The result is signed, so a two-byte length of 32768 or more comes back negative; Plan casts it
  // through uint16_t for that reason.
  return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(Data), Length);
}

} // namespace

TStatement::TStatement(TConnection& Connection, TTransaction& Transaction) noexcept
    : Connection_(&Connection), Transaction_(&Transaction) {}

TStatement::~TStatement() = default;

TBlobContext TStatement::Blobs() const noexcept {
  return TBlobContext{Connection_->Handle(), Transaction_->Handle()};
}

namespace {
constinit TPrepareWatch PrepareWatch = nullptr; // see WatchPrepares
} // namespace

TPrepareWatch WatchPrepares(TPrepareWatch Watch) noexcept {
  // The previous watch is handed back so that a caller can put it back when done.
  const TPrepareWatch before = PrepareWatch;
  PrepareWatch = Watch;
  return before;
}

// Works on a local handle and moves it into Handle_ only after every engine call has succeeded, so
// Prepared() stays false when a step raises. Parameters must be set after this call, since
// Params_.Bind() starts them all as Null.
void TStatement::Prepare(std::string_view Sql) {
  // The watch hears of the text before the checks below, so a prepare that then fails is counted
  // too.
  if (PrepareWatch != nullptr)
    PrepareWatch(Sql);
  // The former statement goes first, so it is gone even when the new one cannot be prepared.
  Free();
  Connection_->RequireConnected("prepare a statement");
  Transaction_->RequireActive("prepare a statement");
  TStatusVector status;
  TStatementHandle handle;
  if (isc_dsql_allocate_statement(status.Get(), Connection_->Handle(), handle.Ref()) != 0)
    RaiseStatus(status.Vector,
                "Cannot prepare a statement on database [" + Connection_->DatabaseName() + "]");
  // A string_view need not end in a zero byte, but the length of 0 passed to isc_dsql_prepare
  // makes the engine read up to one.
  const std::string sql(Sql);
  // Sixteen entries are a first guess. The engine reports the true column count even when it does
  // not fit: for 20 columns Described() is 20 against a Capacity() of 16, so the block is resized
  // to 20 and described again.
  XSQLDA* columns = Columns_.Resize(16);
  if (isc_dsql_prepare(status.Get(), Transaction_->Handle(), handle.Ref(), 0, sql.c_str(),
                       SQL_DIALECT_V6, columns) != 0)
    RaiseStatus(status.Vector, "Cannot prepare the statement");
  if (Columns_.Described() > Columns_.Capacity()) {
    columns = Columns_.Resize(Columns_.Described());
    if (isc_dsql_describe(status.Get(), handle.Ref(), SQL_DIALECT_V6, columns) != 0)
      RaiseStatus(status.Vector, "Cannot describe the statement's columns");
  }
  Columns_.Bind();

  // Preparing describes only the output columns; parameters need their own describe call, with the
  // same second attempt when there are more than 8.
  XSQLDA* params = Params_.Resize(8);
  if (isc_dsql_describe_bind(status.Get(), handle.Ref(), SQL_DIALECT_V6, params) != 0)
    RaiseStatus(status.Vector, "Cannot describe the statement's parameters");
  if (Params_.Described() > Params_.Capacity()) {
    params = Params_.Resize(Params_.Described());
    if (isc_dsql_describe_bind(status.Get(), handle.Ref(), SQL_DIALECT_V6, params) != 0)
      RaiseStatus(status.Vector, "Cannot describe the statement's parameters");
  }
  Params_.Bind();

  const char request[] = {isc_info_sql_stmt_type};
  char answer[16] = {};
  if (isc_dsql_sql_info(status.Get(), handle.Ref(), sizeof request, request, sizeof answer,
                        answer) != 0)
    RaiseStatus(status.Vector, "Cannot read the statement's type");
  Type_ = TStatementType::Unknown;
  // The answer is a tag byte, a two-byte length and then the number, so the length is at offset 1
  // and the value at offset 3.
  if (answer[0] == isc_info_sql_stmt_type) {
    const short length = static_cast<short>(InfoNumber(answer + 1, 2));
    Type_ = TypeFromEngine(static_cast<int>(InfoNumber(answer + 3, length)));
  }
  Handle_ = std::move(handle);
}

// Fewer values than parameters leave the remaining ones as they were. One too many raises at the
// first extra position, after the earlier values have already been stored.
void TStatement::SetParams(std::span<const rtl::Variant> Values) {
  for (size_t i = 0; i < Values.size(); ++i)
    Params_.SetValue(static_cast<int>(i), Values[i]);
}

void TStatement::Execute() {
  if (!Prepared())
    throw db::EDatabaseError("Cannot execute a statement that is not prepared");
  Transaction_->RequireActive("execute a statement");
  // The engine refuses to execute a statement whose cursor is still open.
  CloseCursor();
  // Marshalling may create blobs in the transaction, so it comes after the active check. A value
  // that does not convert raises here, before the execution is counted or the engine called.
  Params_.Marshal(Blobs());
  Transaction_->CountExecution();
  XSQLDA* params = Params_.Count() > 0 ? Params_.Get() : nullptr;
  TStatusVector status;
  // Columns without a cursor mean a single row, which isc_dsql_execute2 writes straight into the
  // buffers of Columns_ during execution.
  const bool singleton = !HasCursor(Type_) && Columns_.Count() > 0;
  if (singleton) {
    if (isc_dsql_execute2(status.Get(), Transaction_->Handle(), Handle_.Ref(), SQL_DIALECT_V6,
                          params, Columns_.Get()) != 0)
      RaiseStatus(status.Vector, "Cannot execute the statement");
    CursorOpen_ = true;
    RowPending_ = true;
    return;
  }
  if (isc_dsql_execute(status.Get(), Transaction_->Handle(), Handle_.Ref(), SQL_DIALECT_V6,
                       params) != 0)
    RaiseStatus(status.Vector, "Cannot execute the statement");
  // A plain INSERT or DDL statement leaves this false, so a Fetch after it raises instead of
  // reporting an empty result.
  CursorOpen_ = HasCursor(Type_);
}

bool TStatement::Fetch() {
  if (!CursorOpen_)
    throw db::EDatabaseError("Cannot fetch a row: the statement has no open cursor");
  if (!HasCursor(Type_)) {
    // The one row of EXECUTE PROCEDURE or RETURNING came with Execute.
    const bool row = RowPending_;
    // The first Fetch finds the row pending and returns true; the second returns false and closes
    // the cursor; a third raises.
    RowPending_ = false;
    CursorOpen_ = row;
    return row;
  }
  TStatusVector status;
  const ISC_STATUS result =
      isc_dsql_fetch(status.Get(), Handle_.Ref(), SQL_DIALECT_V6, Columns_.Get());
  if (result == 0)
    return true;
  // isc_dsql_fetch answers 100 when the rows are exhausted; any other non-zero result is an error.
  if (result == 100) {
    CloseCursor();
    return false;
  }
  RaiseStatus(status.Vector, "Cannot fetch a row");
}

rtl::Variant TStatement::Value(int Column) const {
  return Columns_.Value(Column, Blobs());
}

// At the end Row keeps its former contents, because it is resized only once a row has arrived.
bool TStatement::FetchRow(std::vector<rtl::Variant>& Row) {
  if (!Fetch())
    return false;
  const int count = Columns_.Count();
  Row.resize(static_cast<size_t>(count));
  const TBlobContext blobs = Blobs();
  for (int i = 0; i < count; ++i)
    Row[static_cast<size_t>(i)] = Columns_.Value(i, blobs);
  return true;
}

void TStatement::CloseCursor() noexcept {
  if (!CursorOpen_)
    return;
  // The flags are cleared before the engine is called, and its status is ignored, so the object
  // counts as closed whatever the engine answers.
  CursorOpen_ = false;
  RowPending_ = false;
  if (!HasCursor(Type_))
    return;
  TStatusVector status;
  // DSQL_close ends only the cursor; the handle stays prepared for another Execute.
  isc_dsql_free_statement(status.Get(), Handle_.Ref(), DSQL_close);
}

std::string TStatement::Plan() {
  if (!Prepared())
    throw db::EDatabaseError("Cannot read the plan of a statement that is not prepared");
  // isc_info_sql_get_plan, a length of two bytes, the text. A plan longer than the answer
  // holds comes cut, followed by isc_info_truncated (or as that alone): it is asked once more
  // with all the room an answer's length can say.
  const char request[] = {isc_info_sql_get_plan};
  std::vector<char> answer(1024);
  TStatusVector status;
  for (;;) {
    if (isc_dsql_sql_info(status.Get(), Handle_.Ref(), sizeof request, request,
                          static_cast<short>(answer.size()), answer.data()) != 0)
      RaiseStatus(status.Vector, "Cannot read the statement's plan");
    // Offset just past the text, where a truncation mark would stand: a length of 200 gives 3 +
    // 200 = 203. It stays 0 when the answer does not start with a plan.
    size_t end = 0;
    if (answer[0] == isc_info_sql_get_plan)
      end = 3 + static_cast<size_t>(static_cast<uint16_t>(InfoNumber(answer.data() + 1, 2)));
    const bool cut = answer[0] == isc_info_truncated ||
                     (end > 0 && end < answer.size() && answer[end] == isc_info_truncated);
    // 32767 is the largest size a short can pass, so the loop asks at most twice.
    if (!cut || answer.size() == 32767)
      break;
    answer.resize(32767);
  }
  if (answer[0] != isc_info_sql_get_plan)
    return std::string();
  const size_t length = static_cast<uint16_t>(InfoNumber(answer.data() + 1, 2));
  // A length reaching past the buffer is rejected before the text is copied.
  if (length == 0 || length + 3 > answer.size())
    return std::string();
  std::string plan(answer.data() + 3, length);
  // The engine starts the text with a line break.
  const size_t first = plan.find_first_not_of(" \n\r");
  return first == std::string::npos ? std::string() : plan.substr(first);
}

int64_t TStatement::RowsAffected() {
  if (!Prepared())
    return 0;
  const char request[] = {isc_info_sql_records};
  char answer[64] = {};
  TStatusVector status;
  if (isc_dsql_sql_info(status.Get(), Handle_.Ref(), sizeof request, request, sizeof answer,
                        answer) != 0)
    RaiseStatus(status.Vector, "Cannot read the statement's row counts");
  if (answer[0] != isc_info_sql_records)
    return 0;
  // isc_info_sql_records, length, then one cluster per kind of count: tag, length, number.
  int64_t counts[4] = {}; // select, insert, update, delete
  // Skips the outer tag and its two length bytes to reach the first cluster.
  const char* at = answer + 3;
  const char* end = answer + sizeof answer;
  // A cluster is read only if its three header bytes fit, and the check below does the same for
  // its number. A four-byte count thus moves the position on by 7.
  while (at + 3 <= end && *at != isc_info_end) {
    const char tag = *at;
    const short length = static_cast<short>(InfoNumber(at + 1, 2));
    if (length < 0 || at + 3 + length > end)
      break;
    const int64_t value = InfoNumber(at + 3, length);
    if (tag == isc_info_req_select_count)
      counts[0] = value;
    else if (tag == isc_info_req_insert_count)
      counts[1] = value;
    else if (tag == isc_info_req_update_count)
      counts[2] = value;
    else if (tag == isc_info_req_delete_count)
      counts[3] = value;
    at += 3 + length;
  }
  // The statement's own kind picks the count, since an UPDATE or DELETE may also report the rows
  // it selected on the way.
  switch (Type_) {
  case TStatementType::Insert:
    return counts[1];
  case TStatementType::Update:
    return counts[2];
  case TStatementType::Delete:
    return counts[3];
  case TStatementType::Select:
  case TStatementType::SelectForUpdate:
    return counts[0];
  default:
    // Procedures and other kinds may change rows in several ways, so the three changing counts are
    // added and the selected rows left out.
    return counts[1] + counts[2] + counts[3];
  }
}

// Params_ and Columns_ are not cleared, so their counts still describe the former statement until
// the next Prepare resizes them.
void TStatement::Free() noexcept {
  CursorOpen_ = false;
  RowPending_ = false;
  Handle_.Reset();
  Type_ = TStatementType::Unknown;
}

} // namespace ib::client
