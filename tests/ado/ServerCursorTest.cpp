// The server cursor's contract on every provider, through the provider seam: walking and
// seeking in the order of every kind of index (ascending, descending, case-insensitive, two
// columns, unique, NULLs first or last, a table's own order, a table without rowid or without
// a key) must visit exactly the rows in exactly the order the engine's own ORDER BY gives, NULL
// keys and duplicates included; a failed seek stands after the last row; a refresh shows
// another writer's commits; names and keys that hold SQL stay data. One body runs on each
// provider of a table of providers: "On/AdoServerCursor.<case>/SQLite" on files in a fresh
// temporary folder, "On/AdoServerCursor.<case>/PostgreSQL" on a private cluster,
// "On/AdoServerCursor.<case>/MariaDB" on a private MariaDB server and "ODBC_<driver>" through the
// ODBC provider on each of those (label `servers` too). Last, on SQLite, each move and seek must
// be a bounded number of index steps however large the table.
#include "AdoTestSupport.h"
#include "VariantPrinter.h"

#include "support/MariaDbServer.h"
#include "support/OdbcDrivers.h"
#include "support/PostgresCluster.h"

#include "ConnectionString.h"
#include "provider/Provider.h"
#include "sqlite/ServerCursor.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/Sql.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ado::test {
namespace {

using rtl::Variant;
using sqlite::TConnection;
using sqlite::TServerCursor;
using sqlite::TStatement;

// ---- SQLite's data: names, cities and ages with duplicates, letter case, NULLs and SQL in them

const char* const Names[] = {
    "ann",   "Ann", "ANN", "bob", "Bob", "carl", "x' OR '1'='1", "\"; DROP TABLE people; --",
    nullptr, "zoe", ""};
const char* const Cities[] = {"Oslo", "oslo", "Rome", nullptr, "Bern"};
const int Ages[] = {30, 41, -1, 30, 7, 99}; // -1 stands for NULL

// by_age_partial, by_lower_name and people_view serve only the test of refused orders; the other
// tables and indexes are walked through OrderCases. The cost test builds its larger file from this
// schema too.
const char* const Schema = R"(
  CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, city TEXT, age INTEGER, note TEXT);
  CREATE INDEX by_name ON people (name);
  CREATE INDEX by_name_desc ON people (name DESC);
  CREATE INDEX by_name_nocase ON people (name COLLATE NOCASE);
  CREATE INDEX by_city_age ON people (city, age DESC);
  CREATE UNIQUE INDEX by_note ON people (note);
  CREATE INDEX by_age_partial ON people (age) WHERE age > 10;
  CREATE INDEX by_lower_name ON people (lower(name));
  CREATE VIEW people_view AS SELECT * FROM people;
  CREATE TABLE codes (a TEXT, b INT, c TEXT, PRIMARY KEY (a, b DESC)) WITHOUT ROWID;
  CREATE INDEX codes_c ON codes (c DESC);
  CREATE TABLE "my ""odd"" table" ("first name" TEXT, "x""y" INT);
  CREATE INDEX "by ""first""; --" ON "my ""odd"" table" ("first name" COLLATE NOCASE DESC);
)";

// Fills the tables with Count people (and as many codes and odd rows) through Connection.
void Fill(TConnection& Connection, int Count) {
  Connection.Execute("BEGIN");
  TStatement people(Connection, "INSERT INTO people (name, city, age, note) VALUES (?1,?2,?3,?4)",
                    false, "Adding people");
  // A primary key WITHOUT ROWID admits no NULL, and the pair of city and i % 4 repeats after 20
  // rows, so OR IGNORE drops what does not fit: 4 cities that are not NULL times 4 numbers leave
  // 16 rows, however far Count goes beyond 20.
  TStatement codes(Connection, "INSERT OR IGNORE INTO codes VALUES (?1, ?2, ?3)", false,
                   "Adding codes");
  TStatement odd(Connection, "INSERT INTO \"my \"\"odd\"\" table\" VALUES (?1, ?2)", false,
                 "Adding odd rows");
  auto text = [](const char* Value) { return Value ? Variant(Value) : rtl::Null(); };
  for (int i = 0; i < Count; ++i) {
    // The strides 7, 3 and 5 share no factor with the list lengths 11, 5 and 6, so each list is
    // gone through completely: i = 0, 1, 2 take the names 0, 7 and 3. A list whose length changes
    // must keep this property.
    const Variant name = text(Names[(i * 7) % std::size(Names)]);
    const Variant city = text(Cities[(i * 3) % std::size(Cities)]);
    const int age = Ages[(i * 5) % std::size(Ages)];
    const Variant ageValue = age < 0 ? rtl::Null() : Variant(age);
    // by_note is unique, so a note holds its row's number or is NULL, which a unique index may
    // hold many times. i = 3, 10, 17 and so on give the NULLs.
    const Variant note = i % 7 == 3 ? rtl::Null() : Variant("n" + std::to_string(i));
    people.Reset();
    sqlite::BindVariant(people, 1, name);
    sqlite::BindVariant(people, 2, city);
    sqlite::BindVariant(people, 3, ageValue);
    sqlite::BindVariant(people, 4, note);
    people.Step();
    codes.Reset();
    sqlite::BindVariant(codes, 1, city);
    sqlite::BindVariant(codes, 2, Variant(i % 4));
    sqlite::BindVariant(codes, 3, name);
    codes.Step();
    odd.Reset();
    sqlite::BindVariant(odd, 1, name);
    sqlite::BindVariant(odd, 2, Variant(i));
    odd.Step();
  }
  Connection.Execute("COMMIT");
}

// ---- PostgreSQL's data: keys that hold NULLs, duplicates and both directions

const char* const PostgresSchema = R"(
  DROP SCHEMA public CASCADE; CREATE SCHEMA public;
  CREATE TABLE k (id integer PRIMARY KEY, a integer, b integer, c integer NOT NULL);
  INSERT INTO k SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE g % 5 END,
    CASE WHEN g % 11 = 0 THEN NULL ELSE g % 3 END, g * 2 FROM generate_series(1, 40) g;
  CREATE INDEX "a" ON k (a);
  CREATE INDEX "a desc" ON k (a DESC);
  CREATE INDEX "a, b desc" ON k (a, b DESC);
  CREATE INDEX "a nulls first, b" ON k (a NULLS FIRST, b);
  CREATE UNIQUE INDEX "c desc" ON k (c DESC);
  CREATE INDEX "a partial" ON k (a) WHERE a > 1;
  CREATE INDEX "a plus one" ON k ((a + 1));
  CREATE VIEW "k view" AS SELECT * FROM k;
  CREATE TABLE nokey (a integer, t text);
  INSERT INTO nokey SELECT g % 4, 'row ' || g FROM generate_series(1, 12) g;
  CREATE INDEX "nokey a" ON nokey (a);)";

// ---- MariaDB's data: keys that hold NULLs (the smallest values), duplicates, both directions

const char* const MariaDbSchema = R"(
  DROP VIEW IF EXISTS `k view`; DROP TABLE IF EXISTS k, nokey;
  CREATE TABLE k (id integer PRIMARY KEY, a integer, b integer, c integer NOT NULL,
    d integer NOT NULL, note varchar(20));
  INSERT INTO k SELECT seq, IF(seq % 7 = 0, NULL, seq % 5), IF(seq % 11 = 0, NULL, seq % 3),
    seq * 2, seq % 3, concat('note ', seq) FROM seq_1_to_40;
  CREATE INDEX `a` ON k (a);
  CREATE INDEX `a desc` ON k (a DESC);
  CREATE INDEX `a, b desc` ON k (a, b DESC);
  CREATE UNIQUE INDEX `c desc` ON k (c DESC);
  CREATE INDEX `d` ON k (d);
  CREATE INDEX `note prefix` ON k (note(4));
  CREATE VIEW `k view` AS SELECT * FROM k;
  CREATE TABLE nokey (a integer, t varchar(20) COLLATE utf8mb4_bin NOT NULL UNIQUE);
  INSERT INTO nokey SELECT seq % 4, concat('row ', seq) FROM seq_1_to_12;
  CREATE INDEX `nokey a` ON nokey (a);)";

// ---- the orders under test, each with the engine's own ORDER BY as its oracle

struct TColumn {
  const char* Sql;         // the column in the oracle's SQL
  bool Descending = false; // the index sorts it from the largest value
  bool NoCase = false;     // the index compares it without case
  bool Text = false;       // it holds text (else integers)
  bool NullsFirst = false; // NULLs come first in the index's direction
  bool Comparable = true;  // the oracle's comparison below knows its values (not a ctid)
};

// A column of an SQLite index: NULLs are the smallest values.
TColumn Lite(const char* Sql, bool Descending, bool NoCase, bool Text) {
  return {Sql, Descending, NoCase, Text, !Descending};
}
// A column of a PostgreSQL index of integers: NULLs the largest unless said otherwise.
TColumn Pg(const char* Sql, bool Descending, bool NullsFirst) {
  return {Sql, Descending, false, false, NullsFirst};
}
// A column of a MariaDB index: NULLs are the smallest values.
TColumn Maria(const char* Sql, bool Descending, bool Text = false) {
  return {Sql, Descending, false, Text, !Descending};
}
TColumn Ctid() {
  TColumn column = Pg("ctid", false, false);
  column.Comparable = false;
  return column;
}

struct TOrderCase {
  const char* Table;                 // the table, as SQL writes it
  const char* TableName;             // the table's own name
  const char* Index;                 // the index the cursor follows; "" for the table's own order
  std::vector<TColumn> Order;        // the index's order: keys, then tie-breakers
  int KeyCount;                      // how many leading columns a seek may give
  std::vector<std::string> Identity; // the columns whose values name a row
};

// A seek and the engine's own choice: ... WHERE <Where> ORDER BY <Order> LIMIT 1.
struct TSeekCase {
  const char* Index;
  Variant Key; // one value, or an array of them
  TSeekOption Option;
  const char* Where;
  const char* Order;
};

struct TProvider {
  const char* Name;
  // Makes a database holding the data in Folder (or on the shared server) and answers the
  // parameters that open it.
  std::function<provider::TConnectionParams(const qvtest::TTempFolder& Folder)> Make;
  const char* NoCase; // how the oracle's ORDER BY compares a case-insensitive column
  // How the oracle's SQL quotes a name, and whether its ORDER BY says where NULLs go.
  std::string (*Quote)(std::string_view Name);
  bool NullsClause;
  std::vector<TOrderCase> Orders;
  size_t Named;   // an order on an index of one key column
  size_t TwoKeys; // an order on an index of two
  size_t Own;     // the table's own order of the table of Named
  Variant Absent; // a key of Named's column that no row holds
  const char* SeekTable;
  std::vector<TSeekCase> Seeks;
  // A row found by a seek and its values, by column.
  const char* ValueIndex;
  Variant ValueKey;
  std::vector<std::pair<int, Variant>> Values;
  std::vector<const char*> Refused; // indexes a cursor cannot follow
  const char* View;                 // a view, which a server cursor cannot walk
  // A refresh: the order of the walk, and a column another writer changes to a new value.
  size_t RefreshOrder;
  const char* Changed;
  Variant ChangedTo;
};

const TProvider& SQLite() {
  static const TProvider provider{
      "SQLite",
      [](const qvtest::TTempFolder& Folder) {
        const std::string path = MakeDatabase(Folder, "people.db", Schema);
        {
          TConnection connection(path);
          Fill(connection, 60);
        }
        return ParseConnectionString("Data Source=" + path);
      },
      " COLLATE NOCASE",
      &db::QuoteIdentifier,
      true,
      {
          {"people", "people", "", {Lite("rowid", false, false, false)}, 1, {"id"}},
          {"people", "people", "sqlite_primary_key", {Lite("id", false, false, false)}, 1, {"id"}},
          {"people",
           "people",
           "by_name",
           {Lite("name", false, false, true), Lite("rowid", false, false, false)},
           1,
           {"id"}},
          {"people",
           "people",
           "BY_NAME_DESC",
           {Lite("name", true, false, true), Lite("rowid", false, false, false)},
           1,
           {"id"}},
          {"people",
           "people",
           "by_name_nocase",
           {Lite("name", false, true, true), Lite("rowid", false, false, false)},
           1,
           {"id"}},
          {"people",
           "people",
           "by_city_age",
           {Lite("city", false, false, true), Lite("age", true, false, false),
            Lite("rowid", false, false, false)},
           2,
           {"id"}},
          {"people",
           "people",
           "by_note",
           {Lite("note", false, false, true), Lite("rowid", false, false, false)},
           1,
           {"id"}},
          {"codes",
           "codes",
           "",
           {Lite("a", false, false, true), Lite("b", true, false, false)},
           2,
           {"a", "b"}},
          {"codes",
           "codes",
           "codes_c",
           {Lite("c", true, false, true), Lite("a", false, false, true),
            Lite("b", true, false, false)},
           1,
           {"a", "b"}},
          {"\"my \"\"odd\"\" table\"",
           "my \"odd\" table",
           "by \"first\"; --",
           {Lite("\"first name\"", true, true, true), Lite("rowid", false, false, false)},
           1,
           {"x\"y"}},
      },
      2,
      5,
      0,
      Variant("nobody"),
      "people",
      {
          {"by_name", Variant("bob"), TSeekOption::soFirstEQ, "name = 'bob'", "name, id"},
          {"by_name", Variant("bob"), TSeekOption::soAfter, "name > 'bob'", "name, id"},
          {"by_name_desc", Variant("bob"), TSeekOption::soAfterEQ, "name <= 'bob' OR name IS NULL",
           "name DESC, id"},
          {"by_name_nocase", Variant("BOB"), TSeekOption::soLastEQ, "name = 'bob' COLLATE NOCASE",
           "name COLLATE NOCASE DESC, id DESC"},
          {"by_city_age", rtl::VarArrayOf({Variant("Oslo"), Variant(30)}), TSeekOption::soBefore,
           "city IS NULL OR city < 'Oslo' OR (city = 'Oslo' AND age > 30)",
           "city DESC, age, id DESC"},
          {"by_note", Variant("zzz"), TSeekOption::soFirstEQ, "false", "id"},
      },
      "by_note",
      Variant("n11"),
      {{0, Variant(int64_t(12))},
       {1, Variant(Names[(11 * 7) % std::size(Names)])},
       {3, Variant(int64_t(Ages[(11 * 5) % std::size(Ages)]))},
       {4, Variant("n11")}},
      {"nosuch", "by_age_partial", "by_lower_name"},
      "people_view",
      2,
      "note",
      Variant("changed"),
  };
  return provider;
}

const TProvider& PostgreSQL() {
  static const TProvider provider{
      "PostgreSQL",
      [](const qvtest::TTempFolder&) {
        provider::TConnectionParams params =
            ParseConnectionString(qvtest::SharedPostgresCluster().ConnectionString());
        provider::Open(params, "the test")->Execute(PostgresSchema);
        return params;
      },
      "",
      &db::QuoteIdentifier,
      true,
      {
          {"k", "k", "", {Pg("id", false, false)}, 1, {"id"}},
          {"k", "k", "a", {Pg("a", false, false), Pg("id", false, false)}, 1, {"id"}},
          {"k", "k", "a desc", {Pg("a", true, true), Pg("id", true, true)}, 1, {"id"}},
          {"k",
           "k",
           "a, b desc",
           {Pg("a", false, false), Pg("b", true, true), Pg("id", false, false)},
           2,
           {"id"}},
          {"k",
           "k",
           "a nulls first, b",
           {Pg("a", false, true), Pg("b", false, false), Pg("id", false, false)},
           2,
           {"id"}},
          {"k", "k", "c desc", {Pg("c", true, true)}, 1, {"id"}},
          {"nokey", "nokey", "nokey a", {Pg("a", false, false), Ctid()}, 1, {"t"}},
          {"nokey", "nokey", "", {Ctid()}, 1, {"t"}},
      },
      1,
      3,
      0,
      Variant(1000),
      "k",
      {
          {"a", Variant(2), TSeekOption::soFirstEQ, "a = 2", "a, id"},
          {"a", Variant(2), TSeekOption::soLastEQ, "a = 2", "a DESC, id DESC"},
          {"a", Variant(2), TSeekOption::soAfter, "a > 2 OR a IS NULL", "a, id"},
          {"a", Variant(4), TSeekOption::soAfter, "a IS NULL", "a, id"},
          {"a", Variant(2), TSeekOption::soBefore, "a < 2", "a DESC, id DESC"},
          {"a", Variant::Null(), TSeekOption::soFirstEQ, "a IS NULL", "id"},
          {"a", Variant::Null(), TSeekOption::soBefore, "a IS NOT NULL", "a DESC, id DESC"},
          {"a desc", Variant(2), TSeekOption::soAfterEQ, "a <= 2", "a DESC, id DESC"},
          {"a desc", Variant(9), TSeekOption::soAfterEQ, "a <= 9", "a DESC, id DESC"},
          {"a desc", Variant(-1), TSeekOption::soAfter, "false", "id"},
          {"a, b desc", rtl::VarArrayOf({Variant(1), Variant(1)}), TSeekOption::soAfter,
           "(a = 1 AND b < 1) OR a > 1 OR a IS NULL", "a, b DESC, id"},
          {"a, b desc", rtl::VarArrayOf({Variant(3), Variant::Null()}), TSeekOption::soFirstEQ,
           "a = 3 AND b IS NULL", "id"},
          {"a nulls first, b", Variant(0), TSeekOption::soBeforeEQ, "a <= 0 OR a IS NULL",
           "a DESC NULLS LAST, b DESC, id DESC"},
          {"c desc", Variant(41), TSeekOption::soAfterEQ, "c <= 41", "c DESC"},
          {"c desc", Variant(40), TSeekOption::soBefore, "c > 40", "c"},
          {"c desc", Variant(1000), TSeekOption::soFirstEQ, "false", "c"},
      },
      "c desc",
      Variant(22),
      {{0, Variant(11)}, {1, Variant(1)}, {2, Variant::Null()}, {3, Variant(22)}},
      {"nosuch", "a partial", "a plus one"},
      "k view",
      5,
      "b",
      Variant(99),
  };
  return provider;
}

std::string Backticked(std::string_view Name) {
  std::string quoted = "`";
  for (const char c : Name)
    quoted.append(c == '`' ? "``" : std::string(1, c));
  return quoted + "`";
}

const TProvider& MariaDB() {
  static const TProvider provider{
      "MariaDB",
      [](const qvtest::TTempFolder&) {
        provider::TConnectionParams params =
            ParseConnectionString(qvtest::SharedMariaDbServer().ConnectionString());
        provider::Open(params, "the test")->Execute(MariaDbSchema);
        return params;
      },
      "",
      &Backticked,
      false,
      {
          {"k", "k", "", {Maria("id", false)}, 1, {"id"}},
          {"k", "k", "a", {Maria("a", false), Maria("id", false)}, 1, {"id"}},
          {"k", "k", "a desc", {Maria("a", true), Maria("id", false)}, 1, {"id"}},
          {"k",
           "k",
           "a, b desc",
           {Maria("a", false), Maria("b", true), Maria("id", false)},
           2,
           {"id"}},
          {"k", "k", "c desc", {Maria("c", true)}, 1, {"id"}},
          {"k", "k", "d", {Maria("d", false), Maria("id", false)}, 1, {"id"}},
          {"nokey", "nokey", "nokey a", {Maria("a", false), Maria("t", false, true)}, 1, {"t"}},
          {"nokey", "nokey", "", {Maria("t", false, true)}, 1, {"t"}},
      },
      1,
      3,
      0,
      Variant(1000),
      "k",
      {
          {"a", Variant(2), TSeekOption::soFirstEQ, "a = 2", "a, id"},
          {"a", Variant(2), TSeekOption::soLastEQ, "a = 2", "a DESC, id DESC"},
          {"a", Variant(2), TSeekOption::soAfter, "a > 2", "a, id"},
          {"a", Variant(4), TSeekOption::soAfter, "FALSE", "id"},
          {"a", Variant(2), TSeekOption::soBefore, "a < 2 OR a IS NULL", "a DESC, id DESC"},
          {"a", Variant::Null(), TSeekOption::soFirstEQ, "a IS NULL", "id"},
          {"a", Variant::Null(), TSeekOption::soAfter, "a IS NOT NULL", "a, id"},
          {"a desc", Variant(2), TSeekOption::soAfterEQ, "a <= 2 OR a IS NULL", "a DESC, id"},
          {"a desc", Variant(9), TSeekOption::soAfterEQ, "TRUE", "a DESC, id"},
          {"a desc", Variant::Null(), TSeekOption::soAfter, "FALSE", "id"},
          {"a, b desc", rtl::VarArrayOf({Variant(1), Variant(1)}), TSeekOption::soAfter,
           "(a = 1 AND (b < 1 OR b IS NULL)) OR a > 1", "a, b DESC, id"},
          {"a, b desc", rtl::VarArrayOf({Variant(3), Variant::Null()}), TSeekOption::soFirstEQ,
           "a = 3 AND b IS NULL", "id"},
          {"c desc", Variant(41), TSeekOption::soAfterEQ, "c <= 41", "c DESC"},
          {"c desc", Variant(40), TSeekOption::soBefore, "c > 40", "c"},
          {"c desc", Variant(1000), TSeekOption::soFirstEQ, "FALSE", "c"},
          {"d", Variant(1), TSeekOption::soBeforeEQ, "d <= 1", "d DESC, id DESC"},
      },
      "c desc",
      Variant(22),
      {{0, Variant(11)}, {1, Variant(1)}, {2, Variant::Null()}, {3, Variant(22)}},
      {"nosuch", "note prefix"},
      "k view",
      5,
      "b",
      Variant(99),
  };
  return provider;
}

// The ODBC provider on the SQLite driver, over SQLite's data: the driver names every index key
// ascending and no key's collation, so the cursor follows each index as ascending and
// case-sensitive, and a table's own order is its primary key.
const TProvider& OdbcSQLite() {
  static const TProvider provider{
      "ODBC_SQLite",
      [](const qvtest::TTempFolder& Folder) {
        const std::string path = MakeDatabase(Folder, "people.db", Schema);
        {
          TConnection connection(path);
          Fill(connection, 60);
        }
        return ParseConnectionString(qvtest::OdbcSqliteConnectionString(path));
      },
      "",
      &db::QuoteIdentifier,
      true,
      {
          {"people", "people", "", {Lite("id", false, false, false)}, 1, {"id"}},
          {"people",
           "people",
           "by_name",
           {Lite("name", false, false, true), Lite("id", false, false, false)},
           1,
           {"id"}},
          {"people",
           "people",
           "by_name_nocase",
           {Lite("name", false, false, true), Lite("id", false, false, false)},
           1,
           {"id"}},
          {"people",
           "people",
           "by_city_age",
           {Lite("city", false, false, true), Lite("age", false, false, false),
            Lite("id", false, false, false)},
           2,
           {"id"}},
          {"people",
           "people",
           "by_note",
           {Lite("note", false, false, true), Lite("id", false, false, false)},
           1,
           {"id"}},
          {"codes",
           "codes",
           "",
           {Lite("a", false, false, true), Lite("b", false, false, false)},
           2,
           {"a", "b"}},
      },
      0,
      3,
      0,
      Variant(100000),
      "people",
      {
          {"by_name", Variant("bob"), TSeekOption::soFirstEQ, "name = 'bob'", "name, id"},
          {"by_name", Variant("bob"), TSeekOption::soAfter, "name > 'bob'", "name, id"},
          {"by_name", Variant("bob"), TSeekOption::soBeforeEQ, "name <= 'bob' OR name IS NULL",
           "name DESC, id DESC"},
          {"by_city_age", rtl::VarArrayOf({Variant("Oslo"), Variant(30)}), TSeekOption::soBefore,
           "city IS NULL OR city < 'Oslo' OR (city = 'Oslo' AND age < 30) OR (city = 'Oslo' AND "
           "age IS NULL)",
           "city DESC, age DESC, id DESC"},
          {"by_note", Variant("zzz"), TSeekOption::soFirstEQ, "false", "id"},
      },
      "by_note",
      Variant("n11"),
      {{0, Variant(12)},
       {1, Variant(Names[(11 * 7) % std::size(Names)])},
       {3, Variant(Ages[(11 * 5) % std::size(Ages)])},
       {4, Variant("n11")}},
      {"nosuch", "by_lower_name"},
      "people_view",
      1,
      "note",
      Variant("changed"),
  };
  return provider;
}

// The ODBC provider on the PostgreSQL driver, over PostgreSQL's data: the driver names each
// key's direction but not where its NULLs sort, so NULLs sort as the server sorts them by
// default (the largest); a table without a primary key has no key to move on.
const TProvider& OdbcPostgreSQL() {
  static const TProvider provider{
      "ODBC_PostgreSQL",
      [](const qvtest::TTempFolder&) {
        provider::Open(ParseConnectionString(qvtest::SharedPostgresCluster().ConnectionString()),
                       "the test")
            ->Execute(PostgresSchema);
        return ParseConnectionString(
            qvtest::OdbcPostgresConnectionString(qvtest::SharedPostgresCluster()));
      },
      "",
      &db::QuoteIdentifier,
      true,
      {
          {"k", "k", "", {Pg("id", false, false)}, 1, {"id"}},
          {"k", "k", "a", {Pg("a", false, false), Pg("id", false, false)}, 1, {"id"}},
          {"k", "k", "a desc", {Pg("a", true, true), Pg("id", true, true)}, 1, {"id"}},
          {"k",
           "k",
           "a, b desc",
           {Pg("a", false, false), Pg("b", true, true), Pg("id", false, false)},
           2,
           {"id"}},
          {"k",
           "k",
           "a nulls first, b",
           {Pg("a", false, false), Pg("b", false, false), Pg("id", false, false)},
           2,
           {"id"}},
          {"k", "k", "c desc", {Pg("c", true, true)}, 1, {"id"}},
      },
      1,
      3,
      0,
      Variant(1000),
      "k",
      {
          {"a", Variant(2), TSeekOption::soFirstEQ, "a = 2", "a, id"},
          {"a", Variant(2), TSeekOption::soLastEQ, "a = 2", "a DESC, id DESC"},
          {"a", Variant(2), TSeekOption::soAfter, "a > 2 OR a IS NULL", "a, id"},
          {"a", Variant(4), TSeekOption::soAfter, "a IS NULL", "a, id"},
          {"a", Variant(2), TSeekOption::soBefore, "a < 2", "a DESC, id DESC"},
          {"a", Variant::Null(), TSeekOption::soFirstEQ, "a IS NULL", "id"},
          {"a", Variant::Null(), TSeekOption::soBefore, "a IS NOT NULL", "a DESC, id DESC"},
          {"a desc", Variant(2), TSeekOption::soAfterEQ, "a <= 2", "a DESC, id DESC"},
          {"a, b desc", rtl::VarArrayOf({Variant(1), Variant(1)}), TSeekOption::soAfter,
           "(a = 1 AND b < 1) OR a > 1 OR a IS NULL", "a, b DESC, id"},
          {"a, b desc", rtl::VarArrayOf({Variant(3), Variant::Null()}), TSeekOption::soFirstEQ,
           "a = 3 AND b IS NULL", "id"},
          {"c desc", Variant(41), TSeekOption::soAfterEQ, "c <= 41", "c DESC"},
          {"c desc", Variant(40), TSeekOption::soBefore, "c > 40", "c"},
          {"c desc", Variant(1000), TSeekOption::soFirstEQ, "false", "c"},
      },
      "c desc",
      Variant(22),
      {{0, Variant(11)}, {1, Variant(1)}, {2, Variant::Null()}, {3, Variant(22)}},
      {"nosuch", "a plus one"},
      "k view",
      5,
      "b",
      Variant(99),
  };
  return provider;
}

// The ODBC provider on the MariaDB driver, over data of the same shape as PostgreSQL's: the
// server sorts NULLs as the smallest values and knows no index on an expression; the session
// takes identifiers in double quotes, as the oracle writes them.
const TProvider& OdbcMariaDB() {
  static const TProvider provider{
      "ODBC_MariaDB",
      [](const qvtest::TTempFolder&) {
        provider::TConnectionParams params = ParseConnectionString(
            qvtest::OdbcMariaDbConnectionString(qvtest::SharedMariaDbServer()) +
            ";InitStmt=\"SET SESSION sql_mode = 'ANSI_QUOTES'\"");
        provider::Open(params, "the test")->Execute(R"(
          DROP VIEW IF EXISTS "k view"; DROP TABLE IF EXISTS k;
          CREATE TABLE k (id integer PRIMARY KEY, a integer, b integer, c integer NOT NULL);
          INSERT INTO k SELECT seq, CASE WHEN seq % 7 = 0 THEN NULL ELSE seq % 5 END,
            CASE WHEN seq % 11 = 0 THEN NULL ELSE seq % 3 END, seq * 2 FROM seq_1_to_40;
          CREATE INDEX "a" ON k (a);
          CREATE INDEX "a desc" ON k (a DESC);
          CREATE INDEX "a, b desc" ON k (a, b DESC);
          CREATE UNIQUE INDEX "c desc" ON k (c DESC);
          CREATE VIEW "k view" AS SELECT * FROM k)");
        return params;
      },
      "",
      &db::QuoteIdentifier,
      false,
      {
          {"k", "k", "", {Maria("id", false)}, 1, {"id"}},
          {"k", "k", "a", {Maria("a", false), Maria("id", false)}, 1, {"id"}},
          {"k", "k", "a desc", {Maria("a", true), Maria("id", true)}, 1, {"id"}},
          {"k",
           "k",
           "a, b desc",
           {Maria("a", false), Maria("b", true), Maria("id", false)},
           2,
           {"id"}},
          {"k", "k", "c desc", {Maria("c", true)}, 1, {"id"}},
      },
      1,
      3,
      0,
      Variant(1000),
      "k",
      {
          {"a", Variant(2), TSeekOption::soFirstEQ, "a = 2", "a, id"},
          {"a", Variant(2), TSeekOption::soLastEQ, "a = 2", "a DESC, id DESC"},
          {"a", Variant(2), TSeekOption::soAfter, "a > 2", "a, id"},
          {"a", Variant(4), TSeekOption::soAfter, "FALSE", "id"},
          {"a", Variant(2), TSeekOption::soBefore, "a < 2 OR a IS NULL", "a DESC, id DESC"},
          {"a", Variant::Null(), TSeekOption::soFirstEQ, "a IS NULL", "id"},
          {"a", Variant::Null(), TSeekOption::soAfter, "a IS NOT NULL", "a, id"},
          {"a desc", Variant(2), TSeekOption::soAfterEQ, "a <= 2 OR a IS NULL", "a DESC, id DESC"},
          {"a, b desc", rtl::VarArrayOf({Variant(1), Variant(1)}), TSeekOption::soAfter,
           "(a = 1 AND (b < 1 OR b IS NULL)) OR a > 1", "a, b DESC, id"},
          {"c desc", Variant(41), TSeekOption::soAfterEQ, "c <= 41", "c DESC"},
          {"c desc", Variant(40), TSeekOption::soBefore, "c > 40", "c"},
          {"c desc", Variant(1000), TSeekOption::soFirstEQ, "FALSE", "c"},
      },
      "c desc",
      Variant(22),
      {{0, Variant(11)}, {1, Variant(1)}, {2, Variant::Null()}, {3, Variant(22)}},
      {"nosuch"},
      "k view",
      4,
      "b",
      Variant(99),
  };
  return provider;
}

enum class TProviderKind { SQLite, PostgreSQL, MariaDB, OdbcSQLite, OdbcPostgreSQL, OdbcMariaDB };

const TProvider& ProviderOf(TProviderKind Kind) {
  switch (Kind) {
  case TProviderKind::SQLite:
    return SQLite();
  case TProviderKind::PostgreSQL:
    return PostgreSQL();
  case TProviderKind::MariaDB:
    return MariaDB();
  case TProviderKind::OdbcSQLite:
    return OdbcSQLite();
  case TProviderKind::OdbcPostgreSQL:
    return OdbcPostgreSQL();
  case TProviderKind::OdbcMariaDB:
    break;
  }
  return OdbcMariaDB();
}

std::string ProviderName(const ::testing::TestParamInfo<TProviderKind>& Info) {
  return ProviderOf(Info.param).Name;
}

void PrintTo(TProviderKind Kind, std::ostream* Out) {
  *Out << ProviderOf(Kind).Name;
}

// One row of an order as the oracle saw it.
struct TRow {
  std::vector<Variant> Identity; // the values of the columns that name it
  std::vector<Variant> Order;    // its values of the order's columns
};

// The engine's order of two values of a column: NULL where the column puts it, numbers before
// text; text by bytes or without case (ASCII letters folded to lower case).
int CompareValues(const Variant& A, const Variant& B, const TColumn& Column) {
  if (A.IsNull() || B.IsNull()) {
    if (A.IsNull() && B.IsNull())
      return 0;
    return A.IsNull() == Column.NullsFirst ? -1 : 1; // already in the index's direction
  }
  const bool textA = A.VarType() == rtl::TVarType::String;
  const bool textB = B.VarType() == rtl::TVarType::String;
  int c = 0;
  if (textA != textB) {
    c = textA ? 1 : -1;
  } else if (!textA) {
    const double a = A.AsDouble(), b = B.AsDouble();
    c = a < b ? -1 : a > b ? 1 : 0;
  } else {
    std::string a = A.AsString(), b = B.AsString();
    if (Column.NoCase)
      for (std::string* s : {&a, &b})
        for (char& ch : *s)
          ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c = a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  }
  return Column.Descending ? -c : c;
}

// The order of a row's leading order columns against Keys, in the index's directions.
int CompareInOrder(const TOrderCase& Case, const TRow& Row, const std::vector<Variant>& Keys) {
  for (size_t i = 0; i < Keys.size(); ++i) {
    if (!Case.Order[i].Comparable)
      return 0;
    const int c = CompareValues(Row.Order[i], Keys[i], Case.Order[i]);
    if (c != 0)
      return c;
  }
  return 0;
}

bool KeysComparable(const TOrderCase& Case) {
  for (int i = 0; i < Case.KeyCount; ++i)
    if (!Case.Order[static_cast<size_t>(i)].Comparable)
      return false;
  return true;
}

// Where a seek must land: the position in Rows, or none.
std::optional<size_t> ExpectedSeek(const TOrderCase& Case, const std::vector<TRow>& Rows,
                                   const std::vector<Variant>& Keys, TSeekOption Option) {
  std::optional<size_t> found;
  for (size_t i = 0; i < Rows.size(); ++i) {
    const int c = CompareInOrder(Case, Rows[i], Keys);
    switch (Option) {
    case TSeekOption::soFirstEQ:
      if (c == 0)
        return i;
      break;
    case TSeekOption::soAfterEQ:
      if (c >= 0)
        return i;
      break;
    case TSeekOption::soAfter:
      if (c > 0)
        return i;
      break;
    case TSeekOption::soLastEQ:
      if (c == 0)
        found = i;
      break;
    case TSeekOption::soBeforeEQ:
      if (c <= 0)
        found = i;
      break;
    case TSeekOption::soBefore:
      if (c < 0)
        found = i;
      break;
    }
  }
  return found;
}

// The values a seek on column Column tries: every value the rows hold there, NULL, and values
// the rows do not hold (before, between and after them).
std::vector<Variant> Candidates(const TOrderCase& Case, const std::vector<TRow>& Rows,
                                size_t Column) {
  std::vector<Variant> values;
  auto add = [&values](const Variant& V) {
    if (std::find(values.begin(), values.end(), V) == values.end())
      values.push_back(V);
  };
  for (const TRow& row : Rows)
    add(row.Order[Column]);
  add(rtl::Null());
  if (Case.Order[Column].Text)
    for (const char* absent : {"", "A", "ann2", "BOB", "m", "zz", "\xc3\xa9t\xc3\xa9"})
      add(Variant(absent));
  else
    for (int64_t absent : {int64_t(-100), int64_t(35), int64_t(100000)})
      add(Variant(absent));
  return values;
}

std::string Show(const std::vector<Variant>& Values) {
  std::string text = "(";
  for (const Variant& v : Values)
    text += (text.size() > 1 ? ", " : "") + v.ToDisplay();
  return text + ")";
}

// The keys a Variant of a seek case stands for: its elements, or itself.
std::vector<Variant> KeysOf(const Variant& Key) {
  if (!Key.IsArray())
    return {Key};
  const std::span<const Variant> values = rtl::VarArrayElements(Key);
  return {values.begin(), values.end()};
}

class AdoServerCursor : public ::testing::TestWithParam<TProviderKind> {
protected:
  void SetUp() override {
    Params = Provider().Make(Folder);
    Connection = provider::Open(Params, "the test");
  }

  const TProvider& Provider() const { return ProviderOf(GetParam()); }

  std::unique_ptr<provider::TCursor> Open(const std::string& Table, const std::string& Index) {
    return Connection->OpenCursor(Connection->ReadTable(Table), Index);
  }
  std::unique_ptr<provider::TCursor> Open(const TOrderCase& Case) {
    return Open(Case.TableName, Case.Index);
  }

  // The rows of SQL's result, each as its values.
  std::vector<std::vector<Variant>> Query(const std::string& Sql) {
    const std::unique_ptr<provider::TCommand> command = Connection->Prepare(Sql, "the oracle");
    std::vector<provider::TFieldKind> kinds;
    for (int i = 0; i < command->ColumnCount(); ++i)
      kinds.push_back(command->ColumnKind(i));
    std::vector<Variant> values;
    const size_t rows = command->ReadRows(kinds, values);
    std::vector<std::vector<Variant>> out;
    for (size_t r = 0; r < rows; ++r)
      out.emplace_back(values.begin() + static_cast<ptrdiff_t>(r * kinds.size()),
                       values.begin() + static_cast<ptrdiff_t>((r + 1) * kinds.size()));
    return out;
  }

  // The rows of Case in the engine's own ORDER BY.
  std::vector<TRow> ReadOracle(const TOrderCase& Case) {
    std::string sql = "SELECT ";
    for (const std::string& column : Case.Identity)
      sql.append(Provider().Quote(column)).append(", ");
    std::string order;
    for (const TColumn& column : Case.Order) {
      sql.append(column.Sql).append(&column == &Case.Order.back() ? "" : ", ");
      order.append(order.empty() ? "" : ", ").append(column.Sql);
      order.append(column.NoCase ? Provider().NoCase : "");
      order.append(column.Descending ? " DESC" : " ASC");
      if (Provider().NullsClause)
        order.append(column.NullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
    sql.append(" FROM ").append(Case.Table).append(" ORDER BY ").append(order);
    std::vector<TRow> rows;
    for (std::vector<Variant>& values : Query(sql)) {
      TRow row;
      const auto split = values.begin() + static_cast<ptrdiff_t>(Case.Identity.size());
      row.Identity.assign(values.begin(), split);
      row.Order.assign(split, values.end());
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // The values of the current row's columns that name it (Case.Identity).
  static std::vector<Variant> Identity(const provider::TCursor& Cursor, const TOrderCase& Case) {
    std::vector<Variant> values;
    for (const std::string& name : Case.Identity) {
      const auto& columns = Cursor.Table().Columns;
      const auto at = std::find_if(columns.begin(), columns.end(),
                                   [&](const provider::TColumnInfo& C) { return C.Name == name; });
      values.push_back(at == columns.end() ? Variant("no column " + name)
                                           : Cursor.Value(static_cast<int>(at - columns.begin())));
    }
    return values;
  }

  // Makes the row at Position of Case's order current, walking from the first.
  static void Walk(provider::TCursor& Cursor, size_t Position) {
    ASSERT_TRUE(Cursor.First());
    for (size_t i = 0; i < Position; ++i)
      ASSERT_TRUE(Cursor.Next());
  }

  qvtest::TTempFolder Folder;
  provider::TConnectionParams Params;
  std::unique_ptr<provider::TConnection> Connection;
};

TEST_P(AdoServerCursor, WalksEveryOrderExactlyAsTheEngineSortsIt) {
  for (const TOrderCase& c : Provider().Orders) {
    SCOPED_TRACE(std::string(c.TableName) + " / " + c.Index);
    const std::vector<TRow> rows = ReadOracle(c);
    ASSERT_GT(rows.size(), 10u);
    // The oracle's comparison agrees with the engine's order, so it can judge seeks (a column
    // it cannot compare leaves ties).
    const bool comparable = std::all_of(c.Order.begin(), c.Order.end(),
                                        [](const TColumn& Column) { return Column.Comparable; });
    for (size_t i = 1; i < rows.size(); ++i) {
      if (comparable) {
        ASSERT_LT(CompareInOrder(c, rows[i - 1], rows[i].Order), 0)
            << "rows " << i - 1 << ", " << i;
      } else {
        ASSERT_LE(CompareInOrder(c, rows[i - 1], rows[i].Order), 0)
            << "rows " << i - 1 << ", " << i;
      }
    }

    const std::unique_ptr<provider::TCursor> cursor = Open(c);
    EXPECT_FALSE(cursor->HasRecord()) << "a new cursor stands before the first row";
    ASSERT_TRUE(cursor->Next()) << "Next before the first row goes to the first";
    std::vector<db::TBookmark> marks;
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(Identity(*cursor, c), rows[i].Identity) << "forward, row " << i;
      marks.push_back(cursor->Bookmark());
      EXPECT_EQ(cursor->Next(), i + 1 < rows.size());
    }
    EXPECT_EQ(Identity(*cursor, c), rows.back().Identity) << "a failed Next moved";
    ASSERT_TRUE(cursor->Last());
    for (size_t i = rows.size(); i-- > 0;) {
      ASSERT_EQ(Identity(*cursor, c), rows[i].Identity) << "backward, row " << i;
      EXPECT_EQ(cursor->Prior(), i > 0);
    }
    EXPECT_EQ(Identity(*cursor, c), rows.front().Identity) << "a failed Prior moved";
    EXPECT_EQ(cursor->RecordCount(), static_cast<int64_t>(rows.size()));
    // A bookmark names its row in any order, from anywhere.
    for (size_t i : {size_t(0), size_t(5), rows.size() / 2, rows.size() - 1}) {
      ASSERT_TRUE(cursor->Last());
      ASSERT_TRUE(cursor->GotoBookmark(marks[i]));
      EXPECT_EQ(Identity(*cursor, c), rows[i].Identity) << "bookmark of row " << i;
      EXPECT_EQ(cursor->RecNo(), static_cast<int64_t>(i + 1));
    }
    // A seek gives values for as many leading order columns as the order has keys.
    const std::vector<Variant> keys(static_cast<size_t>(c.KeyCount) + 1, rtl::Null());
    EXPECT_NO_THROW(cursor->Seek(std::span(keys).first(keys.size() - 1), TSeekOption::soFirstEQ));
    EXPECT_THROW(cursor->Seek(keys, TSeekOption::soFirstEQ), db::EDatabaseError);
  }
}

TEST_P(AdoServerCursor, SeeksLandWhereTheIndexOrderSaysAndMovesGoOnFromThere) {
  const TSeekOption options[] = {TSeekOption::soFirstEQ,  TSeekOption::soLastEQ,
                                 TSeekOption::soAfterEQ,  TSeekOption::soAfter,
                                 TSeekOption::soBeforeEQ, TSeekOption::soBefore};
  for (const TOrderCase& c : Provider().Orders) {
    if (!KeysComparable(c))
      continue;
    SCOPED_TRACE(std::string(c.TableName) + " / " + c.Index);
    const std::vector<TRow> rows = ReadOracle(c);
    const std::unique_ptr<provider::TCursor> cursor = Open(c);
    // One key column, then (for two-column indexes) pairs whose second value varies.
    std::vector<std::vector<Variant>> probes;
    for (const Variant& v : Candidates(c, rows, 0))
      probes.push_back({v});
    if (c.KeyCount > 1)
      for (const Variant& first : Candidates(c, rows, 0))
        for (const Variant& second : Candidates(c, rows, 1))
          probes.push_back({first, second});
    for (const std::vector<Variant>& keys : probes) {
      for (TSeekOption option : options) {
        SCOPED_TRACE(Show(keys) + " option " + std::to_string(int(option)));
        const std::optional<size_t> expected = ExpectedSeek(c, rows, keys, option);
        ASSERT_EQ(cursor->Seek(keys, option), expected.has_value());
        if (!expected) {
          EXPECT_FALSE(cursor->HasRecord());
          EXPECT_FALSE(cursor->Next()) << "a failed seek stands after the last row";
          continue;
        }
        ASSERT_EQ(Identity(*cursor, c), rows[*expected].Identity);
        const bool hasNext = *expected + 1 < rows.size();
        ASSERT_EQ(cursor->Next(), hasNext);
        if (hasNext) {
          EXPECT_EQ(Identity(*cursor, c), rows[*expected + 1].Identity);
        }
        cursor->Seek(keys, option);
        ASSERT_EQ(cursor->Prior(), *expected > 0);
        if (*expected > 0) {
          EXPECT_EQ(Identity(*cursor, c), rows[*expected - 1].Identity);
        }
      }
    }
  }
}

TEST_P(AdoServerCursor, SeeksFindWhatTheEngineFinds) {
  const TProvider& p = Provider();
  const TOrderCase& own = p.Orders[p.Own];
  const std::unique_ptr<provider::TCursor> cursor = Open(p.SeekTable, "");
  for (const TSeekCase& c : p.Seeks) {
    SCOPED_TRACE(std::string(c.Index) + " " + c.Where);
    cursor->SetIndex(c.Index);
    std::string identity;
    for (const std::string& column : own.Identity)
      identity.append(identity.empty() ? "" : ", ").append(p.Quote(column));
    const std::vector<std::vector<Variant>> expected =
        Query("SELECT " + identity + " FROM " + p.SeekTable + " WHERE " + c.Where + " ORDER BY " +
              c.Order + " LIMIT 1");
    const std::vector<Variant> keys = KeysOf(c.Key);
    const bool found = cursor->Seek(keys, c.Option);
    ASSERT_EQ(found, !expected.empty());
    if (found)
      EXPECT_EQ(Identity(*cursor, own), expected[0]);
    else
      EXPECT_FALSE(cursor->HasRecord());
  }
}

TEST_P(AdoServerCursor, ASeekWithNoValuesNamesEveryRow) {
  const TOrderCase& named = Provider().Orders[Provider().Named];
  const std::unique_ptr<provider::TCursor> cursor = Open(named);
  const std::vector<TRow> rows = ReadOracle(named);
  ASSERT_TRUE(cursor->Seek({}, TSeekOption::soFirstEQ));
  EXPECT_EQ(Identity(*cursor, named), rows.front().Identity);
  ASSERT_TRUE(cursor->Seek({}, TSeekOption::soBeforeEQ));
  EXPECT_EQ(Identity(*cursor, named), rows.back().Identity);
  EXPECT_FALSE(cursor->Seek({}, TSeekOption::soAfter));
}

TEST_P(AdoServerCursor, AFailedSeekStandsAfterTheLastRow) {
  const TOrderCase& named = Provider().Orders[Provider().Named];
  const std::unique_ptr<provider::TCursor> cursor = Open(named);
  const Variant absent[] = {Provider().Absent};
  ASSERT_TRUE(cursor->First());
  EXPECT_FALSE(cursor->Seek(absent, TSeekOption::soFirstEQ));
  EXPECT_FALSE(cursor->HasRecord());
  EXPECT_FALSE(cursor->Next());
  EXPECT_FALSE(cursor->HasRecord()) << "Next after the last row found one";
  EXPECT_EQ(cursor->RecNo(), 0);
  EXPECT_TRUE(cursor->Bookmark().IsEmpty()) << cursor->Bookmark().ToDisplay();
  ASSERT_TRUE(cursor->Prior()) << "Prior after the last row goes to the last";
  EXPECT_EQ(Identity(*cursor, named), ReadOracle(named).back().Identity);
}

TEST_P(AdoServerCursor, ValuesReadAsTheirDeclaredTypes) {
  const TProvider& p = Provider();
  const std::unique_ptr<provider::TCursor> cursor = Open(p.SeekTable, p.ValueIndex);
  const Variant key[] = {p.ValueKey};
  ASSERT_TRUE(cursor->Seek(key, TSeekOption::soFirstEQ));
  for (const auto& [column, value] : p.Values)
    EXPECT_EQ(cursor->Value(column), value) << cursor->Table().Columns[size_t(column)].Name;
}

TEST_P(AdoServerCursor, TooManyKeyValuesFailNamingTheIndex) {
  const TOrderCase& two = Provider().Orders[Provider().TwoKeys];
  const std::unique_ptr<provider::TCursor> cursor = Open(two);
  const Variant keys[] = {Variant("Oslo"), Variant(30), Variant(1)};
  try {
    cursor->Seek(keys, TSeekOption::soFirstEQ);
    FAIL() << "three values sought on a two-column index";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find(std::string("[") + two.Index + "]"), std::string::npos)
        << e.Message();
    EXPECT_NE(e.Message().find("3 key values"), std::string::npos) << e.Message();
    EXPECT_NE(
        e.Message().find(std::string("index [") + two.Index + "] of table [" + two.TableName + "]"),
        std::string::npos)
        << e.Message();
  }
}

TEST_P(AdoServerCursor, OrdersItCannotFollowAreRefusedNamingThem) {
  const TProvider& p = Provider();
  const provider::TTableDef table = Connection->ReadTable(p.SeekTable);
  for (const char* index : p.Refused) {
    SCOPED_TRACE(index);
    try {
      Connection->OpenCursor(table, index);
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string("[") + index + "]"), std::string::npos) << e.Message();
    }
  }
  EXPECT_THROW(Open(p.View, "")->First(), db::EDatabaseError);
}

TEST_P(AdoServerCursor, ChangingTheIndexKeepsTheRowAndAFailedChangeKeepsTheOrder) {
  const TProvider& p = Provider();
  const TOrderCase& named = p.Orders[p.Named];
  const TOrderCase& two = p.Orders[p.TwoKeys];
  const std::vector<TRow> byName = ReadOracle(named);
  const std::vector<TRow> byTwo = ReadOracle(two);
  const std::vector<TRow> own = ReadOracle(p.Orders[p.Own]);
  const std::unique_ptr<provider::TCursor> cursor = Open(named);
  const size_t at = 17;
  Walk(*cursor, at);
  ASSERT_EQ(Identity(*cursor, named), byName[at].Identity);

  EXPECT_THROW(cursor->SetIndex("no such index"), db::EDatabaseError);
  EXPECT_EQ(cursor->IndexName(), named.Index);
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(Identity(*cursor, named), byName[at + 1].Identity);

  cursor->SetIndex(two.Index);
  EXPECT_EQ(cursor->IndexName(), two.Index);
  ASSERT_NE(cursor->Table().FindIndex(two.Index), nullptr);
  EXPECT_EQ(cursor->Table().FindIndex(two.Index)->Keys.size(), 2u);
  const auto place = std::find_if(byTwo.begin(), byTwo.end(), [&](const TRow& Row) {
    return Row.Identity == byName[at + 1].Identity;
  });
  ASSERT_NE(place, byTwo.end());
  ASSERT_NE(place, byTwo.begin());
  EXPECT_EQ(Identity(*cursor, two), place->Identity);
  ASSERT_TRUE(cursor->Prior()) << "the row is not the first in the two-key order";
  EXPECT_EQ(Identity(*cursor, two), (place - 1)->Identity);

  cursor->SetIndex("");
  EXPECT_EQ(cursor->IndexName(), "");
  const auto ownPlace = std::find_if(own.begin(), own.end(), [&](const TRow& Row) {
    return Row.Identity == (place - 1)->Identity;
  });
  ASSERT_NE(ownPlace, own.end());
  ASSERT_NE(ownPlace + 1, own.end());
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(Identity(*cursor, two), (ownPlace + 1)->Identity)
      << "not the row after the current one in the table's own order";
}

TEST_P(AdoServerCursor, RefreshShowsAnotherWritersChangesAndSkipsADeletedRow) {
  const TProvider& p = Provider();
  const TOrderCase& c = p.Orders[p.RefreshOrder];
  const std::vector<TRow> rows = ReadOracle(c);
  const std::unique_ptr<provider::TCursor> cursor = Open(c);
  const std::unique_ptr<provider::TConnection> writer = provider::Open(Params, "the writer");
  const std::string key = p.Quote(c.Identity.front());
  const auto write = [&](const std::string& Sql, const Variant& Id) {
    const std::unique_ptr<provider::TCommand> command = writer->Prepare(Sql, "the writer");
    command->Bind(command->ParameterCount(), Id);
    if (command->ParameterCount() == 2)
      command->Bind(1, p.ChangedTo);
    command->Execute();
  };
  const std::string change = std::string("UPDATE ") + c.Table + " SET " + p.Quote(p.Changed) +
                             " = :v WHERE " + key + " = :id";
  const std::string remove = std::string("DELETE FROM ") + c.Table + " WHERE " + key + " = :id";
  const auto changed = [&] {
    const auto& columns = cursor->Table().Columns;
    const auto at =
        std::find_if(columns.begin(), columns.end(),
                     [&](const provider::TColumnInfo& C) { return C.Name == p.Changed; });
    return cursor->Value(static_cast<int>(at - columns.begin()));
  };
  Walk(*cursor, 10);
  const db::TBookmark mark = cursor->Bookmark();

  write(change, rows[10].Identity[0]);
  EXPECT_TRUE(cursor->Refresh());
  EXPECT_EQ(changed(), p.ChangedTo);

  write(remove, rows[10].Identity[0]);
  EXPECT_FALSE(cursor->GotoBookmark(mark)) << "a deleted row was found";
  EXPECT_EQ(Identity(*cursor, c), rows[10].Identity) << "a failed GotoBookmark moved";
  ASSERT_TRUE(cursor->Refresh());
  EXPECT_EQ(Identity(*cursor, c), rows[11].Identity)
      << "the next row did not take the deleted one's place";

  // A change and a deletion at once: the refresh shows the one, the next move skips the other.
  write(change, rows[12].Identity[0]);
  write(remove, rows[13].Identity[0]);
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(Identity(*cursor, c), rows[12].Identity);
  EXPECT_TRUE(cursor->Refresh());
  EXPECT_EQ(changed(), p.ChangedTo);
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(Identity(*cursor, c), rows[14].Identity) << "the deleted row was visited";
  write(remove, rows[14].Identity[0]);
  ASSERT_TRUE(cursor->Refresh());
  EXPECT_EQ(Identity(*cursor, c), rows[15].Identity) << "the next row took its place";
}

INSTANTIATE_TEST_SUITE_P(On, AdoServerCursor,
                         ::testing::Values(TProviderKind::SQLite, TProviderKind::PostgreSQL,
                                           TProviderKind::MariaDB, TProviderKind::OdbcSQLite,
                                           TProviderKind::OdbcPostgreSQL,
                                           TProviderKind::OdbcMariaDB),
                         ProviderName);

// ---- the engine's work, on SQLite

// The engine's work for one operation: VM steps, full-scan steps and sorts of every statement
// of the connection since the last call.
struct TWork {
  int64_t Steps = 0, FullScanSteps = 0, Sorts = 0;
};
TWork TakeWork(TConnection& Connection) {
  TWork work;
  // The walk starts from null and ends when null comes back after the last prepared statement. The
  // final 1 sets a counter back to zero once it is read, so the next call reports only later work.
  // A statement finalized before the call is not counted, so an operation's statements must still
  // be prepared when this runs.
  for (sqlite3_stmt* s = sqlite3_next_stmt(Connection.Handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(Connection.Handle(), s)) {
    work.Steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
    work.FullScanSteps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    work.Sorts += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_SORT, 1);
  }
  return work;
}

TEST(AdoServerCursorCost, EveryMoveAndSeekIsABoundedIndexLookupHoweverManyRows) {
  // Half the names NULL, the rest in few groups of equal keys: a cursor that scanned the NULLs
  // or a group, or sorted, would take thousands of steps where an index lookup takes tens.
  TTempFolder folder;
  const std::string path = MakeDatabase(folder, "big.db", Schema);
  TConnection connection(path);
  Fill(connection, 20000);
  const char* const indexes[] = {
      "by_name", "by_name_desc", "by_name_nocase", "by_city_age", "by_note", "sqlite_primary_key",
      ""};
  for (const char* index : indexes) {
    SCOPED_TRACE(index);
    TServerCursor cursor(connection, sqlite::ReadSchemaTable(connection, "people"), index);
    const Variant nullKey[] = {rtl::Null()};
    const Variant bob[] = {Variant("bob")};
    const Variant past[] = {Variant("~~~")};
    const Variant first[] = {Variant(int64_t(1))};
    const bool byRowid = *index == '\0' || std::string_view(index) == "sqlite_primary_key";
    struct TOperation {
      const char* What;          // for failure messages
      std::function<void()> Run; // the operation, run once
    } operations[] = {
        {"First", [&] { cursor.First(); }},
        {"Next", [&] { cursor.Next(); }},
        {"Last", [&] { cursor.Last(); }},
        {"Prior", [&] { cursor.Prior(); }},
        {"seek NULL, last", [&] { cursor.Seek(byRowid ? first : nullKey, TSeekOption::soLastEQ); }},
        {"Next out of the NULLs", [&] { cursor.Next(); }},
        {"seek bob, after", [&] { cursor.Seek(byRowid ? first : bob, TSeekOption::soAfter); }},
        {"seek bob, before", [&] { cursor.Seek(byRowid ? first : bob, TSeekOption::soBefore); }},
        {"seek past all, after-or-equal",
         [&] { cursor.Seek(byRowid ? first : past, TSeekOption::soAfterEQ); }},
        {"seek past all, before-or-equal",
         [&] { cursor.Seek(byRowid ? first : past, TSeekOption::soBeforeEQ); }},
        {"Prior", [&] { cursor.Prior(); }},
    };
    for (const TOperation& operation : operations) {
      // Once to prepare the statements, once to measure.
      operation.Run();
      TakeWork(connection);
      operation.Run();
      const TWork work = TakeWork(connection);
      EXPECT_LT(work.Steps, 400) << operation.What;
      EXPECT_EQ(work.FullScanSteps, 0) << operation.What;
      EXPECT_EQ(work.Sorts, 0) << operation.What;
    }
  }
}

} // namespace
} // namespace ado::test
