// The maintained indexes of a client data set: a sorted array of 32-bit row numbers per index,
// kept in key order through every insert, edit and delete. Keys compare field by field in the
// order db::CompareValues defines (Null first, numbers numerically, text by bytes or by Unicode
// case folding), each field reversed when it is descending; records with equal keys keep the
// order they came in (natural order when the index is built, after their equals when added).
#pragma once

#include "Crew.h"
#include "RecordStore.h"

#include <quorvel/db/FieldDef.h>
#include <quorvel/db/IndexDefs.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cds {

struct TKeyField {
  int Field;            // the field's position in the record
  bool Descending;      // sorted from high to low
  bool CaseInsensitive; // text compared by case folding
};

// The search key a data set holds between SetKey and GotoKey: one value per field of the
// record, as the field coerced it. Text is copied into a buffer of the key's own, kept from
// search to search, so that a typed key shares no string block with the caller's variant and
// costs no reference count (nor, for text that fits the buffer, an allocation); the other
// field types' values are variants without a block, copied in place.
class TKeyValues {
public:
  struct TValue {
    rtl::Variant Value; // the value, when not text; Null for none
    std::string Text;   // the value, when text
    TTextProbe Probe;   // Text prepared for comparing with slots, when text
    bool IsText = false;
  };

  explicit TKeyValues(size_t Fields) : Values_(Fields) {}
  // Each probe refers to its own text: a key stays where it was made.
  TKeyValues(const TKeyValues&) = delete;
  TKeyValues& operator=(const TKeyValues&) = delete;
  size_t size() const noexcept { return Values_.size(); }
  const TValue& operator[](size_t Field) const noexcept { return Values_[Field]; }

  // Every field Null.
  void Clear() noexcept;
  // Field's value. Raises std::bad_alloc (for text larger than the buffer ever was); Field is
  // Null then.
  void Set(size_t Field, const rtl::Variant& Value);
  // Field's value as a variant; text in a block of its own.
  rtl::Variant Get(size_t Field) const;

private:
  std::vector<TValue> Values_; // in field order
};

// A key to search an index with: one value per key field, converted to the field's type, the
// text prepared for comparing with slots, whole numbers widened for comparing with their
// column. A key refers to the values it was filled from (a record buffer, the search key),
// which must outlive its use, or to values it holds itself (Owned). It can be moved, not
// copied.
struct TSearchKey {
  struct TPart {
    const rtl::Variant* Value = nullptr; // the key value, Null or Empty for Null; null for text
    TTextProbe Text;                     // the text when IsText
    int64_t Whole = 0;                   // the number when IsWhole
    bool IsText = false;                 // the value is text
    bool IsWhole = false;                // a whole number for a column of whole numbers
    bool IsNull = false;                 // the value is Null (or Empty)
  };
  std::vector<TPart> Parts;        // in key field order
  std::vector<rtl::Variant> Owned; // the values of a key made from a stored row, or text made a
                                   // variant for a column of another type

  TSearchKey() = default;
  TSearchKey(TSearchKey&&) noexcept = default;
  TSearchKey& operator=(TSearchKey&&) noexcept = default;
  TSearchKey(const TSearchKey&) = delete;
  TSearchKey& operator=(const TSearchKey&) = delete;

  // The key as a user reads it: "('Smith', 3)".
  std::string Display() const;
};

class TClientIndex {
public:
  // An index called Name (empty for the index of a field list) over FieldNames, as Fields.
  TClientIndex(std::string Name, std::string FieldNames, std::vector<TKeyField> Fields,
               bool Unique);

  const std::string& Name() const noexcept { return Name_; }
  const std::string& FieldNames() const noexcept { return FieldNames_; }
  const std::vector<TKeyField>& Fields() const noexcept { return Fields_; }
  bool Unique() const noexcept { return Unique_; }
  // The live rows in key order.
  const std::vector<uint32_t>& Rows() const noexcept { return Rows_; }

  // Sorts the store's live rows into key order. For a unique index it answers a row whose key
  // another row repeats, and then the index must not be used; otherwise nothing. Raises
  // std::bad_alloc.
  std::optional<uint32_t> Build(const TRecordStore& Store);
  // Takes Rows, an order read from a file, as the index's order when it is a key order of
  // the records: every live row once, each not sorting after the next, and (unique index) no
  // key twice. Equal keys may stand in any order, as edits leave them; every search then
  // answers as on a rebuilt index, up to which of equal records comes first. Linear: one
  // comparison per neighbour, so that a stored order is trusted for less than the sort would
  // cost. The store must hold rows 0 to RecordCount() - 1 (as after a load). A large order is
  // checked in parts on Crew. On anything but Adopted the index is unchanged.
  enum class TAdoption { Adopted, NotAPermutation, OutOfOrder, Repeats };
  TAdoption Adopt(const TRecordStore& Store, std::vector<uint32_t> Rows, TCrew& Crew);

  // Fills Key, reusing its storage, with the key of a record of Store whose field values are
  // Values (one per field of the record); Key refers to Values from then on. Copies no
  // variant and, once Key has held a key of this index, allocates nothing.
  void FillKey(const TRecordStore& Store, std::span<const rtl::Variant> Values,
               TSearchKey& Key) const;
  void FillKey(const TRecordStore& Store, const TKeyValues& Values, TSearchKey& Key) const;
  // The same as a new key.
  TSearchKey KeyOfValues(const TRecordStore& Store, std::span<const rtl::Variant> Values) const;
  // The key of a live row, holding its own values.
  TSearchKey KeyOfRow(const TRecordStore& Store, uint32_t Row) const;
  // Row against Key in index order: negative, zero or positive.
  int Compare(const TRecordStore& Store, uint32_t Row, const TSearchKey& Key) const;

  // The first position whose row does not sort before Key.
  uint32_t LowerBound(const TRecordStore& Store, const TSearchKey& Key) const;
  // LowerBound and FindKey of the search key Values (see TKeyValues). The common search, one
  // text field by its bytes, goes straight to the key's probe; any other fills Scratch with the
  // key first (Scratch then refers to Values).
  uint32_t LowerBound(const TRecordStore& Store, const TKeyValues& Values,
                      TSearchKey& Scratch) const;
  int64_t FindKey(const TRecordStore& Store, const TKeyValues& Values, TSearchKey& Scratch) const;
  // The first position whose row sorts after Key.
  uint32_t UpperBound(const TRecordStore& Store, const TSearchKey& Key) const;
  // The first position whose row's key equals Key, or -1 when there is none.
  int64_t FindKey(const TRecordStore& Store, const TSearchKey& Key) const;
  // The position of live row Row, or -1 when the index does not hold it.
  int64_t Find(const TRecordStore& Store, uint32_t Row) const;
  // A row other than Except whose key equals Key, or -1 when there is none.
  int64_t FindEqualOther(const TRecordStore& Store, const TSearchKey& Key, int64_t Except) const;

  // Maintenance: Reserve makes room for one more row (raising std::bad_alloc, nothing
  // changed); InsertAt and EraseAt then cannot fail.
  void Reserve() { ReserveOneMore(Rows_); }
  void InsertAt(uint32_t Pos, uint32_t Row) noexcept { Rows_.insert(Rows_.begin() + Pos, Row); }
  void EraseAt(uint32_t Pos) noexcept { Rows_.erase(Rows_.begin() + Pos); }
  void Clear() noexcept { Rows_.clear(); }

  size_t MemoryUsage() const noexcept {
    return sizeof(*this) + Rows_.capacity() * sizeof(uint32_t);
  }

private:
  // Row A against row B in index order; CompareFolded(part, A, B) orders the two rows' non-null
  // values of a case-insensitive text part.
  template <class Folded>
  int CompareRows(const TRecordStore& Store, uint32_t A, uint32_t B, Folded&& CompareFolded) const;
  // What the check of one part of a stored order found.
  struct TOrderCheck {
    std::vector<uint64_t> Seen;               // a bit per row the part lists
    bool Permutation = true;                  // no row past the last nor twice in the part
    size_t FaultAt = SIZE_MAX;                // the first position out of key order, if any
    TAdoption FaultKind = TAdoption::Adopted; // what is wrong there
    void Fault(size_t At, TAdoption Kind) noexcept {
      FaultAt = At;
      FaultKind = Kind;
    }
  };
  // Adopt's check of Rows, a permutation candidate of as many rows as Store holds: the
  // summary of a row's first key field is SummaryOfRow(Row), and Fetch(Row) asks for it ahead
  // of its use. A large order is checked in parts at once (ParallelChecks) on Crew, and their
  // findings joined: NotAPermutation when any row is past the last or listed twice, else the
  // first fault of key order by position, else Adopted; the same verdict whatever the parts.
  // Raises what a comparison raises (std::bad_alloc).
  template <class SummaryOf, class FetchAhead>
  TAdoption CheckOrder(const TRecordStore& Store, const std::vector<uint32_t>& Rows,
                       SummaryOf&& SummaryOfRow, FetchAhead&& Fetch, TCrew& Crew) const;
  // The check of positions [First, Last) of Rows into Check: each listed row marked, each
  // compared with the one before it (the first with the row before the part).
  template <class SummaryOf, class FetchAhead>
  void CheckOrder(const TRecordStore& Store, const std::vector<uint32_t>& Rows, size_t First,
                  size_t Last, SummaryOf&& SummaryOfRow, FetchAhead&& Fetch,
                  TOrderCheck& Check) const;
  // True when Key searches one case-sensitive text field with text.
  bool IsPlainText(const TRecordStore& Store, const TSearchKey& Key) const noexcept;
  // The probe of Values' text when they search one case-sensitive text field with text, else
  // null.
  const TTextProbe* PlainTextProbe(const TRecordStore& Store,
                                   const TKeyValues& Values) const noexcept;
  // LowerBound of one case-sensitive text field for Probe: the slots compared in the loop.
  uint32_t LowerBoundText(const TRecordStore& Store, const TTextProbe& Probe) const;
  // The first position in [0, Rows().size()] whose row is not Before the key; Before must be
  // false from some position on.
  template <class Before> uint32_t Search(Before&& IsBefore, const TRecordStore& Store) const;

  std::string Name_;              // the index definition's name; empty for a field list
  std::string FieldNames_;        // its fields, "A;B"
  std::vector<TKeyField> Fields_; // its key fields in key order
  bool Unique_;                   // no two rows may have equal keys
  std::vector<uint32_t> Rows_;    // live rows in key order
};

// Makes an (unbuilt) index for Def over the fields Defs describes: the fields of Def.Fields,
// each descending when Def has ixDescending or names it in DescFields, each text field
// case-insensitive when Def has ixCaseInsensitive or names it in CaseInsFields; unique for
// ixUnique and ixPrimary. Raises EDatabaseError naming the index (the field list when Def has
// no name) and prefixed by Who (the data set, when not empty) for a field Defs lacks, no
// fields at all, or an expression index.
std::unique_ptr<TClientIndex> MakeIndex(const db::TFieldDefs& Defs, const db::TIndexDef& Def,
                                        std::string_view Who);

} // namespace cds
