// The SQL of the keyset lookups (KeysetCursor.h) that every server cursor writes alike: the
// WHERE of one lookup (an equality prefix and one bound) and the ORDER BY of the order from a
// column on. A provider gives its order columns (each with the Sql that names it in a
// statement, Descending and NullsFirst), how it writes the place of a parameter, and whether
// its ORDER BY says where NULLs go; the key values go to the parameters, never into the SQL.
#pragma once

#include "provider/Keyset.h"
#include "provider/KeysetCursor.h"

#include <string>
#include <vector>

namespace ado::provider {

// " WHERE ..." of the lookup of the rows equal to Keys on order columns [0, Equal) (a NULL key
// as IS NULL), with Bound on column Equal against Keys.At(Equal); empty for none. Each value
// is appended to Params and its place written as Place(number of the parameter, from 1).
template <class TColumn, class TRaw, class TIsNull, class TPlace>
std::string LookupCondition(const std::vector<TColumn>& Columns, int Equal, TBound Bound,
                            const TKeyValues<TRaw>& Keys, std::vector<TRaw>& Params,
                            TIsNull&& IsNull, TPlace&& Place) {
  std::string sql;
  const auto add = [&](const std::string& Term) {
    sql += (sql.empty() ? " WHERE " : " AND ") + Term;
  };
  const auto bind = [&](const TRaw& Value) {
    Params.push_back(Value);
    return std::string(Place(Params.size()));
  };
  for (size_t i = 0; i < static_cast<size_t>(Equal); ++i)
    add(Columns[i].Sql + (IsNull(Keys.At(i)) ? std::string(" IS NULL") : " = " + bind(Keys.At(i))));
  if (Bound == TBound::None)
    return sql;
  const std::string& column = Columns[static_cast<size_t>(Equal)].Sql;
  switch (Bound) {
  case TBound::IsNull:
    add(column + " IS NULL");
    break;
  case TBound::NotNull:
    add(column + " IS NOT NULL");
    break;
  default:
    add(column + (Bound == TBound::Greater ? " > " : " < ") +
        bind(Keys.At(static_cast<size_t>(Equal))));
    break;
  }
  return sql;
}

// " ORDER BY ..." of order columns [From, end) in the order's direction (the reverse when
// Backward), with NULLS FIRST / NULLS LAST where NullsClause says the engine takes them (an
// engine without them sorts NULLs as its order columns say they sort).
template <class TColumn>
std::string LookupOrder(const std::vector<TColumn>& Columns, int From, bool Backward,
                        bool NullsClause) {
  std::string sql;
  for (size_t i = static_cast<size_t>(From); i < Columns.size(); ++i) {
    const TColumn& c = Columns[i];
    sql +=
        (sql.empty() ? " ORDER BY " : ", ") + c.Sql + (c.Descending != Backward ? " DESC" : " ASC");
    if (NullsClause)
      sql += c.NullsFirst != Backward ? " NULLS FIRST" : " NULLS LAST";
  }
  return sql;
}

} // namespace ado::provider
