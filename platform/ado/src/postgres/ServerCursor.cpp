/*
 * Moves a cursor over one table by running SELECT statements that fetch at most one row, built
 * from a list of order columns. The constructor fixes the select list and the locator, and
 * SetIndex derives the order and can be called again later. A move takes the order columns' values
 * from the current row and hands them to Beyond, which makes one row comparison or a series of
 * narrower lookups. Those lookups end in Capture, the one place where the current row is replaced.
 * ReadAll and the counting methods share the same order and table text but leave the row and place
 * alone.
 */
#include "postgres/ServerCursor.h"

#include "postgres/Values.h"

#include "db/DatabaseError.h"
#include "db/Sql.h"
#include "rtl/Message.h"

#include <charconv>
#include <utility>

namespace ado::postgres {

namespace {

std::string Param(size_t Number) {
  return "$" + std::to_string(Number);
}

} // namespace

TServerCursor::TServerCursor(TConnection& Connection, TTableInfo Table, std::string_view IndexName)
    : Connection_(Connection), Table_(std::move(Table)) {
  // Must be set before SetIndex runs below, because the check of the index name puts this text
  // into its errors.
  Where_ = "table " + rtl::Quoted(Table_.Name) + " in database " + Connection_.Describe();
  std::string list;
  for (const TColumnInfo& column : Table_.Columns)
    list += (list.empty() ? "" : ", ") + db::QuoteIdentifier(column.Name);
  // The ctid is selected only when it has to serve as the locator; a table with a primary key
  // never carries it in its rows.
  const bool ctidLocator = Table_.PrimaryKey() == nullptr && Table_.HasCtid;
  if (ctidLocator)
    list += (list.empty() ? "" : ", ") + std::string("ctid");
  // The select list follows Table_.Columns, so a column's index there is also its position in
  // Row_.
  SelectFrom_ = "SELECT " + list + " FROM " + Table_.QualifiedSql();
  if (const TIndexInfo* primary = Table_.PrimaryKey()) {
    for (const TIndexKey& key : primary->Keys)
      LocatorColumns_.push_back(key.Column);
  } else if (ctidLocator) {
    // The ctid comes after the table's columns in the select list: with 3 columns (0 to 2) it sits
    // at position 3 of the row.
    LocatorColumns_.push_back(static_cast<int>(Table_.Columns.size()));
  } else {
    // Moves and seeks now raise through RequireKeyset, while ReadAll still works and simply leaves
    // out ORDER BY.
    Keyset_ = false;
  }
  SetIndex(IndexName);
}

void TServerCursor::SetIndex(std::string_view IndexName) {
  const TIndexInfo* index = nullptr;
  if (!IndexName.empty()) {
    index = Table_.FindIndex(IndexName);
    // Comes before any member changes, so a refused name leaves the cursor on its old order. The
    // null tests keep an unknown name from being dereferenced.
    provider::CheckFollowable(index != nullptr, index && index->Partial, index && index->Expression,
                              IndexName, Where_, "");
  }
  // The new order is built in locals and moved into the members only once it is complete, so an
  // exception on the way changes nothing.
  std::vector<TOrderColumn> order;
  int keyCount = 0;
  bool uniform = false;
  BuildOrder(index, order, keyCount, uniform);
  // This pointer borrows from Table_, so the table's index list must not be changed or reallocated
  // while the cursor lives.
  Index_ = index;
  Order_ = std::move(order);
  KeyCount_ = keyCount;
  Uniform_ = uniform;
}

// Lists the key columns of the index (or of the primary key when Index is null), then the
// tie-breakers needed to give each row a place of its own. For a non-unique index on name and a
// primary key id, the order becomes name, id with a KeyCount of 1. Order must come in empty.
void TServerCursor::BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order,
                               int& KeyCount, bool& Uniform) const {
  const auto columnOf = [&](const TIndexKey& Key) {
    // Key.Column must be a real column here: an expression key holds -1 and would index out of
    // range. SetIndex has the index checked for expressions first, and a primary key cannot
    // contain one.
    const TColumnInfo& column = Table_.Columns[static_cast<size_t>(Key.Column)];
    TOrderColumn c;
    c.Sql = db::QuoteIdentifier(column.Name) + Key.CollateSql;
    c.Descending = Key.Descending;
    c.NullsFirst = Key.NullsFirst;
    c.NotNull = column.NotNull;
    c.RowColumn = Key.Column;
    // Seek passes this kind to ParamOf, which needs it to write dates, times and bytea in the
    // right form.
    c.Hint = MapType(column.Type, column.Modifier).Kind.Type;
    return c;
  };
  const TIndexInfo* primary = Table_.PrimaryKey();
  const TIndexInfo* keys = Index != nullptr ? Index : primary;
  if (keys != nullptr)
    for (const TIndexKey& key : keys->Keys)
      Order.push_back(columnOf(key));
  // Counted before the tie-breakers are added, so a seek cannot be given values for them.
  KeyCount = static_cast<int>(Order.size());
  bool allNotNull = true;
  bool oneWay = true;
  for (const TOrderColumn& c : Order) {
    allNotNull = allNotNull && c.NotNull;
    oneWay = oneWay && c.Descending == Order.front().Descending;
  }
  // A unique index may still hold several rows whose key is NULL, so it only settles the order
  // when its key columns are all NOT NULL.
  const bool unique = keys != nullptr && (keys->Primary || (keys->Unique && allNotNull));
  if (!unique) {
    // Tie-breakers, sorted the way the keys sort so that a row comparison still applies.
    const bool descending = !Order.empty() && oneWay && Order.front().Descending;
    if (primary != nullptr) {
      for (const TIndexKey& key : primary->Keys) {
        bool present = false;
        for (const TOrderColumn& c : Order)
          present = present || (c.RowColumn == key.Column && c.Sql == columnOf(key).Sql);
        // The SQL is compared as well as the column, because the collation matters: if the index
        // treats "karl" and "Karl" as equal, the same column under its own collation is still
        // needed to tell the two rows apart.
        if (!present) {
          TOrderColumn c = columnOf(key);
          // The direction is taken from the index keys, not from the primary key, so that index (a
          // DESC) with key id sorts as a DESC, id DESC and stays uniform. With keys of mixed
          // directions the tie-breakers ascend.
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
  // An empty order counts as not uniform, so code that relies on Uniform_ may call Order_.front().
  Uniform = !Order.empty();
  for (const TOrderColumn& c : Order)
    Uniform = Uniform && c.NotNull && c.Descending == Order.front().Descending;
}

void TServerCursor::RequireKeyset() const {
  if (!Keyset_)
    db::DatabaseError("", "A server cursor cannot move on " + Where_ +
                              ": it has no primary key and its rows have no ctid");
}

// ---- the statements

std::string TServerCursor::OrderBy(int From, bool Backward) const {
  std::string sql;
  // Columns before From are held equal by the WHERE clause and so cannot affect the order; leaving
  // them out is only correct together with that condition.
  for (size_t i = static_cast<size_t>(From); i < Order_.size(); ++i) {
    const TOrderColumn& c = Order_[i];
    // Backward flips the direction and the place of NULLs together, which gives the exact reverse:
    // ASC NULLS LAST turns into DESC NULLS FIRST. Flipping just one of them would make Prior visit
    // rows in another order than Next.
    sql += (sql.empty() ? " ORDER BY " : ", ") + c.Sql +
           (c.Descending != Backward ? " DESC" : " ASC") +
           (c.NullsFirst != Backward ? " NULLS FIRST" : " NULLS LAST");
  }
  return sql;
}

// Builds the WHERE clause and appends the values it binds to Params. With order columns a, b,
// Equal 1, Bound Greater and keys 5, 7 it gives a = $1 AND b > $2. Equal 0 with TBound::None gives
// no clause at all.
std::string TServerCursor::Condition(int Equal, TBound Bound, std::span<const TParam> Keys,
                                     std::vector<TParam>& Params) const {
  std::string sql;
  const auto add = [&](const std::string& Term) {
    sql += (sql.empty() ? " WHERE " : " AND ") + Term;
  };
  for (size_t i = 0; i < static_cast<size_t>(Equal); ++i) {
    // In SQL, "= NULL" is never true, so a NULL key becomes IS NULL and binds nothing.
    // Placeholders are numbered from Params.size() rather than from i, which keeps them in step
    // when a key is skipped this way.
    if (Keys[i].Null) {
      add(Order_[i].Sql + " IS NULL");
    } else {
      Params.push_back(Keys[i]);
      add(Order_[i].Sql + " = " + Param(Params.size()));
    }
  }
  if (Bound == TBound::None)
    return sql;
  // With a bound, Equal must be less than the number of order columns, since it names the column
  // that the bound applies to.
  const TOrderColumn& c = Order_[static_cast<size_t>(Equal)];
  switch (Bound) {
  case TBound::IsNull:
    add(c.Sql + " IS NULL");
    break;
  case TBound::NotNull:
    add(c.Sql + " IS NOT NULL");
    break;
  default:
    // Greater and Less need a key value at position Equal, and it must not be NULL, or the
    // comparison would match no row.
    Params.push_back(Keys[static_cast<size_t>(Equal)]);
    add(c.Sql + (Bound == TBound::Greater ? " > " : " < ") + Param(Params.size()));
    break;
  }
  return sql;
}

bool TServerCursor::Capture(const TResult& Result) {
  // An empty result leaves the row and the place as they were, so the caller can try its next
  // lookup with the same keys.
  if (Result.Rows() == 0)
    return false;
  // Entries start as default TParams, which stand for NULL, and only the other values are filled
  // in. The row is completed before it replaces Row_.
  std::vector<TParam> row(static_cast<size_t>(Result.Columns()));
  for (int c = 0; c < Result.Columns(); ++c)
    if (!Result.IsNull(0, c))
      row[static_cast<size_t>(c)] = {std::string(Result.Text(0, c)), false};
  Row_ = std::move(row);
  Place_ = TPlace::OnRow;
  return true;
}

bool TServerCursor::Probe(int Equal, TBound Bound, bool Backward, std::span<const TParam> Keys) {
  std::vector<TParam> params;
  // The sort starts at column Equal, as the columns before it are constant among the rows found.
  const std::string sql =
      SelectFrom_ + Condition(Equal, Bound, Keys, params) + OrderBy(Equal, Backward) + " LIMIT 1";
  return Capture(Connection_.QueryPrepared(sql, params, "Reading " + Where_));
}

bool TServerCursor::ProbeRow(int Count, bool Inclusive, bool Backward,
                             std::span<const TParam> Keys) {
  std::string columns, values;
  std::vector<TParam> params;
  for (size_t i = 0; i < static_cast<size_t>(Count); ++i) {
    columns += (i == 0 ? "" : ", ") + Order_[i].Sql;
    params.push_back(Keys[i]);
    values += (i == 0 ? "" : ", ") + Param(i + 1);
  }
  // After an ascending key means greater, and after a descending one means smaller; going backward
  // swaps the two. Descending and forward gives true == false, hence "<"; descending and backward
  // gives ">".
  const bool greater = Order_.front().Descending == Backward;
  const std::string op = std::string(greater ? ">" : "<") + (Inclusive ? "=" : "");
  const std::string sql = SelectFrom_ + " WHERE (" + columns + ") " + op + " (" + values + ")" +
                          OrderBy(0, Backward) + " LIMIT 1";
  return Capture(Connection_.QueryPrepared(sql, params, "Reading " + Where_));
}

int TServerCursor::Segments(int Column, bool Backward, const TParam& Key, TBound (&Out)[2]) const {
  const TOrderColumn& c = Order_[static_cast<size_t>(Column)];
  return provider::Segments({c.Descending, c.NullsFirst, c.NotNull}, Key.Null, Backward, Out);
}

bool TServerCursor::Beyond(int Count, bool Backward, std::span<const TParam> Keys) {
  // Uniform_ speaks only of the columns, but a seek may pass NULL even for a NOT NULL column, and
  // a row comparison with NULL would not give a usable answer. The keys are therefore checked too.
  bool anyNull = false;
  for (size_t i = 0; i < static_cast<size_t>(Count); ++i)
    anyNull = anyNull || Keys[i].Null;
  if (Uniform_ && !anyNull)
    return ProbeRow(Count, false, Backward, Keys);
  // Rows that share the longest prefix with the keys are the nearest, so the last column is tried
  // first. For NOT NULL columns a ASC, b DESC standing at (1, 2), a forward step tries a = 1 AND b
  // < 2, then a > 1. The first hit ends the search; another order of attempts would skip rows.
  for (int column = Count - 1; column >= 0; --column) {
    TBound bounds[2];
    const int parts = Segments(column, Backward, Keys[static_cast<size_t>(column)], bounds);
    for (int p = 0; p < parts; ++p)
      if (Probe(column, bounds[p], Backward, Keys))
        return true;
  }
  return false;
}

std::vector<TParam> TServerCursor::OrderKeys() const {
  std::vector<TParam> keys;
  // Row_ must hold a row here; it is empty until the first successful lookup, so callers look at
  // Place_ beforehand.
  for (const TOrderColumn& c : Order_)
    keys.push_back(Row_[static_cast<size_t>(c.RowColumn)]);
  return keys;
}

// ---- moves

bool TServerCursor::First() {
  RequireKeyset();
  if (Probe(0, TBound::None, false, {}))
    return true;
  // On an empty table the cursor ends after the last row, so a following Next answers false
  // without a statement. Last does the mirror image.
  Place_ = TPlace::AfterLast;
  return false;
}

bool TServerCursor::Last() {
  RequireKeyset();
  if (Probe(0, TBound::None, true, {}))
    return true;
  Place_ = TPlace::BeforeFirst;
  return false;
}

bool TServerCursor::Next() {
  RequireKeyset();
  if (Place_ == TPlace::BeforeFirst)
    return First();
  if (Place_ == TPlace::AfterLast)
    return false;
  const std::vector<TParam> keys = OrderKeys();
  return Beyond(static_cast<int>(Order_.size()), false, keys);
}

bool TServerCursor::Prior() {
  RequireKeyset();
  if (Place_ == TPlace::AfterLast)
    return Last();
  if (Place_ == TPlace::BeforeFirst)
    return false;
  const std::vector<TParam> keys = OrderKeys();
  return Beyond(static_cast<int>(Order_.size()), true, keys);
}

bool TServerCursor::Seek(std::span<const rtl::Variant> KeyValues, TSeekOption Option) {
  RequireKeyset();
  // This has to precede the loop, which uses each value's position as an index into Order_.
  provider::CheckKeyCount(KeyValues.size(), static_cast<size_t>(KeyCount_), [&] {
    return std::pair<std::string, std::string>{
        "index " + rtl::Quoted(IndexName()) + " of table " + rtl::Quoted(Table_.Name), ""};
  });
  std::vector<TParam> keys;
  bool anyNull = false;
  for (size_t i = 0; i < KeyValues.size(); ++i) {
    keys.push_back(ParamOf(KeyValues[i], Order_[i].Hint, static_cast<int>(i + 1)));
    anyNull = anyNull || keys.back().Null;
  }
  const int count = static_cast<int>(keys.size());
  // A row comparison needs at least one column and no NULL among the sought values; otherwise the
  // seek falls back to an equality lookup followed by Beyond.
  const bool rows = Uniform_ && !anyNull && count > 0;
  const provider::TSeekPlan plan = provider::PlanSeek(Option);
  // Equal or beyond, in a uniform order: one row comparison answers both.
  const bool found = rows && plan.Equal && plan.Beyond
                         ? ProbeRow(count, true, plan.Backward, keys)
                         : (plan.Equal && Probe(count, TBound::None, plan.Backward, keys)) ||
                               (plan.Beyond && count > 0 && Beyond(count, plan.Backward, keys));
  if (!found)
    Place_ = TPlace::AfterLast;
  return found;
}

std::vector<TParam> TServerCursor::Locator() const {
  std::vector<TParam> locator;
  if (Place_ == TPlace::OnRow)
    for (int column : LocatorColumns_)
      locator.push_back(Row_[static_cast<size_t>(column)]);
  return locator;
}

bool TServerCursor::GotoLocator(std::span<const TParam> Locator) {
  RequireKeyset();
  if (Locator.size() != LocatorColumns_.size())
    return false;
  std::string sql = SelectFrom_;
  std::vector<TParam> params;
  for (size_t i = 0; i < Locator.size(); ++i) {
    // "= NULL" would find nothing anyway, so the statement is spared.
    if (Locator[i].Null)
      return false; // no locator value is NULL
    const int column = LocatorColumns_[i];
    params.push_back(Locator[i]);
    sql += (i == 0 ? " WHERE " : " AND ") +
           (column < static_cast<int>(Table_.Columns.size())
                ? db::QuoteIdentifier(Table_.Columns[static_cast<size_t>(column)].Name)
                : std::string("ctid")) +
           " = " + Param(i + 1);
  }
  return Capture(Connection_.QueryPrepared(sql + " LIMIT 1", params, "Reading " + Where_));
}

bool TServerCursor::Refresh() {
  if (Place_ != TPlace::OnRow)
    return false;
  const std::vector<TParam> keys = OrderKeys();
  const std::vector<TParam> locator = Locator();
  const int count = static_cast<int>(Order_.size());
  // The keys and the locator were copied before these lookups, since each success overwrites Row_.
  // Should the row be gone, its old key values still mark the place from which its neighbours are
  // found.
  if (GotoLocator(locator) || Beyond(count, false, keys) || Beyond(count, true, keys))
    return true;
  Place_ = TPlace::AfterLast;
  return false;
}

int64_t TServerCursor::RecordCount() {
  TResult result = Connection_.QueryPrepared("SELECT count(*) FROM " + Table_.QualifiedSql(), {},
                                             "Counting the rows of " + Where_);
  return std::stoll(std::string(result.Text(0, 0)));
}

int64_t TServerCursor::RecNo() {
  if (Place_ != TPlace::OnRow)
    return 0;
  const std::vector<TParam> keys = OrderKeys();
  const std::string context = "Counting the rows of " + Where_;
  const std::string count = "SELECT count(*) FROM " + Table_.QualifiedSql();
  int64_t before = 0;
  bool anyNull = false;
  for (const TParam& key : keys)
    anyNull = anyNull || key.Null;
  if (Uniform_ && !anyNull) {
    std::string columns, values;
    for (size_t i = 0; i < Order_.size(); ++i) {
      columns += (i == 0 ? "" : ", ") + Order_[i].Sql;
      values += (i == 0 ? "" : ", ") + Param(i + 1);
    }
    // Counts the rows sorted before the current one: the smaller ones in an ascending order, the
    // larger ones in a descending one. With 4 such rows RecNo answers 5.
    const char* op = Order_.front().Descending ? " > " : " < ";
    TResult result = Connection_.QueryPrepared(
        count + " WHERE (" + columns + ")" + op + "(" + values + ")", keys, context);
    before = std::stoll(std::string(result.Text(0, 0)));
  } else {
    // The rows before, as the disjoint parts of "before the row" a backward step would try.
    for (int column = static_cast<int>(Order_.size()) - 1; column >= 0; --column) {
      TBound bounds[2];
      const int parts = Segments(column, true, keys[static_cast<size_t>(column)], bounds);
      for (int p = 0; p < parts; ++p) {
        std::vector<TParam> params;
        const std::string sql = count + Condition(column, bounds[p], keys, params);
        TResult result = Connection_.QueryPrepared(sql, params, context);
        before += std::stoll(std::string(result.Text(0, 0)));
      }
    }
  }
  return before + 1;
}

void TServerCursor::ReadAll(const std::function<void(std::span<const TParam> Row)>& Visit) {
  const std::string sql = SelectFrom_ + (Keyset_ ? OrderBy(0, false) : std::string());
  TResult result = Connection_.Query(sql, {}, "Reading " + Where_);
  // One buffer serves all rows, so the span given to Visit is valid only during that call; a
  // visitor that keeps values must copy them.
  std::vector<TParam> row(static_cast<size_t>(result.Columns()));
  for (int r = 0; r < result.Rows(); ++r) {
    for (int c = 0; c < result.Columns(); ++c)
      row[static_cast<size_t>(c)] =
          result.IsNull(r, c) ? TParam{} : TParam{std::string(result.Text(r, c)), false};
    Visit(row);
  }
}

} // namespace ado::postgres
