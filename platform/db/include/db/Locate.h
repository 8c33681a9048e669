// Key searches over a data set's records: the options of Locate and the matcher that one
// search compiles its key into. The matcher resolves names, converts every key value to its
// field's type and folds text keys once, so that testing a record is only comparisons.
#pragma once

#include "db_export.h"

#include "db/FieldType.h"
#include "rtl/Set.h"
#include "rtl/Variant.h"

#include <string>
#include <vector>

namespace db {

class TField;

enum class TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = rtl::TSet<TLocateOption>;

class QV_DB_EXPORT TKeyMatcher {
public:
  struct Part {
    int FieldIndex;          // which field of the record
    TFieldType DataType;     // that field's type
    rtl::Variant Key;        // the key converted to the field's type (Null for a Null key)
    std::string FoldedKey;   // for text compared without case: the folded key
    bool CaseInsensitive;    // text compares by case folding
    bool Partial;            // text matches when it starts with the key
    bool Unmatchable;        // the key does not convert to the field's type: nothing matches
  };

  // Adds the condition "Field equals Key"; CaseInsensitive and Partial apply to text fields
  // only. A key that does not convert to the field's type makes the part unmatchable.
  void Add(const TField& Field, const rtl::Variant& Key, bool CaseInsensitive, bool Partial);

  const std::vector<Part>& Parts() const noexcept { return Parts_; }
  bool Empty() const noexcept { return Parts_.empty(); }
  // True when some part can never match, so a search can answer false at once.
  bool Unmatchable() const noexcept;

  // True when Value (a value of the part's field) meets part I's condition.
  bool Matches(size_t I, const rtl::Variant& Value) const;

private:
  std::vector<Part> Parts_; // the conditions, all of which a record must meet
};

} // namespace db
