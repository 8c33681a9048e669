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
// Lookups. The moves and seeks are the seam's (provider/KeysetCursor.h); this cursor gives
// their lookups, each one prepared statement
//   SELECT <row> FROM <table> INDEXED BY <index>
//   WHERE c0 IS ?1 AND ... AND c(j-1) IS ?j AND c(j) > ?(j+1)    -- or <, IS NULL, IS NOT NULL
//   ORDER BY c(j), ..., c(n-1) LIMIT 1                           -- in the index's directions
// which the engine runs as an equality seek plus one range on the index: O(log n), no sort, no
// scan. The engine puts NULLs first in an ascending column and last in a descending one, and a
// column of any table may hold them, so a step is always taken column by column (no row
// comparison). A typical move needs one or two lookups; crossing the end of a group of equal
// keys needs at most two per order column. Each column appears with the index's own collation,
// so NOCASE and other collations order and compare as the index does; INDEXED BY makes the
// engine use exactly the cursor's index (a dropped index fails loudly rather than turning every
// move into a scan).
//
// Statements are prepared on first use and kept for the life of the cursor (and its index); the
// lookups of one move run inside one read transaction of the connection, which the connection
// keeps across moves where that blocks no writer (TReadHold).
#pragma once

#include "sqlite/Handles.h"
#include "sqlite/Schema.h"
#include "sqlite/Values.h"

#include "provider/KeysetCursor.h"

#include <quorvel/ado/ADOTypes.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sqlite {

class TServerCursor final : public provider::TKeysetCursor<TSqlValue> {
public:
  // Opens a cursor over Table (as ReadSchemaTable read it) in the order of the index called
  // IndexName (ASCII case ignored), or in the table's own order (rowid, or a WITHOUT ROWID
  // table's primary key) when IndexName is empty. The cursor stands before the first row and
  // reads nothing yet. Raises db::EDatabaseError naming the table and index for a view or
  // virtual table, a table whose rowid every column name hides, an unknown index, an index on
  // expressions, or a partial index (which lacks rows). Connection must outlive the cursor.
  TServerCursor(TConnection& Connection, TSchemaTable Table, std::string_view IndexName = {});
  // Ends the connection's read hold, so that a closed cursor pins no snapshot.
  ~TServerCursor() override;

  const TSchemaTable& Table() const noexcept { return Table_; }
  // The index the cursor follows, or null for the table's own order.
  const TIndexInfo* Index() const noexcept { return Index_; }
  // The name of that index; empty for the table's own order.
  std::string IndexName() const { return Index_ ? Index_->Name : std::string(); }

  // Follows the index called IndexName from now on (empty: the table's own order). The current
  // row stays current, now at its place in the new order. Raises as the constructor does, and
  // then the cursor keeps its old order and row.
  void SetIndex(std::string_view IndexName);

  // The moves, seeks, locators, refresh and RecNo are the keyset cursor's. A row holds every
  // table column, then the rowid when the table has a name for it (RowWidth values); a seek's
  // values bind as AssignVariant makes them, and raise what it raises.

  // The current row's value of table column Column as a Variant for the column's declared type
  // (see ColumnVariant).
  rtl::Variant Value(int Column) const;
  // The number of values in a row: every table column, then the rowid when the table has a
  // name for it.
  int RowWidth() const noexcept {
    return static_cast<int>(Table_.Columns.size() + (Table_.RowidName.empty() ? 0 : 1));
  }
  // Reads every row of the table in the cursor's order with one statement (a walk of the
  // cursor's index), handing each row (RowWidth values) to Visit; the cursor does not move.
  // Raises EADOError when the engine fails; what Visit raises passes.
  void ReadAll(const std::function<void(std::span<const TSqlValue> Row)>& Visit);

  // The number of rows of the table. Costs a count over the table's smallest index: O(n) in the
  // engine, but no memory here.
  int64_t RecordCount();

private:
  // The condition a lookup puts on the first order column that is not held equal.
  using TBound = provider::TBound;
  static constexpr int BoundCount = 5;

  // One column of the cursor's order.
  struct TOrderColumn {
    std::string Sql;         // the column as the lookups write it: quoted, with COLLATE
    bool Descending = false; // the index sorts it from the largest value
    int RowColumn = 0;       // where its value sits in a row
  };

  bool Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) override;
  int64_t Count(int Equal, TBound Bound, const TKeys& Keys) override;
  bool Fetch(std::span<const TSqlValue> Locator, TRow& Out) override;
  bool IsNull(const TSqlValue& Value) const noexcept override {
    return Value.Class == TStorageClass::Null;
  }
  void KeyOf(const rtl::Variant& Value, int Position, TSqlValue& Out) const override;
  void BeginLookups() override;
  void EndLookups() noexcept override;
  void ForgetView() noexcept override;

  void BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order, int& KeyCount) const;
  TStatement& Lookup(int Equal, TBound Bound, bool Backward);
  TStatement MakeLookup(int Equal, TBound Bound, bool Backward, bool Count) const;
  void BindKeys(TStatement& Statement, int Equal, TBound Bound, const TKeys& Keys) const;
  void CaptureRow(TStatement& Statement, TRow& Out) const;
  // The rowid as the lookups write it, and where the row holds it.
  std::string RowidSql() const;
  int RowidRowColumn() const;
  std::string SelectList() const;
  std::string FromClause() const;

  TConnection& Connection_;
  TSchemaTable Table_;
  const TIndexInfo* Index_ = nullptr; // into Table_.Indexes; null for the table's own order
  std::vector<TOrderColumn> Columns_; // the order columns: keys, then locators
  std::string Context_; // "Reading table [T] in database [F], in the order of index [I]"
  std::vector<TStatement> Lookups_; // by (Equal, Bound, Backward); empty until first used
  std::vector<TStatement> Counts_;  // the same shapes as counts, for RecNo
  TStatement CountAll_;             // "SELECT count(*)", for RecordCount
  TStatement ByLocator_;            // the row with a given locator
};

} // namespace ado::sqlite
