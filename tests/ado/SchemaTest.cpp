// Reading a table's structure: columns and their types, the rowid, and indexes with their key
// columns, directions, collations, uniqueness and primary key, for names that hold quotes,
// spaces and SQL.
#include "AdoTestSupport.h"

#include "sqlite/Provider.h"
#include "sqlite/Schema.h"

#include <quorvel/db/DatabaseError.h>

#include <functional>

namespace ado::test {
namespace {

using db::TFieldType;
using sqlite::ReadSchemaTable;
using sqlite::TConnection;
using sqlite::TIndexInfo;
using sqlite::TSchemaTable;

// The key columns of Index as "name[ DESC][ NOCASE]" joined by ", ", locators after " | ".
std::string Describe(const TIndexInfo& Index) {
  std::string text;
  auto add = [&text](const sqlite::TIndexColumn& Column) {
    // The bar below ends in a space, so the first locator gets no comma in front of it: a key
    // column c with the locators a and b reads "c | a, b".
    if (!text.empty() && text.back() != ' ')
      text.append(", ");
    text.append(Column.Column == sqlite::RowidColumn ? "<rowid>" : Column.Name);
    if (Column.Descending)
      text.append(" DESC");
    if (Column.Collation != "BINARY")
      text.append(" " + Column.Collation);
  };
  for (const auto& column : Index.Keys)
    add(column);
  // The bar is written even when no locator follows, so an index whose keys alone name the row
  // reads "id | ", and the expected texts must keep that trailing space.
  text.append(" | ");
  for (const auto& column : Index.Locators)
    add(column);
  return text;
}

class AdoSchema : public ::testing::Test {
protected:
  TTempFolder Folder;
};

TEST_F(AdoSchema, ColumnsAndIndexesOfATableWithAwkwardNames) {
  const std::string path = MakeDatabase(Folder, "s.db", R"(
    CREATE TABLE "my ""odd"" table" (
      "id" INTEGER PRIMARY KEY,
      "first name" VARCHAR(30) NOT NULL,
      "x""y" TEXT COLLATE NOCASE,
      "when" DATETIME,
      "amount" DECIMAL(10,2));
    CREATE INDEX "by name; DROP TABLE t" ON "my ""odd"" table" ("first name" DESC, "x""y");
    CREATE UNIQUE INDEX "u ""q""" ON "my ""odd"" table" ("x""y");
    CREATE INDEX "partial" ON "my ""odd"" table" ("when") WHERE "amount" > 0;
    CREATE INDEX "expr" ON "my ""odd"" table" (lower("first name"));
  )");
  TConnection connection(path);
  const TSchemaTable table = ReadSchemaTable(connection, "MY \"ODD\" TABLE");
  EXPECT_EQ(table.Schema, "main");
  EXPECT_EQ(table.Name, "my \"odd\" table");
  EXPECT_FALSE(table.WithoutRowid);
  EXPECT_EQ(table.RowidName, "rowid");

  ASSERT_EQ(table.Columns.size(), 5u);
  EXPECT_EQ(table.Columns[1].Name, "first name");
  EXPECT_EQ(table.Columns[1].Type.FieldType, TFieldType::ftString);
  EXPECT_EQ(table.Columns[1].Type.Size, 30);
  EXPECT_TRUE(table.Columns[1].NotNull);
  EXPECT_EQ(table.Columns[2].Name, "x\"y");
  EXPECT_EQ(table.Columns[3].Type.FieldType, TFieldType::ftDateTime);
  EXPECT_EQ(table.Columns[4].Type.FieldType, TFieldType::ftBCD);
  EXPECT_EQ(table.Columns[0].PrimaryKeyPosition, 1);
  EXPECT_EQ(table.FindColumn("FIRST NAME"), 1);
  EXPECT_EQ(table.FindColumn("first"), -1);

  // The rowid primary key first, under its reserved name; then in order of creation.
  ASSERT_EQ(table.Indexes.size(), 5u);
  const TIndexInfo& key = table.Indexes[0];
  EXPECT_EQ(key.Name, sqlite::PrimaryKeyName);
  EXPECT_TRUE(key.Primary && key.Unique && key.RowidKey);
  EXPECT_EQ(Describe(key), "id | ");
  EXPECT_EQ(table.PrimaryKey(), &key);

  const TIndexInfo* byName = table.FindIndex("BY NAME; drop table t");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName, &table.Indexes[1]);
  EXPECT_FALSE(byName->Unique || byName->Primary || byName->Partial || byName->HasExpression());
  // The column's own NOCASE collation is the index's too.
  EXPECT_EQ(Describe(*byName), "first name DESC, x\"y NOCASE | <rowid>");
  const provider::TTableDef described = sqlite::Describe(table);
  const provider::TIndexInfo* neutral = described.FindIndex(byName->Name);
  ASSERT_NE(neutral, nullptr);
  EXPECT_EQ(neutral->FieldNames(), "first name;x\"y");
  EXPECT_TRUE(neutral->Keys[0].Descending && neutral->Keys[1].CaseInsensitive);

  const TIndexInfo* unique = table.FindIndex("u \"q\"");
  ASSERT_NE(unique, nullptr);
  EXPECT_TRUE(unique->Unique);
  EXPECT_FALSE(unique->Primary);
  EXPECT_TRUE(table.FindIndex("partial")->Partial);
  EXPECT_TRUE(table.FindIndex("expr")->HasExpression());
  EXPECT_EQ(table.FindIndex("nosuch"), nullptr);
}

TEST_F(AdoSchema, PrimaryKeysOfEveryKind) {
  const std::string path = MakeDatabase(Folder, "k.db", R"(
    CREATE TABLE texts (code TEXT PRIMARY KEY, n INT);
    CREATE TABLE pairs (a TEXT, b INT, c TEXT COLLATE NOCASE, PRIMARY KEY (a, b DESC)) WITHOUT ROWID;
    CREATE INDEX pairs_c ON pairs (c);
    CREATE TABLE plain (v);
  )");
  TConnection connection(path);

  const TSchemaTable texts = ReadSchemaTable(connection, "texts");
  ASSERT_NE(texts.PrimaryKey(), nullptr);
  EXPECT_EQ(texts.PrimaryKey()->Name, "sqlite_autoindex_texts_1");
  EXPECT_FALSE(texts.PrimaryKey()->RowidKey);
  EXPECT_EQ(Describe(*texts.PrimaryKey()), "code | <rowid>");

  const TSchemaTable pairs = ReadSchemaTable(connection, "pairs");
  EXPECT_TRUE(pairs.WithoutRowid);
  EXPECT_EQ(pairs.RowidName, "");
  ASSERT_NE(pairs.PrimaryKey(), nullptr);
  // A table without rowid is its primary key's order: nothing follows the keys.
  EXPECT_EQ(Describe(*pairs.PrimaryKey()), "a, b DESC | ");
  // Its other indexes end in the primary-key columns, in the key's own directions.
  EXPECT_EQ(Describe(*pairs.FindIndex("pairs_c")), "c NOCASE | a, b DESC");

  const TSchemaTable plain = ReadSchemaTable(connection, "plain");
  EXPECT_EQ(plain.PrimaryKey(), nullptr);
  EXPECT_TRUE(plain.Indexes.empty());
}

TEST_F(AdoSchema, TheRowidIsFoundUnderANameNoColumnHides) {
  const std::string path = MakeDatabase(Folder, "r.db", R"(
    CREATE TABLE t1 (rowid TEXT, _rowid_ TEXT);
    CREATE TABLE t2 (rowid TEXT, _rowid_ TEXT, oid TEXT);
  )");
  TConnection connection(path);
  EXPECT_EQ(ReadSchemaTable(connection, "t1").RowidName, "oid");
  EXPECT_EQ(ReadSchemaTable(connection, "t2").RowidName, "");
}

TEST_F(AdoSchema, ViewsAndTemporaryTablesAreFoundAsSqlNamesThem) {
  const std::string path = MakeDatabase(Folder, "v.db", R"(
    CREATE TABLE t (a);
    CREATE VIEW v AS SELECT a FROM t;
  )");
  TConnection connection(path);
  EXPECT_EQ(ReadSchemaTable(connection, "v").Kind, sqlite::TTableKind::View);
  connection.Execute("CREATE TEMP TABLE t (b, c)");
  const TSchemaTable shadowed = ReadSchemaTable(connection, "t");
  EXPECT_EQ(shadowed.Schema, "temp");
  EXPECT_EQ(shadowed.Columns.size(), 2u);
}

// Generated columns are marked, the hidden columns of a virtual table left out, and a table of
// an attached database found under its database's name.
TEST_F(AdoSchema, GeneratedHiddenAndAttachedColumnsAreReadAsTheyAre) {
  const std::string path = MakeDatabase(Folder, "g.db", R"(
    CREATE TABLE g (a INTEGER, b INTEGER GENERATED ALWAYS AS (a * 2) STORED,
                    c INTEGER AS (a + 1));
    CREATE VIRTUAL TABLE docs USING fts5(title, body);
  )");
  const std::string other = MakeDatabase(Folder, "o.db", R"(CREATE TABLE "o ""x""" (z TEXT))");
  TConnection connection(path);
  const TSchemaTable g = ReadSchemaTable(connection, "g");
  ASSERT_EQ(g.Columns.size(), 3u);
  EXPECT_FALSE(g.Columns[0].Generated);
  EXPECT_TRUE(g.Columns[1].Generated);
  EXPECT_TRUE(g.Columns[2].Generated);
  EXPECT_EQ(g.Columns[2].Name, "c");

  const TSchemaTable docs = ReadSchemaTable(connection, "docs");
  EXPECT_EQ(docs.Kind, sqlite::TTableKind::Virtual);
  ASSERT_EQ(docs.Columns.size(), 2u);
  EXPECT_EQ(docs.Columns[0].Name, "title");
  EXPECT_EQ(docs.Columns[1].Name, "body");

  connection.Execute("ATTACH DATABASE '" + other + "' AS \"a \"\"b\"\"\"");
  const TSchemaTable attached = ReadSchemaTable(connection, "O \"X\"");
  EXPECT_EQ(attached.Schema, "a \"b\"");
  EXPECT_EQ(attached.Name, "o \"x\"");
  ASSERT_EQ(attached.Columns.size(), 1u);
  EXPECT_EQ(attached.Columns[0].Name, "z");
}

TEST_F(AdoSchema, TheTableNamesAreTheApplicationsTablesAndViewsOfTheMainDatabase) {
  // AUTOINCREMENT makes SQLite create sqlite_sequence, which gives the listing an internal table
  // to leave out. The table b is created before a, so the expected list shows sorting by name and
  // not the order of creation.
  const std::string path = MakeDatabase(Folder, "n.db", R"(
    CREATE TABLE "b ""q"" t" (id INTEGER PRIMARY KEY AUTOINCREMENT);
    INSERT INTO "b ""q"" t" DEFAULT VALUES;
    CREATE TABLE a (x);
    CREATE VIEW c AS SELECT x FROM a;
  )");
  TConnection connection(path);
  connection.Execute("CREATE TEMP TABLE hidden (y)");
  // sqlite_sequence, sqlite_schema and the temporary table are no tables of the file's own.
  EXPECT_EQ(sqlite::ReadTableNames(connection), (std::vector<std::string>{"a", "b \"q\" t", "c"}));
}

TEST_F(AdoSchema, AnUnknownTableFailsNamingItAndTheFile) {
  const std::string path = MakeDatabase(Folder, "u.db", "CREATE TABLE t (a)");
  TConnection connection(path);
  const std::string name = "t\"; DROP TABLE t; --";
  try {
    ReadSchemaTable(connection, name);
    FAIL() << "an unknown table was read";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("[" + name + "]"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("[" + path + "]"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ReadSchemaTable(connection, "t").Columns.size(), 1u) << "the name ran as SQL";
}

// A table read again on the same connection costs no statement while the schema stands, and is
// read anew after any change of it: by another connection, by this one, inside a transaction
// that is then rolled back, or by a temporary table that now hides it.
TEST_F(AdoSchema, ATableReadAgainIsKeptOnlyWhileTheSchemaStands) {
  const std::string path = MakeDatabase(Folder, "k.db", R"(
    CREATE TABLE t (a INTEGER, b TEXT);
    CREATE INDEX t_b ON t (b);
  )");
  TConnection connection(path);
  sqlite::TSchemaCache cache;
  EXPECT_EQ(cache.Read(connection, "t").Columns.size(), 2u);
  uint64_t prepared = connection.StatementsPrepared();
  const TSchemaTable again = cache.Read(connection, "T");
  EXPECT_EQ(connection.StatementsPrepared(), prepared) << "the kept table was read again";
  EXPECT_EQ(again.Name, "t");
  ASSERT_EQ(again.Indexes.size(), 1u);
  EXPECT_EQ(again.Indexes[0].Name, "t_b");

  // Each read after a change of the schema sees the change.
  struct TChange {
    const char* What;
    std::function<void()> Make;
    size_t Columns;
  };
  TConnection other(path);
  const TChange changes[] = {
      {"another connection added a column", [&] { other.Execute("ALTER TABLE t ADD c"); }, 3},
      {"this connection added a column", [&] { connection.Execute("ALTER TABLE t ADD d"); }, 4},
      {"a temporary table hides it", [&] { connection.Execute("CREATE TEMP TABLE t (x)"); }, 1},
      {"the temporary table is gone", [&] { connection.Execute("DROP TABLE temp.t"); }, 4},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.What);
    change.Make();
    EXPECT_EQ(cache.Read(connection, "t").Columns.size(), change.Columns);
    prepared = connection.StatementsPrepared();
    EXPECT_EQ(cache.Read(connection, "t").Columns.size(), change.Columns);
    EXPECT_EQ(connection.StatementsPrepared(), prepared);
  }

  // Inside a transaction the caller began, a change it then rolls back.
  connection.Execute("BEGIN; ALTER TABLE t ADD e");
  EXPECT_EQ(cache.Read(connection, "t").Columns.size(), 5u);
  connection.Execute("ROLLBACK");
  EXPECT_EQ(cache.Read(connection, "t").Columns.size(), 4u);
  // A rollback that gives the version back while another connection changes the schema anew.
  connection.Execute("BEGIN; ALTER TABLE t ADD e");
  EXPECT_EQ(cache.Read(connection, "t").Columns.size(), 5u);
  connection.Execute("ROLLBACK");
  other.Execute("ALTER TABLE t ADD f; ALTER TABLE t ADD g");
  const TSchemaTable changed = cache.Read(connection, "t");
  ASSERT_EQ(changed.Columns.size(), 6u);
  EXPECT_EQ(changed.Columns[5].Name, "g");

  // A name that is no table is an error on every read.
  for (int i = 0; i < 2; ++i)
    EXPECT_THROW(cache.Read(connection, "nosuch"), db::EDatabaseError);
}

} // namespace
} // namespace ado::test
