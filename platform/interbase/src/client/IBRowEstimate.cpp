// Reading a table's row estimate from the engine's index statistics and a unique key's range.
#include "IBRowEstimate.h"

#include "IBLastKey.h"
#include "IBStatement.h"

#include <quorvel/db/Sql.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ib::client {

namespace {

// One row per active index of a table that names columns: its selectivity, whether it is
// unique, whether it runs descending, its key columns, and the first one's name, type and
// scale (the engine's type codes: 7 SMALLINT, 8 INTEGER, 16 BIGINT).
constexpr const char* IndexStatisticsSql =
    "SELECT COALESCE(i.RDB$STATISTICS, 0), COALESCE(i.RDB$UNIQUE_FLAG, 0),"
    " COALESCE(i.RDB$INDEX_TYPE, 0), COALESCE(i.RDB$SEGMENT_COUNT, 0), TRIM(s.RDB$FIELD_NAME),"
    " COALESCE(f.RDB$FIELD_TYPE, 0), COALESCE(f.RDB$FIELD_SCALE, 0)"
    " FROM RDB$INDICES i"
    " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
    "  AND s.RDB$FIELD_POSITION = 0"
    " JOIN RDB$RELATION_FIELDS rf ON rf.RDB$RELATION_NAME = i.RDB$RELATION_NAME"
    "  AND rf.RDB$FIELD_NAME = s.RDB$FIELD_NAME"
    " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
    " WHERE i.RDB$RELATION_NAME = ? AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0"
    " ORDER BY i.RDB$INDEX_ID";

// The distinct keys a selectivity stands for; 0 for none measured.
int64_t KeysOf(double Selectivity) {
  if (!(Selectivity > 0) || Selectivity > 1)
    return 0;
  return static_cast<int64_t>(std::llround(1.0 / Selectivity));
}

// The largest value of the engine's integer type Type, or 0 for another type.
int64_t TypeMaximum(int Type) {
  switch (Type) {
  case 7:
    return std::numeric_limits<int16_t>::max();
  case 8:
    return std::numeric_limits<int32_t>::max();
  case 16:
    return std::numeric_limits<int64_t>::max();
  default:
    return 0;
  }
}

// The range of the unique integer key Column of Relation, its index running Descending: the
// end the index starts with is its first entry; the other is found by halves over the values,
// each step the first entry at or beyond a value, so that no step reads more than a few index
// pages. 0 for a table without a key there.
int64_t KeyRange(TConnection& Connection, TTransaction& Transaction, const std::string& Relation,
                 const std::string& Column, int64_t Maximum, bool Descending) {
  const std::string column = db::QuoteIdentifier(Column);
  const std::string from = " FROM " + db::QuoteIdentifier(Relation);
  // Key values mirrored for a descending index, so that one search serves both directions.
  const auto mirror = [&](int64_t Value) { return Descending ? ~Value : Value; };
  TStatement start(Connection, Transaction);
  start.Prepare("SELECT FIRST 1 " + column + from + " WHERE " + column + " IS NOT NULL ORDER BY " +
                column + (Descending ? " DESC" : ""));
  start.Execute();
  std::vector<rtl::Variant> row;
  if (!start.FetchRow(row))
    return 0;
  const int64_t first = row[0].AsInt64();
  start.CloseCursor();
  TStatement beyond(Connection, Transaction);
  beyond.Prepare("SELECT FIRST 1 " + column + from + " WHERE " + column +
                 (Descending ? " <= ?" : " >= ?") + " ORDER BY " + column +
                 (Descending ? " DESC" : ""));
  const int64_t best =
      FarIntegerKey(mirror(first), Maximum, [&](int64_t Guess) -> std::optional<int64_t> {
        beyond.SetParam(0, rtl::Variant(mirror(Guess)));
        beyond.Execute();
        if (!beyond.FetchRow(row))
          return std::nullopt;
        beyond.CloseCursor();
        return mirror(row[0].AsInt64());
      });
  const int64_t last = mirror(best);
  const uint64_t span =
      static_cast<uint64_t>(std::max(first, last)) - static_cast<uint64_t>(std::min(first, last));
  if (span >= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(span) + 1;
}

} // namespace

TRowFacts ReadRowFacts(TConnection& Connection, TTransaction& Transaction,
                       const std::string& Relation) {
  TRowFacts facts;
  TStatement indexes(Connection, Transaction);
  indexes.Prepare(IndexStatisticsSql);
  indexes.SetParam(0, rtl::Variant(Relation));
  indexes.Execute();
  std::string rangeColumn;
  int64_t rangeMaximum = 0;
  bool rangeDescending = false;
  std::vector<rtl::Variant> row;
  while (indexes.FetchRow(row)) {
    const int64_t keys = KeysOf(row[0].AsDouble());
    const bool unique = row[1].AsInteger() != 0;
    (unique ? facts.UniqueKeys : facts.OtherKeys) =
        std::max(unique ? facts.UniqueKeys : facts.OtherKeys, keys);
    const int64_t maximum = TypeMaximum(row[5].AsInteger());
    if (unique && rangeColumn.empty() && row[3].AsInteger() == 1 && maximum != 0 &&
        row[6].AsInteger() == 0) {
      rangeColumn = row[4].AsString();
      rangeMaximum = maximum;
      rangeDescending = row[2].AsInteger() != 0;
    }
  }
  if (!rangeColumn.empty())
    facts.KeyRange =
        KeyRange(Connection, Transaction, Relation, rangeColumn, rangeMaximum, rangeDescending);
  return facts;
}

int64_t EstimatedRows(const TRowFacts& Facts) noexcept {
  int64_t rows = Facts.UniqueKeys > 0 ? Facts.UniqueKeys
                 : Facts.KeyRange > 0 ? Facts.KeyRange
                                      : Facts.OtherKeys;
  rows = std::max(rows, Facts.OtherKeys);
  if (Facts.KeyRange > 0)
    rows = std::min(rows, Facts.KeyRange);
  return rows > 0 ? rows : -1;
}

} // namespace ib::client
