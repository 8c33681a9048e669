// What a driver's catalog functions say of a table: its columns with their SQL types (SQLColumns),
// its primary key (SQLPrimaryKeys) and its indexes with their key columns (SQLStatistics), all
// asked with the table's name as data, never as SQL.
//
// What a driver may leave unsaid. SQLStatistics names each key column's direction where the
// driver knows it ('A' or 'D'); a driver that answers neither leaves the key ascending, and the
// table says so (Directions false). No catalog function tells a key's collation: no key is
// case-insensitive, though the database may compare it so, and then it orders and finds as the
// database does. A filtered index is partial only where the driver gives its condition; a key
// that names no column of the table is an expression.
#pragma once

#include "odbc/Handles.h"

#include "provider/Provider.h"

#include <string>
#include <string_view>
#include <vector>

namespace ado::odbc {

struct TColumnInfo {
  std::string Name; // as the catalog stores it
  TSqlType Type;    // its SQL type, size and digits
  bool NotNull = false;
};

struct TIndexKey {
  int Column = -1; // its position in TCatalogTable::Columns; -1 for an expression
  std::string Name;
  bool Descending = false;
};

struct TIndexInfo {
  std::string Name;
  bool Primary = false;
  bool Unique = false;
  bool Partial = false;
  bool Expression = false;
  std::vector<TIndexKey> Keys;
};

// A table as the driver's catalog describes it.
struct TCatalogTable {
  std::string Catalog;              // as SQLTables named it (empty: none)
  std::string Schema;               // the same
  std::string Name;                 // as the catalog stores it
  std::vector<TColumnInfo> Columns; // in table order
  std::vector<TIndexInfo> Indexes;  // the primary key first
  bool Directions = false;          // the driver named each key's direction

  // The index of exactly that name, else the one whose name equals it with ASCII case ignored.
  const TIndexInfo* FindIndex(std::string_view IndexName) const noexcept;
  const TIndexInfo* PrimaryKey() const noexcept;
};

// Reads the table or view called Name: the one of exactly that name, else the one whose name
// equals it with ASCII case ignored. Raises db::EDatabaseError naming it and the database when
// there is none, EADOError when the driver fails.
TCatalogTable ReadCatalogTable(TConnection& Connection, std::string_view Name);

// The names of the tables and views the connection shows (the database's own schemas left
// out), in name order.
std::vector<std::string> ReadTableNames(TConnection& Connection);

// The seam's description of Table: field kinds from the SQL types.
provider::TTableDef Describe(const TCatalogTable& Table);

// Table's name for SQL: its schema (where the catalog names one) and name, quoted.
std::string QualifiedSql(const TConnection& Connection, const TCatalogTable& Table);

} // namespace ado::odbc
