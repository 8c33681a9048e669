// The ADO data sets: opening a table or a statement on a client or server cursor, the current
// index and the table's index definitions, keyed seeks, and the descendants that say what to
// read (TADOTable, TADOQuery, TADODataSet).
#include <quorvel/ado/ADODB.h>

#include "RecordSource.h"
#include "provider/Provider.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/ObjectName.h>
#include <quorvel/rtl/Message.h>

namespace ado {

namespace {

using db::TFieldType;
using detail::TFieldKind;

// Every data set starts from these options in InternalOpen, and only a table on a server cursor
// replaces them. SQL text therefore gets them whatever CursorLocation says.
constexpr TCursorOptions ClientOptions{TCursorOption::coMovePrevious, TCursorOption::coBookmark,
                                       TCursorOption::coApproxPosition};
constexpr TCursorOptions ServerOptions{TCursorOption::coMovePrevious, TCursorOption::coBookmark};

// Binds the values of Parameters to the named parameters of Command. Raises db::EDatabaseError
// naming the data set (Who) for a parameter without a name or without a value.
void BindParameters(provider::TCommand& Command, const TParameters& Parameters,
                    const std::string& Who) {
  // Parameters count from 1 here, while the columns in InternalOpen count from 0. Each position is
  // looked up by its own name, so a name reported at two positions is bound twice from one value,
  // and values the SQL does not name are ignored.
  const int count = Command.ParameterCount();
  for (int i = 1; i <= count; ++i) {
    const std::string name = Command.ParameterName(i);
    if (name.empty())
      db::DatabaseError(Who, "parameter " + std::to_string(i) +
                                 " of the SQL has no name; write :Name for each parameter");
    const rtl::Variant* value = Parameters.Find(name);
    // Null here means that no value was set under this name. A parameter set to a null Variant is
    // found and bound like any other.
    if (value == nullptr)
      db::DatabaseError(Who, "parameter " + rtl::Quoted(name) + " has no value");
    Command.Bind(i, *value);
  }
}

// What the cursor of a table on Engine offers: server moves, and seeks on a table opened
// table-direct, as far as the provider can.
TCursorOptions ServerCursorOptions(const provider::TConnection& Engine, bool TableDirect) {
  using provider::TCapability;
  TCursorOptions options = ServerOptions;
  if (Engine.Supports(TCapability::Resync))
    options.Include(TCursorOption::coResync);
  // A table opened as cmdTable gets neither option, even on a server cursor, so Seek raises for
  // it.
  if (TableDirect && Engine.Supports(TCapability::Seek)) {
    options.Include(TCursorOption::coSeek);
    options.Include(TCursorOption::coIndex);
  }
  return options;
}

} // namespace

QV_DEFINE_COMPONENT(TCustomADODataSet, db::TDataSet)

TCustomADODataSet::TCustomADODataSet(vcl::TComponent* Owner)
    : db::TDataSet(Owner), IndexDefs_(this) {}

TCustomADODataSet::~TCustomADODataSet() {
  // Close here, while the hooks of this class still exist.
  Close();
  // Connection_ is already null when the connection was destroyed first, because its destructor
  // clears the pointer in each data set on its list.
  if (Connection_ != nullptr)
    Connection_->RemoveDataSet(this);
}

// Two links are kept with a connection. Its list of data sets lets it close their cursors before
// its engine goes, and the free notification tells this object when the connection is removed.
// Both must move together when the connection changes.
void TCustomADODataSet::SetConnection(TADOConnection* Value) {
  if (Value == Connection_)
    return;
  // The cursor must go while the old connection is still in place, since it reads through that
  // connection's engine.
  Close();
  if (Connection_ != nullptr) {
    Connection_->RemoveDataSet(this);
    RemoveFreeNotification(Connection_);
  }
  Connection_ = Value;
  // A kept structure describes a table in the old connection's database and must not serve an open
  // on the new one.
  Structure_.reset();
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
    Structure_.reset();
  }
}

// The location is read only in InternalOpen, so a change closes the data set and takes effect at
// the next open. Setting the same value again leaves an open data set open.
void TCustomADODataSet::SetCursorLocation(TCursorLocation Value) {
  if (Value == CursorLocation_)
    return;
  Close();
  CursorLocation_ = Value;
}

// The name is checked before anything changes, so a refused table name leaves the data set open on
// its old command. Setting the same type and text again is no change and keeps the cursor.
void TCustomADODataSet::SetCommand(TCommandType Type, const std::string& Text) {
  if (Type == TCommandType::cmdTableDirect)
    db::CheckObjectName(DisplayName(), "table", Text);
  if (Type == CommandType_ && Text == CommandText_)
    return;
  Close();
  CommandType_ = Type;
  CommandText_ = Text;
  // The index definitions and the kept structure belong to the old command. IndexName_ stays, and
  // the next open looks it up in the new table.
  IndexDefs_.Clear();
  Structure_.reset();
}

// Opening the connection here means that opening a data set, running a command or updating the
// index definitions also brings up a closed connection. Open returns at once when it is already
// connected.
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
  TADOConnection& connection = ConnectedConnection();
  provider::TConnection& engine = connection.Engine();
  engine.Refresh(); // an open reads what is committed now
  FieldDefs().Clear();
  std::unique_ptr<detail::TRecordSource> source;
  TCursorOptions options = ClientOptions;
  std::vector<int> keyFields;

  if (TableBased()) {
    provider::TTableDef table = TakeStructure(connection);
    FillIndexDefs(table);
    // A null index leaves keyFields empty. The numbers it otherwise gives are used by Seek as
    // positions in Fields(), so FillFieldDefs must add one field for each column, in the table's
    // order.
    if (const provider::TIndexInfo* index =
            provider::FollowableIndex(table, IndexName_, DisplayName()))
      keyFields = index->KeyFields();
    FillFieldDefs(table);
    std::unique_ptr<provider::TCursor> cursor = engine.OpenCursor(table, IndexName_);
    // Where the provider has no server cursors, clUseServer quietly falls back to rows in memory
    // with the client options. Callers learn what they really got from Supports.
    if (CursorLocation_ == TCursorLocation::clUseServer &&
        engine.Supports(provider::TCapability::ServerCursor)) {
      source = detail::MakeServerSource(std::move(cursor));
      options = ServerCursorOptions(engine, CommandType_ == TCommandType::cmdTableDirect);
    } else {
      source = detail::MakeTableRows(std::move(cursor));
    }
  } else {
    IndexDefs_.Clear();
    connection.CountStatement(); // the SQL may be any statement
    if (!IndexName_.empty())
      db::DatabaseError(DisplayName(),
                        "index " + rtl::Quoted(IndexName_) + " not found: SQL has no indexes");
    std::unique_ptr<provider::TCommand> command = engine.Prepare(CommandText_, DisplayName());
    BindParameters(*command, Parameters_, DisplayName());
    std::vector<TFieldKind> kinds;
    for (int i = 0; i < command->ColumnCount(); ++i)
      kinds.push_back(command->ColumnKind(i));
    // The command is a local that is destroyed at the end of this block, so the source must not
    // depend on it afterwards.
    source = detail::MakeStatementRows(*command, kinds);
    for (int i = 0; i < command->ColumnCount(); ++i) {
      // Two columns of one name ("SELECT a.x, b.x") stay apart as x and x_1.
      const std::string base = command->ColumnName(i);
      std::string name = base;
      // The search goes on until a name is free among the fields added so far. Columns x, x, x
      // become x, x_1, x_2, while x, x, x_1 become x, x_1, x_1_1, because the second x has already
      // taken x_1.
      for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
        name = base + "_" + std::to_string(n);
      const TFieldKind& kind = kinds[static_cast<size_t>(i)];
      FieldDefs().Add(name, kind.Type,
                      db::IsStringType(kind.Type) ? command->ColumnLength(i) : kind.Size);
    }
  }
  // The members are set only after every step that can fail on the engine or the SQL, so a failed
  // open leaves no half-built source behind. The field and index definitions may have changed by
  // then.
  Source_ = std::move(source);
  Options_ = options;
  KeyFields_ = std::move(keyFields);
  SeekMissed_ = false;
}

// IndexName_ and the index definitions outlive the close, so the next open follows the same index.
void TCustomADODataSet::InternalClose() {
  Source_.reset();
  Options_ = {};
  KeyFields_.clear();
  SeekMissed_ = false;
}

// ---- moving

void TCustomADODataSet::Settle() const {
  // A missed seek only sets SeekMissed_ and leaves Source_ without a settled position. Each method
  // that depends on the current record calls this first, so a run of missed seeks does not pay for
  // a move to the end each time.
  if (!SeekMissed_)
    return;
  SeekMissed_ = false;
  Source_->SettleAtEnd();
}

bool TCustomADODataSet::InternalFirst() {
  // First and Last do not depend on where the cursor was, so the pending move to the end is
  // dropped instead of carried out.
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
  // The count does not depend on the current record, so a missed seek may stay pending.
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
  // The flag is cleared only on success. After a bookmark that leads nowhere, an earlier missed
  // seek is still pending and the next read settles it.
  if (!Source_->GotoBookmark(Bookmark))
    return false;
  SeekMissed_ = false;
  return true;
}

// ---- cursor options and seeks

bool TCustomADODataSet::Supports(TCursorOptions Options) {
  CheckActive();
  // All the options asked for must be offered; one missing option makes the answer false. The set
  // is filled by the open and emptied by the close, hence the check that the data set is active.
  return Options_.ContainsAll(Options);
}

bool TCustomADODataSet::Seek(const rtl::Variant& KeyValues, TSeekOption SeekOption) {
  CheckBrowseMode();
  if (!Options_.Contains(TCursorOption::coSeek))
    db::DatabaseError(DisplayName(), "Seek needs a server cursor on a table opened table-direct");
  if (IndexName_.empty())
    db::DatabaseError(DisplayName(), "Seek needs a current index, and IndexName is empty");
  // A single value is viewed as a list of one, and an array is viewed in place, so neither is
  // copied. The view is valid only as long as KeyValues is.
  const std::span<const rtl::Variant> values = KeyValues.IsArray()
                                                   ? rtl::VarArrayElements(KeyValues)
                                                   : std::span<const rtl::Variant>(&KeyValues, 1);
  // The texts for the message come from a lambda, so they are built only if the check calls it.
  provider::CheckKeyCount(values.size(), KeyFields_.size(), [&] {
    return std::pair("index " + rtl::Quoted(IndexName_) + " of table " +
                         rtl::Quoted(Source_->Table()->Name),
                     DisplayName());
  });
  // Each key compares exactly as written (TField::SearchKey): text of any length, numbers with
  // all their places; a key longer than the field finds nothing rather than failing. Keys that
  // need no conversion (the usual case) go as the caller gave them, without a copy; the others
  // are converted into SeekKeys_, beside copies of the rest.
  SeekKeys_.resize(values.size());
  bool converted = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const db::TField& field = Fields(KeyFields_[i]);
    const rtl::Variant& value = values[i];
    rtl::Variant& key = SeekKeys_[i];
    // SearchKey hands back the caller's own value when no conversion is needed, which the address
    // shows. The slot is then emptied, because SeekKeys_ lives on between seeks and an old key
    // left there would count as converted.
    if (&field.SearchKey(value, key) == &value)
      key = rtl::Variant();
    converted = converted || !key.IsEmpty();
  }
  // With two values of which only the second was converted, SeekKeys_ holds an empty slot and the
  // new key. The first value is copied into the empty slot, and the engine gets SeekKeys_ as a
  // whole.
  if (converted)
    for (size_t i = 0; i < values.size(); ++i)
      if (SeekKeys_[i].IsEmpty())
        SeekKeys_[i] = values[i];
  // This must be read before the flags are set below. A miss in a table with records still reports
  // a record, while a miss in an empty one stays empty.
  const bool hadRecord = !IsEmpty();
  const bool found =
      Source_->Seek(converted ? std::span<const rtl::Variant>(SeekKeys_) : values, SeekOption);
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
  db::CheckObjectName(DisplayName(), "index", Value);
  // On a closed data set the name is only stored; whether the table has such an index comes out at
  // the next open.
  if (State() == db::TDataSetState::dsInactive) {
    IndexName_ = Value;
    IndexChanged();
    return;
  }
  CheckBrowseMode();
  const provider::TTableDef* table = Source_->Table();
  // A source without a table comes from an SQL statement. Clearing the index name is accepted
  // there and changes nothing.
  if (table == nullptr) {
    if (!Value.empty())
      db::DatabaseError(DisplayName(),
                        "index " + rtl::Quoted(Value) + " not found: SQL has no indexes");
    return;
  }
  // The index is looked up before anything changes, so a failure here keeps the current order,
  // name and key fields.
  const provider::TIndexInfo* index = provider::FollowableIndex(*table, Value, DisplayName());
  std::vector<int> keyFields;
  if (index != nullptr)
    keyFields = index->KeyFields();
  // A missed seek must be settled first, so that the change of index starts from a real position.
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
  // The result is empty both without a current index and when IndexDefs_ does not list it, as with
  // an index that FillIndexDefs leaves out.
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
  TADOConnection& connection = ConnectedConnection();
  provider::TConnection& engine = connection.Engine();
  engine.Refresh(); // the structure as committed now
  auto structure = std::make_unique<provider::TTableDef>(engine.ReadTable(CommandText_));
  FillIndexDefs(*structure);
  // An open data set keeps its field definitions, since its fields are in use, and only its index
  // definitions are renewed. A closed one keeps the structure and its stamp, which spares the next
  // open a second read of the table.
  if (State() == db::TDataSetState::dsInactive) { // for the open that follows
    FillFieldDefs(*structure);
    Structure_ = std::move(structure);
    StructureStamp_ = connection.StructureStamp();
  }
}

provider::TTableDef TCustomADODataSet::TakeStructure(TADOConnection& Connection) {
  // Moving the structure out means it serves one open at most. If the connection's stamp has
  // changed since it was read, it is dropped and the table is read again.
  std::unique_ptr<provider::TTableDef> kept = std::move(Structure_);
  if (kept != nullptr && StructureStamp_ == Connection.StructureStamp())
    return std::move(*kept);
  return Connection.Engine().ReadTable(CommandText_);
}

void TCustomADODataSet::FillFieldDefs(const provider::TTableDef& Table) {
  FieldDefs().Clear();
  for (const provider::TColumnInfo& column : Table.Columns) {
    TFieldKind kind = column.Kind;
    if (kind.Type == TFieldType::ftUnknown)
      kind.Type = TFieldType::ftString; // a column of no declared type: shown as text
    const int size = db::IsStringType(kind.Type) ? column.Length : kind.Size;
    FieldDefs().Add(column.Name, kind.Type, size, column.NotNull);
  }
}

void TCustomADODataSet::FillIndexDefs(const provider::TTableDef& Table) {
  IndexDefs_.Clear();
  for (const provider::TIndexInfo& index : Table.Indexes) {
    // Partial indexes and indexes on expressions are not listed, as a definition here is told by
    // its field names alone.
    if (index.Partial || index.Expression)
      continue;
    db::TIndexOptions options;
    if (index.Primary)
      options.Include(db::TIndexOption::ixPrimary);
    if (index.Unique)
      options.Include(db::TIndexOption::ixUnique);
    std::string caseIns, desc;
    size_t caseInsCount = 0, descCount = 0;
    for (const provider::TIndexColumn& key : index.Keys) {
      if (key.CaseInsensitive) {
        caseIns += (caseIns.empty() ? "" : ";") + key.Name;
        ++caseInsCount;
      }
      if (key.Descending) {
        desc += (desc.empty() ? "" : ";") + key.Name;
        ++descCount;
      }
    }
    // An option stands for the whole index and a field list for part of it. With keys A and B
    // where only B is descending, descCount is 1 of 2, so DescFields becomes "B" and ixDescending
    // is left out. With both descending, only the option is set.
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
  // After a missed seek there is no settled record to read again, so the cursor goes to the end
  // first. The result of Resync then says whether the data set still has a record.
  Settle();
  SetCursorFlags(Source_->Resync(), false, false);
}

// The command runs without a source or fields, so the data set stays closed afterwards. The
// statement is counted before it is prepared, and so also when it fails.
int64_t TCustomADODataSet::ExecuteCommand() {
  Close();
  if (CommandText_.empty())
    db::DatabaseError(DisplayName(), "no SQL");
  TADOConnection& connection = ConnectedConnection();
  connection.CountStatement();
  std::unique_ptr<provider::TCommand> command =
      connection.Engine().Prepare(CommandText_, DisplayName());
  BindParameters(*command, Parameters_, DisplayName());
  return command->Execute();
}

// ---- the descendants

QV_DEFINE_COMPONENT(TADOTable, TCustomADODataSet)

TADOTable::TADOTable(vcl::TComponent* Owner) : TCustomADODataSet(Owner) {
  // This makes the data set table-direct from the start, which Seek needs. Opening it before
  // TableName is set raises "no table name".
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
  // The text already held is kept and read under the new type. A change to cmdTableDirect puts it
  // through the table name check, so the order in which type and text are set matters.
  SetCommand(Value, CommandTextValue());
}

void TADODataSet::SetCommandText(const std::string& Value) {
  SetCommand(CommandTypeValue(), Value);
}

} // namespace ado
