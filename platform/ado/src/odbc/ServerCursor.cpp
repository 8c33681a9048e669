/*
 * Supplies the keyset cursor of the seam with its lookups, each written as one SQL statement over
 * a single table. SetIndex turns the chosen index into the list of order columns, and the
 * condition and ORDER BY of every lookup are built from that list. Probe and Fetch go through
 * FirstRow, Count and RecordCount through CountOf; both helpers run a prepared statement borrowed
 * from the connection and close it on the way out. ReadAll stands apart, with a statement of its
 * own that streams the whole table.
 */
#include "odbc/ServerCursor.h"

#include "odbc/Values.h"

#include "provider/KeysetSql.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

#include <utility>

namespace ado::odbc {

TServerCursor::TServerCursor(TConnection& Connection, TCatalogTable Table,
                             std::string_view IndexName)
    : Connection_(Connection), Table_(std::move(Table)) {
  Where_ = "table " + rtl::Quoted(Table_.Name) + " in database " + Connection_.Describe();
  std::string list;
  // The select list follows Table_.Columns, so a column's position in the table is also its
  // position in a fetched row. RowColumn and the locator columns rely on this.
  for (const TColumnInfo& column : Table_.Columns)
    list += (list.empty() ? "" : ", ") + Connection_.QuoteIdentifier(column.Name);
  From_ = " FROM " + QualifiedSql(Connection_, Table_);
  SelectFrom_ = "SELECT " + list + From_;
  std::vector<int> locator;
  if (const TIndexInfo* primary = Table_.PrimaryKey())
    for (const TIndexKey& key : primary->Keys)
      locator.push_back(key.Column);
  // Has to be read before the locator is moved away on the next line.
  Keyset_ = !locator.empty();
  SetLocatorColumns(std::move(locator));
  // Comes last because it uses Table_ and Where_, the latter for its error messages.
  SetIndex(IndexName);
}

// Works on locals until the order is complete and assigns the members at the end, so an index that
// is refused leaves the old order in force.
void TServerCursor::SetIndex(std::string_view IndexName) {
  const TIndexInfo* index = nullptr;
  if (!IndexName.empty()) {
    index = Table_.FindIndex(IndexName);
    provider::CheckFollowable(index != nullptr, index && index->Partial, index && index->Expression,
                              IndexName, Where_, "");
  }
  const bool nullsHigh = Connection_.Dialect().NullsHigh;
  std::vector<TOrderColumn> order;
  const auto add = [&](const TIndexKey& Key, bool Descending) {
    const TColumnInfo& column = Table_.Columns[static_cast<size_t>(Key.Column)];
    // NULLs sort as the largest value (high) or the smallest: first in a descending order of
    // the one, an ascending order of the other.
    order.push_back({Connection_.QuoteIdentifier(column.Name), Descending, Descending == nullsHigh,
                     column.NotNull, Key.Column});
  };
  const TIndexInfo* primary = Table_.PrimaryKey();
  const TIndexInfo* keys = index != nullptr ? index : primary;
  if (keys != nullptr)
    for (const TIndexKey& key : keys->Keys)
      add(key, key.Descending);
  // Taken before the tie-breakers are added, so it counts only the columns of the chosen index.
  const int keyCount = static_cast<int>(order.size());
  bool allNotNull = true;
  for (const TOrderColumn& c : order)
    allNotNull = allNotNull && c.NotNull;
  // A unique index over a nullable column may still hold several rows with NULL there, and those
  // rows need the primary key to tell them apart.
  const bool unique = keys != nullptr && (keys->Primary || (keys->Unique && allNotNull));
  if (!unique && primary != nullptr) {
    // Tie-breakers, sorted the way the first key sorts.
    const bool descending = !order.empty() && order.front().Descending;
    // With an index on (city DESC, id) and a primary key (id, line), only line is added,
    // descending like city.
    for (const TIndexKey& key : primary->Keys) {
      bool present = false;
      for (const TOrderColumn& c : order)
        present = present || c.RowColumn == key.Column;
      if (!present)
        add(key, descending);
    }
  }
  provider::TKeysetOrder keyset = provider::OrderOf(order, keyCount, false, Table_.Name,
                                                    index ? std::string_view(index->Name) : "");
  // Index_ points into Table_.Indexes, so that vector must not change while the cursor lives.
  Index_ = index;
  Columns_ = std::move(order);
  Follow(std::move(keyset));
}

void TServerCursor::BeginLookups() {
  if (!Keyset_)
    db::DatabaseError("", "A server cursor cannot move on " + Where_ + ": it has no primary key");
}

// ---- the statements

std::string TServerCursor::OrderBy(int From, bool Backward) const {
  // Leaves out the first From columns: an equality prefix holds them constant, so sorting by them
  // would change nothing.
  return provider::LookupOrder(Columns_, From, Backward, false);
}

// Values are appended to Params in the order their markers appear in the text, since "?" binds by
// position alone.
std::string TServerCursor::Condition(int Equal, TBound Bound, const TKeys& Keys,
                                     std::vector<TValue>& Params) const {
  return provider::LookupCondition(
      Columns_, Equal, Bound, Keys, Params, [](const TValue& V) { return V.IsNull(); },
      [](size_t) { return "?"; });
}

bool TServerCursor::FirstRow(const std::string& Sql, std::span<const TValue> Params, TRow& Out) {
  const std::string context = "Reading " + Where_;
  TStatement& statement = Connection_.Prepared(Sql, context);
  // The prepared statement is shared through the connection, so its result has to be closed on
  // every way out, exceptions included, before it can be executed again.
  const auto close = rtl::TScopeExit([&]() noexcept { statement.Close(); });
  statement.Execute(Params, context);
  // When there is no row, Out is left as it was.
  if (!statement.Fetch(context))
    return false;
  Out.resize(static_cast<size_t>(statement.ColumnCount()));
  for (int c = 0; c < statement.ColumnCount(); ++c)
    statement.Get(c, Out[static_cast<size_t>(c)], context);
  return true;
}

bool TServerCursor::Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) {
  std::vector<TValue> params;
  // For Equal = 1 on order columns (k1, k2, t), the condition fixes k1, bounds k2, and the rows
  // are sorted by k2, t.
  const std::string sql =
      SelectFrom_ + Condition(Equal, Bound, Keys, params) + OrderBy(Equal, Backward) + " LIMIT 1";
  return FirstRow(sql, params, Out);
}

void TServerCursor::KeyOf(const rtl::Variant& Value, int Position, TValue& Out) const {
  // Position counts order columns, not table columns. If the index starts with the table's third
  // column, position 0 takes its type from Table_.Columns[2].
  const TOrderColumn& c = Columns_[static_cast<size_t>(Position)];
  Out = ValueOf(Value, &Table_.Columns[static_cast<size_t>(c.RowColumn)].Type, Position + 1);
}

// Locator holds the primary key's values in the order of LocatorColumns.
bool TServerCursor::Fetch(std::span<const TValue> Locator, TRow& Out) {
  const std::span<const int> columns = LocatorColumns();
  std::string sql = SelectFrom_;
  for (size_t i = 0; i < Locator.size(); ++i) {
    // In SQL "= NULL" is never true, so no row could match and the query is spared.
    if (Locator[i].IsNull())
      return false; // no locator value is NULL
    sql += (i == 0 ? " WHERE " : " AND ") +
           Connection_.QuoteIdentifier(Table_.Columns[static_cast<size_t>(columns[i])].Name) +
           " = ?";
  }
  return FirstRow(sql + " LIMIT 1", Locator, Out);
}

// Where is appended as it stands, so it is either empty or a complete clause with its leading
// space and keyword.
int64_t TServerCursor::CountOf(const std::string& Where, std::span<const TValue> Params) {
  const std::string context = "Counting the rows of " + Where_;
  TStatement& statement = Connection_.Prepared("SELECT COUNT(*)" + From_ + Where, context);
  const auto close = rtl::TScopeExit([&]() noexcept { statement.Close(); });
  statement.Execute(Params, context);
  return statement.Fetch(context) ? statement.IntegerAt(0, 0, context) : 0;
}

int64_t TServerCursor::Count(int Equal, TBound Bound, const TKeys& Keys) {
  std::vector<TValue> params;
  // Condition fills params, so it runs in a statement of its own. As an argument of CountOf it
  // might be evaluated after params was already read.
  const std::string where = Condition(Equal, Bound, Keys, params);
  return CountOf(where, params);
}

int64_t TServerCursor::RecordCount() {
  return CountOf("", {});
}

void TServerCursor::ReadAll(const std::function<void(std::span<const TValue> Row)>& Visit) {
  const std::string context = "Reading " + Where_;
  // A local statement instead of a shared prepared one, so a lookup made from Visit cannot close
  // or rerun it in the middle of the loop.
  TStatement statement(Connection_);
  statement.ExecuteDirect(SelectFrom_ + (Keyset_ ? OrderBy(0, false) : std::string()), context);
  // One buffer serves every row. The span given to Visit holds its values only until Visit
  // returns, so a visitor that keeps them must copy them.
  std::vector<TValue> row(static_cast<size_t>(statement.ColumnCount()));
  while (statement.Fetch(context)) {
    for (int c = 0; c < statement.ColumnCount(); ++c)
      statement.Get(c, row[static_cast<size_t>(c)], context);
    Visit(row);
  }
}

} // namespace ado::odbc
