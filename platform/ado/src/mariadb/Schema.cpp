#include "mariadb/Schema.h"

#include "mariadb/LibMariaDb.h"
#include "mariadb/Values.h"

#include "provider/Schema.h"

#include "db/FieldDef.h"

#include <algorithm>
#include <map>

namespace ado::mariadb {

namespace {

TValue Text(std::string_view Bytes) {
  TValue value;
  value.Kind = TValue::TKind::Text;
  value.Bytes = std::string(Bytes);
  return value;
}

// The tables and views a name (?) may mean: any case, the exact spelling first.
constexpr const char* NamedTables =
    "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES "
    "WHERE TABLE_SCHEMA = DATABASE() AND lower(TABLE_NAME) = lower(?) "
    "ORDER BY CAST(TABLE_NAME AS BINARY) = CAST(? AS BINARY) DESC, TABLE_NAME LIMIT 2";

constexpr const char* ColumnCollations =
    "SELECT COLUMN_NAME, COLLATION_NAME FROM information_schema.COLUMNS "
    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
    "AND CAST(TABLE_NAME AS BINARY) = CAST(? AS BINARY) ORDER BY ORDINAL_POSITION";

constexpr const char* IndexColumns =
    "SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME, COLLATION, SUB_PART IS NOT NULL, INDEX_TYPE "
    "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
    "AND CAST(TABLE_NAME AS BINARY) = CAST(? AS BINARY) ORDER BY INDEX_NAME = 'PRIMARY' DESC, "
    "INDEX_NAME, SEQ_IN_INDEX";

bool EndsWithCi(std::string_view Collation) {
  return Collation.size() >= 3 && Collation.substr(Collation.size() - 3) == "_ci";
}

} // namespace

std::string QuoteName(std::string_view Name) {
  std::string quoted = "`";
  for (const char c : Name) {
    quoted.push_back(c);
    if (c == '`')
      quoted.push_back('`');
  }
  return quoted + "`";
}

const TIndexInfo* TCatalogTable::FindIndex(std::string_view IndexName) const noexcept {
  for (const TIndexInfo& index : Indexes)
    if (index.Name == IndexName)
      return &index;
  for (const TIndexInfo& index : Indexes)
    if (db::SameFieldName(index.Name, IndexName))
      return &index;
  return nullptr;
}

const TIndexInfo* TCatalogTable::PrimaryKey() const noexcept {
  return provider::PrimaryIndex(Indexes);
}

const TIndexInfo* TCatalogTable::RowKey() const noexcept {
  if (const TIndexInfo* primary = PrimaryKey())
    return primary;
  for (const TIndexInfo& index : Indexes) {
    bool notNull = index.Unique;
    for (const TIndexKey& key : index.Keys)
      notNull = notNull && Columns[static_cast<size_t>(key.Column)].NotNull;
    if (notNull)
      return &index;
  }
  return nullptr;
}

TCatalogTable ReadCatalogTable(TConnection& Connection, std::string_view Name) {
  const std::string context = provider::StructureContext(Name, Connection.Describe());
  std::vector<std::vector<TValue>> rows;
  const TValue name[] = {Text(Name), Text(Name)};
  Connection.Query(NamedTables, name, rows, context);
  // Two names that differ only in case, neither of them exact: which one is meant is unknown.
  if (rows.empty() || (rows.size() == 2 && rows[0][0].Bytes != Name && rows[1][0].Bytes != Name))
    provider::RaiseTableNotFound(Name, Connection.Describe());
  TCatalogTable table;
  table.Name = rows[0][0].Bytes;
  table.IsView = rows[0][1].Bytes.find("VIEW") != std::string::npos;

  // The columns as a statement over the table gives them: the same types a command reads.
  {
    TStatement all(Connection.Handle(), "SELECT * FROM " + table.QualifiedSql() + " LIMIT 0",
                   context);
    for (const TColumnMeta& meta : all.Columns())
      table.Columns.push_back({meta.Name, meta, (meta.Flags & NOT_NULL_FLAG) != 0, false});
  }
  std::map<std::string, int> byName;
  for (size_t i = 0; i < table.Columns.size(); ++i)
    byName[table.Columns[i].Name] = static_cast<int>(i);
  const TValue exact[] = {Text(table.Name), Text(table.Name)};
  Connection.Query(ColumnCollations, exact, rows, context);
  for (const std::vector<TValue>& row : rows) {
    const auto column = byName.find(row[0].Bytes);
    if (column != byName.end())
      table.Columns[static_cast<size_t>(column->second)].CaseInsensitive =
          !row[1].IsNull() && EndsWithCi(row[1].Bytes);
  }

  Connection.Query(IndexColumns, exact, rows, context);
  std::vector<std::string> leftOut; // indexes that cannot order the records
  for (const std::vector<TValue>& row : rows) {
    const std::string& indexName = row[0].Bytes;
    const bool ordered = row[5].Bytes == "BTREE" && row[4].Int == 0;
    const auto column = byName.find(row[2].Bytes);
    if (!ordered || column == byName.end()) {
      leftOut.push_back(indexName);
      continue;
    }
    if (table.Indexes.empty() || table.Indexes.back().Name != indexName) {
      TIndexInfo index;
      index.Name = indexName;
      index.Primary = indexName == "PRIMARY";
      index.Unique = row[1].Int == 0;
      table.Indexes.push_back(std::move(index));
    }
    table.Indexes.back().Keys.push_back({column->second, row[3].Bytes == "D"});
  }
  std::erase_if(table.Indexes, [&](const TIndexInfo& Index) {
    return std::find(leftOut.begin(), leftOut.end(), Index.Name) != leftOut.end();
  });
  return table;
}

std::vector<std::string> ReadTableNames(TConnection& Connection) {
  std::vector<std::vector<TValue>> rows;
  Connection.Query("SELECT TABLE_NAME FROM information_schema.TABLES "
                   "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME",
                   {}, rows, "Listing the tables of database " + Connection.Describe());
  std::vector<std::string> names;
  for (const std::vector<TValue>& row : rows)
    names.push_back(row[0].Bytes);
  return names;
}

provider::TTableDef Describe(const TCatalogTable& Table) {
  provider::TTableDef out;
  out.Name = Table.Name;
  for (const TColumnInfo& column : Table.Columns) {
    const TColumnType type = MapType(column.Meta);
    out.Columns.push_back({column.Name, type.Kind, type.Length, column.NotNull});
  }
  for (const TIndexInfo& index : Table.Indexes) {
    provider::TIndexInfo info = provider::DescribeIndex(index, false);
    for (const TIndexKey& key : index.Keys) {
      const TColumnInfo& column = Table.Columns[static_cast<size_t>(key.Column)];
      info.Keys.push_back({key.Column, column.Name, key.Descending, column.CaseInsensitive});
    }
    out.Indexes.push_back(std::move(info));
  }
  return out;
}

} // namespace ado::mariadb
