// The data set's state machine, cursor flags, fields and searches, over the family's hooks.
#include <quorvel/db/DataSet.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>

namespace db {

// Runs the data set's states over a set of Internal hooks. A public call checks the state, calls
// the hook, and only then sets the new state or cursor flags, so a hook that throws in Edit,
// Insert, Append or Post leaves the state as it was. Open builds the fields from the definitions,
// and field reads and writes come back here to reach the hooks by field index. Locate turns names
// and values into a matcher, which LocateRecord runs through InternalLocate.
QV_DEFINE_CLASS(TDataSet, vcl::TComponent)

TDataSet::TDataSet(vcl::TComponent* Owner) : vcl::TComponent(Owner) {}

TDataSet::~TDataSet() = default;

std::string TDataSet::DisplayName() const {
  return Name().empty() ? std::string(ClassName()) : Name();
}

bool TDataSet::Active() const {
  return State_ != TDataSetState::dsInactive;
}

void TDataSet::SetActive(bool Value) {
  if (Value)
    Open();
  else
    Close();
}

void TDataSet::RaiseInactive() const {
  DatabaseError(DisplayName(), "cannot perform this operation on a closed data set");
}

// A field's index is its position in the definitions, and it is the number later given to
// InternalGetValue and InternalSetValue. Each field is held by its own pointer, so its address
// stays fixed until Fields_ is cleared.
void TDataSet::CreateFields() {
  Fields_.clear();
  Fields_.reserve(static_cast<size_t>(FieldDefs_.Count()));
  int index = 0;
  for (const TFieldDef& def : FieldDefs_)
    Fields_.push_back(std::make_unique<TField>(*this, index++, def));
}

void TDataSet::Open() {
  if (Active())
    return;
  // Runs before the guard exists: if this hook throws, InternalClose is not called.
  InternalOpen();
  // A failure after the cursor opened leaves the data set closed, as it was.
  rtl::TScopeExit undo([this]() noexcept {
    State_ = TDataSetState::dsInactive;
    Fields_.clear();
    InternalClose();
  });
  CreateFields();
  // A new version makes LocateFields drop the field pointers it cached for the previous layout.
  ++LayoutVersion_;
  // Set before First, whose CheckBrowseMode needs an open data set.
  State_ = TDataSetState::dsBrowse;
  First();
  undo.Release();
}

void TDataSet::Close() {
  if (!Active())
    return;
  // Closing discards a pending edit or insert; it does not post it.
  if (State_ == TDataSetState::dsEdit || State_ == TDataSetState::dsInsert)
    InternalCancel();
  State_ = TDataSetState::dsInactive;
  InternalClose();
  Fields_.clear();
  ++LayoutVersion_;
  SetCursorFlags(false, true, true);
}

TField& TDataSet::Fields(int Index) const {
  rtl::CheckListIndex(Index, FieldCount(), "Fields");
  return *Fields_[static_cast<size_t>(Index)];
}

// Returns the first match in field order, or null. The data set owns the field, so the pointer
// ends with the next Close.
TField* TDataSet::FindField(std::string_view Name) const noexcept {
  for (const auto& field : Fields_)
    if (SameFieldName(field->FieldName(), Name))
      return field.get();
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view Name) const {
  TField* field = FindField(Name);
  if (field == nullptr)
    DatabaseError(DisplayName(), "field " + rtl::Quoted(Name) + " not found");
  return *field;
}

// Settles whatever is pending: an edit or insert is posted, a search key being entered is dropped.
// If Post throws, the error passes on and the edit stays open.
void TDataSet::LeaveEditing() {
  CheckActive();
  switch (State_) {
  case TDataSetState::dsEdit:
  case TDataSetState::dsInsert:
    Post();
    break;
  case TDataSetState::dsSetKey:
    Cancel();
    break;
  default:
    break;
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  SetCursorFlags(InternalFirst(), true, false);
}

void TDataSet::Last() {
  CheckBrowseMode();
  SetCursorFlags(InternalLast(), false, true);
}

// A step that finds no record sets Eof_ but keeps HasRecord_. With three records, First and two
// calls reach the third with Eof_ still false; the next call sets it. Further calls then return
// early, until a successful Prior clears it.
void TDataSet::Next() {
  CheckBrowseMode();
  if (!HasRecord_ || Eof_)
    return;
  if (InternalNext())
    Bof_ = false;
  else
    Eof_ = true;
}

void TDataSet::Prior() {
  CheckBrowseMode();
  if (!HasRecord_ || Bof_)
    return;
  if (InternalPrior())
    Eof_ = false;
  else
    Bof_ = true;
}

int64_t TDataSet::RecNo() {
  CheckActive();
  return HasRecord_ ? InternalRecNo() : 0;
}

int64_t TDataSet::RecordCount() {
  CheckActive();
  return InternalRecordCount();
}

TBookmark TDataSet::GetBookmark() {
  CheckActive();
  return HasRecord_ ? InternalGetBookmark() : TBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  CheckBrowseMode();
  // The empty test comes first, so the hook never gets the empty bookmark that GetBookmark returns
  // when there is no record.
  if (Bookmark.IsEmpty() || !InternalGotoBookmark(Bookmark))
    DatabaseError(DisplayName(), "bookmark " + Bookmark.ToDisplay() + " names no record");
  SetCursorFlags(true, false, false);
}

// ---- editing

void TDataSet::Edit() {
  CheckBrowseMode();
  // With no record to edit, this becomes an insert, and Insert sets the state.
  if (!HasRecord_) {
    Insert();
    return;
  }
  InternalEdit();
  State_ = TDataSetState::dsEdit;
}

void TDataSet::Insert() {
  CheckBrowseMode();
  // The argument tells the hook which call it serves: false for Insert, true for Append.
  InternalInsert(false);
  State_ = TDataSetState::dsInsert;
}

void TDataSet::Append() {
  CheckBrowseMode();
  InternalInsert(true);
  State_ = TDataSetState::dsInsert;
}

void TDataSet::Post() {
  CheckActive();
  if (State_ != TDataSetState::dsEdit && State_ != TDataSetState::dsInsert)
    DatabaseError(DisplayName(), "data set not in edit or insert mode");
  InternalPost(); // on failure the edit stays open, so the user can mend it
  State_ = TDataSetState::dsBrowse;
  // The posted record is now current, even if the data set was empty before the insert.
  SetCursorFlags(true, false, false);
}

void TDataSet::Cancel() {
  CheckActive();
  if (State_ == TDataSetState::dsBrowse)
    return;
  InternalCancel();
  // The cursor flags are left alone, so cancelling an insert into an empty data set leaves
  // HasRecord_ false.
  State_ = TDataSetState::dsBrowse;
}

void TDataSet::Delete() {
  CheckBrowseMode();
  if (!HasRecord_)
    DatabaseError(DisplayName(), "cannot delete from an empty data set");
  InternalDelete();
  // The cursor stands on the next record, or the last one when the deleted was last.
  const bool any = InternalRecordCount() > 0;
  SetCursorFlags(any, false, false);
}

// A family that overrides none of these hooks is read-only: Edit, Insert and Append raise before
// the state changes.
void TDataSet::InternalEdit() {
  DatabaseError(DisplayName(), "data set cannot be modified");
}
void TDataSet::InternalInsert(bool) {
  DatabaseError(DisplayName(), "data set cannot be modified");
}
void TDataSet::InternalPost() {
  DatabaseError(DisplayName(), "data set cannot be modified");
}
// Does nothing instead of raising, because Cancel also calls it when leaving dsSetKey.
void TDataSet::InternalCancel() {}
void TDataSet::InternalDelete() {
  DatabaseError(DisplayName(), "data set cannot be modified");
}
void TDataSet::InternalSetValue(int, const rtl::Variant&) {
  DatabaseError(DisplayName(), "data set cannot be modified");
}

// ---- field data

rtl::Variant TDataSet::GetFieldData(const TField& Field) const {
  // An insert into an empty data set has no current record, yet its pending values must be
  // readable.
  if (!HasRecord_ && State_ != TDataSetState::dsInsert)
    return rtl::Null();
  return InternalGetValue(Field.Index());
}

// No conversion happens here: TField::SetValue has already fitted the value, as a search key in
// dsSetKey and as a field value otherwise.
void TDataSet::SetFieldData(const TField& Field, const rtl::Variant& Value) {
  if (State_ != TDataSetState::dsEdit && State_ != TDataSetState::dsInsert &&
      State_ != TDataSetState::dsSetKey)
    DatabaseError(DisplayName(), "data set not in edit or insert mode (field " +
                                     rtl::Quoted(Field.FieldName()) + ")");
  InternalSetValue(Field.Index(), Value);
}

// ---- search

std::span<TField* const> TDataSet::LocateFields(const std::string& KeyFields) {
  // Repeated searches on the same names skip the splitting and lookup. The version must match too,
  // since the cached pointers die with their fields.
  if (LocateVersion_ == LayoutVersion_ && LocateNames_ == KeyFields)
    return LocateFieldList_;
  // Collected apart from the cache, so an unknown name raises while the old list, names and
  // version still agree.
  std::vector<TField*> fields;
  for (const std::string& name : SplitFieldNames(KeyFields))
    fields.push_back(&FieldByName(name));
  LocateFieldList_ = std::move(fields);
  LocateNames_ = KeyFields;
  LocateVersion_ = LayoutVersion_;
  return LocateFieldList_;
}

bool TDataSet::Locate(const std::string& KeyFields, const rtl::Variant& KeyValues,
                      TLocateOptions Options) {
  CheckBrowseMode();
  const std::span<TField* const> fields = LocateFields(KeyFields);

  TKeyMatcher matcher;
  const bool caseInsensitive = Options.Contains(TLocateOption::loCaseInsensitive);
  const bool partial = Options.Contains(TLocateOption::loPartialKey);
  // One field may take a plain value. An array of one element works as well, through the branch
  // below.
  if (fields.size() == 1 && !KeyValues.IsArray()) {
    matcher.Add(*fields[0], KeyValues, caseInsensitive, partial);
  } else if (!fields.empty()) {
    if (!KeyValues.IsArray() || rtl::VarArrayDimCount(KeyValues) != 1)
      DatabaseError(DisplayName(), "Locate on " + std::to_string(fields.size()) +
                                       " fields needs an array of key values, not " +
                                       KeyValues.ToDisplay());
    const std::span<const rtl::Variant> values = rtl::VarArrayElements(KeyValues);
    // Values pair with fields by position, so "A;B" needs exactly two; three raise.
    if (values.size() != fields.size())
      DatabaseError(DisplayName(), "Locate on " + std::to_string(fields.size()) + " field(s) got " +
                                       std::to_string(values.size()) + " key value(s)");
    for (size_t i = 0; i < fields.size(); ++i)
      matcher.Add(*fields[i], values[i], caseInsensitive, partial);
  }
  return LocateRecord(matcher);
}

bool TDataSet::LocateRecord(const TKeyMatcher& Matcher) {
  CheckBrowseMode();
  // No conditions, as from a field list of "" or ";": the first record is the answer, and only an
  // empty data set gives false.
  if (Matcher.Empty()) {
    First();
    return HasRecord_;
  }
  // Some part can equal no value, so the answer is known without moving the cursor.
  if (Matcher.Unmatchable())
    return false;
  // A search that fails (an engine that refuses the key, say) may have moved the family's
  // cursor: it goes back to the record the search started from before the error goes on.
  const TBookmark start = HasRecord_ ? InternalGetBookmark() : TBookmark();
  rtl::TScopeExit back([&]() noexcept {
    if (start.IsEmpty())
      return;
    try {
      InternalGotoBookmark(start);
    } catch (...) {
      // The search's own error is the one that goes on; the cursor stays where it failed.
    }
  });
  const bool found = InternalLocate(Matcher);
  back.Release();
  // The flags stay as they were, which relies on the hook having put the cursor back, as the
  // default InternalLocate does.
  if (!found)
    return false;
  SetCursorFlags(true, false, false);
  return true;
}

bool TDataSet::LocateNearest(const std::vector<TNearestKey>& /*Keys*/) {
  return false;
}

// The default search walks from the first record and stops on the first one that meets all parts,
// leaving the cursor there. It reads through InternalGetValue because HasRecord_ is not updated
// during the walk.
bool TDataSet::InternalLocate(const TKeyMatcher& Matcher) {
  const TBookmark start = HasRecord_ ? InternalGetBookmark() : TBookmark();
  for (bool more = InternalFirst(); more; more = InternalNext()) {
    bool all = true;
    for (size_t i = 0; all && i < Matcher.Parts().size(); ++i)
      all = Matcher.Matches(i, InternalGetValue(Matcher.Parts()[i].FieldIndex));
    if (all)
      return true;
  }
  if (!start.IsEmpty())
    InternalGotoBookmark(start);
  return false;
}

// ---- the current index

std::string TDataSet::CurrentIndexName() const {
  return {};
}
std::string TDataSet::CurrentIndexFieldNames() const {
  return {};
}
// Null means the data set offers no index definitions, so callers must test it.
TIndexDefs* TDataSet::CurrentIndexDefs() {
  return nullptr;
}
void TDataSet::UpdateIndexDefs() {}

} // namespace db
