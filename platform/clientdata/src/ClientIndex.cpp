// Maintained indexes: building, comparing and positioning.
#include "ClientIndex.h"
#include "LargeArray.h"
#include "SearchByHalves.h"

#include <quorvel/db/Compare.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>

namespace cds {
namespace {

int Sign(int C) noexcept {
  return (C > 0) - (C < 0);
}

// Text as case-insensitive fields compare it, into Out (its storage reused): ASCII folds by
// lowering its capitals in place, anything else through rtl::FoldCase.
void FoldInto(std::string_view Text, std::string& Out) {
  Out.assign(Text);
  for (char& c : Out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      Out = rtl::FoldCase(Text);
      return;
    }
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
}

// The order of two texts' folded forms, as FoldCase(A).compare(FoldCase(B)), without folding
// ASCII: an ASCII character folds to its lower case, and any other character folds to text that
// is not ASCII, so bytes compare lowered up to the first byte that is not ASCII, where ICU
// takes over.
int CompareFoldedText(std::string_view A, std::string_view B) {
  const size_t common = std::min(A.size(), B.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char a = static_cast<unsigned char>(A[i]);
    const unsigned char b = static_cast<unsigned char>(B[i]);
    if ((a | b) & 0x80)
      return Sign(rtl::FoldCase(A).compare(rtl::FoldCase(B)));
    const unsigned char la = (a >= 'A' && a <= 'Z') ? a + ('a' - 'A') : a;
    const unsigned char lb = (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
    if (la != lb)
      return la < lb ? -1 : 1;
  }
  if (A.size() == B.size())
    return 0;
  // One is a prefix of the other; whatever follows folds to something: the shorter first.
  return A.size() < B.size() ? -1 : 1;
}

// A row's summary of a key field's value, for checking an order: wherever two summaries
// differ and neither is NoSummary, they order as the values do (ascending). Null is 0; text
// is its first 8 bytes (ASCII lowered for a case-insensitive field, whose text must be ASCII
// there), zero-padded, as a big-endian number; whole numbers are their value, offset so that
// the least is 0. Floating point values, and text folded beyond ASCII, have none.
constexpr uint64_t NoSummary = UINT64_MAX;

// The summary of a non-null text whose first 8 bytes, zero-padded, are Head8 (big-endian).
[[gnu::always_inline]] inline uint64_t TextSummary(uint64_t Head8, bool CaseInsensitive) {
  if (!CaseInsensitive)
    return Head8;
  constexpr uint64_t high = 0x8080808080808080u;
  if (Head8 & high)
    return NoSummary;
  // Every byte is ASCII: lower the capitals of all eight at once. A byte's top bit is set by
  // adding 0x3f when it is 'A' or above, and by adding 0x25 when it is above 'Z'; neither sum
  // carries into the next byte.
  const uint64_t capital = (Head8 + 0x3f3f3f3f3f3f3f3fu) & ~(Head8 + 0x2525252525252525u) & high;
  return Head8 | (capital >> 2);
}

[[gnu::always_inline]] inline uint64_t Summary(const TRecordStore& Store, uint32_t Row,
                                               const TKeyField& Field) {
  if (Store.IsNull(Row, Field.Field))
    return 0;
  if (Store.IsWhole(Field.Field))
    return static_cast<uint64_t>(Store.Whole(Row, Field.Field)) ^ (uint64_t{1} << 63);
  if (!Store.IsText(Field.Field))
    return NoSummary;
  return TextSummary(Store.TextHead8(Row, Field.Field), Field.CaseInsensitive);
}

// Summary of the text slot at Slot, when no text of the store is longer than a slot holds.
[[gnu::always_inline]] inline uint64_t SlotSummary(const std::byte* Slot, bool CaseInsensitive) {
  if (Load<uint32_t>(Slot) == TTextSlot::NullSize)
    return 0;
  return TextSummary(__builtin_bswap64(Load<uint64_t>(Slot + offsetof(TTextSlot, Head))),
                     CaseInsensitive);
}

// The rows from which the check of a stored order runs in ParallelChecks parts at once on the
// load's crew (Crew.h): below, waking the helpers would cost more than it saves.
constexpr size_t ParallelCheckFrom = 65536;
constexpr size_t ParallelChecks = 4;

// The rows from which a search fetches the memory of its next steps ahead: 16 bytes of key
// and 4 of row number per row, some 640 KiB, about what the second-level cache holds.
constexpr size_t FetchAheadFrom = 32768;

bool Listed(const std::vector<std::string>& Names, const std::string& Name) {
  return std::any_of(Names.begin(), Names.end(),
                     [&](const std::string& n) { return db::SameFieldName(n, Name); });
}

} // namespace

// ---- TKeyValues

void TKeyValues::Clear() noexcept {
  for (TValue& value : Values_) {
    value.IsText = false;
    if (!value.Value.IsNull())
      value.Value = rtl::Null();
  }
}

void TKeyValues::Set(size_t Field, const rtl::Variant& Value) {
  TValue& value = Values_[Field];
  if (Value.VarType() != rtl::TVarType::String) {
    value.IsText = false;
    value.Value = Value;
    return;
  }
  value.IsText = false;
  if (!value.Value.IsNull())
    value.Value = rtl::Null();
  const std::string_view text = Value.StringView();
  value.Text.assign(text);
  // The probe's words come from the caller's bytes, written long ago: read from the copy just
  // made, they would wait for its overlapping writes to land.
  value.Probe = TTextProbe(text);
  value.Probe.Text = value.Text;
  value.IsText = true;
}

rtl::Variant TKeyValues::Get(size_t Field) const {
  const TValue& value = Values_[Field];
  return value.IsText ? rtl::Variant(value.Text) : value.Value;
}

// ---- TSearchKey

std::string TSearchKey::Display() const {
  std::string text = "(";
  for (size_t i = 0; i < Parts.size(); ++i) {
    if (i > 0)
      text += ", ";
    const TPart& part = Parts[i];
    text += part.IsNull   ? std::string("Null")
            : part.IsText ? rtl::Variant(part.Text.Text).ToDisplay()
                          : part.Value->ToDisplay();
  }
  return text + ")";
}

// ---- TClientIndex

TClientIndex::TClientIndex(std::string Name, std::string FieldNames, std::vector<TKeyField> Fields,
                           bool Unique)
    : Name_(std::move(Name)), FieldNames_(std::move(FieldNames)), Fields_(std::move(Fields)),
      Unique_(Unique) {}

namespace {

// Makes Part the key value Value for a column of Store's field Field.
void ValuePart(TSearchKey::TPart& Part, const TRecordStore& Store, int Field,
               const rtl::Variant& Value) noexcept {
  Part.Value = &Value;
  Part.IsNull = Value.IsNull() || Value.IsEmpty();
  Part.IsText = Value.VarType() == rtl::TVarType::String;
  Part.Text = Part.IsText ? TTextProbe(Value.StringView()) : TTextProbe();
  const rtl::TVarType type = Value.VarType();
  Part.IsWhole =
      Store.IsInteger(Field) && (type == rtl::TVarType::Integer || type == rtl::TVarType::Int64);
  Part.Whole = type == rtl::TVarType::Integer ? Value.RawInteger()
               : Part.IsWhole                 ? Value.RawInt64()
                                              : 0;
}

} // namespace

void TClientIndex::FillKey(const TRecordStore& Store, std::span<const rtl::Variant> Values,
                           TSearchKey& Key) const {
  Key.Parts.resize(Fields_.size());
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const int field = Fields_[i].Field;
    ValuePart(Key.Parts[i], Store, field, Values[static_cast<size_t>(field)]);
  }
}

void TClientIndex::FillKey(const TRecordStore& Store, const TKeyValues& Values,
                           TSearchKey& Key) const {
  Key.Parts.resize(Fields_.size());
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const int field = Fields_[i].Field;
    const TKeyValues::TValue& value = Values[static_cast<size_t>(field)];
    TSearchKey::TPart& part = Key.Parts[i];
    if (!value.IsText) {
      ValuePart(part, Store, field, value.Value);
      continue;
    }
    if (!Store.IsText(field)) {
      // Text for a column of another type compares as variants do: by kind.
      Key.Owned.resize(std::max(Key.Owned.size(), Fields_.size()));
      Key.Owned[i] = rtl::Variant(value.Text);
      ValuePart(part, Store, field, Key.Owned[i]);
      continue;
    }
    part.Value = nullptr;
    part.IsNull = false;
    part.IsText = true;
    part.IsWhole = false;
    part.Text = value.Probe;
  }
}

TSearchKey TClientIndex::KeyOfValues(const TRecordStore& Store,
                                     std::span<const rtl::Variant> Values) const {
  TSearchKey key;
  FillKey(Store, Values, key);
  return key;
}

TSearchKey TClientIndex::KeyOfRow(const TRecordStore& Store, uint32_t Row) const {
  TSearchKey key;
  key.Owned.resize(static_cast<size_t>(Store.FieldCount()));
  for (const TKeyField& f : Fields_)
    key.Owned[static_cast<size_t>(f.Field)] = Store.Value(Row, f.Field);
  FillKey(Store, key.Owned, key);
  return key;
}

int TClientIndex::Compare(const TRecordStore& Store, uint32_t Row, const TSearchKey& Key) const {
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TKeyField& f = Fields_[i];
    const TSearchKey::TPart& part = Key.Parts[i];
    int c;
    if (part.IsWhole) {
      if (Store.IsNull(Row, f.Field)) {
        c = -1;
      } else {
        const int64_t stored = Store.Whole(Row, f.Field);
        c = (stored > part.Whole) - (stored < part.Whole);
      }
    } else if (!Store.IsText(f.Field))
      c = db::CompareValues(Store.Value(Row, f.Field), *part.Value);
    else if (part.IsNull)
      c = Store.IsNull(Row, f.Field) ? 0 : 1;
    else if (!part.IsText)
      c = db::CompareValues(Store.Value(Row, f.Field), *part.Value); // orders by kind
    else if (!f.CaseInsensitive)
      c = Sign(Store.CompareText(Row, f.Field, part.Text));
    else if (Store.IsNull(Row, f.Field))
      c = -1;
    else // the order of rtl::CompareText, folding only what is not ASCII
      c = CompareFoldedText(Store.Text(Row, f.Field), part.Text.Text);
    if (c != 0)
      return f.Descending ? -c : c;
  }
  return 0;
}

template <class Before>
uint32_t TClientIndex::Search(Before&& IsBefore, const TRecordStore& Store) const {
  const uint32_t* rows = Rows_.data();
  const int field = Fields_[0].Field;
  auto before = [&](size_t p) { return IsBefore(rows[p]); };
  // A small index and its keys stay in the nearer caches, where fetching ahead only adds
  // work to every step.
  if (Rows_.size() < FetchAheadFrom)
    return static_cast<uint32_t>(SearchByHalves(
        Rows_.size(), before, [](size_t) {}, [](size_t) {}));
  return static_cast<uint32_t>(SearchByHalves(
      Rows_.size(), before, [&](size_t p) { Store.Prefetch(rows[p], field); },
      [&](size_t p) { __builtin_prefetch(rows + p); }));
}

bool TClientIndex::IsPlainText(const TRecordStore& Store, const TSearchKey& Key) const noexcept {
  return Fields_.size() == 1 && Store.IsText(Fields_[0].Field) && !Fields_[0].CaseInsensitive &&
         Key.Parts[0].IsText;
}

const TTextProbe* TClientIndex::PlainTextProbe(const TRecordStore& Store,
                                               const TKeyValues& Values) const noexcept {
  if (Fields_.size() != 1 || Fields_[0].CaseInsensitive || !Store.IsText(Fields_[0].Field))
    return nullptr;
  const TKeyValues::TValue& value = Values[static_cast<size_t>(Fields_[0].Field)];
  return value.IsText ? &value.Probe : nullptr;
}

uint32_t TClientIndex::LowerBoundText(const TRecordStore& Store, const TTextProbe& Probe) const {
  const int field = Fields_[0].Field;
  const bool descending = Fields_[0].Descending;
  if (const std::byte* base = Store.SingleChunkSlots(field)) {
    auto at = [base](uint32_t row) { return base + size_t{row} * sizeof(TTextSlot); };
    if (descending)
      return Search([&](uint32_t row) { return Store.CompareTextSlot(at(row), Probe) > 0; }, Store);
    return Search([&](uint32_t row) { return Store.CompareTextSlot(at(row), Probe) < 0; }, Store);
  }
  if (descending)
    return Search([&](uint32_t row) { return Store.CompareText(row, field, Probe) > 0; }, Store);
  return Search([&](uint32_t row) { return Store.CompareText(row, field, Probe) < 0; }, Store);
}

uint32_t TClientIndex::LowerBound(const TRecordStore& Store, const TSearchKey& Key) const {
  // The common search, one text field by bytes, compares slots without leaving the loop.
  if (IsPlainText(Store, Key))
    return LowerBoundText(Store, Key.Parts[0].Text);
  return Search([&](uint32_t row) { return Compare(Store, row, Key) < 0; }, Store);
}

int64_t TClientIndex::FindKey(const TRecordStore& Store, const TSearchKey& Key) const {
  const uint32_t pos = LowerBound(Store, Key);
  if (pos >= Rows_.size())
    return -1;
  const bool equal = IsPlainText(Store, Key)
                         ? Store.CompareText(Rows_[pos], Fields_[0].Field, Key.Parts[0].Text) == 0
                         : Compare(Store, Rows_[pos], Key) == 0;
  return equal ? static_cast<int64_t>(pos) : -1;
}

uint32_t TClientIndex::LowerBound(const TRecordStore& Store, const TKeyValues& Values,
                                  TSearchKey& Scratch) const {
  if (const TTextProbe* probe = PlainTextProbe(Store, Values))
    return LowerBoundText(Store, *probe);
  FillKey(Store, Values, Scratch);
  return LowerBound(Store, Scratch);
}

int64_t TClientIndex::FindKey(const TRecordStore& Store, const TKeyValues& Values,
                              TSearchKey& Scratch) const {
  const TTextProbe* probe = PlainTextProbe(Store, Values);
  if (probe == nullptr) {
    FillKey(Store, Values, Scratch);
    return FindKey(Store, Scratch);
  }
  const uint32_t pos = LowerBoundText(Store, *probe);
  if (pos >= Rows_.size() || Store.CompareText(Rows_[pos], Fields_[0].Field, *probe) != 0)
    return -1;
  return pos;
}

uint32_t TClientIndex::UpperBound(const TRecordStore& Store, const TSearchKey& Key) const {
  return Search([&](uint32_t row) { return Compare(Store, row, Key) <= 0; }, Store);
}

int64_t TClientIndex::Find(const TRecordStore& Store, uint32_t Row) const {
  const TSearchKey key = KeyOfRow(Store, Row);
  for (size_t p = LowerBound(Store, key); p < Rows_.size(); ++p) {
    if (Rows_[p] == Row)
      return static_cast<int64_t>(p);
    if (Compare(Store, Rows_[p], key) != 0)
      break;
  }
  return -1;
}

int64_t TClientIndex::FindEqualOther(const TRecordStore& Store, const TSearchKey& Key,
                                     int64_t Except) const {
  for (size_t p = LowerBound(Store, Key); p < Rows_.size(); ++p) {
    if (Compare(Store, Rows_[p], Key) != 0)
      break;
    if (static_cast<int64_t>(Rows_[p]) != Except)
      return Rows_[p];
  }
  return -1;
}

template <class Folded>
int TClientIndex::CompareRows(const TRecordStore& Store, uint32_t A, uint32_t B,
                              Folded&& CompareFolded) const {
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TKeyField& f = Fields_[i];
    int c;
    if (Store.IsText(f.Field)) {
      const bool nullA = Store.IsNull(A, f.Field), nullB = Store.IsNull(B, f.Field);
      if (nullA || nullB)
        c = nullB - nullA;
      else if (f.CaseInsensitive)
        c = CompareFolded(i, A, B);
      else
        c = Sign(Store.Text(A, f.Field).compare(Store.Text(B, f.Field)));
    } else if (Store.IsWhole(f.Field)) {
      c = Store.CompareWhole(A, B, f.Field);
    } else {
      c = db::CompareValues(Store.Value(A, f.Field), Store.Value(B, f.Field));
    }
    if (c != 0)
      return f.Descending ? -c : c;
  }
  return 0;
}

std::optional<uint32_t> TClientIndex::Build(const TRecordStore& Store) {
  // Case-insensitive text is folded once per row for the sort, not once per comparison.
  std::vector<std::vector<std::string>> folded(Fields_.size());
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TKeyField& f = Fields_[i];
    if (!f.CaseInsensitive || !Store.IsText(f.Field))
      continue;
    folded[i].resize(Store.SlotCount());
    for (uint32_t row : Store.Order())
      if (!Store.IsNull(row, f.Field))
        FoldInto(Store.Text(row, f.Field), folded[i][row]);
  }
  auto foldedText = [&](size_t Part, uint32_t A, uint32_t B) {
    return Sign(folded[Part][A].compare(folded[Part][B]));
  };
  Rows_.assign(Store.Order().begin(), Store.Order().end());
  std::stable_sort(Rows_.begin(), Rows_.end(), [&](uint32_t a, uint32_t b) {
    return CompareRows(Store, a, b, foldedText) < 0;
  });
  if (Unique_)
    for (size_t p = 1; p < Rows_.size(); ++p)
      if (CompareRows(Store, Rows_[p - 1], Rows_[p], foldedText) == 0)
        return Rows_[p];
  return std::nullopt;
}

template <class SummaryOf, class FetchAhead>
void TClientIndex::CheckOrder(const TRecordStore& Store, const std::vector<uint32_t>& Rows,
                              size_t First, size_t Last, SummaryOf&& SummaryOfRow,
                              FetchAhead&& Fetch, TOrderCheck& Check) const {
  const uint32_t count = static_cast<uint32_t>(Rows.size());
  const TKeyField& lead = Fields_[0];
  std::vector<uint64_t>& seen = Check.Seen;
  seen.assign((size_t{count} + 63) / 64, 0);
  auto foldedText = [&](size_t Part, uint32_t A, uint32_t B) {
    const int field = Fields_[Part].Field;
    return CompareFoldedText(Store.Text(A, field), Store.Text(B, field));
  };
  constexpr size_t ahead = 32;
  // A small order's rows lie in the cache already: fetching them ahead only costs.
  const size_t fetchEnd = count < FetchAheadFrom ? 0 : Last;
  const uint32_t* rows = Rows.data();
  // The row before the range is compared with its first; the range that holds it checks that
  // it is a row at all.
  uint32_t before = First > 0 ? rows[First - 1] : 0; // the row at the position before
  if (before >= count) {
    Check.Permutation = false;
    return;
  }
  uint64_t previous = First > 0 ? SummaryOfRow(before) : 0; // its summary
  for (size_t p = First; p < Last; ++p) {
    if (p + ahead < fetchEnd)
      Fetch(std::min(rows[p + ahead], count - 1));
    const uint32_t row = rows[p];
    if (row >= count || ((seen[row >> 6] >> (row & 63)) & 1)) {
      Check.Permutation = false;
      return;
    }
    seen[row >> 6] |= uint64_t{1} << (row & 63);
    const uint64_t current = SummaryOfRow(row);
    if (p > 0 && Check.FaultAt == SIZE_MAX) {
      if (previous != current && previous != NoSummary && current != NoSummary) {
        if (lead.Descending ? previous < current : previous > current)
          Check.Fault(p, TAdoption::OutOfOrder);
      } else {
        const int c = CompareRows(Store, before, row, foldedText);
        if (c > 0)
          Check.Fault(p, TAdoption::OutOfOrder);
        else if (c == 0 && Unique_)
          Check.Fault(p, TAdoption::Repeats);
      }
    }
    before = row;
    previous = current;
  }
}

template <class SummaryOf, class FetchAhead>
TClientIndex::TAdoption
TClientIndex::CheckOrder(const TRecordStore& Store, const std::vector<uint32_t>& Rows,
                         SummaryOf&& SummaryOfRow, FetchAhead&& Fetch, TCrew& Crew) const {
  const size_t count = Rows.size();
  const size_t parts = count < ParallelCheckFrom ? 1 : ParallelChecks;
  std::vector<TOrderCheck> checks(parts);
  Crew.Run(parts, [&](size_t Part, size_t) {
    CheckOrder(Store, Rows, count * Part / parts, count * (Part + 1) / parts, SummaryOfRow, Fetch,
               checks[Part]);
  });
  // Every row once: each part's rows once, and no row in two parts (then, as many positions as
  // rows, none is left out).
  std::vector<uint64_t>& all = checks[0].Seen;
  for (size_t part = 0; part < parts; ++part) {
    if (!checks[part].Permutation)
      return TAdoption::NotAPermutation;
    if (part == 0)
      continue;
    const std::vector<uint64_t>& seen = checks[part].Seen;
    for (size_t w = 0; w < all.size(); ++w) {
      if (all[w] & seen[w])
        return TAdoption::NotAPermutation;
      all[w] |= seen[w];
    }
  }
  // The first fault of key order, by position.
  for (const TOrderCheck& c : checks)
    if (c.FaultAt != SIZE_MAX)
      return c.FaultKind;
  return TAdoption::Adopted;
}

TClientIndex::TAdoption TClientIndex::Adopt(const TRecordStore& Store, std::vector<uint32_t> Rows,
                                            TCrew& Crew) {
  const uint32_t count = Store.RecordCount();
  if (Rows.size() != count || Store.SlotCount() != count)
    return TAdoption::NotAPermutation;
  // The check walks the order once, marking each row seen (a bit per row: every row once) and
  // comparing it with the one before, most often by a summary of the first key field alone
  // (Summary); equal keys may stand in any order, as edits leave them. The rows come in key
  // order, so the summaries are read at random, fetched well ahead. A column of whole numbers,
  // or of text when no text is longer than its slot, gives a row's summary from its slot
  // alone, one cache line, and is read where it lies. Otherwise the summaries are made first
  // in row order (one pass through the column) into an array (a large array, LargeArray.h),
  // so that a long text's arena is not read at random as well.
  const TKeyField& lead = Fields_[0];
  const bool shortText = Store.IsText(lead.Field) && !Store.HoldsLongText();
  // Text whose slots lie in one chunk (a smaller data set) is read at its slot's address.
  const std::byte* slots = shortText ? Store.SingleChunkSlots(lead.Field) : nullptr;
  TAdoption result;
  if (slots != nullptr) {
    const bool caseIns = lead.CaseInsensitive;
    result = CheckOrder(
        Store, Rows,
        [&](uint32_t Row) { return SlotSummary(slots + sizeof(TTextSlot) * Row, caseIns); },
        [&](uint32_t Row) { __builtin_prefetch(slots + sizeof(TTextSlot) * Row); }, Crew);
  } else if (const std::byte* whole =
                 Store.IsWhole(lead.Field) ? Store.SingleChunkSlots(lead.Field) : nullptr) {
    // So are whole numbers, as the type their slots hold.
    const uint64_t* nulls = Store.NullWords(lead.Field);
    result = Store.WithWholeType(lead.Field, [&]<class T>(T) {
      return CheckOrder(
          Store, Rows,
          [&](uint32_t Row) -> uint64_t {
            if ((nulls[Row >> 6] >> (Row & 63)) & 1)
              return 0;
            const int64_t value = Load<T>(whole + sizeof(T) * Row);
            return static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
          },
          [&](uint32_t Row) { __builtin_prefetch(whole + sizeof(T) * Row); }, Crew);
    });
  } else if (Store.IsWhole(lead.Field) || shortText) {
    result = CheckOrder(
        Store, Rows, [&](uint32_t Row) { return Summary(Store, Row, lead); },
        [&](uint32_t Row) { Store.Prefetch(Row, lead.Field); }, Crew);
  } else {
    const TLargeArray<uint64_t> summary = MakeLargeArray<uint64_t>(std::max<uint32_t>(count, 1));
    for (uint32_t row = 0; row < count; ++row)
      summary[row] = Summary(Store, row, lead);
    result = CheckOrder(
        Store, Rows, [&](uint32_t Row) { return summary[Row]; },
        [&](uint32_t Row) { __builtin_prefetch(&summary[Row]); }, Crew);
  }
  if (result == TAdoption::Adopted)
    Rows_ = std::move(Rows);
  return result;
}

std::unique_ptr<TClientIndex> MakeIndex(const db::TFieldDefs& Defs, const db::TIndexDef& Def,
                                        std::string_view Who) {
  const std::string what = Def.Name.empty() ? "index on fields " + rtl::Quoted(Def.Fields)
                                            : "index " + rtl::Quoted(Def.Name);
  if (Def.Options.Contains(db::TIndexOption::ixExpression))
    db::DatabaseError(Who, what + ": expression indexes are not supported");
  const std::vector<std::string> names = db::SplitFieldNames(Def.Fields);
  if (names.empty())
    db::DatabaseError(Who, what + " names no fields");
  const std::vector<std::string> desc = db::SplitFieldNames(Def.DescFields);
  const std::vector<std::string> caseIns = db::SplitFieldNames(Def.CaseInsFields);
  const bool allDesc = Def.Options.Contains(db::TIndexOption::ixDescending);
  const bool allCaseIns = Def.Options.Contains(db::TIndexOption::ixCaseInsensitive);
  std::vector<TKeyField> fields;
  for (const std::string& name : names) {
    const int field = Defs.IndexOf(name);
    if (field < 0)
      db::DatabaseError(Who, what + ": field " + rtl::Quoted(name) + " not found");
    // Binary data has no letter case: only the text types fold.
    const bool text = db::IsStringType(Defs.Items(field).DataType);
    fields.push_back(TKeyField{field, allDesc || Listed(desc, name),
                               text && (allCaseIns || Listed(caseIns, name))});
  }
  const bool unique = Def.Options.Contains(db::TIndexOption::ixUnique) ||
                      Def.Options.Contains(db::TIndexOption::ixPrimary);
  return std::make_unique<TClientIndex>(Def.Name, Def.Fields, std::move(fields), unique);
}

} // namespace cds
