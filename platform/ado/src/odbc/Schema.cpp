/*
 * Turns the answers of the driver's catalog functions into a TCatalogTable that cursors and the
 * seam can use. ReadCatalogTable first finds the table's row through ListTables, then ReadColumns
 * fills the columns and ReadIndexes resolves each index key to a position in them, so the columns
 * have to be read first. Each catalog call runs on a local TStatement, and results are read by
 * zero-based position in the result set ODBC defines for that function. Describe and QualifiedSql
 * work only on what was read and what the connection knows, without asking the catalog again.
 */
#include "odbc/Schema.h"

#include "odbc/LibOdbc.h"
#include "odbc/Values.h"

#include "provider/Schema.h"

#include <quorvel/db/FieldDef.h>

#include <algorithm>
#include <map>

namespace ado::odbc {

namespace {

// ODBC declares its input strings as non-const SQLCHAR*, hence the casts. The pointer belongs to
// Text, so Text must outlive the call it is passed to.
SQLCHAR* Arg(const std::string& Text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str()));
}
SQLSMALLINT Length(const std::string& Text) {
  return static_cast<SQLSMALLINT>(Text.size());
}
// An argument that names nothing (any) when empty.
SQLCHAR* Optional(const std::string& Text) {
  // To a catalog function a null pointer leaves the catalog or schema open, while an empty string
  // would ask for only those objects that have none.
  return Text.empty() ? nullptr : Arg(Text);
}

// Text as a catalog function's pattern: '_' and '%' stand for themselves.
std::string Pattern(const TConnection& Connection, std::string_view Text) {
  // With '\' as the escape, "a_b" becomes "a\_b" and a '\' in the name is doubled. When the driver
  // reports no escape, the text passes unchanged and a '_' may match other names, so callers
  // compare the names they get back.
  const std::string& escape = Connection.Dialect().Escape;
  std::string out;
  for (const char c : Text) {
    if ((c == '_' || c == '%' || std::string_view(escape) == std::string_view(&c, 1)) &&
        !escape.empty())
      out += escape;
    out.push_back(c);
  }
  return out;
}

struct TTableRow {
  std::string Catalog, Schema, Name;
};

// The tables and views the catalog lists whose names match Pattern (every one for "%").
std::vector<TTableRow> ListTables(TConnection& Connection, const std::string& NamePattern,
                                  std::string_view Context) {
  TStatement statement(Connection);
  const std::string types = "TABLE,VIEW";
  statement.Run(
      [&](void* Stmt) {
        // Null catalog and schema leave both open, so the same name may come back once for each
        // schema that holds it.
        return LibOdbc().SQLTables(Stmt, nullptr, 0, nullptr, 0, Arg(NamePattern),
                                   Length(NamePattern), Arg(types), Length(types));
      },
      Context);
  std::vector<TTableRow> rows;
  while (statement.Fetch(Context)) {
    TTableRow row{statement.TextAt(0, Context), statement.TextAt(1, Context),
                  statement.TextAt(2, Context)};
    if (row.Schema == "information_schema" || row.Schema == "pg_catalog")
      continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

void ReadColumns(TConnection& Connection, TCatalogTable& Table, std::string_view Context) {
  TStatement statement(Connection);
  const std::string schema = Pattern(Connection, Table.Schema);
  const std::string name = Pattern(Connection, Table.Name);
  statement.Run(
      [&](void* Stmt) {
        return LibOdbc().SQLColumns(Stmt, Optional(Table.Catalog), Length(Table.Catalog),
                                    Optional(schema), Length(schema), Arg(name), Length(name),
                                    nullptr, 0);
      },
      Context);
  while (statement.Fetch(Context)) {
    // The test is exact, so rows of "aXb" that the pattern "a_b" let through do not add their
    // columns to this table.
    if (statement.TextAt(2, Context) != Table.Name)
      continue; // a pattern the driver did not escape
    TColumnInfo column;
    column.Name = statement.TextAt(3, Context);
    column.Type.Type = static_cast<SQLSMALLINT>(statement.IntegerAt(4, SQL_VARCHAR, Context));
    // A negative size is raised to 0 before the cast to the unsigned SQLULEN, where -4 would
    // otherwise become a huge length.
    column.Type.Size =
        static_cast<SQLULEN>(std::max<int64_t>(statement.IntegerAt(6, 0, Context), 0));
    column.Type.Digits = static_cast<SQLSMALLINT>(statement.IntegerAt(8, 0, Context));
    // Only a definite SQL_NO_NULLS counts. A column whose nullability the driver does not know
    // stays nullable, which makes a cursor on a unique index over it add tie-breakers.
    column.NotNull = statement.IntegerAt(10, SQL_NULLABLE, Context) == SQL_NO_NULLS;
    Table.Columns.push_back(std::move(column));
  }
}

int ColumnOf(const TCatalogTable& Table, std::string_view Name) {
  for (size_t i = 0; i < Table.Columns.size(); ++i)
    if (Table.Columns[i].Name == Name)
      return static_cast<int>(i);
  return -1;
}

void ReadIndexes(TConnection& Connection, TCatalogTable& Table, std::string_view Context) {
  // The primary key's columns in key order, and its name.
  std::map<int64_t, int> primaryColumns;
  std::string primaryName;
  {
    // The surrounding block destroys this statement before the one for SQLStatistics is created.
    TStatement statement(Connection);
    statement.Run(
        [&](void* Stmt) {
          return LibOdbc().SQLPrimaryKeys(Stmt, Optional(Table.Catalog), Length(Table.Catalog),
                                          Optional(Table.Schema), Length(Table.Schema),
                                          Arg(Table.Name), Length(Table.Name));
        },
        Context);
    while (statement.Fetch(Context)) {
      const int column = ColumnOf(Table, statement.TextAt(3, Context));
      // Keyed by the column's sequence number within the key, so walking the map gives key order
      // whatever order the rows arrive in.
      primaryColumns[statement.IntegerAt(4, 0, Context)] = column;
      primaryName = statement.TextAt(5, Context);
    }
  }
  std::vector<TIndexInfo> indexes;
  bool directions = true;
  {
    TStatement statement(Connection);
    statement.Run(
        [&](void* Stmt) {
          // SQL_INDEX_ALL asks for non-unique indexes too. SQL_QUICK spares the database from
          // computing fresh cardinality and page counts, which are not read here.
          return LibOdbc().SQLStatistics(
              Stmt, Optional(Table.Catalog), Length(Table.Catalog), Optional(Table.Schema),
              Length(Table.Schema), Arg(Table.Name), Length(Table.Name), SQL_INDEX_ALL, SQL_QUICK);
        },
        Context);
    // Keys are gathered by index name and ordinal position, then appended in that order once all
    // rows are in. The result has one row per key column, so an index on (a, b) arrives as two
    // rows that share a name.
    std::map<std::string, std::map<int64_t, TIndexKey>> keys;
    while (statement.Fetch(Context)) {
      // Such a row carries statistics of the table itself and names no index.
      if (statement.IntegerAt(6, SQL_TABLE_STAT, Context) == SQL_TABLE_STAT)
        continue;
      const std::string name = statement.TextAt(5, Context);
      auto found = std::find_if(indexes.begin(), indexes.end(),
                                [&](const TIndexInfo& Index) { return Index.Name == name; });
      if (found == indexes.end()) {
        TIndexInfo index;
        index.Name = name;
        // The result column says "non-unique", so 0 means unique.
        index.Unique = statement.IntegerAt(3, 1, Context) == 0;
        indexes.push_back(std::move(index));
        found = indexes.end() - 1;
      }
      TIndexKey key;
      key.Name = statement.TextAt(8, Context);
      key.Column = ColumnOf(Table, key.Name);
      const std::string direction = statement.TextAt(9, Context);
      key.Descending = direction == "D";
      // One key without a direction clears the flag for the whole table. A table with no index
      // rows keeps it true.
      directions = directions && (direction == "A" || direction == "D");
      if (!statement.TextAt(12, Context).empty())
        found->Partial = true;
      if (key.Column < 0)
        found->Expression = true;
      // The key is moved away here, so its Column has to be tested before this line.
      keys[name][statement.IntegerAt(7, 0, Context)] = std::move(key);
    }
    for (TIndexInfo& index : indexes)
      for (auto& [position, key] : keys[index.Name])
        index.Keys.push_back(std::move(key));
  }
  // The primary key: the index of its name, else a unique index on exactly its columns, else
  // one of its own (a table whose key the database keeps without an index of its own).
  if (!primaryColumns.empty()) {
    std::vector<int> columns;
    for (const auto& [sequence, column] : primaryColumns)
      columns.push_back(column);
    // Order matters as well as membership: a unique index on (b, a) does not stand for a primary
    // key on (a, b).
    const auto same = [&](const TIndexInfo& Index) {
      if (!Index.Unique || Index.Keys.size() != columns.size())
        return false;
      for (size_t i = 0; i < columns.size(); ++i)
        if (Index.Keys[i].Column != columns[i])
          return false;
      return true;
    };
    // The name is tried first because several unique indexes may cover the same columns. Even the
    // named index has to pass the column test.
    auto primary = std::find_if(indexes.begin(), indexes.end(), [&](const TIndexInfo& Index) {
      return !primaryName.empty() && Index.Name == primaryName && same(Index);
    });
    if (primary == indexes.end())
      primary = std::find_if(indexes.begin(), indexes.end(), same);
    if (primary == indexes.end()) {
      TIndexInfo index;
      index.Name = primaryName.empty() ? "PRIMARY KEY" : primaryName;
      index.Unique = true;
      for (const int column : columns)
        index.Keys.push_back(
            {column, column >= 0 ? Table.Columns[size_t(column)].Name : "", false});
      // Inserting may reallocate the vector, so the iterator is taken anew afterwards.
      indexes.insert(indexes.begin(), std::move(index));
      primary = indexes.begin();
    }
    primary->Primary = true;
    // Moves the primary key to the front and keeps the others in order: [x, y, pk] becomes [pk, x,
    // y].
    std::rotate(indexes.begin(), primary, primary + 1);
  }
  Table.Indexes = std::move(indexes);
  Table.Directions = directions;
}

} // namespace

const TIndexInfo* TCatalogTable::FindIndex(std::string_view IndexName) const noexcept {
  return provider::FindNamedIndex(Indexes, IndexName);
}

const TIndexInfo* TCatalogTable::PrimaryKey() const noexcept {
  return provider::PrimaryIndex(Indexes);
}

// The pattern query keeps the usual case to a short listing. Only when no row has exactly that
// name is every table listed and compared with case ignored. If several rows qualify, the first
// one listed wins.
TCatalogTable ReadCatalogTable(TConnection& Connection, std::string_view Name) {
  const std::string context = provider::StructureContext(Name, Connection.Describe());
  std::vector<TTableRow> rows = ListTables(Connection, Pattern(Connection, Name), context);
  auto exact = std::find_if(rows.begin(), rows.end(),
                            [&](const TTableRow& Row) { return Row.Name == Name; });
  if (exact == rows.end()) {
    // Replacing rows invalidates exact, so it has to be assigned again before it is tested below.
    rows = ListTables(Connection, "%", context);
    exact = std::find_if(rows.begin(), rows.end(),
                         [&](const TTableRow& Row) { return db::SameFieldName(Row.Name, Name); });
  }
  if (exact == rows.end())
    provider::RaiseTableNotFound(Name, Connection.Describe());
  TCatalogTable table;
  table.Catalog = exact->Catalog;
  table.Schema = exact->Schema;
  table.Name = exact->Name;
  // Columns come before indexes: ReadIndexes looks each key up in Table.Columns, and with that
  // list empty every key would be taken for an expression.
  ReadColumns(Connection, table, context);
  ReadIndexes(Connection, table, context);
  return table;
}

std::vector<std::string> ReadTableNames(TConnection& Connection) {
  std::vector<std::string> names;
  for (TTableRow& row :
       ListTables(Connection, "%", "Listing the tables of database " + Connection.Describe()))
    names.push_back(std::move(row.Name));
  // std::unique drops only neighbouring duplicates, so the sort has to come first. A name found in
  // two schemas is listed once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

provider::TTableDef Describe(const TCatalogTable& Table) {
  provider::TTableDef def;
  def.Name = Table.Name;
  for (const TColumnInfo& column : Table.Columns) {
    const TColumnType type = MapType(column.Type);
    def.Columns.push_back({column.Name, type.Kind, type.Length, column.NotNull});
  }
  for (const TIndexInfo& index : Table.Indexes) {
    provider::TIndexInfo info = provider::DescribeIndex(index, index.Expression);
    // Key.Column carries over unchanged, since def.Columns was filled in the same order as
    // Table.Columns. An expression key keeps its -1.
    for (const TIndexKey& key : index.Keys)
      info.Keys.push_back({key.Column, key.Name, key.Descending, false});
    def.Indexes.push_back(std::move(info));
  }
  return def;
}

// Each part is quoted by itself, so a dot inside a name does not read as a separator.
std::string QualifiedSql(const TConnection& Connection, const TCatalogTable& Table) {
  const std::string name = Connection.QuoteIdentifier(Table.Name);
  return Table.Schema.empty() ? name : Connection.QuoteIdentifier(Table.Schema) + "." + name;
}

} // namespace ado::odbc
