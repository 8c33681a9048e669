// The buffered InterBase-family data set: a cursor over rows held column by column, fetched
// from the engine in batches as the cursor or a search moves past the rows buffered so far.
#include <quorvel/interbase/IBCustomDataSet.h>

#include "IBColumn.h"
#include <quorvel/db/ObjectName.h>
#include <quorvel/rtl/Exception.h>

#include <algorithm>
#include <numeric>

namespace ib {

// Moves a cursor over rows held in one TColumn per field and fetches more when navigation, a
// search or a count runs past them. FetchBatch is the one place that calls the descendant's
// FetchRows, and AppendRow adds a row to the columns. Order_ describes a sort order the buffer is
// known to have; with it a locate can halve the rows instead of scanning them. SortBuffer sets it
// and AppendRow drops it when a new row breaks it. TIBBufferDataSet takes its rows from the
// application instead of a cursor.
QV_DEFINE_COMPONENT(TIBCustomDataSet, db::TDataSet)
QV_DEFINE_COMPONENT(TIBBufferDataSet, TIBCustomDataSet)

TIBCustomDataSet::TIBCustomDataSet(vcl::TComponent* Owner)
    : db::TDataSet(Owner), IndexDefs_(this) {}

TIBCustomDataSet::~TIBCustomDataSet() {
  // Close here, while the hooks of this class still exist; a descendant that holds engine
  // handles closes in its own destructor first.
  Close();
}

void TIBCustomDataSet::SetIndexFieldNames(const std::string& Value) {
  db::CheckObjectName(DisplayName(), "field", Value);
  // Field names and index name exclude each other. Equal field names still go on when an index
  // name is set, because that name has to be cleared.
  if (Value == IndexFieldNames_ && IndexName_.empty())
    return;
  IndexFieldNames_ = Value;
  IndexName_.clear();
  IndexOrderChanged();
  IndexChanged();
}

void TIBCustomDataSet::SetIndexName(const std::string& Value) {
  db::CheckObjectName(DisplayName(), "index", Value);
  // Checked before any member changes, so a refused name leaves the present index in force. An
  // empty name passes.
  if (!Value.empty() && IndexDefs_.FindIndex(Value) == nullptr)
    db::DatabaseError(DisplayName(), "index '" + Value + "' not found");
  IndexName_ = Value;
  IndexFieldNames_.clear();
  IndexOrderChanged();
  IndexChanged();
}

std::string TIBCustomDataSet::ActiveIndexFields() const {
  if (!IndexFieldNames_.empty())
    return IndexFieldNames_;
  const db::TIndexDef* def = IndexDefs_.FindIndex(IndexName_);
  return def ? def->Fields : std::string();
}

std::string TIBCustomDataSet::CurrentIndexName() const {
  return IndexName_;
}
std::string TIBCustomDataSet::CurrentIndexFieldNames() const {
  return ActiveIndexFields();
}
db::TIndexDefs* TIBCustomDataSet::CurrentIndexDefs() {
  return &IndexDefs_;
}

void TIBCustomDataSet::OpenCursor() {}
void TIBCustomDataSet::CloseCursor() {}
// Returning false says that no rows follow, after which FetchBatch does not ask again until
// AllFetched_ is reset.
bool TIBCustomDataSet::FetchRows(size_t) {
  return false;
}
void TIBCustomDataSet::IndexOrderChanged() {}

void TIBCustomDataSet::AppendRow(std::span<rtl::Variant> Row) {
  const size_t n = Columns_.size();
  // Every column gets a value, Null where Row is too short, because all columns must stay equally
  // long. Values beyond the last column are ignored.
  for (size_t c = 0; c < n; ++c)
    Columns_[c].Push(c < Row.size() ? std::move(Row[c]) : rtl::Null());
  ++Count_;
  // A row that sorts before the one above it ends what is known of the order.
  if (!Order_.empty() && Count_ >= 2) {
    // Only the last two rows need comparing, as those above are already known to be in order. For
    // a descending key, 7 followed by 9 compares as -1, is turned to 1 and so ends the order.
    for (const TOrderKey& k : Order_) {
      int c = Columns_[k.Column].Compare(Count_ - 2, Count_ - 1, k.CaseInsensitive);
      if (k.Descending)
        c = -c;
      if (c < 0)
        break;
      if (c > 0) {
        // The loop must be left at once: clearing Order_ invalidates k and the loop's iterators.
        Order_.clear();
        break;
      }
    }
  }
}

// The columns themselves stay, emptied, so that rows can be appended again without a new open.
void TIBCustomDataSet::ClearBuffer() noexcept {
  for (TColumn& column : Columns_)
    column.Clear();
  Count_ = 0;
  Current_ = 0;
}

void TIBCustomDataSet::RestartBuffer() noexcept {
  ClearBuffer();
  AllFetched_ = false;
  // A window is often opened for the row at its start: its first batches are small.
  NextBatch_ = FirstWindowBatch;
}

// Hands the rows out together with their cursor and fetch state, leaving empty columns of the same
// kinds. These are built first, so a failed allocation leaves the buffer as it was.
TIBCustomDataSet::TBufferedRows TIBCustomDataSet::TakeBuffer() {
  std::vector<TColumn> empty;
  empty.reserve(Columns_.size());
  for (const TColumn& column : Columns_)
    empty.emplace_back(column.IsText());
  TBufferedRows rows{std::move(Columns_), Count_, Current_, NextBatch_, AllFetched_};
  Columns_ = std::move(empty);
  Count_ = 0;
  Current_ = 0;
  return rows;
}

void TIBCustomDataSet::PutBuffer(TBufferedRows&& Rows) noexcept {
  Columns_ = std::move(Rows.Columns);
  Count_ = Rows.Count;
  Current_ = Rows.Current;
  NextBatch_ = Rows.NextBatch;
  AllFetched_ = Rows.AllFetched;
}

bool TIBCustomDataSet::FetchThrough(size_t Row) {
  // One batch may not reach Row, so this repeats until it does or a batch brings nothing.
  while (Row >= Count_)
    if (!FetchBatch())
      return false;
  return true;
}

const TColumn& TIBCustomDataSet::BufferColumn(size_t Field) const noexcept {
  return Columns_[Field];
}

void TIBCustomDataSet::FetchAll() {
  CheckActive();
  while (FetchBatch()) {
  }
}

bool TIBCustomDataSet::FetchBatch() {
  if (AllFetched_)
    return false;
  const size_t before = Count_;
  const size_t batch = NextBatch_;
  NextBatch_ = std::min(NextBatch_ * 2, BatchSize);
  // The end of the data and the arrival of rows are told apart: a last batch of 3 rows sets
  // AllFetched_ and still returns true, and only the next call returns false.
  AllFetched_ = !FetchRows(batch);
  if (FetchProgress_)
    FetchProgress_(static_cast<int64_t>(Count_));
  return Count_ > before;
}

void TIBCustomDataSet::SortBuffer(const std::string& FieldNames, const std::string& CaseInsFields,
                                  const std::string& DescFields) {
  struct Key {
    size_t Column;
    bool CaseInsensitive;
    bool Descending;
  };
  auto listed = [](const std::string& list, const std::string& name) {
    const std::vector<std::string> names = db::SplitFieldNames(list);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return db::SameFieldName(n, name); });
  };
  std::vector<Key> keys;
  // All names are resolved before anything changes, so an unknown field raises with rows and
  // Order_ untouched.
  for (const std::string& name : db::SplitFieldNames(FieldNames)) {
    const int column = FieldDefs().IndexOf(name);
    if (column < 0)
      db::DatabaseError(DisplayName(), "index field '" + name + "' not found");
    keys.push_back(
        {static_cast<size_t>(column), listed(CaseInsFields, name), listed(DescFields, name)});
  }
  Order_.clear();
  if (keys.empty())
    return;
  // Recorded even for fewer than two rows, because AppendRow checks later rows against it.
  for (const Key& k : keys)
    Order_.push_back({k.Column, k.CaseInsensitive, k.Descending});
  if (Count_ < 2)
    return;
  std::vector<uint32_t> order(Count_);
  // Sorts row numbers, then applies them to each column: values 30, 10, 20 give the order 1, 2, 0.
  // The stable sort keeps rows with equal keys in their buffered sequence.
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    for (const Key& k : keys) {
      const int c = Columns_[k.Column].Compare(a, b, k.CaseInsensitive);
      if (c != 0)
        return k.Descending ? c > 0 : c < 0;
    }
    return false;
  });
  for (TColumn& column : Columns_)
    column.Permute(order);
}

// Halving works only if the key parts are the leading fields of Order_ in the same sequence. An
// order on CITY, NAME serves a key on CITY or on both, but not one on NAME alone.
bool TIBCustomDataSet::SearchableByHalves(const db::TKeyMatcher& Matcher) const {
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  if (parts.size() > Order_.size())
    return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const TOrderKey& k = Order_[i];
    if (static_cast<size_t>(p.FieldIndex) != k.Column || k.CaseInsensitive || p.CaseInsensitive)
      return false;
    const bool text = db::IsStringType(p.DataType);
    // Padded text matches without its padding, which the order does not know about.
    if (p.DataType == db::TFieldType::ftFixedChar)
      return false;
    // A prefix of text is one run of the order only as the last part, and only ascending or
    // descending by bytes alike.
    if (p.Partial && (i + 1 != parts.size() || !text))
      return false;
    if (p.Match == TMatch::General && text && !p.Partial)
      return false;
  }
  return true;
}

// Negative when the row comes before the key in buffer order, hence the flipped sign for
// descending fields. Part i is paired with Order_[i], which holds only after SearchableByHalves
// has agreed. A partial key "Ma" gives 0 against "Martin", since only two bytes are compared.
int TIBCustomDataSet::CompareRowToKey(size_t Row, const db::TKeyMatcher& Matcher) const {
  const auto& parts = Matcher.Parts();
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const size_t prefix = p.Partial && p.Key.VarType() == rtl::TVarType::String
                              ? p.Key.StringView().size()
                              : std::string_view::npos;
    const int c = Columns_[static_cast<size_t>(p.FieldIndex)].CompareTo(Row, p.Key, prefix);
    if (c != 0)
      return Order_[i].Descending ? -c : c;
  }
  return 0;
}

bool TIBCustomDataSet::LocateByHalves(const db::TKeyMatcher& Matcher) {
  // One text key, the common case, is searched by the column itself.
  const db::TKeyMatcher::Part& only = Matcher.Parts().front();
  const TColumn& column = Columns_[static_cast<size_t>(only.FieldIndex)];
  const bool oneText =
      Matcher.Parts().size() == 1 && column.IsText() && only.Key.VarType() == rtl::TVarType::String;
  const std::string_view key = only.Key.StringView();
  const size_t prefix = only.Partial ? key.size() : std::string_view::npos;
  // low outlives each fetch: if 1000 buffered rows all sort before the key, the next round starts
  // at row 1000.
  for (size_t low = 0;;) {
    // The first buffered row at or after low that does not sort before the key.
    size_t high = Count_;
    if (oneText) {
      low = column.LowerBoundText(key, prefix, Order_.front().Descending, low, high);
      if (low < Count_) {
        if (!column.TextEquals(low, key, prefix))
          return false;
        Current_ = low;
        return true;
      }
      // Here low equals Count_, so the halving loop below has nothing to do and the next batch is
      // fetched.
      high = low;
    }
    // Rows below low sort before the key, rows from high on do not. Seeking 30 in 10, 20, 30, 40
    // tries row 2, then row 1, and ends with low = 2.
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (CompareRowToKey(mid, Matcher) < 0)
        low = mid + 1;
      else
        high = mid;
    }
    if (low < Count_) {
      // This is the first row not before the key; if it differs, no later row can match either.
      if (CompareRowToKey(low, Matcher) != 0)
        return false;
      Current_ = low;
      return true;
    }
    // Every buffered row sorts before the key; rows still to come sort after them.
    if (!FetchBatch())
      return false;
  }
}

// ---- the data set's hooks

void TIBCustomDataSet::InternalOpen() {
  Order_.clear();
  NextBatch_ = BatchSize;
  // Runs before the columns are made, since their number and kinds are read from FieldDefs
  // afterwards. What it sets in Order_ or NextBatch_ is kept.
  OpenCursor();
  Columns_.clear();
  for (const db::TFieldDef& def : FieldDefs())
    Columns_.emplace_back(db::IsStringType(def.DataType) || def.DataType == db::TFieldType::ftBlob);
  Count_ = 0;
  Current_ = 0;
  AllFetched_ = false;
}

void TIBCustomDataSet::InternalClose() {
  CloseCursor();
  ClearBuffer();
  Columns_.clear();
  Order_.clear();
  // Keeps FetchBatch from asking a closed cursor for rows.
  AllFetched_ = true;
}

bool TIBCustomDataSet::InternalFirst() {
  if (Count_ == 0 && !FetchBatch())
    return false;
  Current_ = 0;
  return true;
}

bool TIBCustomDataSet::InternalLast() {
  while (FetchBatch()) {
  }
  if (Count_ == 0)
    return false;
  Current_ = Count_ - 1;
  return true;
}

bool TIBCustomDataSet::InternalNext() {
  if (Current_ + 1 >= Count_)
    FetchBatch();
  // Tested again because the batch may have brought nothing; the cursor then stays where it is.
  if (Current_ + 1 >= Count_)
    return false;
  ++Current_;
  return true;
}

bool TIBCustomDataSet::InternalPrior() {
  if (Current_ == 0)
    return false;
  --Current_;
  return true;
}

int64_t TIBCustomDataSet::InternalRecNo() {
  return static_cast<int64_t>(Current_) + 1;
}

int64_t TIBCustomDataSet::InternalRecordCount() {
  // The count is known only once all rows are buffered, so asking for it fetches the whole result.
  while (FetchBatch()) {
  }
  return static_cast<int64_t>(Count_);
}

rtl::Variant TIBCustomDataSet::InternalGetValue(int FieldIndex) const {
  if (Count_ == 0)
    return rtl::Null();
  return Columns_[static_cast<size_t>(FieldIndex)].Get(Current_);
}

db::TBookmark TIBCustomDataSet::InternalGetBookmark() {
  // A bookmark is a plain row position, so it stands for the same row only while the buffer is not
  // sorted anew or refilled.
  return rtl::Variant(static_cast<int64_t>(Current_));
}

bool TIBCustomDataSet::InternalGotoBookmark(const db::TBookmark& Bookmark) {
  if (Bookmark.VarType() != rtl::TVarType::Int64)
    return false;
  const int64_t row = Bookmark.RawInt64();
  // Only rows already buffered can be reached; nothing is fetched for a bookmark.
  if (row < 0 || static_cast<uint64_t>(row) >= Count_)
    return false;
  Current_ = static_cast<size_t>(row);
  return true;
}

bool TIBCustomDataSet::InternalLocate(const db::TKeyMatcher& Matcher) {
  if (SearchableByHalves(Matcher))
    return LocateByHalves(Matcher);
  const auto& parts = Matcher.Parts();
  const TColumn& first = Columns_[static_cast<size_t>(parts.front().FieldIndex)];
  // Scan the buffered rows a column at a time; fetch the next batch only when they run out.
  for (size_t row = 0;;) {
    // The first part picks candidate rows and the other parts are tested on those alone. row keeps
    // its value across batches, so no row is scanned twice.
    for (; (row = first.FindFirst(Matcher, 0, row, Count_)) < Count_; ++row) {
      bool rest = true;
      for (size_t i = 1; rest && i < parts.size(); ++i)
        rest = Columns_[static_cast<size_t>(parts[i].FieldIndex)].Matches(Matcher, i, row);
      if (rest) {
        Current_ = row;
        return true;
      }
    }
    if (!FetchBatch())
      return false;
  }
}

// ---- application rows

TIBBufferDataSet::TIBBufferDataSet(vcl::TComponent* Owner) : TIBCustomDataSet(Owner) {}

TIBBufferDataSet::~TIBBufferDataSet() = default;

void TIBBufferDataSet::AppendRecord(std::span<const rtl::Variant> Values) {
  CheckBrowseMode();
  if (Values.size() > static_cast<size_t>(FieldCount()))
    db::DatabaseError(DisplayName(), "AppendRecord got " + std::to_string(Values.size()) +
                                         " values for " + std::to_string(FieldCount()) + " fields");
  // Convert every value before touching the buffer, so that a refused value appends nothing.
  std::vector<rtl::Variant> row(static_cast<size_t>(FieldCount()), rtl::Null());
  for (size_t i = 0; i < Values.size(); ++i)
    row[i] = Fields(static_cast<int>(i)).Coerce(Values[i]);
  // The row goes to the end whatever the index says; Last then makes it the current one.
  AppendRow(row);
  Last();
}

void TIBBufferDataSet::IndexOrderChanged() {
  if (!Active())
    return;
  const db::TIndexDef* def = IndexDefs().FindIndex(IndexName());
  std::string caseIns, desc;
  if (def != nullptr) {
    // An index-wide option covers all the fields of the index; without it only those listed apart
    // count. With no definition both lists stay empty, giving an ascending, case-sensitive sort.
    caseIns = def->Options.Contains(db::TIndexOption::ixCaseInsensitive) ? def->Fields
                                                                         : def->CaseInsFields;
    desc = def->Options.Contains(db::TIndexOption::ixDescending) ? def->Fields : def->DescFields;
  }
  SortBuffer(ActiveIndexFields(), caseIns, desc);
  First();
}

} // namespace ib
