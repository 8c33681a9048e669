// Reading a table's columns and indexes from the engine's pragma table functions.
#include "sqlite/Schema.h"

#include "sqlite/Handles.h"

#include "provider/Schema.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <sqlite3.h>

#include <algorithm>

namespace ado::sqlite {

namespace {

// Copies the value, so the result outlives the next Step. NULL becomes an empty string, and the
// explicit length keeps any zero byte inside the text.
std::string ColumnText(sqlite3_stmt* Stmt, int Column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Column));
  // The byte count is asked for after sqlite3_column_text, so it measures the UTF-8 form that call
  // produced.
  return text == nullptr
             ? std::string()
             : std::string(text, static_cast<size_t>(sqlite3_column_bytes(Stmt, Column)));
}

// The schema searched first for an unqualified name: temp, then main, then the others.
int SchemaRank(std::string_view Schema) {
  if (Schema == "temp")
    return 0;
  if (Schema == "main")
    return 1;
  return 2;
}

// The engine's PRAGMA form of a structure query on Name in Schema: it prepares at a fraction of
// the cost of selecting from the pragma's table function, which builds a virtual table per
// statement. Both names are quoted identifiers, never text run as SQL.
std::string PragmaOn(const char* Pragma, std::string_view Schema, std::string_view Name) {
  return "PRAGMA " + QuoteIdentifier(Schema) + "." + Pragma + "(" + QuoteIdentifier(Name) + ")";
}

void ReadColumns(TConnection& Connection, TSchemaTable& Table, const std::string& Context) {
  // Rows: cid, name, type, notnull, dflt_value, pk, hidden; in cid order.
  TStatement stmt(Connection, PragmaOn("table_xinfo", Table.Schema, Table.Name), false, Context);
  while (stmt.Step()) {
    sqlite3_stmt* s = stmt.Handle();
    const int hidden = sqlite3_column_int(s, 6);
    if (hidden == 1) // a hidden column of a virtual table: no part of its rows
      continue;
    TColumnInfo column;
    column.Name = ColumnText(s, 1);
    column.DeclaredType = ColumnText(s, 2);
    column.Type = MapDeclaredType(column.DeclaredType);
    column.NotNull = sqlite3_column_int(s, 3) != 0;
    column.PrimaryKeyPosition = sqlite3_column_int(s, 5);
    column.Generated = hidden == 2 || hidden == 3;
    Table.Columns.push_back(std::move(column));
  }
}

void ReadIndexColumns(TConnection& Connection, const TSchemaTable& Table, TIndexInfo& Index,
                      const std::string& Context) {
  // Rows: seqno, cid, name, desc, coll, key; in seqno order.
  TStatement stmt(Connection, PragmaOn("index_xinfo", Table.Schema, Index.Name), false, Context);
  while (stmt.Step()) {
    sqlite3_stmt* s = stmt.Handle();
    const int cid = sqlite3_column_int(s, 1);
    TIndexColumn column;
    // Indexed tables have no hidden columns, so a column's cid is its position in Columns.
    if (cid == RowidColumn) {
      column.Column = RowidColumn;
    } else if (cid < 0 || cid >= static_cast<int>(Table.Columns.size())) {
      column.Column = ExpressionColumn;
    } else {
      column.Column = cid;
      column.Name = Table.Columns[static_cast<size_t>(cid)].Name;
    }
    column.Descending = sqlite3_column_int(s, 3) != 0;
    column.Collation = ColumnText(s, 4);
    if (column.Collation.empty())
      column.Collation = "BINARY";
    const bool key = sqlite3_column_int(s, 5) != 0;
    (key ? Index.Keys : Index.Locators).push_back(std::move(column));
  }
}

void ReadIndexes(TConnection& Connection, TSchemaTable& Table, const std::string& Context) {
  // Rows: seq, name, unique, origin, partial; in seq order, the index made last first.
  TStatement stmt(Connection, PragmaOn("index_list", Table.Schema, Table.Name), false, Context);
  while (stmt.Step()) {
    sqlite3_stmt* s = stmt.Handle();
    TIndexInfo index;
    index.Name = ColumnText(s, 1);
    index.Unique = sqlite3_column_int(s, 2) != 0;
    index.Primary = ColumnText(s, 3) == "pk";
    index.Partial = sqlite3_column_int(s, 4) != 0;
    Table.Indexes.push_back(std::move(index));
  }
  std::reverse(Table.Indexes.begin(), Table.Indexes.end()); // in order of creation
  for (TIndexInfo& index : Table.Indexes) {
    ReadIndexColumns(Connection, Table, index, Context);
    // A table without rowid is stored in its primary key's order, and that index lists every
    // other column after its keys: they are the row, not a part of the order.
    if (index.Primary && Table.WithoutRowid)
      index.Locators.clear();
  }

  // A rowid primary key has no index of its own: list it under its reserved name.
  const bool hasPrimaryIndex = std::any_of(Table.Indexes.begin(), Table.Indexes.end(),
                                           [](const TIndexInfo& Index) { return Index.Primary; });
  const int primaryColumns = static_cast<int>(
      std::count_if(Table.Columns.begin(), Table.Columns.end(),
                    [](const TColumnInfo& Column) { return Column.PrimaryKeyPosition > 0; }));
  if (!hasPrimaryIndex && !Table.WithoutRowid && primaryColumns == 1) {
    TIndexInfo index;
    index.Name = PrimaryKeyName;
    index.Unique = true;
    index.Primary = true;
    index.RowidKey = true;
    for (size_t i = 0; i < Table.Columns.size(); ++i)
      if (Table.Columns[i].PrimaryKeyPosition > 0)
        index.Keys.push_back({static_cast<int>(i), Table.Columns[i].Name, false, "BINARY"});
    Table.Indexes.push_back(std::move(index));
  }
  std::stable_partition(Table.Indexes.begin(), Table.Indexes.end(),
                        [](const TIndexInfo& Index) { return Index.Primary; });
}

} // namespace

// BuildOrder uses every key column but the rowid as a position in Columns, which ExpressionColumn
// (-2) is not, so SetIndex passes this result to CheckFollowable first.
bool TIndexInfo::HasExpression() const noexcept {
  return std::any_of(Keys.begin(), Keys.end(),
                     [](const TIndexColumn& Key) { return Key.Column == ExpressionColumn; });
}

int TSchemaTable::FindColumn(std::string_view Name) const noexcept {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i].Name.size() == Name.size() &&
        sqlite3_strnicmp(Columns[i].Name.data(), Name.data(), static_cast<int>(Name.size())) == 0)
      return static_cast<int>(i);
  return -1;
}

const TIndexInfo* TSchemaTable::FindIndex(std::string_view Name) const noexcept {
  for (const TIndexInfo& index : Indexes)
    if (index.Name.size() == Name.size() &&
        sqlite3_strnicmp(index.Name.data(), Name.data(), static_cast<int>(Name.size())) == 0)
      return &index;
  return nullptr;
}

const TIndexInfo* TSchemaTable::PrimaryKey() const noexcept {
  return provider::PrimaryIndex(Indexes);
}

TSchemaTable ReadSchemaTable(TConnection& Connection, std::string_view TableName) {
  const std::string context = provider::StructureContext(TableName, rtl::Quoted(Connection.Path()));
  TReadScope read(Connection.ReadHold());
  TSchemaTable table;
  bool found = false;
  {
    // Rows: schema, name, type, ncol, wr, strict; one per database that has the name.
    TStatement stmt(Connection, "PRAGMA table_list(" + QuoteIdentifier(TableName) + ")", false,
                    context);
    while (stmt.Step()) {
      sqlite3_stmt* s = stmt.Handle();
      std::string schema = ColumnText(s, 0);
      if (found && SchemaRank(schema) >= SchemaRank(table.Schema))
        continue;
      const std::string type = ColumnText(s, 2);
      if (type != "table" && type != "view" && type != "virtual")
        continue; // the engine's shadow tables are no tables of the application
      found = true;
      table.Schema = std::move(schema);
      table.Name = ColumnText(s, 1);
      table.Kind = type == "view"      ? TTableKind::View
                   : type == "virtual" ? TTableKind::Virtual
                                       : TTableKind::Table;
      table.WithoutRowid = sqlite3_column_int(s, 4) != 0;
    }
  }
  if (!found)
    provider::RaiseTableNotFound(TableName, rtl::Quoted(Connection.Path()));
  ReadColumns(Connection, table, context);
  if (table.Kind == TTableKind::Table && !table.WithoutRowid)
    for (const char* name : {"rowid", "_rowid_", "oid"})
      if (table.FindColumn(name) < 0) {
        table.RowidName = name;
        break;
      }
  if (table.Kind == TTableKind::Table)
    ReadIndexes(Connection, table, context);
  return table;
}

std::vector<std::string> ReadTableNames(TConnection& Connection) {
  TReadScope read(Connection.ReadHold());
  // Rows: schema, name, type, ncol, wr, strict.
  TStatement stmt(Connection, "PRAGMA main.table_list", false,
                  "Listing the tables of database " + rtl::Quoted(Connection.Path()));
  std::vector<std::string> names;
  while (stmt.Step()) {
    sqlite3_stmt* s = stmt.Handle();
    const std::string type = ColumnText(s, 2);
    if (type != "table" && type != "view" && type != "virtual")
      continue;
    std::string name = ColumnText(s, 1);
    if (name.size() >= 7 && sqlite3_strnicmp(name.c_str(), "sqlite_", 7) == 0)
      continue; // the engine's own tables
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end()); // byte order, as the engine's BINARY collation
  return names;
}

namespace {

int64_t ReadVersion(TConnection& Connection, TStatement& Stmt, const char* Sql) {
  if (!Stmt)
    Stmt = TStatement(Connection, Sql, true,
                      "Reading the schema version of database " + rtl::Quoted(Connection.Path()));
  const rtl::TScopeExit reset([&Stmt]() noexcept { Stmt.Reset(); });
  return Stmt.Step() ? sqlite3_column_int64(Stmt.Handle(), 0) : 0;
}

} // namespace

TSchemaTable TSchemaCache::Read(TConnection& Connection, std::string_view TableName) {
  TReadScope read(Connection.ReadHold());
  if (Connection.InTransaction())
    return ReadSchemaTable(Connection, TableName);
  const int64_t main = ReadVersion(Connection, MainVersion_, "PRAGMA main.schema_version");
  const int64_t temp = ReadVersion(Connection, TempVersion_, "PRAGMA temp.schema_version");
  if (main != Main_ || temp != Temp_) {
    Tables_.clear();
    Main_ = main;
    Temp_ = temp;
  }
  // A name resolves as every name that differs from it in ASCII case only.
  for (const TSchemaTable& table : Tables_)
    if (table.Name.size() == TableName.size() &&
        sqlite3_strnicmp(table.Name.data(), TableName.data(), static_cast<int>(TableName.size())) ==
            0)
      return table;
  TSchemaTable table = ReadSchemaTable(Connection, TableName);
  if (table.Schema == "main" || table.Schema == "temp")
    Tables_.push_back(table);
  return table;
}

} // namespace ado::sqlite
