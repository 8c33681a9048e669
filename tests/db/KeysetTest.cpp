// The keyset step rule: for every way an index may sort a column (ascending or descending, NULLs
// first or last, NULLs allowed or not), the parts it names for "after the key" (or before)
// hold exactly the values that follow the key in that order, nearest part first.
#include <quorvel/db/Keyset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using TValue = std::optional<int>; // empty: NULL

// The column's values in the index's order.
std::vector<TValue> InIndexOrder(const db::TKeysetColumn& Column) {
  std::vector<TValue> values;
  if (!Column.NotNull && Column.NullsFirst)
    values.push_back(std::nullopt);
  for (const int v : {1, 2, 3})
    values.push_back(v);
  if (Column.Descending)
    std::reverse(values.begin() + (values.front() ? 0 : 1), values.end());
  if (!Column.NotNull && !Column.NullsFirst)
    values.push_back(std::nullopt);
  return values;
}

bool Holds(db::TKeyBound Bound, const TValue& Key, const TValue& Value) {
  switch (Bound) {
  case db::TKeyBound::None:
    return true;
  case db::TKeyBound::Greater:
    return Value && *Value > *Key;
  case db::TKeyBound::Less:
    return Value && *Value < *Key;
  case db::TKeyBound::IsNull:
    return !Value;
  case db::TKeyBound::NotNull:
    return Value.has_value();
  }
  return false;
}

std::string Name(const TValue& V) {
  return V ? std::to_string(*V) : "NULL";
}

TEST(KeysetSegments, ThePartsHoldTheValuesBeyondTheKeyNearestFirst) {
  for (const bool descending : {false, true})
    for (const bool nullsFirst : {false, true})
      for (const bool notNull : {false, true})
        for (const bool backward : {false, true}) {
          const db::TKeysetColumn column{descending, nullsFirst, notNull};
          const std::vector<TValue> order = InIndexOrder(column);
          for (size_t at = 0; at < order.size(); ++at) {
            const TValue& key = order[at];
            SCOPED_TRACE("descending " + std::to_string(descending) + ", nulls first " +
                         std::to_string(nullsFirst) + ", not null " + std::to_string(notNull) +
                         ", backward " + std::to_string(backward) + ", key " + Name(key));
            // The values beyond the key, nearest first.
            std::vector<TValue> beyond;
            if (backward)
              beyond.assign(order.rbegin() + static_cast<long>(order.size() - at), order.rend());
            else
              beyond.assign(order.begin() + static_cast<long>(at + 1), order.end());
            db::TKeyBound parts[2];
            const int count = db::KeysetSegments(column, !key, backward, parts);
            // Each part, in turn, holds the next run of them and nothing else.
            size_t next = 0;
            for (int p = 0; p < count; ++p) {
              std::vector<size_t> run; // places among the values beyond
              for (const TValue& v : order)
                if (Holds(parts[p], key, v)) {
                  const auto place = std::find(beyond.begin(), beyond.end(), v);
                  ASSERT_NE(place, beyond.end()) << "part " << p << " holds " << Name(v);
                  run.push_back(static_cast<size_t>(place - beyond.begin()));
                }
              std::sort(run.begin(), run.end());
              for (const size_t place : run)
                EXPECT_EQ(place, next++) << "part " << p;
            }
            EXPECT_EQ(next, beyond.size());
          }
        }
}

} // namespace
