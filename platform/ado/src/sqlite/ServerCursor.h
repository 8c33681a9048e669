// A server cursor: a live cursor over one table in the order of one of its indexes (or of the
// table itself), that moves and seeks on the engine's own index without reading the table into
// memory.
//
// Position. The cursor keeps its current row and nothing else. An index orders rows by its key
// columns and then by its locator columns (the rowid, or a WITHOUT ROWID table's primary key),
// so the values of those "order columns" in the current row name one place in the index. Every
// move is a keyset step from that place: "the first row, in index order, whose order columns
// come after these values", answered by the engine with one indexed lookup.
//
// Lookups. A step after (or before) a place is taken column by column from the last: rows that
// share every order column but the last and follow in it; failing those, rows that share all but
// the last two and follow in the one before; and so on. Each such set is one prepared statement
//   SELECT <row> FROM <table> INDEXED BY <index>
//   WHERE c0 IS ?1 AND ... AND c(j-1) IS ?j AND c(j) > ?(j+1)    -- or <, IS NULL, IS NOT NULL
//   ORDER BY c(j), ..., c(n-1) LIMIT 1                           -- in the index's directions
// which the engine runs as an equality seek plus one range on the index: O(log n), no sort, no
// scan. The engine puts NULLs first in an ascending column and last in a descending one, and no
// comparison with NULL is ever true, so "follows in column j" is not always one range: after a
// value in a descending column come the smaller values and then the NULLs; after NULL in an
// ascending column come all the values (IS NOT NULL), and nothing follows NULL in a descending
// one (the rule every provider shares, provider/Keyset.h). Each such part is its own statement,
// tried nearest first. A typical move needs one or two lookups; crossing the end of a group of
// equal keys needs at most two per order column. Seeks on leading key values use the same
// statements with the given values. Each column appears with the index's own collation, so
// NOCASE and other collations order and compare as the index does; INDEXED BY makes the engine use
// exactly the cursor's index (a dropped index fails loudly rather than turning every move into a
// scan).
//
// Statements are prepared on first use and kept for the life of the cursor (and its index); the
// lookups of one move run inside one read transaction of the connection, which the connection
// keeps across moves where that blocks no writer (TReadHold).
#pragma once

#include "sqlite/Handles.h"
#include "sqlite/Schema.h"
#include "sqlite/Values.h"

#include "provider/Keyset.h"

#include "ado/ADOTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sqlite {

class TServerCursor {
public:
  // Opens a cursor over Table (as ReadTableInfo read it) in the order of the index called
  // IndexName (ASCII case ignored), or in the table's own order (rowid, or a WITHOUT ROWID
  // table's primary key) when IndexName is empty. The cursor stands before the first row and
  // reads nothing yet. Raises db::EDatabaseError naming the table and index for a view or
  // virtual table, a table whose rowid every column name hides, an unknown index, an index on
  // expressions, or a partial index (which lacks rows). Connection must outlive the cursor.
  TServerCursor(TConnection& Connection, TTableInfo Table, std::string_view IndexName = {});
  TServerCursor(const TServerCursor&) = delete;
  TServerCursor& operator=(const TServerCursor&) = delete;
  // Ends the connection's read hold, so that a closed cursor pins no snapshot.
  ~TServerCursor();

  const TTableInfo& Table() const noexcept { return Table_; }
  // The index the cursor follows, or null for the table's own order.
  const TIndexInfo* Index() const noexcept { return Index_; }
  // The name of that index; empty for the table's own order.
  std::string IndexName() const { return Index_ ? Index_->Name : std::string(); }
  // The number of leading order columns a seek may give values for: the index's key columns,
  // or the locator columns in the table's own order.
  int KeyCount() const noexcept { return KeyCount_; }

  // Follows the index called IndexName from now on (empty: the table's own order). The current
  // row stays current, now at its place in the new order. Raises as the constructor does, and
  // then the cursor keeps its old order and row.
  void SetIndex(std::string_view IndexName);

  // Each of the moves answers whether a row is current afterwards, and raises EADOError when the
  // engine fails (the cursor then stays where it was).
  // The first or last row in the cursor's order; false for an empty table.
  bool First();
  bool Last();
  // The row after (before) the current one. At the last (first) row: false, and the current
  // row stays. Without a current row: from before the first row Next goes to the first; from
  // after the last row Prior goes to the last; otherwise false.
  bool Next();
  bool Prior();
  // Goes to the row that Option names (see TSeekOption) among the rows whose leading order
  // columns compare with KeyValues, one value per leading key column (fewer name a prefix; none
  // name every row). Null matches the rows whose key is NULL, where the index keeps them. When
  // there is no such row the cursor stands after the last row, with no current row, and the
  // answer is false. Raises db::EDatabaseError for more values than KeyCount, and what binding
  // raises for a value that cannot be a key (an array).
  bool Seek(std::span<const rtl::Variant> KeyValues, TSeekOption Option);

  bool HasRecord() const noexcept { return Place_ == TPlace::OnRow; }
  // No current row because a move went before the first row (or none happened yet).
  bool BeforeFirst() const noexcept { return Place_ == TPlace::BeforeFirst; }
  // No current row because a move or seek went past the last row.
  bool AfterLast() const noexcept { return Place_ == TPlace::AfterLast; }

  // The current row's value of table column Column, exactly as the engine holds it (Column
  // Table().Columns.size() is the rowid, for a table that has a name for it). Only valid while
  // HasRecord; Column must be below RowWidth().
  const TSqlValue& RawValue(int Column) const noexcept { return Row_[static_cast<size_t>(Column)]; }
  // The same value as a Variant for the column's declared type (see ColumnVariant).
  rtl::Variant Value(int Column) const;

  // The number of values in a row: every table column, then the rowid when the table has a
  // name for it.
  int RowWidth() const noexcept { return static_cast<int>(Row_.size()); }
  // Where a row holds its locator's values.
  std::span<const int> LocatorColumns() const noexcept { return LocatorColumns_; }
  // Reads every row of the table in the cursor's order with one statement (a walk of the
  // cursor's index), handing each row (RowWidth values) to Visit; the cursor does not move.
  // Raises EADOError when the engine fails; what Visit raises passes.
  void ReadAll(const std::function<void(std::span<const TSqlValue> Row)>& Visit);

  // The current row's locator: its rowid, or a WITHOUT ROWID table's primary-key values. It
  // names the row whatever the order; empty without a current row.
  std::vector<TSqlValue> Locator() const;
  // Makes current the row that Locator names and answers true; false, with the cursor where it
  // was, when there is no such row (any more).
  bool GotoLocator(std::span<const TSqlValue> Locator);
  // Reads the current row again from a fresh snapshot (the connection's kept read hold ends
  // first), so that every change committed by then shows. When the row is gone
  // the next row in order becomes current, else the previous one, else none. Answers whether a
  // row is current.
  bool Refresh();

  // The number of rows of the table. Costs a count over the table's smallest index: O(n) in the
  // engine, but no memory here.
  int64_t RecordCount();
  // The current row's position from 1 in the cursor's order, or 0 without a current row. Costs
  // counts over the index up to the row: O(n) in the engine.
  int64_t RecNo();

private:
  // Where the cursor stands.
  enum class TPlace : uint8_t { BeforeFirst, OnRow, AfterLast };
  // The condition a lookup puts on the first order column that is not held equal.
  using TBound = provider::TBound;
  static constexpr int BoundCount = 5;

  // One column of the cursor's order.
  struct TOrderColumn {
    std::string Sql;         // the column as the lookups write it: quoted, with COLLATE
    bool Descending = false; // the index sorts it from the largest value
    int RowColumn = 0;       // where its value sits in Row_
  };
  using TCursorRow = std::vector<TSqlValue>;
  // Where the key values of a lookup come from: the current row, or a seek's values.
  struct TKeys {
    const TCursorRow* Row = nullptr;                  // the current row, or
    const std::vector<TSqlValue>* Sought = nullptr;   // a seek's values, one per leading column
    const std::vector<TOrderColumn>* Order = nullptr; // where the row holds each position
    // The key value at order position Position.
    const TSqlValue& At(int Position) const;
  };

  void BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order, int& KeyCount) const;
  TStatement& Lookup(int Equal, TBound Bound, bool Backward);
  TStatement MakeLookup(int Equal, TBound Bound, bool Backward, bool Count) const;
  // Runs the lookup: rows equal on order columns [0, Equal) to Keys, with Bound on column
  // Equal against Keys; the first in order (last when Backward). On a row, makes it current.
  bool Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys);
  // The first row after (Backward: last row before) the first Count order columns of Keys.
  bool Beyond(int Count, bool Backward, const TKeys& Keys);
  // The parts of "after Keys[Column] in column Column" (Backward: before), nearest first.
  int Segments(int Column, bool Backward, const TKeys& Keys, TBound (&Out)[2]) const;
  void BindKeys(TStatement& Statement, int Equal, TBound Bound, const TKeys& Keys) const;
  void CaptureRow(TStatement& Statement);
  // The rowid as the lookups write it, and where the row holds it.
  std::string RowidSql() const;
  int RowidRowColumn() const;
  std::string SelectList() const;
  std::string FromClause() const;

  TConnection& Connection_;
  TTableInfo Table_;
  const TIndexInfo* Index_ = nullptr; // into Table_.Indexes; null for the table's own order
  std::vector<TOrderColumn> Order_;   // the order columns: keys, then locators
  int KeyCount_ = 0;                  // leading order columns a seek may give
  std::vector<int> LocatorColumns_;   // where the locator's values sit in Row_
  std::string Where_;   // "table [T] in database [F], in the order of index [I]", for messages
  std::string Context_; // "Reading " + Where_: the context of the cursor's statements
  std::vector<TStatement> Lookups_; // by (Equal, Bound, Backward); empty until first used
  std::vector<TStatement> Counts_;  // the same shapes as counts, for RecNo
  TStatement CountAll_;             // "SELECT count(*)", for RecordCount
  TStatement ByLocator_;            // the row with a given locator
  TCursorRow Row_;                  // the current row: every table column, then the rowid
  TCursorRow Spare_;                // where a lookup reads its row before it becomes current
  std::vector<TSqlValue> Sought_;   // the last seek's values as the engine compares them
  TPlace Place_ = TPlace::BeforeFirst;
};

} // namespace ado::sqlite
