// A server cursor on MariaDB: a live cursor over one table in the order of one of its ordered
// indexes (or of its row key: the primary key, else a unique index on NOT NULL columns), that
// moves and seeks with keyset statements answered from the index, never reading the table
// through.
//
// Position. The cursor keeps its current row and nothing else: every column's value exactly as
// it came, so that it binds back unchanged. The order is the index's key columns followed by
// tie-breakers that make every place unique: the row key's columns not among the keys, each in
// its own direction (the way the server keeps them in every secondary index, so that the index
// still answers the whole order); a row key, or a unique index on columns that are all NOT
// NULL, needs none. NULL is the smallest value: first in an ascending column, last in a
// descending one.
//
// Lookups. The moves and seeks are the seam's (provider/KeysetCursor.h); this cursor gives their
// lookups, each one statement
//   SELECT <row> FROM <table> WHERE k1 = ? AND k2 > ? ORDER BY k2, t LIMIT 1
// (an equality prefix and one bound on the next column, or IS NULL / IS NOT NULL), which the
// server answers with a range or ref access on the index. When every order column is NOT NULL
// and all sort one way, a whole step is one statement whose condition is the row comparison
// written out, k1 > ? OR (k1 = ? AND k2 > ?) OR ..., which the server's range optimiser turns
// into ranges of the index (it does not range-scan the tuple form (k1, k2) > (?, ?)). Every
// column compares with its own collation, as the index does: a "_ci" column finds and orders
// without case.
//
// Statements are prepared once per connection and shape and run with the key values bound.
// Each runs on its own (autocommit), so each move sees what was committed before it, unless the
// application holds a transaction open on the connection.
#pragma once

#include "mariadb/Handles.h"
#include "mariadb/Schema.h"

#include "provider/KeysetCursor.h"

#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ado::mariadb {

class TServerCursor final : public provider::TKeysetCursor<TValue> {
public:
  // Opens a cursor over Table (as ReadCatalogTable read it) in the order of the index called
  // IndexName, or in the table's own order (its row key) when IndexName is empty. Stands before
  // the first row and reads nothing yet. Raises db::EDatabaseError naming the table for an
  // unknown index, and, at the first move, for a table whose rows have no key to move on (a
  // view, a table without a primary key or unique NOT NULL index) unless only ReadAll is used.
  // Connection must outlive the cursor.
  TServerCursor(TConnection& Connection, TCatalogTable Table, std::string_view IndexName = {});

  const TCatalogTable& Table() const noexcept { return Table_; }
  std::string IndexName() const { return Index_ ? Index_->Name : std::string(); }
  // Follows the index called IndexName (empty: the table's own order); the current row stays.
  // Raises as the constructor does, and then the cursor keeps its old order.
  void SetIndex(std::string_view IndexName);

  // The moves, seeks, locators, refresh and RecNo are the keyset cursor's. A row holds every
  // table column; a locator is the row key's values. A seek's value binds as ParamOf makes it
  // for its column, and raises rtl::EConvertError for a value that cannot be a key (an array).

  // count(*) of the table.
  int64_t RecordCount();
  // Every row in the cursor's order with one statement, each row's values handed to Visit.
  void ReadAll(const std::function<void(std::span<const TValue> Row)>& Visit);

  // A statement of the lookups, with the values it last ran with.
  struct TRan {
    std::string Sql;
    std::vector<TValue> Params;
  };
  // The statements of the lookups this cursor has run so far, each once, for a check of their
  // plans.
  const std::vector<TRan>& Statements() const noexcept { return Ran_; }

private:
  using TBound = provider::TBound;

  struct TOrderColumn {
    std::string Sql; // the column as lookups write it, quoted
    bool Descending = false;
    bool NullsFirst = false; // in the column's direction
    bool NotNull = false;
    int RowColumn = 0;                               // where its value sits in the row
    db::TFieldType Hint = db::TFieldType::ftUnknown; // for binding sought values
  };

  bool Probe(int Equal, TBound Bound, bool Backward, const TKeys& Keys, TRow& Out) override;
  int64_t Count(int Equal, TBound Bound, const TKeys& Keys) override;
  bool Fetch(std::span<const TValue> Locator, TRow& Out) override;
  bool IsNull(const TValue& Value) const noexcept override { return Value.IsNull(); }
  void KeyOf(const rtl::Variant& Value, int Position, TValue& Out) const override;
  bool ProbeRow(int Count, bool Inclusive, bool Backward, const TKeys& Keys, TRow& Out) override;
  int64_t CountRow(const TKeys& Keys) override;
  // The cursor can move only on rows that have a key.
  void BeginLookups() override;

  // The order columns of Index (null: the table's own order), the first KeyCount its keys.
  void BuildOrder(const TIndexInfo* Index, std::vector<TOrderColumn>& Order, int& KeyCount) const;
  // The WHERE of a lookup, with the values it binds.
  std::string Condition(int Equal, TBound Bound, const TKeys& Keys,
                        std::vector<TValue>& Params) const;
  // The row comparison of the first Count order columns with Keys, written out: Greater says
  // which way, Inclusive whether the row equal to Keys belongs.
  std::string RowCondition(int Count, bool Greater, bool Inclusive, const TKeys& Keys,
                           std::vector<TValue>& Params) const;
  std::string OrderBy(int From, bool Backward) const;
  bool FirstRow(const std::string& Sql, std::span<const TValue> Params, TRow& Out);
  int64_t CountOf(const std::string& Where, std::span<const TValue> Params);
  // Runs Sql with Params as one of the lookups, remembered for Statements.
  TStatement& Lookup(const std::string& Sql, std::span<const TValue> Params,
                     std::string_view Context);

  TConnection& Connection_;
  TCatalogTable Table_;
  const TIndexInfo* Index_ = nullptr;
  std::vector<TOrderColumn> Columns_; // the order columns: keys, then tie-breakers
  bool Keyset_ = true;                // the rows have a key to move on
  std::string SelectFrom_;            // "SELECT <row> FROM <table>"
  std::string Where_;                 // "table [T] in database [D]", for messages
  std::vector<TRan> Ran_;             // the lookups' statements, each once
};

} // namespace ado::mariadb
