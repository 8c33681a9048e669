// Data sets over statements: preparing, executing and describing a statement of the engine
// layer, and filling the buffer of TIBCustomDataSet from its cursor a batch at a time.
#include <quorvel/interbase/IBQuery.h>

#include "IBColumnDescription.h"
#include "IBKeyedCursor.h"
#include "client/IBConnection.h"
#include "client/IBStatement.h"
#include "client/IBTransaction.h"
#include <quorvel/interbase/IBDatabase.h>

#include <quorvel/db/DatabaseError.h>

#include <string>

namespace ib {

namespace {

// Each column's name, and whether its text compares by bytes: the default collation of a
// character set whose byte order is the order of its characters as the platform reads them;
// its case-insensitive Unicode collation, if any; its Unicode collation, if any, with that
// collation's specific attributes.
constexpr const char* ColumnFactsSql =
    "SELECT TRIM(rf.RDB$FIELD_NAME),"
    " IIF(TRIM(c.RDB$COLLATION_NAME) = TRIM(cs.RDB$CHARACTER_SET_NAME) AND"
    "  TRIM(cs.RDB$CHARACTER_SET_NAME) IN ('UTF8', 'ASCII', 'NONE', 'OCTETS', 'UNICODE_FSS'), 1, "
    "0),"
    " IIF(TRIM(cs.RDB$CHARACTER_SET_NAME) = 'UTF8' AND"
    "  TRIM(c.RDB$COLLATION_NAME) IN ('UNICODE_CI', 'UNICODE_CI_AI'), TRIM(c.RDB$COLLATION_NAME), "
    "''),"
    " IIF(TRIM(cs.RDB$CHARACTER_SET_NAME) = 'UTF8' AND"
    "  TRIM(c.RDB$COLLATION_NAME) IN ('UNICODE', 'UNICODE_CI', 'UNICODE_CI_AI'),"
    "  TRIM(c.RDB$COLLATION_NAME), ''),"
    " IIF(TRIM(cs.RDB$CHARACTER_SET_NAME) = 'UTF8' AND"
    "  TRIM(c.RDB$COLLATION_NAME) IN ('UNICODE', 'UNICODE_CI', 'UNICODE_CI_AI'),"
    "  COALESCE(CAST(c.RDB$SPECIFIC_ATTRIBUTES AS VARCHAR(200)), ''), '')"
    " FROM RDB$RELATION_FIELDS rf"
    " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
    " LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
    " LEFT JOIN RDB$COLLATIONS c ON c.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
    "  AND c.RDB$COLLATION_ID = COALESCE(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0)"
    " WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION";

// The columns of a relation's primary key, in key order.
constexpr const char* PrimaryKeySql =
    "SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS rc"
    " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME"
    " WHERE rc.RDB$RELATION_NAME = ? AND rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
    " ORDER BY s.RDB$FIELD_POSITION";

} // namespace

QV_DEFINE_CLASS(TIBStatementDataSet, TIBCustomDataSet)

TIBStatementDataSet::TIBStatementDataSet(vcl::TComponent* Owner)
    : TIBStatementDataSet(Owner, TIBCursorMode::cmBuffered) {}

TIBStatementDataSet::TIBStatementDataSet(vcl::TComponent* Owner, TIBCursorMode Mode)
    : TIBCustomDataSet(Owner), CursorMode_(Mode), Source_(MakeBufferedRows(*this)) {}

TIBStatementDataSet::~TIBStatementDataSet() {
  Unprepare();
  SetTransaction(nullptr);
  SetDatabase(nullptr);
}

void TIBStatementDataSet::SetDatabase(TIBDatabase* Value) {
  if (Value == Database_)
    return;
  Unprepare();
  if (Database_ != nullptr)
    Database_->RemoveDataSet(this);
  Database_ = Value;
  if (Value != nullptr)
    Value->AddDataSet(this);
}

void TIBStatementDataSet::SetTransaction(TIBTransaction* Value) {
  if (Value == Transaction_)
    return;
  Unprepare();
  TIBTransaction* old = Transaction_;
  Transaction_ = Value;
  if (old != nullptr && old != PreparedIn_)
    old->RemoveUser(this);
  if (Value != nullptr)
    Value->AddUser(this);
}

bool TIBStatementDataSet::Prepared() const noexcept {
  return Statement_ != nullptr && Statement_->Prepared();
}

void TIBStatementDataSet::Unprepare() noexcept {
  try {
    Close();
  } catch (...) {
    // Closing a read-only cursor cannot fail but in the engine, which has ended it already.
  }
  Statement_.reset();
  PreparedSql_.clear();
  ForgetPreparedIn();
}

void TIBStatementDataSet::ForgetPreparedIn() noexcept {
  TIBTransaction* old = PreparedIn_;
  PreparedIn_ = nullptr;
  if (old != nullptr && old != Transaction_)
    old->RemoveUser(this);
}

void TIBStatementDataSet::DatabaseGone() noexcept {
  Unprepare();
  Database_ = nullptr;
}

void TIBStatementDataSet::TransactionGone(TIBTransaction* Gone) noexcept {
  if (PreparedIn_ == Gone) {
    Unprepare();
    PreparedIn_ = nullptr;
  }
  if (Transaction_ == Gone)
    Transaction_ = nullptr;
}

TIBDatabase& TIBStatementDataSet::ConnectedDatabase() {
  if (Database_ == nullptr)
    db::DatabaseError(DisplayName(), "no database");
  if (!Database_->Connected())
    db::DatabaseError(DisplayName(), "database [" + Database_->DatabaseName() + "] is not open");
  return *Database_;
}

TIBTransaction& TIBStatementDataSet::ActiveTransaction() {
  TIBDatabase& database = ConnectedDatabase();
  TIBTransaction* transaction =
      Transaction_ != nullptr ? Transaction_ : database.DefaultTransaction();
  if (transaction == nullptr)
    db::DatabaseError(DisplayName(), "no transaction");
  if (transaction->DefaultDatabase() != &database)
    db::DatabaseError(DisplayName(),
                      "transaction [" + transaction->Name() + "] runs on another database");
  if (!transaction->InTransaction())
    transaction->StartTransaction();
  return *transaction;
}

client::TStatement& TIBStatementDataSet::PreparedStatement(const std::string& Sql) {
  TIBTransaction& transaction = ActiveTransaction();
  if (Statement_ != nullptr && PreparedIn_ == &transaction && PreparedSql_ == Sql)
    return *Statement_;
  Statement_.reset();
  PreparedSql_.clear();
  ForgetPreparedIn();
  auto statement =
      std::make_unique<client::TStatement>(Database_->Connection(), transaction.Handle());
  statement->Prepare(Sql);
  Statement_ = std::move(statement);
  PreparedSql_ = Sql;
  PreparedIn_ = &transaction;
  transaction.AddUser(this);
  return *Statement_;
}

void TIBStatementDataSet::BindParams(client::TStatement&) {}

client::TStatement& TIBStatementDataSet::PreparedRows() {
  return PreparedStatement(Source_->StatementText());
}

void TIBStatementDataSet::RunRows() {
  RunPending_ = false;
  client::TStatement& statement = PreparedRows();
  Source_->BindParams(statement);
  statement.Execute();
}

void TIBStatementDataSet::UseKeyedCursor(std::unique_ptr<TIBKeyedCursor> Cursor) {
  Source_ = std::move(Cursor);
  // The first window, like every other, starts with small batches: a keyed data set is mostly
  // opened to show its first rows or to be searched, which opens another window, and each row
  // of a batch walked in the index order may cost the engine a page read of its own.
  RestartBuffer();
}

bool TIBStatementDataSet::KeyedCursor() const noexcept {
  return Source_->Keyed();
}

void TIBStatementDataSet::SetCursorMode(TIBCursorMode Value) {
  if (Value == CursorMode_)
    return;
  Close();
  CursorMode_ = Value;
}

bool TIBStatementDataSet::EngineOrdersAsThePlatform(db::TFieldType Type) noexcept {
  return !db::IsStringType(Type) && Type != db::TFieldType::ftBlob &&
         Type != db::TFieldType::ftBoolean && Type != db::TFieldType::ftUnknown;
}

int TIBStatementDataSet::OrderColumnField(const TIBOrderColumn& Column) const {
  if (Statement_ == nullptr)
    return -1;
  // The one field that is that column of a table under its own name; no other field may take
  // the name as an alias, which the ORDER BY could mean instead.
  int field = -1;
  for (int i = 0; i < Statement_->ColumnCount(); ++i) {
    const client::TSqlVarInfo& info = Statement_->ColumnInfo(i);
    const bool named = info.Name == Column.Name && !info.Relation.empty() &&
                       (info.Alias.empty() || info.Alias == info.Name);
    if (named || info.Alias == Column.Name) {
      if (!named || field >= 0)
        return -1;
      field = i;
    }
  }
  return field < FieldDefs().Count() ? field : -1;
}

std::vector<TIBCustomDataSet::TOrderKey>
TIBStatementDataSet::OrderOfColumns(const std::vector<TIBOrderColumn>& Columns) const {
  std::vector<TOrderKey> order;
  for (const TIBOrderColumn& c : Columns) {
    const int field = OrderColumnField(c);
    if (field < 0 || !EngineOrdersAsThePlatform(FieldDefs().Items(field).DataType))
      return order;
    order.push_back({static_cast<size_t>(field), false, c.Descending});
  }
  return order;
}

const client::TSqlVarInfo& TIBStatementDataSet::ColumnInfo(int Field) const {
  return Statement_->ColumnInfo(Field);
}

std::vector<TIBStatementDataSet::TColumnFacts>
TIBStatementDataSet::ReadColumnFacts(const std::string& Relation) {
  TIBTransaction& transaction = ActiveTransaction();
  client::TStatement columns(ConnectedDatabase().Connection(), transaction.Handle());
  columns.Prepare(ColumnFactsSql);
  columns.SetParam(0, rtl::Variant(Relation));
  columns.Execute();
  std::vector<TColumnFacts> facts;
  std::vector<rtl::Variant> row;
  while (columns.FetchRow(row))
    facts.push_back({row[0].AsString(), row[1].AsInteger() != 0, row[2].AsString(),
                     row[3].AsString(), row[4].AsString()});
  return facts;
}

std::vector<std::string> TIBStatementDataSet::ReadPrimaryKey(const std::string& Relation) {
  TIBTransaction& transaction = ActiveTransaction();
  client::TStatement columns(ConnectedDatabase().Connection(), transaction.Handle());
  columns.Prepare(PrimaryKeySql);
  columns.SetParam(0, rtl::Variant(Relation));
  columns.Execute();
  std::vector<std::string> key;
  std::vector<rtl::Variant> row;
  while (columns.FetchRow(row))
    key.push_back(row[0].AsString());
  return key;
}

void TIBStatementDataSet::OpenCursor() {
  Source_ = MakeBufferedRows(*this);
  client::TStatement& statement = PreparedRows();
  if (statement.ColumnCount() == 0)
    db::DatabaseError(DisplayName(), "the statement gives no rows; run it with ExecSQL");
  // Described by the prepare; run when a row is first read, by then on the record source a
  // descendant chose (the keyed cursor's first window, not all the rows).
  RunPending_ = false;
  FieldDefs().Clear();
  const int count = statement.ColumnCount();
  for (int i = 0; i < count; ++i) {
    const client::TSqlVarInfo& column = statement.ColumnInfo(i);
    const db::TFieldDef def = FieldDefOf(column);
    // Two columns of one name (a join) become NAME and NAME_1, as fields need their own.
    std::string name = column.Alias.empty() ? column.Name : column.Alias;
    if (name.empty())
      name = "F_" + std::to_string(i + 1);
    const std::string base = name;
    for (int k = 1; FieldDefs().IndexOf(name) >= 0; ++k)
      name = base + "_" + std::to_string(k);
    FieldDefs().Add(
        name, def.DataType == db::TFieldType::ftUnknown ? db::TFieldType::ftString : def.DataType,
        def.Size, def.Required);
  }
  Row_.assign(static_cast<size_t>(count), rtl::Null());
  PaddedColumns_.clear();
  for (int i = 0; i < count; ++i) {
    const client::TSqlVarInfo& column = statement.ColumnInfo(i);
    if (column.Type == client::TSqlType::Char && BytesPerCharacter(column.CharSetId) > 1)
      PaddedColumns_.push_back(
          {static_cast<size_t>(i), column.Length / BytesPerCharacter(column.CharSetId)});
  }
  RunPending_ = true;
}

void TIBStatementDataSet::ReopenCursor() {
  // Only this statement's cursor: CloseCursor lets go of more (the keyed cursor's statements
  // and state), which an open data set keeps.
  if (Statement_ != nullptr)
    Statement_->CloseCursor();
  RestartBuffer();
  RunRows();
}

void TIBStatementDataSet::CloseCursor() {
  // The keyed cursor goes, with the statements it prepared.
  Source_ = MakeBufferedRows(*this);
  RunPending_ = false;
  if (Statement_ != nullptr)
    Statement_->CloseCursor();
}

bool TIBStatementDataSet::FetchRows(size_t MaxRows) {
  if (RunPending_)
    RunRows();
  if (Statement_ == nullptr || !Statement_->CursorOpen())
    return false;
  for (size_t n = 0; n < MaxRows;) {
    if (!Statement_->FetchRow(Row_)) {
      if (!Source_->RowsGoOn())
        return false;
      RunRows();
      continue;
    }
    ++n;
    for (const TPaddedColumn& column : PaddedColumns_)
      Row_[column.Index] = TrimPad(std::move(Row_[column.Index]), column.Characters);
    AppendRow(Row_);
  }
  return true;
}

// ---- the moves and searches: the record source's

bool TIBStatementDataSet::InternalFirst() {
  return Source_->First();
}

bool TIBStatementDataSet::InternalLast() {
  return Source_->Last();
}

bool TIBStatementDataSet::InternalPrior() {
  return Source_->Prior();
}

int64_t TIBStatementDataSet::InternalRecNo() {
  return Source_->RecNo();
}

int64_t TIBStatementDataSet::InternalRecordCount() {
  return Source_->RecordCount();
}

db::TBookmark TIBStatementDataSet::InternalGetBookmark() {
  return Source_->Bookmark();
}

bool TIBStatementDataSet::InternalGotoBookmark(const db::TBookmark& Bookmark) {
  return Source_->GotoBookmark(Bookmark);
}

bool TIBStatementDataSet::InternalLocate(const db::TKeyMatcher& Matcher) {
  return Source_->Locate(Matcher);
}

bool TIBStatementDataSet::LocateNearest(const std::vector<TNearestKey>& Keys) {
  return Active() && Source_->LocateNearest(Keys);
}

} // namespace ib
