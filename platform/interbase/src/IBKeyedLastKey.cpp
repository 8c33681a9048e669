// The keyed cursor's last key of one key column by probes of its index (client/IBLastKey.h):
// each probe is the first entry of an index walk from a bound, so that finding the last key
// reads a few index entries per probe, never the table.
#include "IBKeyedCursor.h"

#include "client/IBLastKey.h"
#include "client/IBStatement.h"
#include <quorvel/interbase/IBError.h>

#include <quorvel/db/Field.h>

#include <cstdint>

namespace ib {

bool TIBKeyedCursor::IntegerRange(db::TFieldType Type, int64_t& Low, int64_t& High) noexcept {
  switch (Type) {
  case db::TFieldType::ftSmallint:
    Low = INT16_MIN, High = INT16_MAX;
    return true;
  case db::TFieldType::ftWord:
    Low = 0, High = UINT16_MAX;
    return true;
  case db::TFieldType::ftInteger:
    Low = INT32_MIN, High = INT32_MAX;
    return true;
  case db::TFieldType::ftLargeint:
    Low = INT64_MIN, High = INT64_MAX;
    return true;
  default:
    return false;
  }
}

std::optional<rtl::Variant> TIBKeyedCursor::LastByProbes(size_t Column, const std::string& From,
                                                         const std::vector<rtl::Variant>& Params) {
  const TKeyColumn& k = Keys_[Column];
  const db::TFieldType type = DataSet_.FieldDefs().Items(k.Field).DataType;
  int64_t low = 0, high = 0;
  const bool integers = IntegerRange(type, low, high);
  if (!integers && (!db::IsStringType(type) || k.Descending))
    return std::nullopt;
  // The walks in the index's order over the leading columns, which the earlier ones' values
  // hold equal: the engine starts each from its bound.
  const std::string select = "SELECT FIRST 1 " + k.Sql + From + k.Sql;
  const std::string order = KeyOrderBy(false, Column + 1);
  const auto probe = [&](const std::string& Sql, std::initializer_list<rtl::Variant> Bounds,
                         std::vector<rtl::Variant>& Row) {
    std::vector<rtl::Variant> params = Params;
    params.insert(params.end(), Bounds);
    return ProbeKey(Sql, params, Row);
  };
  std::vector<rtl::Variant> row;
  try {
    if (integers) {
      // Mirrored (~Value) on a descending index, whose last key is the least: one search by
      // halves serves both directions.
      const std::string sql = select + (k.Descending ? " <= ?" : " >= ?") + order;
      if (WalkSorts(sql))
        return std::nullopt;
      const auto mirror = [&](int64_t Value) { return k.Descending ? ~Value : Value; };
      if (!probe(sql, {rtl::Variant(k.Descending ? high : low)}, row))
        return std::nullopt; // no value but Null
      const int64_t last =
          client::FarIntegerKey(mirror(row[0].AsInt64()), mirror(k.Descending ? low : high),
                                [&](int64_t Guess) -> std::optional<int64_t> {
                                  if (!probe(sql, {rtl::Variant(mirror(Guess))}, row))
                                    return std::nullopt;
                                  return mirror(row[0].AsInt64());
                                });
      return rtl::Variant(mirror(last));
    }
    // One bound for each probe, which the engine starts its walk from (of two bounds it would
    // start from one and read every entry up to the other).
    const std::string atOrAfter = select + " >= ?" + order;
    const std::string after = select + " > ?" + order;
    if (WalkSorts(atOrAfter) || WalkSorts(after))
      return std::nullopt;
    bool text = true; // every key found came as text
    const std::optional<std::string> last = client::LastTextKey(
        [&](const std::string& Key, bool After) -> std::optional<std::string> {
          if (!probe(After ? after : atOrAfter, {rtl::Variant(Key)}, row))
            return std::nullopt;
          text = text && row[0].VarType() == rtl::TVarType::String;
          return text ? std::optional<std::string>(row[0].AsString()) : std::nullopt;
        },
        k.Exact ? client::TTextOrder::CodePoints : client::TTextOrder::Letters);
    if (!last || !text)
      return std::nullopt;
    return rtl::Variant(*last);
  } catch (const EIBInterBaseError&) {
    // A guess the column's character set cannot hold, or longer than the column: the engine
    // answers another way.
    return std::nullopt;
  }
}

} // namespace ib
