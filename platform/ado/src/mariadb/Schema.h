// What the server says of a table: its columns with their types (as a statement over the table
// describes them) and collations, and its ordered (BTREE) indexes from
// information_schema.STATISTICS with their key columns, direction, uniqueness and primary key.
// Read with the table's name bound as a parameter, so that a name is only ever data; in SQL a
// name is written quoted with backticks (QuoteName).
//
// Case-insensitive keys. A key column is case-insensitive when the column's collation ends in
// "_ci": the server then finds and orders "karl" and "Karl" as one, in the index and in every
// lookup of the cursor (which compares the column with its own collation).
//
// Left out: FULLTEXT, SPATIAL and HASH indexes (they do not order rows), and an index with a
// prefix key (name(10)): it orders only by the first characters, so it cannot order the
// records by the whole value.
#pragma once

#include "mariadb/Handles.h"

#include "provider/Provider.h"

#include <string>
#include <string_view>
#include <vector>

namespace ado::mariadb {

// Name quoted for SQL: in backticks, a backtick inside doubled.
std::string QuoteName(std::string_view Name);

struct TColumnInfo {
  std::string Name; // as the server stores it
  TColumnMeta Meta; // its type as a statement over the table gives it
  bool NotNull = false;
  bool CaseInsensitive = false; // its collation ends in "_ci"
};

struct TIndexKey {
  int Column = -1; // its position in TCatalogTable::Columns
  bool Descending = false;
};

struct TIndexInfo {
  std::string Name;
  bool Primary = false;
  bool Unique = false;
  bool Partial = false; // never: the server has no partial indexes
  std::vector<TIndexKey> Keys;
};

// A table as the server describes it.
struct TCatalogTable {
  std::string Name; // as the server stores it
  bool IsView = false;
  std::vector<TColumnInfo> Columns; // in table order
  std::vector<TIndexInfo> Indexes;  // the primary key first, then by name

  // `name`, for SQL.
  std::string QualifiedSql() const { return QuoteName(Name); }
  const TIndexInfo* FindIndex(std::string_view IndexName) const noexcept;
  const TIndexInfo* PrimaryKey() const noexcept;
  // The order that names each row: the primary key, else the first unique index whose columns
  // are all NOT NULL; null when there is none.
  const TIndexInfo* RowKey() const noexcept;
};

// Reads the table or view called Name in the session's database: the one of exactly that name,
// else the one whose name equals it with case ignored. Raises db::EDatabaseError naming it and
// the database when there is none, EADOError when the server fails.
TCatalogTable ReadCatalogTable(TConnection& Connection, std::string_view Name);

// The names of the tables and views of the session's database, in name order.
std::vector<std::string> ReadTableNames(TConnection& Connection);

// The seam's description of Table: field kinds from the column types, case-insensitive keys by
// the rule above.
provider::TTableDef Describe(const TCatalogTable& Table);

} // namespace ado::mariadb
