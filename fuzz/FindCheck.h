// What a keyed search on a real engine must answer, worked out by the platform's own
// comparisons (db::TKeyMatcher, db::TNearestMatcher) over the data set's records, for the find
// index targets to hold the engines' answers against: a record found matches the key, and the
// nearest record is the first one not below it. Where the engine decides a field's match (a
// collation that ignores case), a target says so through a TEngineMatch.
#pragma once

#include "FuzzInput.h"

#include <quorvel/Quorvel7/Qvlindex.h>
#include <quorvel/db/DataSet.h>
#include <quorvel/db/Locate.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvfuzz {

// Aborts, naming the broken invariant and its line, unless it holds.
#define QVFUZZ_CHECK(Invariant) qvfuzz::Check((Invariant), #Invariant, __FILE__, __LINE__)

inline void Check(bool Holds, const char* What, const char* File, int Line) {
  if (Holds)
    return;
  std::fprintf(stderr, "invariant broken at %s:%d: %s\n", File, Line, What);
  std::abort();
}

// Every index field of Index, in key order.
inline std::vector<Qvlindex::TIndexFieldDef> IndexFields(Qvlindex::TQVIndexDefs& Index) {
  std::vector<Qvlindex::TIndexFieldDef> fields;
  const int count = Index.GetCount();
  for (int i = 0; i < count; ++i)
    fields.push_back(Index.GetItem(i));
  return fields;
}

// The values a key gives its leading fields: the elements of a one-dimensional array, else the
// key itself.
inline std::vector<rtl::Variant> KeyValues(const rtl::Variant& Key) {
  if (Key.IsArray() && rtl::VarArrayDimCount(Key) == 1) {
    const auto values = rtl::VarArrayElements(Key);
    return {values.begin(), values.end()};
  }
  return {Key};
}

// The values the base module's searches give the index fields: element i of the array for
// index field i, from 0 up to the array's high bound and the field count. Raises
// rtl::EVariantError as the searches do for a key that is no array or lacks an element.
inline std::vector<rtl::Variant> BaseKeyValues(const rtl::Variant& Key, size_t FieldCount) {
  std::vector<rtl::Variant> values;
  const int32_t high = rtl::VarArrayHighBound(Key, 1);
  for (int32_t i = 0; i <= high && static_cast<size_t>(i) < FieldCount; ++i)
    values.push_back(rtl::VarArrayGet(Key, {i}));
  return values;
}

// Where the cursor stands: the value of its ID field, or -1 at the end (or in an empty set).
inline int64_t Where(db::TDataSet& Set) {
  return Set.Eof() ? -1 : Set.FieldByName("ID").AsLargeInt();
}

// Whether the current record's value of Fields[I] matches Value (by prefix when Partial) as
// the engine decides it, for a search over Fields; nothing where the platform decides.
using TEngineMatch =
    std::function<std::optional<bool>(std::span<const Qvlindex::TIndexFieldDef> Fields, size_t I,
                                      const rtl::Variant& Value, bool Partial)>;

// True when the current record's leading Fields match Values, text without case where a field
// says so and by prefix when Partial; a field whose match Engine decides, as it says.
inline bool Matches(std::span<const Qvlindex::TIndexFieldDef> Fields,
                    std::span<const rtl::Variant> Values, bool Partial,
                    const TEngineMatch& Engine = {}) {
  db::TKeyMatcher matcher;
  const size_t n = std::min(Fields.size(), Values.size());
  for (size_t i = 0; i < n; ++i)
    matcher.Add(*Fields[i].Field, Values[i], Fields[i].CaseInsensitive, Partial);
  for (size_t i = 0; i < n; ++i) {
    const std::optional<bool> engine =
        Engine ? Engine(Fields.first(n), i, Values[i], Partial) : std::nullopt;
    if (!engine.value_or(matcher.Matches(i, Fields[i].Field->Value())))
      return false;
  }
  return true;
}

// The nearest record to Values over the leading Fields, by a walk of every record: the ID of
// the least one not below Values (the first of equal ones), or -1 when every record is below.
// Leaves the cursor on the last record. Raises rtl::EConvertError as the nearest search does
// for a value that does not convert to its field.
inline int64_t NearestId(db::TDataSet& Set, std::span<const Qvlindex::TIndexFieldDef> Fields,
                         std::span<const rtl::Variant> Values) {
  db::TNearestMatcher nearest;
  const size_t n = std::min(Fields.size(), Values.size());
  for (size_t i = 0; i < n; ++i)
    nearest.Add(*Fields[i].Field, Values[i], Fields[i].CaseInsensitive, Fields[i].Descending);
  int64_t best = -1;
  for (Set.First(); !Set.Eof(); Set.Next())
    if (nearest.Offer())
      best = Where(Set);
  return best;
}

// Moves to the record Steps after the first (or to the end).
inline void MoveTo(db::TDataSet& Set, int Steps) {
  Set.First();
  for (int i = 0; i < Steps && !Set.Eof(); ++i)
    Set.Next();
}

// The data set's own Locate from the record Steps after the first, over one to three of
// Columns (In picks them; bits 3 and 4 of How ask for loCaseInsensitive and loPartialKey, bits
// 5 and up for the count): a record found matches Key, and a search that finds nothing or fails
// leaves the cursor where it was; a field whose match Engine decides, as it says.
inline void CheckLocate(TInput& In, db::TDataSet& Set, std::span<const char* const> Columns,
                        uint8_t How, int Steps, const rtl::Variant& Key,
                        const TEngineMatch& Engine = {}) {
  std::string names;
  std::vector<Qvlindex::TIndexFieldDef> located;
  const bool caseInsensitive = How & 8, partial = How & 16;
  for (int k = 0, count = 1 + (How >> 5) % 3; k < count; ++k) {
    const char* name = Columns[In.Byte() % Columns.size()];
    names += std::string(k ? ";" : "") + name;
    located.push_back({&Set.FieldByName(name), name, caseInsensitive, false});
  }
  db::TLocateOptions options;
  if (caseInsensitive)
    options.Include(db::TLocateOption::loCaseInsensitive);
  if (partial)
    options.Include(db::TLocateOption::loPartialKey);
  MoveTo(Set, Steps);
  const int64_t start = Where(Set);
  try {
    if (Set.Locate(names, Key, options))
      QVFUZZ_CHECK(!Set.Eof() && Matches(located, KeyValues(Key), partial, Engine));
    else
      QVFUZZ_CHECK(Where(Set) == start);
  } catch (const rtl::Exception&) {
    QVFUZZ_CHECK(Where(Set) == start);
  }
}

} // namespace qvfuzz
