// Key searches over a data set's records: the options of Locate, the matcher that one exact
// search compiles its key into, and the one nearest searches keep their best record in. Both
// convert every key value to its field's type once, so that testing a record is comparisons.
// An exact search's matcher lives on the caller's stack and keeps a key of up to two fields in
// place, so that a search of the usual kind allocates nothing of its own.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/db/FieldType.h>
#include <quorvel/rtl/Set.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class TField;

enum class TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = rtl::TSet<TLocateOption>;

// The exact search's key: tests whether a record's key fields equal the wanted values, each
// converted once to its field's type.
class QV_DB_EXPORT TKeyMatcher {
public:
  // How a part tests a value, decided once when the part is added.
  enum class TMatch : uint8_t {
    Never,   // the key is beyond what the field holds: nothing matches
    Null,    // only Null matches
    Bytes,   // text equal byte for byte
    Integer, // a 32-bit integer equal to the key
    General, // everything else: prefixes, folding, padding, other types
  };

  // One condition: a field of the record and the value it must match.
  struct Part {
    TMatch Match = TMatch::General;              // how values are tested
    int FieldIndex = 0;                          // which field of the record
    TFieldType DataType = TFieldType::ftUnknown; // that field's type
    rtl::Variant Key;             // the key as it compares (TField::SearchKey; Null for Null)
    std::string FoldedKey;        // for text compared without case: the folded key
    bool CaseInsensitive = false; // text compares by case folding
    bool Partial = false;         // text matches when it starts with the key
    bool Unmatchable = false;     // no value of the field equals the key: nothing matches
  };

  // Adds the condition "Field equals Key"; CaseInsensitive and Partial apply to text fields
  // only. The key compares exactly as written (TField::SearchKey): one beyond what the field
  // holds (longer text, more places than its scale, a date with a time of day) makes the part
  // unmatchable; one the field's type cannot hold raises the field's rtl::EConvertError. The
  // first InlineParts parts are kept in place; a longer key moves them all to the heap once.
  void Add(const TField& Field, const rtl::Variant& Key, bool CaseInsensitive, bool Partial);

  // The conditions in the order added; valid until the next Add.
  std::span<const Part> Parts() const noexcept {
    return More_.empty() ? std::span<const Part>(Inline_, Count_) : std::span<const Part>(More_);
  }
  bool Empty() const noexcept { return Count_ == 0; }
  // True when some part can never match, so a search can answer false at once.
  bool Unmatchable() const noexcept { return Unmatchable_; }

  // True when Value (a value of the part's field) meets part I's condition.
  bool Matches(size_t I, const rtl::Variant& Value) const {
    const Part& p = Parts()[I];
    switch (p.Match) {
    case TMatch::Never:
      return false;
    case TMatch::Null:
      return Value.IsNull();
    case TMatch::Bytes:
      return Value.VarType() == rtl::TVarType::String && Value.StringView() == p.Key.StringView();
    case TMatch::Integer:
      return Value.VarType() == rtl::TVarType::Integer && Value.RawInteger() == p.Key.RawInteger();
    case TMatch::General:
      break;
    }
    return MatchesGeneral(p, Value);
  }

  // True when Text, a value of part I's field that is not Null, meets part I's condition.
  bool MatchesText(size_t I, std::string_view Text) const {
    const Part& p = Parts()[I];
    switch (p.Match) {
    case TMatch::Bytes:
      return Text == p.Key.StringView();
    case TMatch::General:
      return MatchesGeneral(p, rtl::Variant(Text));
    default:
      return false;
    }
  }

private:
  static bool MatchesGeneral(const Part& P, const rtl::Variant& Value);

  // The parts a key of one or two fields (nearly every search) needs, held in place.
  static constexpr size_t InlineParts = 2;

  Part Inline_[InlineParts]; // the conditions while there are at most InlineParts of them
  std::vector<Part> More_;   // every condition once there are more; empty until then
  size_t Count_ = 0;         // conditions added; a record must meet all of them
  bool Unmatchable_ = false; // some condition can never be met
};

// One field of a nearest search, in the order of the data set's current index.
struct TNearestKey {
  const TField* Field;  // the index field
  rtl::Variant Key;     // the wanted value, as typed (converted to the field's type)
  bool CaseInsensitive; // text compares by case folding
  bool Descending;      // the index orders the field from high to low
};

// The nearest search's key: of the records offered, it keeps the first whose key, in the order
// of an index (per field ascending or descending, text with or without case), is the least key
// not below the wanted one. A search offers every record in turn; each offer reads the record's
// key fields once and walks them once, against the wanted key and the best key so far together,
// stopping at the first field that decides both.
class QV_DB_EXPORT TNearestMatcher {
public:
  // Adds the next key field: Key as it compares (TField::SearchKey, raising rtl::EConvertError
  // when the field's type cannot hold it); CaseInsensitive applies to text; Descending reverses the
  // field's order.
  void Add(const TField& Field, const rtl::Variant& Key, bool CaseInsensitive, bool Descending);

  // Reads the key of the data set's current record and answers true when it becomes the best
  // so far: not below the wanted key and below the best one (an equal key keeps the earlier).
  bool Offer();
  // True once a record was kept.
  bool HasBest() const noexcept { return HasBest_; }
  // True when the record kept has exactly the wanted key: no later record can be nearer.
  bool Exact() const noexcept { return Exact_; }

private:
  // One key field: the field, the wanted value and how the index orders it.
  struct Part {
    const TField* Field;  // the key field, read from the current record
    rtl::Variant Key;     // the wanted value, of the field's type
    bool CaseInsensitive; // text compares by case folding
    bool Descending;      // the index sorts this field from high to low
  };
  // The order of A against B in part I's direction.
  int Order(size_t I, const rtl::Variant& A, const rtl::Variant& B) const;

  std::vector<Part> Parts_;         // the key fields in index order
  std::vector<rtl::Variant> Best_;  // the key of the record kept
  std::vector<rtl::Variant> Offer_; // the key of the record being offered
  bool HasBest_ = false;
  bool Exact_ = false;
};

} // namespace db
