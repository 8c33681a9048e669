// Data sets over statements: preparing, executing and describing a statement of the engine
// layer, and filling the buffer of TIBCustomDataSet from its cursor a batch at a time.
#include "interbase/IBQuery.h"

#include "IBColumnDescription.h"
#include "client/IBConnection.h"
#include "client/IBStatement.h"
#include "client/IBTransaction.h"
#include "interbase/IBDatabase.h"

#include "db/DatabaseError.h"
#include "rtl/ScopeGuard.h"

#include <string>

namespace ib {

QV_DEFINE_CLASS(TIBStatementDataSet, TIBCustomDataSet)

TIBStatementDataSet::TIBStatementDataSet(vcl::TComponent* Owner)
    : TIBStatementDataSet(Owner, TIBCursorMode::cmBuffered) {}

TIBStatementDataSet::TIBStatementDataSet(vcl::TComponent* Owner, TIBCursorMode Mode)
    : TIBCustomDataSet(Owner), CursorMode_(Mode) {}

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

void TIBStatementDataSet::OpenCursor() {
  SetKeyColumns({}, {});
  Probes_.clear();
  client::TStatement& statement = PreparedStatement(StatementText());
  if (statement.ColumnCount() == 0)
    db::DatabaseError(DisplayName(), "the statement gives no rows; run it with ExecSQL");
  BindParams(statement);
  statement.Execute();
  // A failure while the columns are described leaves no cursor open.
  rtl::TScopeExit close([&statement]() noexcept { statement.CloseCursor(); });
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
  close.Release();
}

void TIBStatementDataSet::ReopenCursor() {
  // Only this statement's cursor: CloseCursor lets go of more (the keyed cursor's statements
  // and state), which an open data set keeps.
  if (Statement_ != nullptr)
    Statement_->CloseCursor();
  RestartBuffer();
  client::TStatement& statement = PreparedStatement(StatementText());
  BindParams(statement);
  statement.Execute();
}

void TIBStatementDataSet::CloseCursor() {
  SetKeyColumns({}, {});
  Probes_.clear();
  if (Statement_ != nullptr)
    Statement_->CloseCursor();
}

bool TIBStatementDataSet::FetchRows(size_t MaxRows) {
  if (Statement_ == nullptr || !Statement_->CursorOpen())
    return false;
  for (size_t n = 0; n < MaxRows; ++n) {
    if (!Statement_->FetchRow(Row_))
      return false;
    for (const TPaddedColumn& column : PaddedColumns_)
      Row_[column.Index] = TrimPad(std::move(Row_[column.Index]), column.Characters);
    AppendRow(Row_);
  }
  return true;
}

} // namespace ib
