// The ADO family on a private PostgreSQL cluster: the connection string and its failures (the
// server's errors with their SQLSTATE, never the password), values that travel exactly, index
// definitions from the catalog, and the server cursor's moves and seeks, which never read the
// table through (the rest of the cursor's contract runs on every provider in
// tests/ado/ServerCursorTest.cpp). The errors, the values and the moves that never scan run
// through the PostgreSQL provider and through the ODBC provider on the PostgreSQL driver alike
// ("On/AdoPostgresOnProviders.<case>/PostgreSQL", ".../ODBC_PostgreSQL").
#include "support/AdoTable.h"
#include "support/FieldValues.h"
#include "support/OdbcDrivers.h"
#include "support/PostgresCluster.h"
#include "support/TravellingValues.h"

#include "VariantPrinter.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/ado/ADOError.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using ado::TCursorLocation;
using ado::TSeekOption;
using db::TFieldType;
using rtl::Variant;
using IO = db::TIndexOption;

// The cluster is shared and outlives each test, while the connection belongs to the test. Tests
// may create objects under any name, because SetUp empties the schema first.
class AdoPostgres : public ::testing::Test {
protected:
  void SetUp() override {
    Cluster = &qvtest::SharedPostgresCluster();
    Connection.SetConnectionString(Cluster->ConnectionString());
    Connection.Open();
    // CASCADE takes everything in the schema with it, collations included. The index test below
    // relies on this, as it creates the collation nocase without IF NOT EXISTS.
    Connection.Execute("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
  }

  // The caller owns the table, which works through the fixture's Connection and so must be gone
  // before the fixture is. Tests pass an empty Index when they want no particular order.
  std::unique_ptr<ado::TADOTable>
  OpenTable(const std::string& Table, const std::string& Index,
            TCursorLocation Location = TCursorLocation::clUseServer) {
    return qvtest::OpenAdoTable(Connection, Table, Location, Index);
  }

  static std::vector<Variant> Column(db::TDataSet& DataSet, const std::string& Field) {
    return qvtest::FieldValues(DataSet, Field);
  }

  // How many times the server has read Table through, as its statistics say once this
  // session's are sent.
  int64_t SeqScans(const std::string& Table) {
    // PostgreSQL holds back a session's statistics for a while to limit how often they are sent.
    // This call lifts the limit for the next sending, so the count read below includes the scans
    // just made.
    Connection.Execute("SELECT pg_stat_force_next_flush()");
    Connection.Execute("SELECT 1"); // the statistics go out when the session is idle after it
    // A connection of its own reads the view, so the reading does not depend on a statistics
    // snapshot the tested session may hold. It uses the PostgreSQL provider even when the tested
    // connection goes through ODBC.
    ado::TADOConnection reader(nullptr);
    reader.SetConnectionString(Cluster->ConnectionString());
    ado::TADOQuery query(nullptr);
    query.SetConnection(&reader);
    // seq_scan counts the scans started on the table, not the rows read, so one full read raises
    // it by exactly one and callers can compare for equality. The table is found by name alone,
    // without its schema.
    query.SetSQL("SELECT seq_scan FROM pg_stat_user_tables WHERE relname = :name");
    query.Parameters().SetValue("name", Variant(Table));
    query.Open();
    return query.FieldByName("seq_scan").Value().AsInt64();
  }

  qvtest::TPostgresCluster* Cluster = nullptr;
  ado::TADOConnection Connection{nullptr};
};

// The same cluster through each provider that reaches it: the PostgreSQL provider (false), and
// the ODBC provider on the PostgreSQL driver (true).
class AdoPostgresOnProviders : public AdoPostgres, public ::testing::WithParamInterface<bool> {
protected:
  // The base SetUp must run first: it sets Cluster, which the ODBC string is built from, and
  // empties the schema through the PostgreSQL provider. Only then is the connection swapped for
  // the ODBC one.
  void SetUp() override {
    AdoPostgres::SetUp();
    if (GetParam()) {
      Connection.Close();
      Connection.SetConnectionString(qvtest::OdbcPostgresConnectionString(*Cluster));
      Connection.Open();
    }
  }
  // The name that errors raised through this connection are expected to report.
  const char* Provider() const { return GetParam() ? "ODBC" : "PostgreSQL"; }
};

// GoogleTest allows only letters, digits and underscores in such a suffix, hence the underscore.
std::string ProviderName(const ::testing::TestParamInfo<bool>& Info) {
  return Info.param ? "ODBC_PostgreSQL" : "PostgreSQL";
}

// ---- connecting

TEST_F(AdoPostgres, TheConnectionStringReachesTheServerByPortOrSocket) {
  // Both ways in must lead to the same place. The server itself is asked for the user and
  // database, so the check covers where the connection arrived and not just that it opened.
  for (const std::string& text : {Cluster->ConnectionString(), Cluster->SocketConnectionString()}) {
    ado::TADOConnection other(nullptr);
    other.SetConnectionString(text);
    other.Open();
    ado::TADOQuery query(nullptr);
    query.SetConnection(&other);
    query.SetSQL("SELECT current_user AS u, current_database() AS d");
    query.Open();
    EXPECT_EQ(query.FieldByName("u").Value(), Variant(qvtest::TPostgresCluster::User));
    EXPECT_EQ(query.FieldByName("d").Value(), Variant(qvtest::TPostgresCluster::Database));
  }
}

TEST_F(AdoPostgres, ConnectionFailuresNameTheKeyOrServerAndNeverThePassword) {
  // The real password with a prefix is wrong for logging in, yet contains the real one. A message
  // that leaked it would therefore trip both searches below.
  const std::string secret = "Wr0ng-" + Cluster->Password();
  const std::string port = std::to_string(Cluster->Port());
  struct TCase {
    std::string Text;
    const char* Says;     // a part of the message
    const char* SqlState; // for the server's failures; null for the data set's own
  };
  // The first three cases reach the server, and the last two fail on the string itself, so they
  // have no SQLSTATE. In the third, the blank and the equals sign belong to the database name: it
  // must be passed whole and reported as not existing, where a split at the blank would have
  // changed the host.
  const TCase cases[] = {
      {"Provider=PostgreSQL;Host=127.0.0.1;Port=" + port +
           ";Database=qv_test;User ID=qv_tester;Password=" + secret,
       "password authentication failed", "08001"},
      {"Provider=PostgreSQL;Host=127.0.0.1;Port=" + port +
           ";Database=qv_test;User ID=qv_tester;Password=",
       "no password supplied", "08001"},
      {"Provider=PostgreSQL;Host=127.0.0.1;Port=" + port +
           ";Database=qv_test host=evil;User ID=qv_tester;Password=" + Cluster->Password(),
       "does not exist", "08001"},
      {"Provider=PostgreSQL;Host=127.0.0.1;Port=nope;Database=qv_test;Password=" + secret,
       "Port is no number", nullptr},
      {"Provider=PostgreSQL;Host=127.0.0.1;Password=" + secret, "names no Database", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Says);
    ado::TADOConnection other(nullptr);
    other.SetConnectionString(c.Text);
    try {
      other.Open();
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(secret), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(Cluster->Password()), std::string::npos) << e.Message();
      const auto* engine = dynamic_cast<const ado::EADOError*>(&e);
      // An error from the server must be an EADOError, and one about the string must not be. The
      // check works both ways, so a mistyped port reported as a server error fails too.
      EXPECT_EQ(engine != nullptr, c.SqlState != nullptr) << e.Message();
      // Both conditions are needed: after a mismatch, already recorded above, one of the two
      // pointers is null.
      if (engine != nullptr && c.SqlState != nullptr) {
        EXPECT_EQ(engine->SqlState(), c.SqlState);
        EXPECT_EQ(engine->Provider(), "PostgreSQL");
      }
    }
    // A failed Open must leave the connection closed, not half open.
    EXPECT_FALSE(other.Connected());
  }
}

TEST_P(AdoPostgresOnProviders, TheServersErrorsCarryTheirSqlState) {
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY)");
  // This single row makes the first case a duplicate, and it is the 1 that the count after each
  // failure expects.
  Connection.Execute("INSERT INTO t VALUES (1)");
  struct TCase {
    const char* Sql;
    const char* SqlState;
  };
  // The states belong to the server, so both providers must report the same ones: a duplicate key,
  // a syntax error, an unknown table and a division by zero.
  const TCase cases[] = {
      {"INSERT INTO t VALUES (1)", "23505"},
      {"SELEC 1", "42601"},
      {"SELECT * FROM no_such_table", "42P01"},
      {"SELECT 1 / 0", "22012"},
  };
  // Run as SQL text, and as a command (prepared and run together: the first two fail where it
  // is prepared, the last two where it runs). The connection serves on after each failure.
  for (const bool command : {false, true}) {
    for (const TCase& c : cases) {
      try {
        if (command) {
          ado::TADOQuery query(nullptr);
          query.SetConnection(&Connection);
          query.SetSQL(c.Sql);
          query.ExecSQL();
        } else {
          Connection.Execute(c.Sql);
        }
        ADD_FAILURE() << c.Sql;
      } catch (const ado::EADOError& e) {
        EXPECT_EQ(e.SqlState(), c.SqlState) << e.Message();
        // The state must also stand in the message text, for instance as "SQLSTATE 23505", for
        // readers who see only the message.
        EXPECT_NE(e.Message().find(std::string("SQLSTATE ") + c.SqlState), std::string::npos);
        EXPECT_EQ(e.Provider(), Provider());
        // Only the PostgreSQL provider is held to zero here; the number that comes through ODBC is
        // left open.
        if (!GetParam()) {
          EXPECT_EQ(e.NativeCode(), 0) << "the server has no error number beside its SQLSTATE";
        }
      }
      // The query uses the connection that has just failed, which shows that it still works. The
      // count staying at 1 shows that the refused insert left nothing behind.
      ado::TADOQuery count(nullptr);
      count.SetConnection(&Connection);
      count.SetSQL("SELECT count(*) AS n FROM t");
      count.Open();
      EXPECT_EQ(count.FieldByName("n").Value().AsInt64(), 1) << c.Sql;
    }
  }
}

// A command's statement is forgotten on the server ahead of the next one, apart from it: inside
// a transaction the application's work stays whole, and a statement forgotten while the
// transaction has failed costs nothing once it ends.
TEST_F(AdoPostgres, FreedCommandsLeaveTheTransactionWhole) {
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY)");
  // Each call has its own query object, destroyed on return or when the error passes through. So
  // every insert after the first follows a freed command, which is the situation under test.
  const auto insert = [&](int Id) {
    ado::TADOQuery query(nullptr);
    query.SetConnection(&Connection);
    query.SetSQL("INSERT INTO t VALUES (:Id)");
    query.Parameters().SetValue("Id", Variant(Id));
    query.ExecSQL();
  };
  Connection.Execute("BEGIN");
  insert(1);
  insert(2);
  // The id 2 is already there, so this insert fails and puts the whole transaction in its failed
  // state.
  EXPECT_THROW(insert(2), ado::EADOError);
  // The id 3 would be no duplicate. It is refused only because PostgreSQL accepts no further work
  // until the failed transaction ends.
  EXPECT_THROW(insert(3), ado::EADOError) << "the transaction has failed";
  Connection.Execute("ROLLBACK");
  // The second transaction runs after statements were freed during the failed one. Had that left
  // an error waiting, one of these inserts or the commit would show it.
  Connection.Execute("BEGIN");
  insert(4);
  insert(5);
  Connection.Execute("COMMIT");
  ado::TADOQuery rows(nullptr);
  rows.SetConnection(&Connection);
  // The ORDER BY inside the aggregate fixes the order, so one string shows the outcome: 1 and 2
  // were rolled back, 3 was refused, and 4 and 5 were committed.
  rows.SetSQL("SELECT string_agg(id::text, ',' ORDER BY id) AS ids FROM t");
  rows.Open();
  EXPECT_EQ(rows.FieldByName("ids").Value(), Variant("4,5"));
}

// ---- values

TEST_P(AdoPostgresOnProviders, ValuesTravelExactlyAsParametersAndBackOnEveryCursor) {
  // In SQL a quote within a quoted name is doubled, so this table is called every "type". The SQL
  // texts here use the doubled form, while OpenTable gets the bare name and leaves the quoting to
  // the code below it.
  Connection.Execute(R"(CREATE TABLE "every ""type""" (
      id integer PRIMARY KEY, b boolean, s smallint, i integer, l bigint, f double precision,
      n numeric(12, 3), v varchar(20), c char(3), t text, d date, tm time, ts timestamp,
      y bytea))");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO \"every \"\"type\"\"\" VALUES (:id, :b, :s, :i, :l, :f, :n, :v, :c, "
                ":t, :d, :tm, :ts, :y)");
  const rtl::TDateTime when = rtl::EncodeDateTime(2024, 2, 29, 13, 45, 7, 250);
  using TCase = qvtest::TTravellingValue;
  // Most values must return as sent, such as the decimal -123456.789. The char(3) column is the
  // exception: it pads "ab" to "ab " and so states a second value to expect. The $1 and :n inside
  // the text look like parameter markers but must stay plain text.
  const TCase cases[] = {
      {"b", Variant(true), {}, TFieldType::ftBoolean},
      {"s", Variant(int32_t{-32768}), {}, TFieldType::ftSmallint},
      {"i", Variant(int32_t{2147483647}), {}, TFieldType::ftInteger},
      {"l", Variant(int64_t{-9007199254740993}), {}, TFieldType::ftLargeint},
      {"f", Variant(0.1), {}, TFieldType::ftFloat},
      {"n", Variant(rtl::TDecimal{-123456789, 3}), {}, TFieldType::ftBCD},
      {"v", Variant("x' OR '1'='1; --"), {}, TFieldType::ftString},
      {"c", Variant("ab"), Variant("ab "), TFieldType::ftFixedChar},
      {"t", Variant("Müller \"quoted\" \\ $1 :n"), {}, TFieldType::ftString},
      {"d", Variant::FromDateTime(rtl::EncodeDateTime(1999, 12, 31)), {}, TFieldType::ftDate},
      {"tm",
       Variant::FromDateTime(rtl::EncodeDateTime(1899, 12, 30, 23, 59, 58, 5)),
       {},
       TFieldType::ftTime},
      {"ts", Variant::FromDateTime(when), {}, TFieldType::ftDateTime},
      {"y", Variant(std::string("\0\x01\xff'", 4)), {}, TFieldType::ftBlob},
  };
  qvtest::InsertValuesAndNulls(insert, cases);

  ado::TADOQuery query(nullptr);
  query.SetConnection(&Connection);
  query.SetSQL("SELECT * FROM \"every \"\"type\"\"\" ORDER BY id");
  query.Open();
  auto server = OpenTable("every \"type\"", "");
  auto client = OpenTable("every \"type\"", "", TCursorLocation::clUseClient);
  // The same expectations run over a query, a server cursor and a client cursor, so a value that
  // only one of them converts differently is found.
  for (db::TDataSet* ds :
       std::initializer_list<db::TDataSet*>{&query, server.get(), client.get()}) {
    qvtest::ExpectValuesAndNulls(*ds, cases);
  }
}

// ---- index definitions

TEST_F(AdoPostgres, IndexDefsComeFromTheCatalog) {
  // The collation compares at ICU level 2, which ignores case but not accents. It belongs to the
  // column "first", and the indexes on that column inherit it. Names with blanks, quotes, a
  // semicolon and dashes check that they pass through the catalog query and back unchanged.
  Connection.Execute(R"(
    CREATE COLLATION nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
    CREATE TABLE "my ""people""" (id integer PRIMARY KEY, "last name" varchar(30) NOT NULL,
      "first" text COLLATE nocase, born date, pay numeric(10, 2));
    CREATE INDEX "by name; --" ON "my ""people""" ("last name", "first");
    CREATE INDEX "by born" ON "my ""people""" (born DESC);
    CREATE UNIQUE INDEX "u first" ON "my ""people""" ("first");
    CREATE INDEX "partial" ON "my ""people""" (pay) WHERE pay > 0;
    CREATE INDEX "lower last" ON "my ""people""" (lower("last name"));
    CREATE INDEX "hashed" ON "my ""people""" USING hash (born))");
  auto table = OpenTable("my \"people\"", "");
  db::TIndexDefs& defs = table->IndexDefs();
  // Seven indexes exist with the primary key. Three of them are left out, since they hold only
  // some rows, order by an expression or keep no order at all.
  ASSERT_EQ(defs.Count(), 4) << "partial, expression and hash indexes order no records";
  EXPECT_EQ(defs.Items(0).Name, "my \"people\"_pkey");
  EXPECT_EQ(defs.Items(0).Fields, "id");
  EXPECT_EQ(defs.Items(0).Options, (db::TIndexOptions{IO::ixPrimary, IO::ixUnique}));
  const db::TIndexDef* byName = defs.FindIndex("by name; --");
  ASSERT_NE(byName, nullptr);
  // Fields are joined by semicolons, so a name with a blank in it stays one field.
  EXPECT_EQ(byName->Fields, "last name;first");
  // Only one of the two keys ignores case, so it is named by field. Where all the keys do, as in
  // "u first", the index carries ixCaseInsensitive instead.
  EXPECT_EQ(byName->CaseInsFields, "first");
  EXPECT_EQ(defs.FindIndex("by born")->Options, db::TIndexOptions{IO::ixDescending});
  EXPECT_EQ(defs.FindIndex("u first")->Options,
            (db::TIndexOptions{IO::ixUnique, IO::ixCaseInsensitive}));
  // The indexes left out of the definitions are refused just as a name that does not exist is.
  for (const char* refused : {"partial", "lower last", "hashed", "none"})
    EXPECT_THROW(table->SetIndexName(refused), db::EDatabaseError) << refused;
}

// Every kind of column and every collation an index may compare with, the server's own ones and
// one made after initdb: the field and index definitions say what the catalog says, and every
// index's lookups compare as it does, so that the server answers them from it.
TEST_F(AdoPostgres, DefinitionsAndLookupsKeepEachIndexsCollation) {
  // Several indexes compare by another collation than their column does: "mixed" reads ci by "C",
  // and "name without case" reads name by nocase. What counts for a lookup is the index's
  // collation, so taking the column's would give wrong flags or a scan.
  Connection.Execute(R"(
    CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2',
      deterministic = false);
    CREATE TABLE kinds (id integer PRIMARY KEY, big bigint NOT NULL, small smallint,
      pay numeric(10, 2), name varchar(30) NOT NULL, code char(5), note text,
      c_text text COLLATE "C", p_text varchar(20) COLLATE "POSIX", ci text COLLATE nocase,
      born date, seen timestamp, ok boolean, ratio double precision, raw bytea, tag uuid);
    INSERT INTO kinds SELECT g, g, g % 100, g / 7.0, 'name ' || (g % 997), 'c' || (g % 10),
      'note', 'C' || g, 'P' || g, 'Ci ' || g, date '2020-01-01' + g % 400,
      timestamp '2020-01-01' + g * interval '1 minute', g % 2 = 0, g / 3.0, NULL, NULL
      FROM generate_series(1, 20000) g;
    CREATE INDEX "name in C" ON kinds (name COLLATE "C");
    CREATE INDEX "C text by default" ON kinds (c_text COLLATE "default");
    CREATE INDEX "posix text" ON kinds (p_text);
    CREATE INDEX "name without case" ON kinds (name COLLATE nocase, id);
    CREATE INDEX "mixed" ON kinds (small DESC, c_text, ci COLLATE "C");
    CREATE UNIQUE INDEX "unique ci" ON kinds (ci);
    ANALYZE kinds)");
  auto table = OpenTable("kinds", "");
  std::string fields;
  // All definitions go into one string of name, type number and size, so a failure shows the whole
  // table at once. For pay the size is 2, its decimal places; for name it is 30, its length; text
  // without a limit gives 0.
  for (const db::TFieldDef& def : table->FieldDefs())
    fields += def.Name + ":" + std::to_string(static_cast<int>(def.DataType)) + ":" +
              std::to_string(def.Size) + (def.Required ? ":required" : "") + " ";
  std::string indexes;
  // Each entry reads name[fields]options{case-insensitive fields}{descending fields}. The options
  // are written as their numbers, so "unique ci[ci]13" stands for ixUnique and ixCaseInsensitive.
  for (const db::TIndexDef& def : table->IndexDefs()) {
    indexes += def.Name + "[" + def.Fields + "]";
    for (const IO option : {IO::ixPrimary, IO::ixUnique, IO::ixDescending, IO::ixCaseInsensitive,
                            IO::ixExpression, IO::ixNonMaintained})
      indexes += def.Options.Contains(option) ? std::to_string(static_cast<int>(option)) : "";
    indexes += "{" + def.CaseInsFields + "}{" + def.DescFields + "} ";
  }
  EXPECT_EQ(fields, "id:6:0:required big:7:0:required small:5:0 pay:12:2 name:1:30:required "
                    "code:2:5 note:1:0 c_text:1:0 p_text:1:20 ci:1:0 born:13:0 seen:15:0 ok:9:0 "
                    "ratio:10:0 raw:16:0 tag:1:0 ");
  EXPECT_EQ(indexes, "kinds_pkey[id]01{}{} name in C[name]{}{} C text by default[c_text]{}{} "
                     "posix text[p_text]{}{} name without case[name;id]{name}{} "
                     "mixed[small;c_text;ci]{}{small} unique ci[ci]13{}{} ");

  // "NAME 12" and "ci 9" are stored as "name 12" and "Ci 9", so they are found only when the
  // lookup compares without case, as their indexes do. Each key has others after it in its index,
  // so the later seek past it must succeed too.
  const std::pair<const char*, Variant> seeks[] = {{"name in C", Variant("name 500")},
                                                   {"C text by default", Variant("C777")},
                                                   {"posix text", Variant("P4242")},
                                                   {"name without case", Variant("NAME 12")},
                                                   {"unique ci", Variant("ci 9")}};
  for (const auto& [index, key] : seeks) {
    SCOPED_TRACE(index);
    auto ordered = OpenTable("kinds", index);
    // Counted after the table is open, so that only the moves and seeks are measured.
    const int64_t before = SeqScans("kinds");
    EXPECT_TRUE(ordered->Seek(key, TSeekOption::soFirstEQ));
    ordered->Next();
    ordered->Prior();
    EXPECT_TRUE(ordered->Seek(key, TSeekOption::soAfter));
    // Starting from the end makes the cursor walk backwards as well, which the index must answer
    // without a sort of the whole table.
    ordered->Last();
    ordered->Prior();
    EXPECT_EQ(SeqScans("kinds"), before);
  }
}

// ---- the server cursor (its contract on every provider: tests/ado/ServerCursorTest.cpp)

// The cursor's lookups are answered from the index: the server scans the table not once while
// the cursor moves and seeks, however large the table.
TEST_P(AdoPostgresOnProviders, MovesAndSeeksNeverScanTheTable) {
  // Each name occurs 20 times and each n over 1100 times, while the id is unique, so the cursor is
  // tried on few, many and no equal keys. ANALYZE gives the planner current statistics, on which
  // its choice of an index depends.
  Connection.Execute("CREATE TABLE big (id integer PRIMARY KEY, name text NOT NULL, n integer);"
                     "INSERT INTO big SELECT g, 'name ' || (g % 1000), g % 17 "
                     "FROM generate_series(1, 20000) g;"
                     "CREATE INDEX big_name ON big (name); CREATE INDEX big_n ON big (n);"
                     "ANALYZE big");

  for (const char* index : {"big_name", "big_n", "big_pkey"}) {
    SCOPED_TRACE(index);
    auto table = OpenTable("big", index);
    const int64_t before = SeqScans("big");
    for (int i = 0; i < 20; ++i) {
      // Every key exists in the table: the highest id sought is 19 * 997 + 1 = 18944 and the
      // highest name is "name 703".
      const Variant key = std::string(index) == "big_n" ? Variant(i % 17)
                          : std::string(index) == "big_pkey"
                              ? Variant(i * 997 + 1)
                              : Variant("name " + std::to_string(i * 37));
      EXPECT_TRUE(table->Seek(key, TSeekOption::soFirstEQ));
      table->Next();
      table->Prior();
      // For n = 16, the greatest value, no record follows, so the seek may fail as long as the
      // cursor is then at the end.
      EXPECT_TRUE(table->Seek(key, TSeekOption::soAfter) || table->Eof());
    }
    table->Last();
    table->Prior();
    // The count must not move at all. Reading it touches only the statistics view and not the
    // table, so nothing has to be subtracted.
    EXPECT_EQ(SeqScans("big"), before);
  }
}

// Bool() yields false and then true, so every TEST_P case runs once through each provider.
INSTANTIATE_TEST_SUITE_P(On, AdoPostgresOnProviders, ::testing::Bool(), ProviderName);

} // namespace
