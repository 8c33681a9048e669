// What the engine knows of a table: its columns with their declared types, whether it has a
// rowid, and its indexes with their key columns (direction, collation), uniqueness and primary
// key. Read through the engine's pragma table functions with the table and index names bound
// as parameters, so a name is only ever data.
#pragma once

#include "sqlite/Handles.h"
#include "sqlite/Values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sqlite {

class TConnection;

struct TColumnInfo {
  std::string Name;           // the column's name as declared
  std::string DeclaredType;   // the declared type as written ("VARCHAR(40)"), may be empty
  TColumnType Type;           // what the declared type means as a field type
  bool NotNull = false;       // declared NOT NULL
  int PrimaryKeyPosition = 0; // position from 1 in the primary key; 0 when not in it
  bool Generated = false;     // a generated column: read, never written
};

// Where an index column takes its values from.
enum : int {
  RowidColumn = -1,      // the rowid
  ExpressionColumn = -2, // an expression, not a column
};

// One column of an index's order.
struct TIndexColumn {
  int Column = 0;          // the position in TSchemaTable::Columns, RowidColumn or ExpressionColumn
  std::string Name;        // the column's name; empty for the rowid and for an expression
  bool Descending = false; // sorted from the largest value
  std::string Collation;   // the collation the index compares text with: "BINARY", "NOCASE", ...
};

struct TIndexInfo {
  std::string Name;               // the engine's name; PrimaryKeyName for a rowid primary key
  bool Unique = false;            // no two rows share a key (NULLs aside, as the engine allows)
  bool Primary = false;           // the table's primary key
  bool Partial = false;           // covers only the rows its WHERE clause accepts
  bool RowidKey = false;          // the primary key that is the rowid itself (INTEGER PRIMARY KEY)
  std::vector<TIndexColumn> Keys; // the declared key columns, in key order
  // The columns the engine orders by after the keys, which make every entry unique: the rowid,
  // or for a table without rowid the primary-key columns that are not keys already. Empty for a
  // table's own order (the rowid primary key, a WITHOUT ROWID table's primary key).
  std::vector<TIndexColumn> Locators;

  // True when a key column is an expression rather than a column.
  bool HasExpression() const noexcept;
};

enum class TTableKind : uint8_t { Table, View, Virtual };

// A table as the file's schema describes it, in the engine's own terms (declared types,
// collations, the rowid).
struct TSchemaTable {
  std::string Schema; // the database the table lives in: "main", "temp" or an attached one
  std::string Name;   // the table's name as the engine stores it
  TTableKind Kind = TTableKind::Table;
  bool WithoutRowid = false; // a WITHOUT ROWID table: rows are found by their primary key
  // A name the engine reads as the rowid and no column hides ("rowid", "_rowid_" or "oid");
  // empty when the table has no rowid or every such name is a column's.
  std::string RowidName;
  std::vector<TColumnInfo> Columns; // in table order, hidden columns of virtual tables left out
  std::vector<TIndexInfo> Indexes;  // the primary key first, then in order of creation

  // The position of the column called Name (ASCII case ignored, as the engine does), or -1.
  int FindColumn(std::string_view Name) const noexcept;
  // The index called Name (ASCII case ignored), or null.
  const TIndexInfo* FindIndex(std::string_view Name) const noexcept;
  // The primary key's index, or null when the table has none.
  const TIndexInfo* PrimaryKey() const noexcept;
};

// The name under which a rowid primary key (INTEGER PRIMARY KEY), which has no index of its
// own in the engine, is listed. The engine reserves names starting with "sqlite_", so no index
// of the file can carry it.
inline constexpr std::string_view PrimaryKeyName = "sqlite_primary_key";

// Reads the structure of the table, view or virtual table called TableName (ASCII case
// ignored; a temporary table first, then the main database, then attached ones, as the engine
// resolves a name in SQL). Raises db::EDatabaseError naming the table and the file when there is
// none, EADOError when the engine fails.
TSchemaTable ReadSchemaTable(TConnection& Connection, std::string_view TableName);

// The names of the tables and views of the main database, in the engine's name order; the
// engine's own tables ("sqlite_..." and the shadow tables of virtual tables) are left out.
// Raises EADOError when the engine fails.
std::vector<std::string> ReadTableNames(TConnection& Connection);

// The tables one connection has read, kept while the schema they were read under stands.
//
// A table's structure takes several statements to read; an application that binds a table and
// then opens it would read it twice. The engine counts every change of a database's schema in
// its schema version, so a structure read while the versions of the main and temporary
// databases were what they are now is still the structure: asking the two versions (one cheap
// statement each, prepared once) replaces the whole read. Tables of attached databases and
// reads inside a transaction the caller began are never kept: an attached name can be bound to
// another file, and a rolled-back change can give a version back to another schema.
class TSchemaCache {
public:
  // The structure of TableName, as ReadSchemaTable(Connection, TableName) reads it now.
  // Connection is the same connection at every call.
  TSchemaTable Read(TConnection& Connection, std::string_view TableName);

private:
  TStatement MainVersion_; // "PRAGMA main.schema_version"
  TStatement TempVersion_; // "PRAGMA temp.schema_version"
  int64_t Main_ = -1;      // the versions the entries were read under
  int64_t Temp_ = -1;
  std::vector<TSchemaTable> Tables_; // read under those versions
};

} // namespace ado::sqlite
