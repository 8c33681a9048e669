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
// Lookups. The moves and seeks are the seam's (provider/KeysetCursor.h); this cursor gives their
// lookups. When every order column is NOT NULL and all sort one way, a step is one statement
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

#include "provider/KeysetCursor.h"

#include <quorvel/ado/ADOTypes.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::postgres {

class TServerCursor final : public provider::TKeysetCursor<TParam> {
public:
  // Opens a cursor over Table (as ReadCatalogTable read it) in the order of the index called
  // IndexName, or in the table's own order (its primary key, else its ctid) when IndexName is
  // empty. Stands before the first row and reads nothing yet. Raises db::EDatabaseError naming
  // the table for an unknown, partial or expression index, and for a table whose rows have no
  // key to move on (a view or partitioned table without a primary key) unless only ReadAll is
  // used. Connection must outlive the cursor.
  TServerCursor(TConnection& Connection, TCatalogTable Table, std::string_view IndexName = {});

  const TCatalogTable& Table() const noexcept { return Table_; }
  std::string IndexName() const { return Index_ ? Index_->Name : std::string(); }
  // Follows the index called IndexName (empty: the table's own order); the current row stays.
  // Raises as the constructor does, and then the cursor keeps its old order.
  void SetIndex(std::string_view IndexName);

  // The moves, seeks, locators, refresh and RecNo are the keyset cursor's. A row holds the
  // server's text of every table column, exactly as it came (see VariantOf in Values.h for the
  // field's Variant), then the ctid when it is the locator; a locator is the primary key's
  // values, or the ctid. A seek's value binds as ParamOf makes it for its column, and raises
  // rtl::EConvertError for a value that cannot be a key (an array).

  // count(*) of the table: O(n) in the server, nothing here.
  int64_t RecordCount();
  // Every row in the cursor's order with one statement, each row's values (the table's columns,
  // then the ctid when it is the locator; NULLs flagged) handed to Visit.
  void ReadAll(const std::function<void(std::span<const TParam> Row)>& Visit);

private:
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

  bool Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) override;
  int64_t Count(int Equal, TBound Bound, const TKeys& Keys) override;
  bool Fetch(std::span<const TParam> Locator, TRow& Out) override;
  bool IsNull(const TParam& Value) const noexcept override { return Value.Null; }
  void KeyOf(const rtl::Variant& Value, int Position, TParam& Out) const override;
  bool ProbeRow(int Count, bool Inclusive, bool Backward, const TKeys& Keys, TRow& Out) override;
  int64_t CountRow(const TKeys& Keys) override;
  // The cursor can move only on rows that have a key.
  void BeginLookups() override;

  // The order columns of Index (null: the table's own order), the first KeyCount its keys.
  void BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order, int& KeyCount) const;
  // The WHERE of a lookup, with the parameters it binds.
  std::string Condition(int Equal, TBound Bound, const TKeys& Keys,
                        std::vector<TParam>& Params) const;
  // The row comparison of the first Count order columns with $1, $2, ...: "(c1, c2) > ($1, $2)"
  // with Operator, the key values appended to Params.
  std::string RowCondition(int Count, const char* Operator, const TKeys& Keys,
                           std::vector<TParam>& Params) const;
  std::string OrderBy(int From, bool Backward) const;
  static bool Capture(const TResult& Result, TRow& Out);
  int64_t CountOf(const std::string& Where, std::span<const TParam> Params);

  TConnection& Connection_;
  TCatalogTable Table_;
  const TIndexInfo* Index_ = nullptr;
  std::vector<TOrderColumn> Columns_; // the order columns: keys, then tie-breakers
  bool Keyset_ = true;                // the rows have a key to move on
  std::string SelectFrom_;            // "SELECT <row> FROM <table>"
  std::string Where_;                 // "table [T] in database [D]", for messages
};

} // namespace ado::postgres
