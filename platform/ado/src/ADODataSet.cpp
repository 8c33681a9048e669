// The ADO data sets: opening a table or a statement on a client or server cursor, the current
// index and the table's index definitions, keyed seeks, and the descendants that say what to
// read (TADOTable, TADOQuery, TADODataSet).
#include "ado/ADODB.h"

#include "RecordSource.h"
#include "sqlite/Handles.h"
#include "sqlite/Schema.h"

#include "db/DatabaseError.h"

#include <sqlite3.h>

namespace ado {

namespace {

using db::TFieldType;
using detail::TFieldKind;

constexpr TCursorOptions ClientOptions{TCursorOption::coMovePrevious, TCursorOption::coBookmark,
                                       TCursorOption::coApproxPosition};
constexpr TCursorOptions ServerOptions{TCursorOption::coMovePrevious, TCursorOption::coBookmark,
                                       TCursorOption::coResync};
constexpr TCursorOptions TableDirectOptions{TCursorOption::coSeek, TCursorOption::coIndex};

// The index called Name of Table that the data set can follow, or null for an empty Name.
// Raises db::EDatabaseError naming the data set (Who), the index and the table when the table
// has no such index, or only a partial one or one on an expression.
const sqlite::TIndexInfo* FollowableIndex(const sqlite::TTableInfo& Table, const std::string& Name,
                                          const std::string& Who) {
  if (Name.empty())
    return nullptr;
  const sqlite::TIndexInfo* index = Table.FindIndex(Name);
  if (index == nullptr)
    db::DatabaseError(Who, "index '" + Name + "' not found in table [" + Table.Name + "]");
  if (index->Partial || index->HasExpression())
    db::DatabaseError(Who, "index '" + Name + "' of table [" + Table.Name + "] is " +
                               (index->Partial ? "partial" : "on an expression") +
                               " and cannot order the records");
  return index;
}

// Binds the values of Parameters to the named parameters of Statement. Raises db::EDatabaseError
// naming the data set (Who) for a parameter without a name or without a value.
void BindParameters(sqlite::TStatement& Statement, const TParameters& Parameters,
                    const std::string& Who) {
  const int count = Statement.ParameterCount();
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(Statement.Handle(), i);
    if (name == nullptr)
      db::DatabaseError(Who, "parameter " + std::to_string(i) +
                                 " of the SQL has no name; write :Name for each parameter");
    const std::string_view bare(name + 1); // after ':', '@' or '$'
    const rtl::Variant* value = Parameters.Find(bare);
    if (value == nullptr)
      db::DatabaseError(Who, "parameter '" + std::string(bare) + "' has no value");
    sqlite::BindVariant(Statement, i, *value);
  }
}

// The kind of a field that a table column or a statement's column declares; ftUnknown when it
// declares nothing.
TFieldKind DeclaredKind(const sqlite::TColumnType& Type) {
  return {Type.FieldType,
          Type.FieldType == TFieldType::ftBCD || Type.FieldType == TFieldType::ftCurrency
              ? Type.Size
              : 0};
}

} // namespace

QV_DEFINE_COMPONENT(TCustomADODataSet, db::TDataSet)

TCustomADODataSet::TCustomADODataSet(vcl::TComponent* Owner)
    : db::TDataSet(Owner), IndexDefs_(this) {}

TCustomADODataSet::~TCustomADODataSet() {
  // Close here, while the hooks of this class still exist.
  Close();
  if (Connection_ != nullptr)
    Connection_->RemoveDataSet(this);
}

void TCustomADODataSet::SetConnection(TADOConnection* Value) {
  if (Value == Connection_)
    return;
  Close();
  if (Connection_ != nullptr) {
    Connection_->RemoveDataSet(this);
    RemoveFreeNotification(Connection_);
  }
  Connection_ = Value;
  if (Connection_ != nullptr) {
    Connection_->AddDataSet(this);
    FreeNotification(Connection_);
  }
}

void TCustomADODataSet::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  db::TDataSet::Notification(AComponent, Operation);
  if (Operation == vcl::TOperation::opRemove && AComponent == Connection_) {
    Close();
    Connection_ = nullptr;
  }
}

void TCustomADODataSet::SetCursorLocation(TCursorLocation Value) {
  if (Value == CursorLocation_)
    return;
  Close();
  CursorLocation_ = Value;
}

void TCustomADODataSet::SetCommand(TCommandType Type, const std::string& Text) {
  if (Type == CommandType_ && Text == CommandText_)
    return;
  Close();
  CommandType_ = Type;
  CommandText_ = Text;
  IndexDefs_.Clear();
}

TADOConnection& TCustomADODataSet::ConnectedConnection() {
  if (Connection_ == nullptr)
    db::DatabaseError(DisplayName(), "no connection");
  Connection_->Open();
  return *Connection_;
}

// ---- opening and closing

void TCustomADODataSet::InternalOpen() {
  if (CommandText_.empty())
    db::DatabaseError(DisplayName(), TableBased() ? "no table name" : "no SQL");
  sqlite::TConnection& engine = ConnectedConnection().Engine();
  FieldDefs().Clear();
  std::unique_ptr<detail::TRecordSource> source;
  TCursorOptions options = ClientOptions;
  std::vector<int> keyFields;

  if (TableBased()) {
    sqlite::TTableInfo table = sqlite::ReadTableInfo(engine, CommandText_);
    FillIndexDefs(table);
    if (const sqlite::TIndexInfo* index = FollowableIndex(table, IndexName_, DisplayName()))
      for (const sqlite::TIndexColumn& key : index->Keys)
        keyFields.push_back(key.Column);
    std::vector<TFieldKind> kinds;
    for (const sqlite::TColumnInfo& column : table.Columns) {
      TFieldKind kind = DeclaredKind(column.Type);
      if (kind.Type == TFieldType::ftUnknown)
        kind.Type = TFieldType::ftString; // a column of no declared type: shown as text
      const int size = db::IsStringType(kind.Type) ? column.Type.Size : kind.Size;
      FieldDefs().Add(column.Name, kind.Type, size, column.NotNull);
      kinds.push_back(kind);
    }
    auto cursor = std::make_unique<sqlite::TServerCursor>(engine, std::move(table), IndexName_);
    if (CursorLocation_ == TCursorLocation::clUseServer) {
      source = detail::MakeServerSource(std::move(cursor), std::move(kinds));
      options = ServerOptions;
      if (CommandType_ == TCommandType::cmdTableDirect)
        options = options + TableDirectOptions;
    } else {
      source = detail::MakeTableRows(std::move(cursor), std::move(kinds));
    }
  } else {
    IndexDefs_.Clear();
    if (!IndexName_.empty())
      db::DatabaseError(DisplayName(), "index '" + IndexName_ + "' not found: SQL has no indexes");
    std::string_view rest;
    sqlite::TStatement statement(engine, CommandText_, false, "Running the SQL of " + DisplayName(),
                                 rest);
    if (!statement)
      db::DatabaseError(DisplayName(), "the SQL holds no statement");
    if (sqlite::TStatement(engine, rest, false, "Reading the SQL of " + DisplayName()))
      db::DatabaseError(DisplayName(), "the SQL holds more than one statement");
    BindParameters(statement, Parameters_, DisplayName());
    std::vector<TFieldKind> kinds;
    for (int i = 0; i < statement.ColumnCount(); ++i) {
      const char* declared = sqlite3_column_decltype(statement.Handle(), i);
      kinds.push_back(DeclaredKind(sqlite::MapDeclaredType(declared ? declared : "")));
    }
    {
      sqlite::TReadScope read(engine.ReadHold());
      source = detail::MakeStatementRows(statement, kinds);
    }
    for (int i = 0; i < statement.ColumnCount(); ++i) {
      // Two columns of one name ("SELECT a.x, b.x") stay apart as x and x_1.
      std::string name = sqlite3_column_name(statement.Handle(), i);
      for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
        name = std::string(sqlite3_column_name(statement.Handle(), i)) + "_" + std::to_string(n);
      const sqlite::TColumnType declared =
          sqlite::MapDeclaredType(sqlite3_column_decltype(statement.Handle(), i)
                                      ? sqlite3_column_decltype(statement.Handle(), i)
                                      : "");
      const TFieldKind& kind = kinds[static_cast<size_t>(i)];
      FieldDefs().Add(name, kind.Type, db::IsStringType(kind.Type) ? declared.Size : kind.Size);
    }
  }
  Source_ = std::move(source);
  Options_ = options;
  KeyFields_ = std::move(keyFields);
  SeekMissed_ = false;
}

void TCustomADODataSet::InternalClose() {
  Source_.reset();
  Options_ = {};
  KeyFields_.clear();
  SeekMissed_ = false;
}

// ---- moving

void TCustomADODataSet::Settle() const {
  if (!SeekMissed_)
    return;
  SeekMissed_ = false;
  Source_->SettleAtEnd();
}

bool TCustomADODataSet::InternalFirst() {
  SeekMissed_ = false;
  return Source_->First();
}

bool TCustomADODataSet::InternalLast() {
  SeekMissed_ = false;
  return Source_->Last();
}

bool TCustomADODataSet::InternalNext() {
  Settle();
  return Source_->Next();
}

bool TCustomADODataSet::InternalPrior() {
  Settle();
  return Source_->Prior();
}

int64_t TCustomADODataSet::InternalRecNo() {
  Settle();
  return Source_->RecNo();
}

int64_t TCustomADODataSet::InternalRecordCount() {
  return Source_->RecordCount();
}

rtl::Variant TCustomADODataSet::InternalGetValue(int FieldIndex) const {
  Settle();
  return Source_->Value(FieldIndex);
}

db::TBookmark TCustomADODataSet::InternalGetBookmark() {
  Settle();
  return Source_->Bookmark();
}

bool TCustomADODataSet::InternalGotoBookmark(const db::TBookmark& Bookmark) {
  if (!Source_->GotoBookmark(Bookmark))
    return false;
  SeekMissed_ = false;
  return true;
}

// ---- cursor options and seeks

bool TCustomADODataSet::Supports(TCursorOptions Options) {
  CheckActive();
  return Options_.ContainsAll(Options);
}

bool TCustomADODataSet::Seek(const rtl::Variant& KeyValues, TSeekOption SeekOption) {
  CheckBrowseMode();
  if (!Options_.Contains(TCursorOption::coSeek))
    db::DatabaseError(DisplayName(), "Seek needs a server cursor on a table opened table-direct");
  if (IndexName_.empty())
    db::DatabaseError(DisplayName(), "Seek needs a current index, and IndexName is empty");
  const std::span<const rtl::Variant> values = KeyValues.IsArray()
                                                   ? rtl::VarArrayElements(KeyValues)
                                                   : std::span<const rtl::Variant>(&KeyValues, 1);
  if (values.size() > KeyFields_.size())
    db::DatabaseError(DisplayName(), "Seek on index '" + IndexName_ + "' got " +
                                         std::to_string(values.size()) + " key values for " +
                                         std::to_string(KeyFields_.size()) + " field(s)");
  SeekKeys_.resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const db::TField& field = Fields(KeyFields_[i]);
    const rtl::Variant& value = values[i];
    // Text keys go as text, whatever their length: a key longer than the field finds nothing
    // rather than failing. Every other key takes its field's type.
    if (db::IsStringType(field.DataType()) && value.VarType() == rtl::TVarType::String)
      SeekKeys_[i] = value;
    else if (db::IsStringType(field.DataType()) && !value.IsNull() && !value.IsEmpty())
      SeekKeys_[i] = rtl::Variant(value.AsString());
    else
      SeekKeys_[i] = field.Coerce(value);
  }
  const bool hadRecord = !IsEmpty();
  const bool found = Source_->Seek(SeekKeys_, SeekOption);
  SeekMissed_ = !found;
  if (found)
    SetCursorFlags(true, false, false);
  else
    SetCursorFlags(hadRecord, false, true); // at the end: on the last record, once it is needed
  return found;
}

// ---- the current index

std::string TCustomADODataSet::IndexName() const {
  return IndexName_;
}

void TCustomADODataSet::SetIndexName(const std::string& Value) {
  if (State() == db::TDataSetState::dsInactive) {
    IndexName_ = Value;
    IndexChanged();
    return;
  }
  CheckBrowseMode();
  const sqlite::TTableInfo* table = Source_->Table();
  if (table == nullptr) {
    if (!Value.empty())
      db::DatabaseError(DisplayName(), "index '" + Value + "' not found: SQL has no indexes");
    return;
  }
  const sqlite::TIndexInfo* index = FollowableIndex(*table, Value, DisplayName());
  std::vector<int> keyFields;
  if (index != nullptr)
    for (const sqlite::TIndexColumn& key : index->Keys)
      keyFields.push_back(key.Column);
  Settle();
  const bool hasRecord = Source_->SetIndex(index ? index->Name : std::string());
  IndexName_ = Value;
  KeyFields_ = std::move(keyFields);
  SetCursorFlags(hasRecord, false, false);
  IndexChanged();
}

db::TIndexDefs& TCustomADODataSet::IndexDefs() {
  return IndexDefs_;
}

std::string TCustomADODataSet::CurrentIndexName() const {
  return IndexName_;
}

std::string TCustomADODataSet::CurrentIndexFieldNames() const {
  const db::TIndexDef* def = IndexName_.empty() ? nullptr : IndexDefs_.FindIndex(IndexName_);
  return def ? def->Fields : std::string();
}

db::TIndexDefs* TCustomADODataSet::CurrentIndexDefs() {
  return &IndexDefs_;
}

void TCustomADODataSet::UpdateIndexDefs() {
  if (!TableBased()) {
    IndexDefs_.Clear();
    return;
  }
  if (CommandText_.empty())
    db::DatabaseError(DisplayName(), "no table name");
  sqlite::TConnection& engine = ConnectedConnection().Engine();
  FillIndexDefs(sqlite::ReadTableInfo(engine, CommandText_));
}

void TCustomADODataSet::FillIndexDefs(const sqlite::TTableInfo& Table) {
  IndexDefs_.Clear();
  for (const sqlite::TIndexInfo& index : Table.Indexes) {
    if (index.Partial || index.HasExpression())
      continue;
    db::TIndexOptions options;
    if (index.Primary)
      options.Include(db::TIndexOption::ixPrimary);
    if (index.Unique)
      options.Include(db::TIndexOption::ixUnique);
    std::string caseIns, desc;
    size_t caseInsCount = 0, descCount = 0;
    for (const sqlite::TIndexColumn& key : index.Keys) {
      if (sqlite3_stricmp(key.Collation.c_str(), "NOCASE") == 0) {
        caseIns += (caseIns.empty() ? "" : ";") + key.Name;
        ++caseInsCount;
      }
      if (key.Descending) {
        desc += (desc.empty() ? "" : ";") + key.Name;
        ++descCount;
      }
    }
    if (caseInsCount == index.Keys.size())
      options.Include(db::TIndexOption::ixCaseInsensitive);
    if (descCount == index.Keys.size())
      options.Include(db::TIndexOption::ixDescending);
    db::TIndexDef& def = IndexDefs_.Add(index.Name, index.FieldNames(), options);
    if (caseInsCount > 0 && caseInsCount < index.Keys.size())
      def.CaseInsFields = caseIns;
    if (descCount > 0 && descCount < index.Keys.size())
      def.DescFields = desc;
  }
}

void TCustomADODataSet::Resync() {
  CheckBrowseMode();
  if (!Options_.Contains(TCursorOption::coResync))
    db::DatabaseError(DisplayName(), "Resync needs a server cursor on a table");
  Settle();
  SetCursorFlags(Source_->Resync(), false, false);
}

int64_t TCustomADODataSet::ExecuteCommand() {
  Close();
  if (CommandText_.empty())
    db::DatabaseError(DisplayName(), "no SQL");
  sqlite::TConnection& engine = ConnectedConnection().Engine();
  // A write must not meet a snapshot pinned for the cursors of the connection.
  engine.ReadHold().Release();
  std::string_view rest;
  sqlite::TStatement statement(engine, CommandText_, false, "Running the SQL of " + DisplayName(),
                               rest);
  if (!statement)
    db::DatabaseError(DisplayName(), "the SQL holds no statement");
  if (sqlite::TStatement(engine, rest, false, "Reading the SQL of " + DisplayName()))
    db::DatabaseError(DisplayName(), "the SQL holds more than one statement");
  BindParameters(statement, Parameters_, DisplayName());
  while (statement.Step()) {
  }
  return sqlite3_changes64(engine.Handle());
}

// ---- the descendants

QV_DEFINE_COMPONENT(TADOTable, TCustomADODataSet)

TADOTable::TADOTable(vcl::TComponent* Owner) : TCustomADODataSet(Owner) {
  SetCommand(TCommandType::cmdTableDirect, std::string());
}

TADOTable::~TADOTable() = default;

void TADOTable::SetTableName(const std::string& Value) {
  SetCommand(TCommandType::cmdTableDirect, Value);
}

QV_DEFINE_COMPONENT(TADOQuery, TCustomADODataSet)

TADOQuery::TADOQuery(vcl::TComponent* Owner) : TCustomADODataSet(Owner) {}

TADOQuery::~TADOQuery() = default;

void TADOQuery::SetSQL(const std::string& Value) {
  SetCommand(TCommandType::cmdText, Value);
}

int64_t TADOQuery::ExecSQL() {
  return ExecuteCommand();
}

QV_DEFINE_COMPONENT(TADODataSet, TCustomADODataSet)

TADODataSet::TADODataSet(vcl::TComponent* Owner) : TCustomADODataSet(Owner) {}

TADODataSet::~TADODataSet() = default;

void TADODataSet::SetCommandType(TCommandType Value) {
  SetCommand(Value, CommandTextValue());
}

void TADODataSet::SetCommandText(const std::string& Value) {
  SetCommand(CommandTypeValue(), Value);
}

} // namespace ado
