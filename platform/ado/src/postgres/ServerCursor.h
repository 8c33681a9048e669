// A server cursor on PostgreSQL: a live cursor over one table in the order of one of its btree
// indexes (or of its primary key, or of its rows' ctid), that moves and seeks with keyset
// statements answered from the index, never reading the table through.
//
// Position. The cursor keeps its current row and nothing else: the server's text of every
// column, exactly as it came, so that it binds back unchanged. The order is the index's key
// columns followed by tie-breakers that make every place unique: the primary key's columns not
// among the keys (or the ctid, for a table without a primary key); a primary key, or a unique
// index on columns that are all NOT NULL, needs none. The values of these "order columns" in
// the current row name one place in the order.
//
// Lookups. When every order column is NOT NULL and all sort one way, a step is one statement
//   SELECT <row> FROM <table> WHERE (k1, k2, t) > ($1, $2, $3) ORDER BY k1, k2, t LIMIT 1
// which the server answers with one descent of the btree (a row comparison is an index
// condition): O(log n). A seek for the nearest row is the same with the sought key values and
// >=; an exact seek is k1 = $1 AND k2 = $2 ... ORDER BY ... LIMIT 1. Otherwise (a key column
// may hold NULL, or the keys sort in different directions) a row comparison would skip the
// rows with NULLs, so a step is taken column by column from the last, as an equality prefix and
// one range on the next column (including "IS NULL" and "IS NOT NULL" where the index sorts
// NULLs, by the rule of provider/Keyset.h), tried nearest first: each again one indexed lookup, a
// few per move. Every column in a lookup carries the index's collation, so that the lookup compares
// as the index does and the server uses it (a nondeterministic collation compares without case, in
// the index and in the lookup alike).
//
// Statements are prepared once per connection and shape and run by name with the key values
// bound. Every statement runs on its own (autocommit), so each move sees what was committed
// before it, unless the application holds a transaction open on the connection.
//
// The ctid of a row changes when the row is updated (and after VACUUM FULL): on a table without
// a primary key, a bookmark of a row that was updated since names no row any more.
#pragma once

#include "postgres/Handles.h"
#include "postgres/Schema.h"

#include "provider/Keyset.h"

#include "ado/ADOTypes.h"
#include "rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::postgres {

class TServerCursor {
public:
  // Opens a cursor over Table (as ReadTableInfo read it) in the order of the index called
  // IndexName, or in the table's own order (its primary key, else its ctid) when IndexName is
  // empty. Stands before the first row and reads nothing yet. Raises db::EDatabaseError naming
  // the table for an unknown, partial or expression index, and for a table whose rows have no
  // key to move on (a view or partitioned table without a primary key) unless only ReadAll is
  // used. Connection must outlive the cursor.
  TServerCursor(TConnection& Connection, TTableInfo Table, std::string_view IndexName = {});
  TServerCursor(const TServerCursor&) = delete;
  TServerCursor& operator=(const TServerCursor&) = delete;

  const TTableInfo& Table() const noexcept { return Table_; }
  std::string IndexName() const { return Index_ ? Index_->Name : std::string(); }
  // Key columns a seek may give values for.
  int KeyCount() const noexcept { return KeyCount_; }
  // Follows the index called IndexName (empty: the table's own order); the current row stays.
  // Raises as the constructor does, and then the cursor keeps its old order.
  void SetIndex(std::string_view IndexName);

  // The moves and seeks answer whether a row is current afterwards and raise EADOError when the
  // server fails (the cursor then stays where it was). They behave as the SQLite provider's:
  // from before the first row Next goes to the first, from after the last Prior goes to the
  // last; a seek that finds nothing leaves the cursor after the last row.
  bool First();
  bool Last();
  bool Next();
  bool Prior();
  // The row Option names among those whose leading key columns equal KeyValues (fewer values
  // name a prefix). Raises db::EDatabaseError for more values than KeyCount, rtl::EConvertError
  // for a value that cannot be a key (an array).
  bool Seek(std::span<const rtl::Variant> KeyValues, TSeekOption Option);

  bool HasRecord() const noexcept { return Place_ == TPlace::OnRow; }
  // The current row's value of table column Column: the server's text of it, exactly as it came
  // (see VariantOf in Values.h for the field's Variant). Only valid while HasRecord.
  const TParam& RawValue(int Column) const noexcept { return Row_[static_cast<size_t>(Column)]; }

  // The current row's locator (its primary key's values, or its ctid): the server's text of
  // each; empty without a current row.
  std::vector<TParam> Locator() const;
  // Makes current the row Locator names; false (the cursor stays) when there is none.
  bool GotoLocator(std::span<const TParam> Locator);
  // Where the row holds its locator's values: positions in the row (the table's columns, then
  // the ctid when it is the locator).
  std::span<const int> LocatorColumns() const noexcept { return LocatorColumns_; }
  // Reads the current row again; when it is gone, the next row in order becomes current, else
  // the previous one, else none. Answers whether a row is current.
  bool Refresh();
  // count(*) of the table: O(n) in the server, nothing here.
  int64_t RecordCount();
  // The current row's position from 1 in the order (0 without one): counts over the index up to
  // the row, O(n) in the server.
  int64_t RecNo();
  // Every row in the cursor's order with one statement, each row's values (the table's columns,
  // then the ctid when it is the locator; NULLs flagged) handed to Visit.
  void ReadAll(const std::function<void(std::span<const TParam> Row)>& Visit);

private:
  enum class TPlace : uint8_t { BeforeFirst, OnRow, AfterLast };
  // The condition a lookup puts on the first order column not held equal.
  using TBound = provider::TBound;

  struct TOrderColumn {
    std::string Sql; // the column as lookups write it: quoted, with its COLLATE
    bool Descending = false;
    bool NullsFirst = false;
    bool NotNull = false;
    int RowColumn = 0;                               // where its value sits in the row
    db::TFieldType Hint = db::TFieldType::ftUnknown; // for binding sought values
  };

  void BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order, int& KeyCount,
                  bool& Uniform) const;
  // The rows equal on order columns [0, Equal) to Keys, with Bound on column Equal, the first in
  // order (last when Backward); on a row it becomes current.
  bool Probe(int Equal, TBound Bound, bool Backward, std::span<const TParam> Keys);
  // One row comparison over the first Count order columns against Keys: after (Backward:
  // before) them, or equal too when Inclusive. Only for a uniform order.
  bool ProbeRow(int Count, bool Inclusive, bool Backward, std::span<const TParam> Keys);
  // The first row after (Backward: the last before) the first Count order columns of Keys.
  bool Beyond(int Count, bool Backward, std::span<const TParam> Keys);
  // The parts of "after Keys[Column]" (Backward: before) in column Column, nearest first.
  int Segments(int Column, bool Backward, const TParam& Key, TBound (&Out)[2]) const;
  // The WHERE and ORDER BY of a lookup, with the parameters it binds.
  std::string Condition(int Equal, TBound Bound, std::span<const TParam> Keys,
                        std::vector<TParam>& Params) const;
  std::string OrderBy(int From, bool Backward) const;
  bool Capture(const TResult& Result);
  // The order columns' values of the current row.
  std::vector<TParam> OrderKeys() const;
  void RequireKeyset() const;

  TConnection& Connection_;
  TTableInfo Table_;
  const TIndexInfo* Index_ = nullptr;
  std::vector<TOrderColumn> Order_;
  int KeyCount_ = 0;
  bool Uniform_ = false; // all order columns NOT NULL and sorted one way: row comparisons work
  bool Keyset_ = true;   // the rows have a key to move on
  std::vector<int> LocatorColumns_;
  std::string SelectFrom_; // "SELECT <row> FROM <table>"
  std::string Where_;      // "table [T] in database [D]", for messages
  std::vector<TParam> Row_;
  TPlace Place_ = TPlace::BeforeFirst;
};

} // namespace ado::postgres
