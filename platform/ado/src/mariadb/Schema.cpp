#include "mariadb/Schema.h"

#include "mariadb/LibMariaDb.h"
#include "mariadb/Values.h"

#include "provider/Schema.h"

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

// What the catalog says of the table of exactly the name given (each part binding it twice:
// once for the catalog's own lookup by name, once for the exact spelling), in one statement:
// rows of kind 0 the table itself (its type), kind 1 its columns (name, collation), kind 2 the
// key columns of its indexes (index, non-unique, column, collation, a prefix key, index type),
// the primary key first, each index's keys in order.
constexpr const char* TableStructure =
    "SELECT 0 AS kind, TABLE_TYPE AS a, NULL AS b, NULL AS c, NULL AS d, NULL AS e, NULL AS f, "
    "0 AS s1, '' AS s2, 0 AS s3 FROM information_schema.TABLES "
    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
    "AND CAST(TABLE_NAME AS BINARY) = CAST(? AS BINARY) "
    "UNION ALL SELECT 1, COLUMN_NAME, COLLATION_NAME, NULL, NULL, NULL, NULL, ORDINAL_POSITION, "
    "'', 0 FROM information_schema.COLUMNS "
    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
    "AND CAST(TABLE_NAME AS BINARY) = CAST(? AS BINARY) "
    "UNION ALL SELECT 2, INDEX_NAME, NON_UNIQUE, COLUMN_NAME, COLLATION, SUB_PART IS NOT NULL, "
    "INDEX_TYPE, INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX "
    "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
    "AND CAST(TABLE_NAME AS BINARY) = CAST(? AS BINARY) "
    "ORDER BY kind, s1, s2, s3";

// A value of the union as text (its parts have different types).
std::string TextOf(const TValue& Value) {
  switch (Value.Kind) {
  case TValue::TKind::Null:
    return {};
  case TValue::TKind::Integer:
  case TValue::TKind::Unsigned:
    return std::to_string(Value.Int);
  default:
    return Value.Bytes;
  }
}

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
  return provider::FindNamedIndex(Indexes, IndexName);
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
  TCatalogTable table;
  table.Name = std::string(Name);
  std::vector<std::vector<TValue>> rows;
  const auto readStructure = [&] {
    const TValue exact[] = {Text(table.Name), Text(table.Name), Text(table.Name),
                            Text(table.Name), Text(table.Name), Text(table.Name)};
    Connection.Query(TableStructure, exact, rows, context);
    return !rows.empty() && rows[0][0].Int == 0;
  };
  if (!readStructure()) {
    // Not of exactly that name: the one whose name equals it with case ignored.
    const TValue name[] = {Text(Name), Text(Name)};
    Connection.Query(NamedTables, name, rows, context);
    // Two names that differ only in case, neither of them exact: which one is meant is unknown.
    if (rows.size() != 1)
      provider::RaiseTableNotFound(Name, Connection.Describe());
    table.Name = rows[0][0].Bytes;
    if (!readStructure())
      provider::RaiseTableNotFound(Name, Connection.Describe());
  }
  table.IsView = TextOf(rows[0][1]).find("VIEW") != std::string::npos;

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
  std::vector<std::string> leftOut; // indexes that cannot order the records
  for (const std::vector<TValue>& row : rows) {
    if (row[0].Int == 1) {
      const auto column = byName.find(TextOf(row[1]));
      if (column != byName.end())
        table.Columns[static_cast<size_t>(column->second)].CaseInsensitive =
            EndsWithCi(TextOf(row[2]));
      continue;
    }
    if (row[0].Int != 2)
      continue;
    const std::string indexName = TextOf(row[1]);
    const bool ordered = TextOf(row[6]) == "BTREE" && TextOf(row[5]) == "0";
    const auto column = byName.find(TextOf(row[3]));
    if (!ordered || column == byName.end()) {
      leftOut.push_back(indexName);
      continue;
    }
    if (table.Indexes.empty() || table.Indexes.back().Name != indexName) {
      TIndexInfo index;
      index.Name = indexName;
      index.Primary = indexName == "PRIMARY";
      index.Unique = TextOf(row[2]) == "0";
      table.Indexes.push_back(std::move(index));
    }
    table.Indexes.back().Keys.push_back({column->second, TextOf(row[4]) == "D"});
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
