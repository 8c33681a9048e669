/*
 * Turns the keyset cursor's moves, seeks and counts into SQL text, runs it on the connection and
 * hands back one row or one number. SetIndex lets BuildOrder lay out the order columns, and the
 * WHERE and ORDER BY builders read that same list, so condition and order agree. Single-row
 * lookups end in FirstRow and counts in CountOf; both go through Lookup, which records the
 * statement. ReadAll stands apart with its own statement. Index_ points into Table_, so the
 * table's index list must stay unchanged while the cursor lives.
 */
#include "mariadb/ServerCursor.h"

#include "mariadb/Values.h"

#include "provider/KeysetSql.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <utility>

namespace ado::mariadb {

// Where_ and Table_ must be set before SetIndex runs, because it uses both to find the index and
// to word its errors.
TServerCursor::TServerCursor(TConnection& Connection, TCatalogTable Table,
                             std::string_view IndexName)
    : Connection_(Connection), Table_(std::move(Table)) {
  Where_ = "table " + rtl::Quoted(Table_.Name) + " in database " + Connection_.Describe();
  std::string list;
  for (const TColumnInfo& column : Table_.Columns)
    list += (list.empty() ? "" : ", ") + QuoteName(column.Name);
  // The columns are listed in the order of Table_.Columns, so a column's position there is also
  // its position in a fetched row. RowColumn and the locator columns rely on this.
  SelectFrom_ = "SELECT " + list + " FROM " + Table_.QualifiedSql();
  std::vector<int> locator;
  if (const TIndexInfo* key = Table_.RowKey()) {
    for (const TIndexKey& k : key->Keys)
      locator.push_back(k.Column);
  } else {
    // Construction still succeeds without a row key, so ReadAll and RecordCount work on a view;
    // BeginLookups refuses the moves.
    Keyset_ = false;
  }
  SetLocatorColumns(std::move(locator));
  SetIndex(IndexName);
}

// The new order is built in locals, and the members change only after the index check and OrderOf
// have passed. An exception from either leaves the old index and columns in place.
void TServerCursor::SetIndex(std::string_view IndexName) {
  const TIndexInfo* index = nullptr;
  if (!IndexName.empty()) {
    index = Table_.FindIndex(IndexName);
    provider::CheckFollowable(index != nullptr, false, false, IndexName, Where_, "");
  }
  std::vector<TOrderColumn> order;
  int keyCount = 0;
  BuildOrder(index, order, keyCount);
  provider::TKeysetOrder keyset = provider::OrderOf(order, keyCount, true, Table_.Name,
                                                    index ? std::string_view(index->Name) : "");
  Index_ = index;
  Columns_ = std::move(order);
  Follow(std::move(keyset));
}

// Example: an index on (name) in a table with primary key (id) gives the order name, id with
// KeyCount 1. With a null Index the row key itself is the order; with neither, Order stays empty
// and KeyCount is 0.
void TServerCursor::BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order,
                               int& KeyCount) const {
  const auto columnOf = [&](const TIndexKey& Key) {
    const TColumnInfo& column = Table_.Columns[static_cast<size_t>(Key.Column)];
    TOrderColumn c;
    c.Sql = QuoteName(column.Name);
    c.Descending = Key.Descending;
    c.NullsFirst = !Key.Descending; // NULL is the smallest value
    c.NotNull = column.NotNull;
    c.RowColumn = Key.Column;
    c.Hint = MapType(column.Meta).Kind.Type;
    return c;
  };
  const TIndexInfo* rowKey = Table_.RowKey();
  const TIndexInfo* keys = Index != nullptr ? Index : rowKey;
  if (keys != nullptr)
    for (const TIndexKey& key : keys->Keys)
      Order.push_back(columnOf(key));
  // Counted before the tie-breakers are added, so that they are not taken for index keys.
  KeyCount = static_cast<int>(Order.size());
  bool allNotNull = true;
  for (const TOrderColumn& c : Order)
    allNotNull = allNotNull && c.NotNull;
  // A unique index may still hold several rows with NULL in a key column, so it fixes a single row
  // only when its columns are all NOT NULL. The row key needs no such test, as RowKey has already
  // made sure of it.
  const bool unique = keys != nullptr && (keys == rowKey || (keys->Unique && allNotNull));
  // A row key column that is already an index key is skipped, as it would decide nothing twice.
  // Index (b, id) with primary key (a, id) gives b, id, a.
  if (!unique && rowKey != nullptr)
    for (const TIndexKey& key : rowKey->Keys)
      if (std::none_of(Order.begin(), Order.end(),
                       [&](const TOrderColumn& c) { return c.RowColumn == key.Column; }))
        Order.push_back(columnOf(key));
}

void TServerCursor::BeginLookups() {
  if (!Keyset_)
    db::DatabaseError("", "A server cursor cannot move on " + Where_ +
                              ": it has no primary key and no unique index on NOT NULL columns");
}

// ---- the statements

std::string TServerCursor::OrderBy(int From, bool Backward) const {
  return provider::LookupOrder(Columns_, From, Backward, false);
}

// Each placeholder is a bare "?", matched by position alone, so Params must be in the order in
// which the markers stand in the text.
std::string TServerCursor::Condition(int Equal, TBound Bound, const TKeys& Keys,
                                     std::vector<TValue>& Params) const {
  return provider::LookupCondition(
      Columns_, Equal, Bound, Keys, Params, [](const TValue& V) { return V.IsNull(); },
      [](size_t) { return "?"; });
}

// For two columns with Greater and Inclusive this gives (k1 > ?) OR (k1 = ? AND k2 >= ?) and binds
// K1, K1, K2; three columns bind six values. It writes no IS NULL, so the keys must not be NULL,
// and one Greater serves every column, so all must sort the same way.
std::string TServerCursor::RowCondition(int Count, bool Greater, bool Inclusive, const TKeys& Keys,
                                        std::vector<TValue>& Params) const {
  // (k1 > ?) OR (k1 = ? AND k2 > ?) OR ... OR (k1 = ? AND ... AND kn >= ?)
  std::string sql;
  for (size_t last = 0; last < static_cast<size_t>(Count); ++last) {
    std::string term;
    for (size_t i = 0; i < last; ++i) {
      Params.push_back(Keys.At(i));
      term += Columns_[i].Sql + " = ? AND ";
    }
    Params.push_back(Keys.At(last));
    // Only the last term may take the equality. With k1 >= ? in the first term, rows with an equal
    // k1 but a smaller k2 would slip in.
    const bool end = last + 1 == static_cast<size_t>(Count);
    term += Columns_[last].Sql + (Greater ? " >" : " <") + (end && Inclusive ? "= ?" : " ?");
    sql += (sql.empty() ? " WHERE (" : " OR (") + term + ")";
  }
  return sql;
}

// The statement returned belongs to the connection and is shared by lookups with the same text, so
// the caller must fetch from it and release it before the next lookup.
TStatement& TServerCursor::Lookup(const std::string& Sql, std::span<const TValue> Params,
                                  std::string_view Context) {
  TStatement& statement = Connection_.Prepared(Sql, Context);
  const auto ran =
      std::find_if(Ran_.begin(), Ran_.end(), [&](const TRan& R) { return R.Sql == Sql; });
  if (ran == Ran_.end())
    Ran_.push_back({Sql, {Params.begin(), Params.end()}});
  statement.Run(Params, Context);
  return statement;
}

bool TServerCursor::FirstRow(const std::string& Sql, std::span<const TValue> Params, TRow& Out) {
  const std::string context = "Reading " + Where_;
  TStatement& statement = Lookup(Sql, Params, context);
  const bool found = statement.Fetch(Out, context);
  statement.Release();
  return found;
}

bool TServerCursor::Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) {
  std::vector<TValue> params;
  const std::string sql =
      SelectFrom_ + Condition(Equal, Bound, Keys, params) + OrderBy(Equal, Backward) + " LIMIT 1";
  return FirstRow(sql, params, Out);
}

bool TServerCursor::ProbeRow(int Count, bool Inclusive, bool Backward, const TKeys& Keys,
                             TRow& Out) {
  // Ascending forward and descending backward need larger values; the other two cases need smaller
  // ones. The first column speaks for all, since this lookup requires a single direction.
  const bool greater = Columns_.front().Descending == Backward;
  std::vector<TValue> params;
  const std::string sql = SelectFrom_ + RowCondition(Count, greater, Inclusive, Keys, params) +
                          OrderBy(0, Backward) + " LIMIT 1";
  return FirstRow(sql, params, Out);
}

// Position counts from 0 in the order columns, while the parameter number in an error message
// counts from 1.
void TServerCursor::KeyOf(const rtl::Variant& Value, int Position, TValue& Out) const {
  Out = ParamOf(Value, Columns_[static_cast<size_t>(Position)].Hint, Position + 1);
}

// Locator values pair by position with LocatorColumns. A NULL ends the lookup at once, because "=
// NULL" matches no row.
bool TServerCursor::Fetch(std::span<const TValue> Locator, TRow& Out) {
  const std::span<const int> columns = LocatorColumns();
  std::string sql = SelectFrom_;
  for (size_t i = 0; i < Locator.size(); ++i) {
    if (Locator[i].IsNull())
      return false; // no locator value is NULL
    sql += (i == 0 ? " WHERE " : " AND ") +
           QuoteName(Table_.Columns[static_cast<size_t>(columns[i])].Name) + " = ?";
  }
  return FirstRow(sql + " LIMIT 1", Locator, Out);
}

// Where is either empty or a complete clause with its leading " WHERE".
int64_t TServerCursor::CountOf(const std::string& Where, std::span<const TValue> Params) {
  const std::string context = "Counting the rows of " + Where_;
  TStatement& statement =
      Lookup("SELECT count(*) FROM " + Table_.QualifiedSql() + Where, Params, context);
  TRow row;
  const bool found = statement.Fetch(row, context);
  statement.Release();
  return found && !row.empty() ? row[0].Int : 0;
}

int64_t TServerCursor::Count(int Equal, TBound Bound, const TKeys& Keys) {
  std::vector<TValue> params;
  const std::string where = Condition(Equal, Bound, Keys, params);
  return CountOf(where, params);
}

// Counts the rows strictly before Keys in cursor order: smaller ones when ascending, larger ones
// when descending. With ascending ids 10, 20 and 30, the key 30 gives 2.
int64_t TServerCursor::CountRow(const TKeys& Keys) {
  std::vector<TValue> params;
  const std::string where = RowCondition(static_cast<int>(Columns_.size()),
                                         Columns_.front().Descending, false, Keys, params);
  return CountOf(where, params);
}

int64_t TServerCursor::RecordCount() {
  return CountOf("", {});
}

// Without a row key there is no ORDER BY, and rows come in whatever order the server yields.
void TServerCursor::ReadAll(const std::function<void(std::span<const TValue> Row)>& Visit) {
  const std::string context = "Reading " + Where_;
  // A statement of its own: Visit may move a cursor on the same connection meanwhile.
  TStatement statement(Connection_.Handle(),
                       SelectFrom_ + (Keyset_ ? OrderBy(0, false) : std::string()), context);
  statement.Run({}, context);
  // One buffer serves the whole loop, so Visit must copy any values it wants to keep after it
  // returns.
  TRow row;
  while (statement.Fetch(row, context))
    Visit(row);
}

} // namespace ado::mariadb
