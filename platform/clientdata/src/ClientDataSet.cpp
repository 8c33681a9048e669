// Client data sets: the data set's hooks over the record store, index maintenance on post and
// delete, the choice of index, keyed search, and filling from other data sets and files.
#include <quorvel/clientdata/ClientDataSet.h>

#include "ClientData.h"
#include "ClientFile.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/ObjectName.h>
#include <quorvel/rtl/Message.h>

namespace cds {
namespace {

std::vector<db::TIndexDef> DefinitionsOf(const db::TIndexDefs& Defs) {
  return std::vector<db::TIndexDef>(Defs.begin(), Defs.end());
}

// Sets the definitions of List to Defs.
void AssignDefinitions(db::TIndexDefs& List, const std::vector<db::TIndexDef>& Defs) {
  List.Clear();
  for (const db::TIndexDef& def : Defs) {
    db::TIndexDef& added = List.Add(def.Name, def.Fields, def.Options);
    added.CaseInsFields = def.CaseInsFields;
    added.DescFields = def.DescFields;
  }
}

// Puts a data set back on a bookmarked record when a walk over it ends, however it ends.
class TPositionKeeper {
public:
  // An empty bookmark turns the keeper off: the destructor then leaves the data set where it is.
  TPositionKeeper(db::TDataSet& DataSet, db::TBookmark Bookmark) noexcept
      : DataSet_(DataSet), Bookmark_(std::move(Bookmark)) {}
  ~TPositionKeeper() {
    if (Bookmark_.IsEmpty())
      return;
    // A destructor that runs while another exception unwinds must not let a second one out, or the
    // program terminates.
    try {
      DataSet_.GotoBookmark(Bookmark_);
    } catch (const rtl::Exception&) {
      // The walk's own outcome (its result or its exception) is what the caller hears of;
      // a record that cannot be returned to leaves the data set where the walk ended.
    }
  }
  // A copy would move the data set back a second time, so copying is ruled out.
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
  db::TDataSet& DataSet_;  // the data set walked
  db::TBookmark Bookmark_; // where it stood; Empty for no record
};

} // namespace

QV_DEFINE_CLASS(TCustomClientDataSet, db::TDataSet)

TCustomClientDataSet::TCustomClientDataSet(vcl::TComponent* Owner) : db::TDataSet(Owner) {}

TCustomClientDataSet::~TCustomClientDataSet() {
  // Closed here rather than left to the base class: once this destructor has ended, virtual calls
  // no longer reach this class's InternalClose.
  Close();
}

// ---- opening

void TCustomClientDataSet::OpenWith(std::unique_ptr<TClientData> Data) {
  // Open takes no argument, so the records travel through Pending_, from which InternalOpen takes
  // them. When opening fails they are dropped, so that a later Open cannot pick them up.
  Pending_ = std::move(Data);
  try {
    Open();
  } catch (...) {
    Pending_.reset();
    throw;
  }
}

void TCustomClientDataSet::CreateDataSet() {
  if (Active())
    db::DatabaseError(DisplayName(), "CreateDataSet on a data set that is open");
  if (FieldDefs().Count() == 0)
    db::DatabaseError(DisplayName(), "has no field definitions to create records of");
  // The records and indexes are complete before OpenWith, so an index that does not fit raises
  // while the data set is still closed.
  auto data = std::make_unique<TClientData>(FieldDefs());
  BuildIndexes(*data, FieldDefs(), DefinitionsOf(IndexDefs_), IndexName_, IndexFieldNames_,
               DisplayName());
  OpenWith(std::move(data));
}

// Copies field definitions and records into a new store, builds this data set's own indexes over
// it, and only then closes and replaces the current contents. A failure while copying or building
// therefore leaves the old records in place, and Source may be this data set itself.
void TCustomClientDataSet::LoadFromDataSet(db::TDataSet& Source) {
  if (!Source.Active())
    db::DatabaseError(
        DisplayName(),
        "cannot copy the records of closed data set " +
            rtl::Quoted(Source.Name().empty() ? std::string(Source.ClassName()) : Source.Name()));
  db::TFieldDefs defs;
  for (int i = 0; i < Source.FieldCount(); ++i) {
    const db::TField& field = Source.Fields(i);
    defs.Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
  }
  auto data = std::make_unique<TClientData>(defs);
  {
    // Reading itself, a data set walks the records it is about to replace; its position goes
    // with them.
    TPositionKeeper keeper(Source, &Source == this ? db::TBookmark() : Source.GetBookmark());
    // One buffer serves the whole walk; each record overwrites every element.
    std::vector<rtl::Variant> values(static_cast<size_t>(defs.Count()));
    TRecordStore& store = data->Store;
    for (Source.First(); !Source.Eof(); Source.Next()) {
      for (int i = 0; i < defs.Count(); ++i)
        values[static_cast<size_t>(i)] = Source.Fields(i).Value();
      const uint32_t row = store.PrepareNewRow();
      const TRecordStore::TStaged staged = store.Stage(values);
      // The natural position given is the current count, so each record goes to the end and
      // natural order is the order in which Source was walked.
      store.CommitNew(row, staged, store.RecordCount());
    }
  }
  // The indexes are built once over the full store, not kept up record by record.
  BuildIndexes(*data, defs, DefinitionsOf(IndexDefs_), IndexName_, IndexFieldNames_, DisplayName());
  Close();
  // The definitions are replaced between Close and opening, so that they match the new store when
  // the data set opens.
  FieldDefs() = defs;
  OpenWith(std::move(data));
}

void TCustomClientDataSet::EmptyDataSet() {
  CheckBrowseMode();
  Data_->Store.Clear();
  // Every index is emptied with the store; one left filled would go on listing rows that are gone.
  for (TClientIndex* index : Data_->AllIndexes())
    index->Clear();
  // -1 stands for no record, here and throughout the cursor methods.
  Cursor_ = -1;
  SetCursorFlags(false, true, true);
}

void TCustomClientDataSet::SaveToFile(const std::string& FileName) const {
  CheckActive();
  WriteClientFile(FileName, FieldDefs(), DefinitionsOf(IndexDefs_), IndexName_, IndexFieldNames_,
                  *Data_);
}

void TCustomClientDataSet::LoadFromFile(const std::string& FileName) {
  // The file is read in full before anything changes, so a damaged file raises with the present
  // records still open.
  TClientFile file = ReadClientFile(FileName);
  Close();
  FieldDefs() = file.FieldDefs;
  // The file's index definitions and choice of index replace those of the data set; its data is
  // then opened as it was read, with no index built here.
  AssignDefinitions(IndexDefs_, file.IndexDefs);
  IndexName_ = file.IndexName;
  IndexFieldNames_ = file.IndexFieldNames;
  IndexChanged();
  OpenWith(std::move(file.Data));
}

void TCustomClientDataSet::InternalOpen() {
  if (!Pending_)
    db::DatabaseError(DisplayName(), "has no records to open: create them (CreateDataSet), "
                                     "load them (LoadFromFile) or copy them (LoadFromDataSet)");
  // Moving empties Pending_, and InternalClose destroys Data_, so closing and then opening again
  // raises unless records are supplied anew.
  Data_ = std::move(Pending_);
  Cursor_ = -1;
  Buffer_.clear();
}

void TCustomClientDataSet::InternalClose() {
  Data_.reset();
  Cursor_ = -1;
  Buffer_.clear();
}

size_t TCustomClientDataSet::MemoryUsage() const noexcept {
  return Data_ ? Data_->MemoryUsage() : 0;
}

// ---- the cursor

int64_t TCustomClientDataSet::CurrentRow() const noexcept {
  const std::vector<uint32_t>& rows = Data_->OrderRows();
  if (Cursor_ < 0 || static_cast<size_t>(Cursor_) >= rows.size())
    return -1;
  return rows[static_cast<size_t>(Cursor_)];
}

// Finds the position of Row in the order now current. A negative Row, or one that is not found,
// falls back to the first record, or to -1 in an empty data set.
void TCustomClientDataSet::Reposition(int64_t Row) {
  int64_t pos = -1;
  if (Row >= 0) {
    const uint32_t row = static_cast<uint32_t>(Row);
    pos = Data_->Current ? Data_->Current->Find(Data_->Store, row)
                         : Data_->Store.NaturalPosition(row);
  }
  if (pos < 0)
    pos = Data_->Store.RecordCount() > 0 ? 0 : -1;
  Cursor_ = pos;
  SetCursorFlags(pos >= 0, false, false);
}

bool TCustomClientDataSet::InternalFirst() {
  Cursor_ = Data_->Store.RecordCount() > 0 ? 0 : -1;
  return Cursor_ == 0;
}

// In an empty data set 0 - 1 gives -1, the mark for no record, and the result is false.
bool TCustomClientDataSet::InternalLast() {
  Cursor_ = static_cast<int64_t>(Data_->Store.RecordCount()) - 1;
  return Cursor_ >= 0;
}

bool TCustomClientDataSet::InternalNext() {
  // The cursor stays on the last record when there is no next one: with 3 records, position 2
  // gives 3 >= 3 and does not move.
  if (Cursor_ + 1 >= static_cast<int64_t>(Data_->Store.RecordCount()))
    return false;
  ++Cursor_;
  return true;
}

bool TCustomClientDataSet::InternalPrior() {
  if (Cursor_ <= 0)
    return false;
  --Cursor_;
  return true;
}

int64_t TCustomClientDataSet::InternalRecNo() {
  // Counts from 1, so position 0 is record 1 and the -1 of no record becomes 0.
  return Cursor_ + 1;
}

int64_t TCustomClientDataSet::InternalRecordCount() {
  return Data_->Store.RecordCount();
}

// While editing or inserting, values come from Buffer_, so changes show before they are posted;
// otherwise they come from the store, or are Null when there is no current record.
rtl::Variant TCustomClientDataSet::InternalGetValue(int FieldIndex) const {
  const db::TDataSetState state = State();
  if (state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert)
    return Buffer_[static_cast<size_t>(FieldIndex)];
  const int64_t row = CurrentRow();
  return row < 0 ? rtl::Null() : Data_->Store.Value(static_cast<uint32_t>(row), FieldIndex);
}

// In the set-key state the fields read and write the search key instead of a record; SetFieldData
// is the matching half, and both must divert together.
rtl::Variant TCustomClientDataSet::GetFieldData(const db::TField& Field) const {
  if (State() == db::TDataSetState::dsSetKey)
    return Data_->Key.Get(static_cast<size_t>(Field.Index()));
  return db::TDataSet::GetFieldData(Field);
}

void TCustomClientDataSet::SetFieldData(const db::TField& Field, const rtl::Variant& Value) {
  if (State() == db::TDataSetState::dsSetKey)
    Data_->Key.Set(static_cast<size_t>(Field.Index()), Value);
  else
    db::TDataSet::SetFieldData(Field, Value);
}

db::TBookmark TCustomClientDataSet::InternalGetBookmark() {
  const int64_t row = CurrentRow();
  // The bookmark holds the row, not the position, so it still finds its record after a change of
  // index or a move within the order.
  return row < 0 ? db::TBookmark() : db::TBookmark(row);
}

bool TCustomClientDataSet::InternalGotoBookmark(const db::TBookmark& Bookmark) {
  if (Bookmark.VarType() != rtl::TVarType::Int64)
    return false;
  const int64_t row = Bookmark.RawInt64();
  // The range is checked before the cast: 4294967296 would otherwise become row 0 and lead to an
  // unrelated record. IsLive turns away rows whose record is gone.
  if (row < 0 || row > UINT32_MAX || !Data_->Store.IsLive(static_cast<uint32_t>(row)))
    return false;
  const int64_t pos = Data_->Current
                          ? Data_->Current->Find(Data_->Store, static_cast<uint32_t>(row))
                          : Data_->Store.NaturalPosition(static_cast<uint32_t>(row));
  if (pos < 0)
    return false;
  // Cursor_ changes only once everything has succeeded, so a false result leaves the position
  // alone.
  Cursor_ = pos;
  return true;
}

// Walks the current order from its start and stops at the first record that matches every part,
// testing each record only up to its first mismatch. No index is used to narrow the search, so the
// cost grows with the number of records. Cursor_ is untouched when nothing matches.
bool TCustomClientDataSet::InternalLocate(const db::TKeyMatcher& Matcher) {
  const std::vector<uint32_t>& rows = Data_->OrderRows();
  const TRecordStore& store = Data_->Store;
  const auto& parts = Matcher.Parts();
  for (size_t pos = 0; pos < rows.size(); ++pos) {
    bool all = true;
    for (size_t i = 0; all && i < parts.size(); ++i)
      all = Matcher.Matches(i, store.Value(rows[pos], parts[i].FieldIndex));
    if (all) {
      Cursor_ = static_cast<int64_t>(pos);
      return true;
    }
  }
  return false;
}

// ---- editing

void TCustomClientDataSet::InternalEdit() {
  // The row is the same for all fields, so it is looked up once; the edit then works on a copy,
  // and the store is not touched until InternalPost.
  const uint32_t row = static_cast<uint32_t>(CurrentRow());
  Buffer_.resize(static_cast<size_t>(FieldCount()));
  for (int i = 0; i < FieldCount(); ++i)
    Buffer_[static_cast<size_t>(i)] = Data_->Store.Value(row, i);
}

void TCustomClientDataSet::InternalInsert(bool AtEnd) {
  Buffer_.assign(static_cast<size_t>(FieldCount()), rtl::Null());
  // Kept until InternalPost, which chooses the record's place in natural order.
  InsertAtEnd_ = AtEnd;
}

void TCustomClientDataSet::InternalCancel() {
  // Neither InternalEdit nor InternalInsert changes the store, so dropping the buffer undoes
  // everything.
  Buffer_.clear();
}

// Edit and insert only: SetFieldData has taken the search key's values already.
void TCustomClientDataSet::InternalSetValue(int FieldIndex, const rtl::Variant& Value) {
  Buffer_[static_cast<size_t>(FieldIndex)] = Value;
}

// Writes Buffer_ to the store and moves the record in every index. It works in two phases: first
// the checks and the planning of moves, which may raise and leave the record as it was, then the
// changes themselves.
void TCustomClientDataSet::InternalPost() {
  for (int i = 0; i < FieldCount(); ++i) {
    const db::TField& field = Fields(i);
    if (field.Required() && Buffer_[static_cast<size_t>(i)].IsNull())
      db::DatabaseError(DisplayName(),
                        "field " + rtl::Quoted(field.FieldName()) + " must have a value");
  }
  TClientData& data = *Data_;
  TRecordStore& store = data.Store;
  // Runs before any row or position is looked up, so those found below belong to the store as it
  // stands afterwards.
  store.CompactIfWasteful();
  const bool inserting = State() == db::TDataSetState::dsInsert;
  // The record's own row is left out of the unique check, so an edit that keeps its key does not
  // clash with itself; -1 leaves out none.
  const int64_t self = inserting ? -1 : CurrentRow();

  // Everything that can fail happens before the first change: the unique checks, finding
  // each index's old and new place, making room, and staging the record.
  struct TMove {
    TClientIndex* Index; // the index the record moves in
    int64_t From;        // its old position; -1 for a new record
    uint32_t To;         // its new position, counted after the old one is gone
    bool Moves;          // false when the record keeps its place
  };
  std::vector<TMove> moves;
  for (TClientIndex* index : data.AllIndexes()) {
    const TSearchKey key = index->KeyOfValues(store, Buffer_);
    if (index->Unique() && index->FindEqualOther(store, key, self) >= 0)
      db::DatabaseError(DisplayName(), "unique index " + rtl::Quoted(index->Name()) +
                                           " already holds key " + key.Display());
    TMove move{index, -1, 0, true};
    if (!inserting) {
      // The old position is found while the store still holds the old values by which the index is
      // sorted.
      move.From = index->Find(store, static_cast<uint32_t>(self));
      // An unchanged key keeps its place, so a record among equal keys does not jump behind them
      // when another field is edited.
      if (index->Compare(store, static_cast<uint32_t>(self), key) == 0) {
        move.Moves = false;
        move.To = static_cast<uint32_t>(move.From);
      }
    }
    if (move.Moves) {
      // UpperBound puts the record behind those with an equal key. It still counts the old entry:
      // moving from 2 with an upper bound of 5 gives 4 once the old entry is erased, while an
      // upper bound of 1 stays 1.
      move.To = index->UpperBound(store, key);
      if (move.From >= 0 && move.To > move.From)
        --move.To;
      // Room is made now so that InsertAt, in the phase that must not fail, has it already.
      index->Reserve();
    }
    moves.push_back(move);
  }
  // A new record goes to the end of natural order unless it is inserted, not appended, while
  // natural order is current; it then takes the cursor's position, ahead of the record there.
  uint32_t natural = store.RecordCount();
  if (inserting && data.Current == nullptr && !InsertAtEnd_ && Cursor_ >= 0)
    natural = static_cast<uint32_t>(Cursor_);
  const uint32_t row = inserting ? store.PrepareNewRow() : static_cast<uint32_t>(self);
  const TRecordStore::TStaged staged = store.Stage(Buffer_);

  // From here nothing fails.
  if (inserting)
    store.CommitNew(row, staged, natural);
  else
    store.CommitUpdate(row, staged);
  for (const TMove& move : moves) {
    if (!move.Moves)
      continue;
    // Erased before it is inserted, as To is counted without the old entry; the other order would
    // misplace the record.
    if (move.From >= 0)
      move.Index->EraseAt(static_cast<uint32_t>(move.From));
    move.Index->InsertAt(move.To, row);
    // The cursor follows the record to its new place in the current order. When the key is
    // unchanged the position still holds, and this is skipped.
    if (move.Index == data.Current)
      Cursor_ = move.To;
  }
  // In natural order no index move sets the cursor, so a new record's position is set here; an
  // edited record stays where it was.
  if (data.Current == nullptr && inserting)
    Cursor_ = natural;
  Buffer_.clear();
}

void TCustomClientDataSet::InternalDelete() {
  TClientData& data = *Data_;
  const uint32_t row = static_cast<uint32_t>(CurrentRow());
  // All positions are looked up before the record is removed, since Find needs the record's values
  // in the store.
  std::vector<std::pair<TClientIndex*, int64_t>> places;
  for (TClientIndex* index : data.AllIndexes())
    places.emplace_back(index, index->Find(data.Store, row));
  // In natural order the cursor already is the natural position, which spares the search.
  const int64_t natural = data.Current ? data.Store.NaturalPosition(row) : Cursor_;
  data.Store.Remove(row, static_cast<uint32_t>(natural));
  for (const auto& [index, pos] : places)
    if (pos >= 0)
      index->EraseAt(static_cast<uint32_t>(pos));
  const int64_t count = data.Store.RecordCount();
  // The cursor keeps its position, which now holds the record that followed. Deleting the last of
  // 3 records leaves position 2 with a count of 2, so it becomes 1; deleting the only record gives
  // -1.
  if (Cursor_ >= count)
    Cursor_ = count - 1;
}

// ---- indexes

void TCustomClientDataSet::AddIndex(const std::string& Name, const std::string& Fields,
                                    db::TIndexOptions Options, const std::string& DescFields,
                                    const std::string& CaseInsFields) {
  if (Name.empty())
    db::DatabaseError(DisplayName(), "an index needs a name");
  db::CheckObjectName(DisplayName(), "index", Name);
  db::CheckObjectName(DisplayName(), "field", Fields);
  if (IndexDefs_.IndexOf(Name) >= 0)
    db::DatabaseError(DisplayName(), "index " + rtl::Quoted(Name) + " is defined already");
  if (Active()) {
    // Built before it is listed, so that a failure leaves both as they were.
    CheckBrowseMode();
    // The aggregate takes the case-insensitive fields before the descending ones, the reverse of
    // this method's parameters.
    const db::TIndexDef def{Name, Fields, Options, CaseInsFields, DescFields};
    std::unique_ptr<TClientIndex> index = BuildIndex(*Data_, FieldDefs(), def, DisplayName());
    // With room reserved first, the push_back below cannot fail for want of memory after the
    // definition has been listed.
    Data_->Indexes.reserve(Data_->Indexes.size() + 1);
    db::TIndexDef& added = IndexDefs_.Add(Name, Fields, Options);
    added.CaseInsFields = CaseInsFields;
    added.DescFields = DescFields;
    Data_->Indexes.push_back(std::move(index));
    return;
  }
  // A closed data set may not know its fields yet: the index is checked when it opens.
  db::TIndexDef& added = IndexDefs_.Add(Name, Fields, Options);
  added.CaseInsFields = CaseInsFields;
  added.DescFields = DescFields;
}

void TCustomClientDataSet::DeleteIndex(const std::string& Name) {
  const int at = IndexDefs_.IndexOf(Name);
  if (at < 0)
    db::DatabaseError(DisplayName(), "index " + rtl::Quoted(Name) + " not found");
  if (Active())
    CheckBrowseMode();
  // Works on a copy of the definitions, from which the list is rebuilt at the end; the name is
  // copied too, as erase destroys or overwrites the element that holds it.
  std::vector<db::TIndexDef> defs = DefinitionsOf(IndexDefs_);
  const std::string name = defs[static_cast<size_t>(at)].Name;
  defs.erase(defs.begin() + at);
  if (db::SameFieldName(IndexName_, name)) {
    // Goes to natural order before the built index is destroyed, so that Current never points at a
    // dead index; the current record is kept.
    if (Active())
      UseIndex(nullptr);
    IndexName_.clear();
    IndexChanged();
  }
  if (Active()) {
    auto& built = Data_->Indexes;
    // Removes nothing when the definition was never built, as can happen with one added to the
    // list directly.
    std::erase_if(built, [&](const auto& index) { return db::SameFieldName(index->Name(), name); });
  }
  AssignDefinitions(IndexDefs_, defs);
}

// Switches the order while staying on the same record. The row must be read before the switch,
// because the same Cursor_ means another record in another order. Index may be null for natural
// order, and must be owned by Data_ or handed to it next.
void TCustomClientDataSet::UseIndex(TClientIndex* Index) {
  const int64_t row = CurrentRow();
  Data_->Current = Index;
  Reposition(row);
}

void TCustomClientDataSet::SetIndexName(const std::string& Value) {
  db::CheckObjectName(DisplayName(), "index", Value);
  std::string name = Value;
  if (Active()) {
    CheckBrowseMode();
    TClientIndex* index = nullptr;
    if (!Value.empty()) {
      const db::TIndexDef* def = IndexDefs_.FindIndex(Value);
      if (def == nullptr)
        db::DatabaseError(DisplayName(), "index " + rtl::Quoted(Value) + " not found");
      // Takes the definition's own spelling, so the stored name matches it whatever letter case
      // the caller used.
      name = def->Name;
      index = Data_->FindIndex(name);
      if (index == nullptr) {
        // A definition added to the list directly: built now that it is wanted.
        std::unique_ptr<TClientIndex> built = BuildIndex(*Data_, FieldDefs(), *def, DisplayName());
        Data_->Indexes.push_back(std::move(built));
        index = Data_->Indexes.back().get();
      }
    }
    // The order is switched before the field list index is destroyed, as Current may still point
    // at it and UseIndex reads the row through it.
    UseIndex(index);
    Data_->FieldList.reset();
  }
  // Index name and field list exclude each other: setting one clears the other, and an empty value
  // for either gives natural order. On a closed data set the choice is only stored, and applied
  // when the indexes are next built.
  IndexName_ = name;
  IndexFieldNames_.clear();
  IndexChanged();
}

void TCustomClientDataSet::SetIndexFieldNames(const std::string& Value) {
  db::CheckObjectName(DisplayName(), "field", Value);
  if (Active()) {
    CheckBrowseMode();
    std::unique_ptr<TClientIndex> index;
    // Built before anything changes, so field names that do not fit raise with the old order still
    // in use.
    if (!Value.empty())
      index = BuildIndex(*Data_, FieldDefs(), db::TIndexDef{{}, Value, {}, {}, {}}, DisplayName());
    // The old field list index must live until the row has been read through it; the assignment
    // below then destroys it, when Current already points at the new one.
    UseIndex(index.get());
    Data_->FieldList = std::move(index);
  }
  IndexFieldNames_ = Value;
  IndexName_.clear();
  IndexChanged();
}

std::string TCustomClientDataSet::CurrentIndexName() const {
  return IndexName_;
}

std::string TCustomClientDataSet::CurrentIndexFieldNames() const {
  if (!IndexName_.empty()) {
    const db::TIndexDef* def = IndexDefs_.FindIndex(IndexName_);
    // A name without a definition, possible while the data set is closed, gives an empty string.
    return def ? def->Fields : std::string();
  }
  return IndexFieldNames_;
}

db::TIndexDefs* TCustomClientDataSet::CurrentIndexDefs() {
  return IndexName_.empty() ? nullptr : &IndexDefs_;
}

// Nothing to refresh: IndexDefs_ is itself the list that AddIndex, DeleteIndex and LoadFromFile
// maintain.
void TCustomClientDataSet::UpdateIndexDefs() {}

// ---- keyed search

void TCustomClientDataSet::SetKey() {
  CheckBrowseMode();
  // Each SetKey starts from an empty key; the fields assigned afterwards fill it through
  // SetFieldData.
  Data_->Key.Clear();
  SetState(db::TDataSetState::dsSetKey);
}

// Common start of the keyed searches: ends the set-key state, or checks for browse mode, and
// returns the current index. The state is left before the index is checked, so a missing index
// raises with the data set back in browse. The key itself is not cleared, so a search can be
// repeated without SetKey.
TClientIndex& TCustomClientDataSet::BeginKeySearch(const char* Operation) {
  if (State() == db::TDataSetState::dsSetKey)
    SetState(db::TDataSetState::dsBrowse);
  else
    CheckBrowseMode(); // raises on a closed data set
  if (Data_->Current == nullptr)
    db::DatabaseError(DisplayName(), std::string(Operation) +
                                         " needs a current index (IndexName or IndexFieldNames)");
  return *Data_->Current;
}

bool TCustomClientDataSet::GotoKey() {
  const TClientIndex& index = BeginKeySearch("GotoKey");
  const int64_t pos = index.FindKey(Data_->Store, Data_->Key, Data_->Scratch);
  // With no match the cursor stays on its record, though the set-key state has ended.
  if (pos < 0)
    return false;
  Cursor_ = pos;
  SetCursorFlags(true, false, false);
  return true;
}

void TCustomClientDataSet::GotoNearest() {
  const TClientIndex& index = BeginKeySearch("GotoNearest");
  const size_t count = index.Rows().size();
  if (count == 0)
    return;
  const uint32_t pos = index.LowerBound(Data_->Store, Data_->Key, Data_->Scratch);
  // LowerBound gives the first record not before the key. When all come before it the result
  // equals the count, so 5 of 5 becomes position 4, the last record.
  Cursor_ = pos < count ? pos : static_cast<int64_t>(count) - 1;
  SetCursorFlags(true, false, false);
}

// ---- TClientDataSet

QV_DEFINE_COMPONENT(TClientDataSet, TCustomClientDataSet)

TClientDataSet::TClientDataSet(vcl::TComponent* Owner) : TCustomClientDataSet(Owner) {}

// Needs no clean-up of its own: the base class destructor closes the data set.
TClientDataSet::~TClientDataSet() = default;

} // namespace cds
