// What the server's catalog says of a table: its columns with their types, whether its rows
// have a ctid, and its btree indexes with their key columns (direction, where NULLs sort,
// collation), uniqueness, primary key, and whether they are partial or on expressions. Read
// with the table's name and OID bound as parameters, so that a name is only ever data.
//
// Case-insensitive keys. A key column is case-insensitive when its index compares it through a
// nondeterministic collation (for example one made with CREATE COLLATION ... (provider = icu,
// locale = 'und-u-ks-level2', deterministic = false)): the server then finds and orders "karl"
// and "Karl" as one, in the index and in every lookup of the cursor. An index on lower(...) is
// an index on an expression: it is listed, but a cursor cannot follow it.
//
// Only btree indexes order rows; hash, GiST, GIN and other kinds are left out of the list, as
// are indexes still being built (not valid).
#pragma once

#include "postgres/Handles.h"

#include "provider/Provider.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ado::postgres {

struct TColumnInfo {
  std::string Name;  // as the catalog stores it
  uint32_t Type = 0; // the type's OID
  int Modifier = -1; // the type modifier (length, precision and scale), -1 for none
  bool NotNull = false;
};

struct TIndexKey {
  int Column = -1;         // its position in TCatalogTable::Columns; -1 for an expression
  bool Descending = false; // sorted from the largest value
  bool NullsFirst = false; // NULLs come before the values (the default of a descending key)
  // " COLLATE \"schema\".\"name\"" when the index compares the column with another collation
  // than the column's own; empty otherwise. Written after the column in every lookup, so that
  // the lookup compares as the index does and the server can use it.
  std::string CollateSql;
  bool CaseInsensitive = false; // compared through a nondeterministic collation
};

struct TIndexInfo {
  std::string Name;
  bool Primary = false;
  bool Unique = false;
  bool Partial = false;
  bool Expression = false;
  std::vector<TIndexKey> Keys;
};

// A table as the server's catalog describes it, in its own types (OIDs, modifiers).
struct TCatalogTable {
  uint32_t Oid = 0;
  std::string Schema;               // the schema it lives in
  std::string Name;                 // as the catalog stores it
  bool HasCtid = false;             // a plain table or materialized view: each row has a ctid
  std::vector<TColumnInfo> Columns; // in table order
  std::vector<TIndexInfo> Indexes;  // the primary key first, then by creation

  // "schema"."name", for SQL.
  std::string QualifiedSql() const;
  const TIndexInfo* FindIndex(std::string_view IndexName) const noexcept;
  const TIndexInfo* PrimaryKey() const noexcept;
};

// Reads the table, view or materialized view called Name that the search path shows: the one
// of exactly that name, else the one whose name equals it with ASCII case ignored. Raises
// db::EDatabaseError naming it and the database when there is none, EADOError when the server
// fails.
TCatalogTable ReadCatalogTable(TConnection& Connection, std::string_view Name);

// The names of the tables and views the search path shows (the server's own schemas left out),
// in name order.
std::vector<std::string> ReadTableNames(TConnection& Connection);

// The seam's description of Table: field kinds from the column types, case-insensitive keys by
// the rule above.
provider::TTableDef Describe(const TCatalogTable& Table);

} // namespace ado::postgres
