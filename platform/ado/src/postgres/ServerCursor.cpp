/*
 * Answers the base keyset cursor's lookups with SQL over one table, and counts or reads all its
 * rows. The constructor fixes the select list and the row locator; SetIndex then turns the chosen
 * index into the order columns from which the WHERE and ORDER BY builders work. A lookup writes
 * its condition and fills its parameters together, runs as a prepared statement and ends in
 * Capture, which copies the row out as text.
 */
#include "postgres/ServerCursor.h"

#include "postgres/Values.h"

#include "provider/KeysetSql.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/Sql.h>
#include <quorvel/rtl/Message.h>

#include <charconv>
#include <utility>

namespace ado::postgres {

namespace {

std::string Param(size_t Number) {
  return "$" + std::to_string(Number);
}

} // namespace

TServerCursor::TServerCursor(TConnection& Connection, TCatalogTable Table,
                             std::string_view IndexName)
    : Connection_(Connection), Table_(std::move(Table)) {
  // Set before SetIndex runs below, because the check there names the table with it.
  Where_ = "table " + rtl::Quoted(Table_.Name) + " in database " + Connection_.Describe();
  std::string list;
  for (const TColumnInfo& column : Table_.Columns)
    list += (list.empty() ? "" : ", ") + db::QuoteIdentifier(column.Name);
  // The ctid joins the select list after the table's columns, so with 3 columns it sits at row
  // position 3; the locator, BuildOrder and Fetch all rely on that place.
  const bool ctidLocator = Table_.PrimaryKey() == nullptr && Table_.HasCtid;
  if (ctidLocator)
    list += (list.empty() ? "" : ", ") + std::string("ctid");
  SelectFrom_ = "SELECT " + list + " FROM " + Table_.QualifiedSql();
  std::vector<int> locator;
  if (const TIndexInfo* primary = Table_.PrimaryKey()) {
    for (const TIndexKey& key : primary->Keys)
      locator.push_back(key.Column);
  } else if (ctidLocator) {
    locator.push_back(static_cast<int>(Table_.Columns.size()));
  } else {
    // The locator stays empty and construction still succeeds; moving raises in BeginLookups,
    // while ReadAll drops its ORDER BY.
    Keyset_ = false;
  }
  SetLocatorColumns(std::move(locator));
  SetIndex(IndexName);
}

void TServerCursor::SetIndex(std::string_view IndexName) {
  const TIndexInfo* index = nullptr;
  if (!IndexName.empty()) {
    index = Table_.FindIndex(IndexName);
    provider::CheckFollowable(index != nullptr, index && index->Partial, index && index->Expression,
                              IndexName, Where_, "");
  }
  std::vector<TOrderColumn> order;
  int keyCount = 0;
  BuildOrder(index, order, keyCount);
  provider::TKeysetOrder keyset = provider::OrderOf(order, keyCount, true, Table_.Name,
                                                    index ? std::string_view(index->Name) : "");
  // The members change only after the check has passed, so a refused index leaves them untouched.
  Index_ = index;
  Columns_ = std::move(order);
  Follow(std::move(keyset));
}

void TServerCursor::BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order,
                               int& KeyCount) const {
  const auto columnOf = [&](const TIndexKey& Key) {
    const TColumnInfo& column = Table_.Columns[static_cast<size_t>(Key.Column)];
    TOrderColumn c;
    c.Sql = db::QuoteIdentifier(column.Name) + Key.CollateSql;
    c.Descending = Key.Descending;
    c.NullsFirst = Key.NullsFirst;
    c.NotNull = column.NotNull;
    c.RowColumn = Key.Column;
    c.Hint = MapType(column.Type, column.Modifier).Kind.Type;
    return c;
  };
  const TIndexInfo* primary = Table_.PrimaryKey();
  const TIndexInfo* keys = Index != nullptr ? Index : primary;
  if (keys != nullptr)
    for (const TIndexKey& key : keys->Keys)
      Order.push_back(columnOf(key));
  KeyCount = static_cast<int>(Order.size());
  bool allNotNull = true;
  bool oneWay = true;
  for (const TOrderColumn& c : Order) {
    allNotNull = allNotNull && c.NotNull;
    oneWay = oneWay && c.Descending == Order.front().Descending;
  }
  // A unique index by default admits several rows with NULL in a nullable key, so it needs
  // tie-breakers; primary key columns cannot be NULL.
  const bool unique = keys != nullptr && (keys->Primary || (keys->Unique && allNotNull));
  if (!unique) {
    // Tie-breakers, sorted the way the keys sort so that a row comparison still applies.
    const bool descending = !Order.empty() && oneWay && Order.front().Descending;
    if (primary != nullptr) {
      for (const TIndexKey& key : primary->Keys) {
        // Column and SQL text must both match: under another collation two different values may
        // compare as equal, so such a key cannot stand in for the primary key's column.
        bool present = false;
        for (const TOrderColumn& c : Order)
          present = present || (c.RowColumn == key.Column && c.Sql == columnOf(key).Sql);
        if (!present) {
          TOrderColumn c = columnOf(key);
          // Keys (a DESC, b DESC) with primary key id give a DESC, b DESC, id DESC; if a and b
          // differ in direction, id is ascending. NULLS FIRST goes with DESC, as is PostgreSQL's
          // default.
          c.Descending = descending;
          c.NullsFirst = descending;
          Order.push_back(std::move(c));
        }
      }
    } else if (Table_.HasCtid) {
      TOrderColumn c;
      c.Sql = "ctid";
      c.Descending = descending;
      c.NullsFirst = descending;
      c.NotNull = true;
      c.RowColumn = static_cast<int>(Table_.Columns.size());
      Order.push_back(std::move(c));
    }
  }
  if (keys == nullptr)
    KeyCount = static_cast<int>(Order.size()); // the table's own order: the ctid is the key
}

void TServerCursor::BeginLookups() {
  if (!Keyset_)
    db::DatabaseError("", "A server cursor cannot move on " + Where_ +
                              ": it has no primary key and its rows have no ctid");
}

// ---- the statements

std::string TServerCursor::OrderBy(int From, bool Backward) const {
  return provider::LookupOrder(Columns_, From, Backward, true);
}

std::string TServerCursor::Condition(int Equal, TBound Bound, const TKeys& Keys,
                                     std::vector<TParam>& Params) const {
  return provider::LookupCondition(
      Columns_, Equal, Bound, Keys, Params, [](const TParam& P) { return P.Null; }, &Param);
}

std::string TServerCursor::RowCondition(int Count, const char* Operator, const TKeys& Keys,
                                        std::vector<TParam>& Params) const {
  // Needs key values that are not NULL: SQL's row comparison yields NULL, not true, once it has to
  // compare one, and the row would drop out.
  std::string columns, values;
  for (size_t i = 0; i < static_cast<size_t>(Count); ++i) {
    columns += (i == 0 ? "" : ", ") + Columns_[i].Sql;
    // Appended first, so that the new size is this value's own number: the first one into an empty
    // list becomes $1.
    Params.push_back(Keys.At(i));
    values += (i == 0 ? "" : ", ") + Param(Params.size());
  }
  return " WHERE (" + columns + ") " + Operator + " (" + values + ")";
}

bool TServerCursor::Capture(const TResult& Result, TRow& Out) {
  if (Result.Rows() == 0)
    return false;
  // Each value starts as the default TParam, which stands for NULL, and the non-NULL ones are
  // overwritten with copies of their text. Without a row, Out keeps its old contents.
  Out.assign(static_cast<size_t>(Result.Columns()), TParam{});
  for (int c = 0; c < Result.Columns(); ++c)
    if (!Result.IsNull(0, c))
      Out[static_cast<size_t>(c)] = {std::string(Result.Text(0, c)), false};
  return true;
}

bool TServerCursor::Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) {
  std::vector<TParam> params;
  // The columns before Equal hold one value in every matching row, so the sort can start at Equal;
  // LIMIT 1 then takes the nearest row.
  const std::string sql =
      SelectFrom_ + Condition(Equal, Bound, Keys, params) + OrderBy(Equal, Backward) + " LIMIT 1";
  return Capture(Connection_.QueryPrepared(sql, params, "Reading " + Where_), Out);
}

bool TServerCursor::ProbeRow(int Count, bool Inclusive, bool Backward, const TKeys& Keys,
                             TRow& Out) {
  // Forward over ascending columns gives >, forward over descending gives <, and going backward
  // swaps them. Only the first column is looked at, so all order columns must sort the same way.
  const bool greater = Columns_.front().Descending == Backward;
  const std::string op = std::string(greater ? ">" : "<") + (Inclusive ? "=" : "");
  std::vector<TParam> params;
  const std::string sql = SelectFrom_ + RowCondition(Count, op.c_str(), Keys, params) +
                          OrderBy(0, Backward) + " LIMIT 1";
  return Capture(Connection_.QueryPrepared(sql, params, "Reading " + Where_), Out);
}

void TServerCursor::KeyOf(const rtl::Variant& Value, int Position, TParam& Out) const {
  Out = ParamOf(Value, Columns_[static_cast<size_t>(Position)].Hint, Position + 1);
}

bool TServerCursor::Fetch(std::span<const TParam> Locator, TRow& Out) {
  const std::span<const int> columns = LocatorColumns();
  std::string sql = SelectFrom_;
  std::vector<TParam> params;
  // Values pair by position with LocatorColumns(), so Locator may not be longer. A locator column
  // equal to the number of table columns means the ctid, which has no entry in Table_.Columns.
  for (size_t i = 0; i < Locator.size(); ++i) {
    if (Locator[i].Null)
      return false; // no locator value is NULL
    const int column = columns[i];
    params.push_back(Locator[i]);
    sql += (i == 0 ? " WHERE " : " AND ") +
           (column < static_cast<int>(Table_.Columns.size())
                ? db::QuoteIdentifier(Table_.Columns[static_cast<size_t>(column)].Name)
                : std::string("ctid")) +
           " = " + Param(i + 1);
  }
  return Capture(Connection_.QueryPrepared(sql + " LIMIT 1", params, "Reading " + Where_), Out);
}

int64_t TServerCursor::CountOf(const std::string& Where, std::span<const TParam> Params) {
  TResult result =
      Connection_.QueryPrepared("SELECT count(*) FROM " + Table_.QualifiedSql() + Where, Params,
                                "Counting the rows of " + Where_);
  return std::stoll(std::string(result.Text(0, 0)));
}

int64_t TServerCursor::Count(int Equal, TBound Bound, const TKeys& Keys) {
  std::vector<TParam> params;
  // Kept a statement of its own: Condition fills params, and inside the call below the span over
  // it might be taken first, still empty.
  const std::string where = Condition(Equal, Bound, Keys, params);
  return CountOf(where, params);
}

int64_t TServerCursor::CountRow(const TKeys& Keys) {
  std::vector<TParam> params;
  // Counts the rows strictly before the place in Keys: with one ascending column holding 10, 20
  // and 30, the place 30 gives 2. All order columns take part, so tie-breakers separate rows with
  // equal keys.
  const std::string where = RowCondition(static_cast<int>(Columns_.size()),
                                         Columns_.front().Descending ? ">" : "<", Keys, params);
  return CountOf(where, params);
}

int64_t TServerCursor::RecordCount() {
  return CountOf("", {});
}

void TServerCursor::ReadAll(const std::function<void(std::span<const TParam> Row)>& Visit) {
  const std::string sql = SelectFrom_ + (Keyset_ ? OrderBy(0, false) : std::string());
  TResult result = Connection_.Query(sql, {}, "Reading " + Where_);
  // One buffer serves all rows, so a span given to Visit holds its row only until Visit returns.
  std::vector<TParam> row(static_cast<size_t>(result.Columns()));
  for (int r = 0; r < result.Rows(); ++r) {
    for (int c = 0; c < result.Columns(); ++c)
      row[static_cast<size_t>(c)] =
          result.IsNull(r, c) ? TParam{} : TParam{std::string(result.Text(r, c)), false};
    Visit(row);
  }
}

} // namespace ado::postgres
