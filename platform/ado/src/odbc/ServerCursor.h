// A server cursor through ODBC: a live cursor over one table in the order of one of its indexes
// (or of its primary key), that moves and seeks with keyset statements in plain SQL that every
// driver takes, never reading the table through.
//
// Position. The cursor keeps its current row and nothing else: each column's value as the
// driver gave it (see Values.h), so that it binds back unchanged. The order is the index's key
// columns followed by the primary key's columns not among them; a primary key, or a unique
// index on columns that are all NOT NULL, needs none. A table without a primary key has no key
// to move on: such a cursor only reads the table whole (ReadAll).
//
// Lookups. The moves and seeks are the seam's (provider/KeysetCursor.h); this cursor gives their
// lookups, each one statement
//   SELECT <row> FROM <table> WHERE k1 = ? AND k2 > ? ORDER BY k2, t LIMIT 1
// an equality prefix and one range (or IS NULL, IS NOT NULL) on the next order column, which
// the database answers from an index on the order columns. No row comparison is used: written
// out as ORs, a database plans it as a scan of the index from its start. Where NULLs sort comes
// from the driver (SQLGetInfo's SQL_NULL_COLLATION), since ORDER BY ... NULLS FIRST is not SQL
// every database takes. Each statement is prepared once per connection and shape and run again
// with the key values bound; every statement runs on its own (autocommit) unless the
// application holds a transaction open.
#pragma once

#include "odbc/Handles.h"
#include "odbc/Schema.h"

#include "provider/KeysetCursor.h"

#include <quorvel/ado/ADOTypes.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::odbc {

class TServerCursor final : public provider::TKeysetCursor<TValue> {
public:
  // Opens a cursor over Table (as ReadCatalogTable read it) in the order of the index called
  // IndexName, or of the primary key when IndexName is empty. Stands before the first row and
  // reads nothing yet. Raises db::EDatabaseError naming the table for an unknown, partial or
  // expression index. Connection must outlive the cursor.
  TServerCursor(TConnection& Connection, TCatalogTable Table, std::string_view IndexName = {});

  const TCatalogTable& Table() const noexcept { return Table_; }
  std::string IndexName() const { return Index_ ? Index_->Name : std::string(); }
  // Follows the index called IndexName (empty: the primary key); the current row stays. Raises
  // as the constructor does, and then the cursor keeps its old order.
  void SetIndex(std::string_view IndexName);

  // COUNT(*) of the table: O(n) in the database, nothing here.
  int64_t RecordCount();
  // Every row in the cursor's order with one statement, each row's values handed to Visit.
  void ReadAll(const std::function<void(std::span<const TValue> Row)>& Visit);

private:
  using TBound = provider::TBound;

  struct TOrderColumn {
    std::string Sql; // the column as lookups write it: quoted
    bool Descending = false;
    bool NullsFirst = false; // in the column's direction
    bool NotNull = false;
    int RowColumn = 0; // where its value sits in the row
  };

  bool Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) override;
  int64_t Count(int Equal, TBound Bound, const TKeys& Keys) override;
  bool Fetch(std::span<const TValue> Locator, TRow& Out) override;
  bool IsNull(const TValue& Value) const noexcept override { return Value.IsNull(); }
  void KeyOf(const rtl::Variant& Value, int Position, TValue& Out) const override;
  // The cursor can move only on rows that have a key.
  void BeginLookups() override;

  std::string Condition(int Equal, TBound Bound, const TKeys& Keys,
                        std::vector<TValue>& Params) const;
  std::string OrderBy(int From, bool Backward) const;
  // Runs Sql with Params and reads its first row into Out; false when it has none.
  bool FirstRow(const std::string& Sql, std::span<const TValue> Params, TRow& Out);
  int64_t CountOf(const std::string& Where, std::span<const TValue> Params);

  TConnection& Connection_;
  TCatalogTable Table_;
  const TIndexInfo* Index_ = nullptr;
  std::vector<TOrderColumn> Columns_; // the order columns: keys, then tie-breakers
  bool Keyset_ = true;                // the rows have a key to move on
  std::string From_;                  // " FROM <table>"
  std::string SelectFrom_;            // "SELECT <row> FROM <table>"
  std::string Where_;                 // "table [T] in database [D]", for messages
};

} // namespace ado::odbc
