#include "postgres/Schema.h"

#include "postgres/Values.h"

#include "provider/Schema.h"

#include <quorvel/db/Sql.h>

#include <charconv>
#include <map>

namespace ado::postgres {

namespace {

// The numbers of a catalog vector's text ("1 3 2" for an int2vector or oidvector).
std::vector<int64_t> Numbers(std::string_view Text) {
  // from_chars does not skip spaces, hence the inner loop. An empty text gives no numbers; a piece
  // that is no number, or is too large, ends the list and keeps what came before.
  std::vector<int64_t> numbers;
  const char* p = Text.data();
  const char* end = Text.data() + Text.size();
  while (p < end) {
    while (p < end && *p == ' ')
      ++p;
    int64_t n = 0;
    const auto [next, error] = std::from_chars(p, end, n);
    if (error != std::errc())
      break;
    numbers.push_back(n);
    p = next;
  }
  return numbers;
}

TParam Text(std::string Value) {
  return {std::move(Value), false};
}

// The FROM, WHERE and ORDER BY of the tables a name ($1) may mean: any case, the exact spelling
// first. No join: a fresh session's server plans a join of the catalogs at several times the
// cost of the lookup.
constexpr std::string_view NamedTables =
    "FROM pg_catalog.pg_class c "
    "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND pg_catalog.pg_table_is_visible(c.oid) "
    "AND lower(c.relname) = lower($1) ORDER BY c.relname = $1 DESC, c.relname";

// The statements that read a table's structure, each taking the table's name as $1, so that
// all of them go to the server together: the table itself (the two best matches, to tell an
// ambiguous name), then its columns and its usable indexes, all of the table the first match
// names. The btree access method is the one under the OID fixed in the server's own headers
// (403), so that no read of pg_am is planned.
struct TStructureSql {
  std::string Table, Columns, Indexes;
};

TStructureSql StructureSql() {
  const std::string named(NamedTables);
  const std::string oid = "(SELECT c.oid " + named + " LIMIT 1)";
  return {"SELECT c.oid, (SELECT n.nspname FROM pg_catalog.pg_namespace n "
          "WHERE n.oid = c.relnamespace), c.relname, c.relkind IN ('r', 'm') " +
              named + " LIMIT 2",
          "SELECT attname, atttypid, atttypmod, attnotnull, attnum, attcollation "
          "FROM pg_catalog.pg_attribute WHERE attrelid = " +
              oid + " AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
          "SELECT ic.relname, i.indisprimary, i.indisunique, i.indpred IS NOT NULL, "
          "i.indexprs IS NOT NULL, i.indnkeyatts, i.indkey::text, i.indoption::text, "
          "i.indcollation::text "
          "FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
          "WHERE i.indrelid = " +
              oid +
              " AND ic.relam = 403 "
              "AND i.indisvalid ORDER BY i.indisprimary DESC, ic.oid"};
}

// The collations of the OIDs in $1 (an oid[]): their schema, name and whether they are
// deterministic.
constexpr std::string_view CollationsSql =
    "SELECT co.oid, (SELECT cn.nspname FROM pg_catalog.pg_namespace cn "
    "WHERE cn.oid = co.collnamespace), co.collname, co.collisdeterministic "
    "FROM pg_catalog.pg_collation co WHERE co.oid = ANY ($1::pg_catalog.oid[])";

struct TCollation {
  std::string Sql; // " COLLATE "schema"."name""
  bool Deterministic = true;
};

TCollation CollationOf(std::string_view Schema, std::string_view Name, bool Deterministic) {
  return {" COLLATE " + db::QuoteIdentifier(Schema) + "." + db::QuoteIdentifier(Name),
          Deterministic};
}

// The collations every server makes at initdb under OIDs fixed in its own headers, all of
// them deterministic: an index on them alone needs no read of pg_collation.
std::map<int64_t, TCollation> BuiltInCollations() {
  return {{100, CollationOf("pg_catalog", "default", true)},
          {950, CollationOf("pg_catalog", "C", true)},
          {951, CollationOf("pg_catalog", "POSIX", true)}};
}

// The collations of Oids: the built-in ones as they are, the others read from the catalog in
// one statement (none when there are no others).
std::map<int64_t, TCollation> ReadCollations(TConnection& Connection,
                                             const std::vector<int64_t>& Oids,
                                             std::string_view Context) {
  std::map<int64_t, TCollation> collations = BuiltInCollations();
  std::string others;
  for (const int64_t oid : Oids)
    if (oid != 0 && !collations.contains(oid))
      others += (others.empty() ? "{" : ",") + std::to_string(oid);
  if (others.empty())
    return collations;
  const TParam oids[] = {Text(others + "}")};
  const TResult rows = Connection.QueryPrepared(std::string(CollationsSql), oids, Context);
  for (int r = 0; r < rows.Rows(); ++r)
    collations[std::stoll(std::string(rows.Text(r, 0)))] =
        CollationOf(rows.Text(r, 1), rows.Text(r, 2), rows.Text(r, 3) == "t");
  return collations;
}

} // namespace

std::string TCatalogTable::QualifiedSql() const {
  return db::QuoteIdentifier(Schema) + "." + db::QuoteIdentifier(Name);
}

const TIndexInfo* TCatalogTable::FindIndex(std::string_view IndexName) const noexcept {
  return provider::FindNamedIndex(Indexes, IndexName);
}

const TIndexInfo* TCatalogTable::PrimaryKey() const noexcept {
  return provider::PrimaryIndex(Indexes);
}

TCatalogTable ReadCatalogTable(TConnection& Connection, std::string_view Name) {
  const std::string context = provider::StructureContext(Name, Connection.Describe());
  // The table, its columns and indexes in one round trip; the collations of its indexes are
  // known without one unless some index compares with a collation made after initdb.
  const TStructureSql sql = StructureSql();
  const TParam name[] = {Text(std::string(Name))};
  const TConnection::TStatement statements[] = {
      {sql.Table, name}, {sql.Columns, name}, {sql.Indexes, name}};
  std::vector<TResult> results = Connection.QueryPrepared(statements, context);
  TCatalogTable table;
  {
    const TResult& found = results[0];
    // Two names that differ only in case, neither of them exact: which one is meant is unknown.
    if (found.Rows() == 0 ||
        (found.Rows() == 2 && found.Text(0, 2) != Name && found.Text(1, 2) != Name))
      provider::RaiseTableNotFound(Name, Connection.Describe());
    table.Oid = static_cast<uint32_t>(std::stoul(std::string(found.Text(0, 0))));
    table.Schema = found.Text(0, 1);
    table.Name = found.Text(0, 2);
    table.HasCtid = found.Text(0, 3) == "t";
  }
  std::map<int64_t, int> byNumber; // attnum -> position
  std::vector<uint32_t> columnCollations;
  {
    const TResult& columns = results[1];
    for (int r = 0; r < columns.Rows(); ++r) {
      TColumnInfo column;
      column.Name = columns.Text(r, 0);
      column.Type = static_cast<uint32_t>(std::stoul(std::string(columns.Text(r, 1))));
      column.Modifier = std::stoi(std::string(columns.Text(r, 2)));
      column.NotNull = columns.Text(r, 3) == "t";
      byNumber[std::stoll(std::string(columns.Text(r, 4)))] = static_cast<int>(r);
      columnCollations.push_back(
          static_cast<uint32_t>(std::stoul(std::string(columns.Text(r, 5)))));
      table.Columns.push_back(std::move(column));
    }
  }
  const TResult& indexes = results[2];
  std::vector<int64_t> indexCollations;
  for (int r = 0; r < indexes.Rows(); ++r)
    for (const int64_t oid : Numbers(indexes.Text(r, 8)))
      indexCollations.push_back(oid);
  const std::map<int64_t, TCollation> collations =
      ReadCollations(Connection, indexCollations, context);
  for (int r = 0; r < indexes.Rows(); ++r) {
    TIndexInfo index;
    index.Name = indexes.Text(r, 0);
    index.Primary = indexes.Text(r, 1) == "t";
    index.Unique = indexes.Text(r, 2) == "t";
    index.Partial = indexes.Text(r, 3) == "t";
    index.Expression = indexes.Text(r, 4) == "t";
    const int keyCount = std::stoi(std::string(indexes.Text(r, 5)));
    const std::vector<int64_t> numbers = Numbers(indexes.Text(r, 6));
    const std::vector<int64_t> options = Numbers(indexes.Text(r, 7));
    const std::vector<int64_t> collationOids = Numbers(indexes.Text(r, 8));
    for (int k = 0; k < keyCount && k < static_cast<int>(numbers.size()); ++k) {
      TIndexKey key;
      const auto column = byNumber.find(numbers[static_cast<size_t>(k)]);
      key.Column =
          numbers[static_cast<size_t>(k)] == 0 || column == byNumber.end() ? -1 : column->second;
      const int64_t option = k < static_cast<int>(options.size()) ? options[size_t(k)] : 0;
      key.Descending = (option & 1) != 0; // INDOPTION_DESC
      key.NullsFirst = (option & 2) != 0; // INDOPTION_NULLS_FIRST
      const int64_t collation =
          k < static_cast<int>(collationOids.size()) ? collationOids[size_t(k)] : 0;
      const auto known = collations.find(collation);
      if (known != collations.end()) {
        key.CaseInsensitive = !known->second.Deterministic;
        if (key.Column < 0 || columnCollations[size_t(key.Column)] != uint32_t(collation))
          key.CollateSql = known->second.Sql;
      }
      index.Keys.push_back(std::move(key));
    }
    table.Indexes.push_back(std::move(index));
  }
  return table;
}

std::vector<std::string> ReadTableNames(TConnection& Connection) {
  TResult rows = Connection.QueryPrepared(
      "SELECT c.relname FROM pg_catalog.pg_class c "
      "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND pg_catalog.pg_table_is_visible(c.oid) "
      "AND c.relnamespace NOT IN ('pg_catalog'::pg_catalog.regnamespace, "
      "'information_schema'::pg_catalog.regnamespace) ORDER BY c.relname",
      {}, "Listing the tables of database " + Connection.Describe());
  std::vector<std::string> names;
  for (int r = 0; r < rows.Rows(); ++r)
    names.emplace_back(rows.Text(r, 0));
  return names;
}

provider::TTableDef Describe(const TCatalogTable& Table) {
  provider::TTableDef out;
  out.Name = Table.Name;
  for (const TColumnInfo& column : Table.Columns) {
    const TColumnType type = MapType(column.Type, column.Modifier);
    out.Columns.push_back({column.Name, type.Kind, type.Length, column.NotNull});
  }
  for (const TIndexInfo& index : Table.Indexes) {
    provider::TIndexInfo info = provider::DescribeIndex(index, index.Expression);
    for (const TIndexKey& key : index.Keys)
      info.Keys.push_back({key.Column,
                           key.Column >= 0 ? Table.Columns[size_t(key.Column)].Name : "",
                           key.Descending, key.CaseInsensitive});
    out.Indexes.push_back(std::move(info));
  }
  return out;
}

} // namespace ado::postgres
