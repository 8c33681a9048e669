// The ADO family's MariaDB provider on a private server: the client library loads at the first
// connection, a session runs SQL, and every failure names the database and carries the server's
// error number and SQLSTATE, never the password; the connection string reaches the server by
// port or socket; values travel exactly; index definitions come from the catalog; and every
// statement of the server cursor walks an index (the rest of the cursor's contract runs on
// every provider in tests/ado/ServerCursorTest.cpp).
#include "support/AdoTable.h"
#include "support/FieldValues.h"
#include "support/MariaDbServer.h"
#include "support/Raises.h"
#include "support/TravellingValues.h"

#include "VariantPrinter.h"

#include "mariadb/Handles.h"
#include "mariadb/Provider.h"
#include "mariadb/Schema.h"
#include "mariadb/ServerCursor.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/ado/ADOError.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ado::mariadb::TConnection;
using ado::mariadb::TConnectOptions;

TConnectOptions Options(const qvtest::TMariaDbServer& Server) {
  TConnectOptions options;
  options.Host = "127.0.0.1";
  options.Port = Server.Port();
  options.Database = qvtest::TMariaDbServer::Database;
  options.User = qvtest::TMariaDbServer::User;
  options.Password = Server.Password();
  return options;
}

TEST(AdoMariaDbEngine, ASessionRunsSqlAndItsFailuresCarryTheServersCodes) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  TConnection connection(Options(server));
  // With RTLD_NOLOAD dlopen loads nothing and returns a handle only if the library is already in
  // the process, so this check has to follow the connection above.
  EXPECT_NE(::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the first connection loads the client library";
  // The second argument says what is being done, and an error message starts with it. The table is
  // dropped first because this test works in the shared server's database without the fixture that
  // recreates it.
  connection.Execute("DROP TABLE IF EXISTS t; CREATE TABLE t (id integer PRIMARY KEY); "
                     "INSERT INTO t VALUES (1)",
                     "Making t");
  struct TCase {
    const char* Sql;
    int Native;
    const char* SqlState;
  };
  // A duplicate key, a syntax error and a missing table. Each pairs the server's own number with
  // the broader SQLSTATE, and both must arrive, since neither can be worked out from the other in
  // general.
  const TCase cases[] = {
      {"INSERT INTO t VALUES (1)", 1062, "23000"},
      {"SELEC 1", 1064, "42000"},
      {"SELECT * FROM no_such_table", 1146, "42S02"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      connection.Execute(c.Sql, "Running it");
      ADD_FAILURE() << "ran";
    } catch (const ado::EADOError& e) {
      EXPECT_EQ(e.Provider(), "MariaDB");
      EXPECT_EQ(e.NativeCode(), c.Native) << e.Message();
      EXPECT_EQ(e.SqlState(), c.SqlState) << e.Message();
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // message begins with the description.
      EXPECT_EQ(e.Message().rfind("Running it: ", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find("SQLSTATE " + std::string(c.SqlState)), std::string::npos);
    }
  }
}

// A kept statement is prepared in the round trip of its first run; one that failed there (its
// table not made yet) is prepared again at the next run, and then runs with new values.
TEST(AdoMariaDbEngine, AKeptStatementThatFailedAtItsFirstRunRunsLater) {
  TConnection connection(Options(qvtest::SharedMariaDbServer()));
  connection.Execute("DROP TABLE IF EXISTS later", "Dropping later");
  // The same text is used for all three runs, because the kept statement is the one prepared for
  // this SQL.
  const std::string sql = "SELECT n FROM later WHERE n > ? ORDER BY n";
  // Kind says which member holds the value, so it must be set along with Int.
  ado::mariadb::TValue one;
  one.Kind = ado::mariadb::TValue::TKind::Integer;
  one.Int = 1;
  std::vector<std::vector<ado::mariadb::TValue>> rows;
  // The table does not exist yet, so the first run fails. The failure must not leave a
  // half-prepared statement behind for the next run of the same text.
  EXPECT_THROW(connection.Query(sql, std::span(&one, 1), rows, "Reading later"), ado::EADOError);
  connection.Execute("CREATE TABLE later (n integer); INSERT INTO later VALUES (1), (2), (3)",
                     "Making later");
  connection.Query(sql, std::span(&one, 1), rows, "Reading later");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].Int, 2);
  // A new value for the same statement: n > 1 gave 2 and 3, n > 2 gives 3 alone. The size of 1
  // also shows that rows is refilled on each run, not appended to.
  one.Int = 2;
  connection.Query(sql, std::span(&one, 1), rows, "Reading later");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].Int, 3);
}

TEST(AdoMariaDbEngine, AFailedLoginNamesTheDatabaseAndNeverThePassword) {
  qvtest::TMariaDbServer& server = qvtest::SharedMariaDbServer();
  TConnectOptions options = Options(server);
  // The wrong password contains the right one, so a message that quoted what was sent would fail
  // both searches at the end of this test.
  options.Password = "Wr0ng-" + server.Password();
  try {
    // The constructor logs in, so the failure comes from here and no connection object is left to
    // close.
    TConnection connection(options);
    FAIL() << "logged in with a wrong password";
  } catch (const ado::EADOError& e) {
    EXPECT_EQ(e.NativeCode(), 1045) << e.Message();
    EXPECT_EQ(e.SqlState(), "28000") << e.Message();
    EXPECT_NE(e.Message().find("[qv_test on 127.0.0.1:" + std::to_string(server.Port()) + "]"),
              std::string::npos)
        << e.Message();
    EXPECT_EQ(e.Message().find(*options.Password), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find(server.Password()), std::string::npos) << e.Message();
  }
}

// ---- the provider

using ado::TCursorLocation;
using ado::TSeekOption;
using db::TFieldType;
using rtl::Variant;
using IO = db::TIndexOption;

// Gives each test an empty qv_test database and an open connection to it. The server itself is
// shared, so whatever a test changes outside that database stays for the tests after it.
class AdoMariaDb : public ::testing::Test {
protected:
  void SetUp() override {
    Server = &qvtest::SharedMariaDbServer();
    // This runs on a session of the server helper, before the connection opens, because a
    // connection loses its current database when that database is dropped.
    Server->Execute("DROP DATABASE IF EXISTS qv_test; CREATE DATABASE qv_test", "mysql");
    Connection.SetConnectionString(Server->ConnectionString());
    Connection.Open();
  }

  // Opens a table on the fixture's connection, by default with the server cursor. An empty index
  // name follows the primary key.
  std::unique_ptr<ado::TADOTable>
  OpenTable(const std::string& Table, const std::string& Index,
            TCursorLocation Location = TCursorLocation::clUseServer) {
    return qvtest::OpenAdoTable(Connection, Table, Location, Index);
  }

  // Gives the first field of the first row. It runs on the fixture's own connection, so it also
  // sees what an open transaction has written, and it expects the statement to return a row.
  Variant One(const std::string& Sql) {
    ado::TADOQuery query(nullptr);
    query.SetConnection(&Connection);
    query.SetSQL(Sql);
    query.Open();
    return query.Fields(0).Value();
  }

  // Not owned: it points at the server shared by the tests.
  qvtest::TMariaDbServer* Server = nullptr;
  ado::TADOConnection Connection{nullptr};
};

TEST_F(AdoMariaDb, TheConnectionStringReachesTheServerByPortOrSocket) {
  // No host, port or password here: the socket path alone leads to the server. The provider name
  // is in lower case, so its spelling must not matter.
  const std::string socket =
      "Provider=mariadb;Socket=" + Server->SocketPath() + ";Database=qv_test;User ID=root";
  for (const std::string& text : {Server->ConnectionString(), socket}) {
    SCOPED_TRACE(text.substr(0, 30));
    ado::TADOConnection other(nullptr);
    other.SetConnectionString(text);
    other.Open();
    ado::TADOQuery query(nullptr);
    query.SetConnection(&other);
    // The server itself reports the current database, which shows that the Database key took
    // effect and not merely that the login worked.
    query.SetSQL("SELECT DATABASE() AS d");
    query.Open();
    EXPECT_EQ(query.FieldByName("d").Value(), Variant("qv_test"));
  }
}

// Without a Password key the password comes from MYSQL_PWD, as the server's own client takes it.
TEST_F(AdoMariaDb, WithoutAPasswordKeyThePasswordComesFromTheEnvironment) {
  std::string text = Server->ConnectionString();
  // Erases from the Password key to the end of the text, so the key has to be the last one in the
  // string. Without the key, find would give npos and erase would throw.
  text.erase(text.find(";Password="));
  // The variable belongs to the whole process, so it is removed again right after the connection
  // attempt. The attempt is checked with an EXPECT, which lets the test go on to that removal even
  // when it fails.
  ASSERT_EQ(::setenv("MYSQL_PWD", Server->Password().c_str(), 1), 0);
  ado::TADOConnection other(nullptr);
  other.SetConnectionString(text);
  EXPECT_NO_THROW(other.Open());
  ::unsetenv("MYSQL_PWD");
  // The same text without the variable must be refused; otherwise the success above could have
  // come from an account that needs no password.
  ado::TADOConnection refused(nullptr);
  refused.SetConnectionString(text);
  EXPECT_THROW(refused.Open(), ado::EADOError) << "no password at all";
}

TEST_F(AdoMariaDb, ConnectionFailuresNameTheKeyOrServerAndNeverThePassword) {
  // Contains the real password, so a message that gives away this text gives away both, and the
  // checks below look for each.
  const std::string secret = "Wr0ng-" + Server->Password();
  const std::string port = std::to_string(Server->Port());
  struct TCase {
    std::string Text;
    const char* Says;     // a part of the message
    const char* SqlState; // for the server's failures; null for the data set's own
  };
  // The first three rows reach the server, which refuses a wrong password, an empty one and an
  // unknown database. The last three are refused from the connection string alone, although they
  // carry a password too, and their messages must keep it out just the same.
  const TCase cases[] = {
      {"Provider=MariaDB;Host=127.0.0.1;Port=" + port +
           ";Database=qv_test;User ID=qv_tester;Password=" + secret,
       "Access denied", "28000"},
      {"Provider=MariaDB;Host=127.0.0.1;Port=" + port +
           ";Database=qv_test;User ID=qv_tester;Password=",
       "Access denied", "28000"},
      {"Provider=MariaDB;Host=127.0.0.1;Port=" + port +
           ";Database=no_such_db;User ID=qv_tester;Password=" + Server->Password(),
       "no_such_db", "42000"},
      {"Provider=MariaDB;Host=127.0.0.1;Port=nope;Database=qv_test;Password=" + secret,
       "Port is no number", nullptr},
      {"Provider=MariaDB;Host=127.0.0.1;Connect Timeout=-1;Database=qv_test;Password=" + secret,
       "Connect Timeout is no number", nullptr},
      {"Provider=MariaDB;Host=127.0.0.1;Password=" + secret, "names no Database", nullptr},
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
      EXPECT_EQ(e.Message().find(Server->Password()), std::string::npos) << e.Message();
      // Both kinds of failure are caught as EDatabaseError. Only an answer from the server is also
      // an EADOError with a code and SQLSTATE, so the cast must succeed exactly for the rows that
      // name a state.
      const auto* engine = dynamic_cast<const ado::EADOError*>(&e);
      EXPECT_EQ(engine != nullptr, c.SqlState != nullptr) << e.Message();
      if (engine != nullptr && c.SqlState != nullptr) {
        EXPECT_EQ(engine->SqlState(), c.SqlState) << e.Message();
        EXPECT_EQ(engine->Provider(), "MariaDB");
      }
    }
    // A failed open must leave the connection closed, not half open.
    EXPECT_FALSE(other.Connected());
  }
}

TEST_F(AdoMariaDb, TheServersErrorsCarryTheirCodesAsTextAndAsCommands) {
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY)");
  Connection.Execute("INSERT INTO t VALUES (1)");
  struct TCase {
    const char* Sql;
    int Native;
    const char* SqlState;
  };
  // The last row relies on the server's strict mode: without it the text 'x' would be stored as 0
  // with a warning, and the count below would be 2.
  const TCase cases[] = {
      {"INSERT INTO t VALUES (1)", 1062, "23000"},
      {"SELEC 1", 1064, "42000"},
      {"SELECT * FROM no_such_table", 1146, "42S02"},
      {"INSERT INTO t VALUES ('x')", 1366, "22007"},
  };
  // Each statement runs twice, as plain text through the connection and as a command through a
  // query, and both ways must report the same codes.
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
        EXPECT_EQ(e.NativeCode(), c.Native) << e.Message();
        EXPECT_EQ(e.Provider(), "MariaDB");
      }
      // Still the one row from the setup: the failed statement wrote nothing, and the connection
      // is usable after the error.
      EXPECT_EQ(One("SELECT count(*) FROM t").AsInt64(), 1) << c.Sql;
    }
  }
}

TEST_F(AdoMariaDb, NamedParametersAreBoundAndNeverSplicedIntoSql) {
  // The server knows only positional markers, so translation turns each :name into ? and lists the
  // names once, in order of first use: ":a, :b, :a" gives three markers but two names. Colons in
  // quotes, backticks and comments stay as they are, and so does the := of an assignment.
  // Statements counts those with content, so a semicolon and a comment alone give 0.
  const struct {
    const char* Sql;
    std::string Translated;
    std::vector<std::string> Names;
    int Statements;
  } cases[] = {
      {"SELECT :a, :b, :a", "SELECT ?, ?, ?", {"a", "b"}, 1},
      {"SELECT ':a', `:b`, \":c\", 'it''s :d', 'back\\' :e' -- :f\n# :g\n/* :h */ ;",
       "SELECT ':a', `:b`, \":c\", 'it''s :d', 'back\\' :e' -- :f\n# :g\n/* :h */ ;",
       {},
       1},
      {"SET @x := 1; SELECT @x", "SET @x := 1; SELECT @x", {}, 2},
      {" ; -- nothing", " ; -- nothing", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    const ado::mariadb::TTranslatedSql t = ado::mariadb::TranslateSql(c.Sql);
    EXPECT_EQ(t.Sql, c.Translated);
    EXPECT_EQ(t.Names, c.Names);
    EXPECT_EQ(t.Statements, c.Statements);
  }
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY, name varchar(40))");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO t VALUES (:id, :name)");
  // Spliced into the statement, this text would close the string and drop the table. Bound as a
  // value it is only a name, and reading it back below proves both that the table survived and
  // that the text is unchanged.
  const char* evil = "x'); DROP TABLE t; -- ";
  insert.Parameters().SetValue("id", Variant(1));
  insert.Parameters().SetValue("name", Variant(evil));
  EXPECT_EQ(insert.ExecSQL(), 1);
  EXPECT_EQ(One("SELECT name FROM t WHERE id = 1"), Variant(evil));
}

TEST_F(AdoMariaDb, ValuesTravelExactlyAsParametersAndBackOnEveryCursor) {
  // One column for each kind of value. The table's name is every `type`; inside backticks a
  // backtick is doubled, and the same name goes undoubled to OpenTable below.
  Connection.Execute("CREATE TABLE `every ``type``` (id integer PRIMARY KEY, b boolean, "
                     "s smallint, i integer, l bigint, f double, n decimal(12, 3), "
                     "v varchar(20), c char(3), t text, d date, tm time(3), ts datetime(3), "
                     "y blob, vb varbinary(10))");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO `every ``type``` VALUES (:id, :b, :s, :i, :l, :f, :n, :v, :c, "
                ":t, :d, :tm, :ts, :y, :vb)");
  const rtl::TDateTime when = rtl::EncodeDateTime(2024, 2, 29, 13, 45, 7, 250);
  using TCase = qvtest::TTravellingValue;
  // The length is given because the first byte is zero. The bytes also include one that is no
  // valid UTF-8 and a quote, so any handling as text would damage them.
  const std::string bytes("\0\x01\xff'", 4);
  // The values sit where a detour through another type would show. -9007199254740993 is -(2^53 +
  // 1), which a double cannot hold; the decimal is -123456.789; and the time falls on 1899-12-30,
  // the zero day of TDateTime, so that only its time part counts.
  const TCase cases[] = {
      {"b", Variant(true), {}, TFieldType::ftBoolean},
      {"s", Variant(int32_t{-32768}), {}, TFieldType::ftSmallint},
      {"i", Variant(int32_t{2147483647}), {}, TFieldType::ftInteger},
      {"l", Variant(int64_t{-9007199254740993}), {}, TFieldType::ftLargeint},
      {"f", Variant(0.1), {}, TFieldType::ftFloat},
      {"n", Variant(rtl::TDecimal{-123456789, 3}), {}, TFieldType::ftBCD},
      {"v", Variant("x' OR '1'='1; --"), {}, TFieldType::ftString},
      {"c", Variant("ab"), {}, TFieldType::ftFixedChar},
      {"t", Variant("M\xc3\xbcller \"quoted\" \\ ? :n"), {}, TFieldType::ftString},
      {"d", Variant::FromDateTime(rtl::EncodeDateTime(1999, 12, 31)), {}, TFieldType::ftDate},
      {"tm",
       Variant::FromDateTime(rtl::EncodeDateTime(1899, 12, 30, 23, 59, 58, 5)),
       {},
       TFieldType::ftTime},
      {"ts", Variant::FromDateTime(when), {}, TFieldType::ftDateTime},
      {"y", Variant(bytes), {}, TFieldType::ftBlob},
      {"vb", Variant(bytes), {}, TFieldType::ftBlob},
  };
  qvtest::InsertValuesAndNulls(insert, cases);

  ado::TADOQuery query(nullptr);
  query.SetConnection(&Connection);
  query.SetSQL("SELECT * FROM `every ``type``` ORDER BY id");
  query.Open();
  // The same rows are read in three ways: by a query, by the server cursor and by the client
  // cursor. The field types and values must not depend on which one is used.
  auto server = OpenTable("every `type`", "");
  auto client = OpenTable("every `type`", "", TCursorLocation::clUseClient);
  for (db::TDataSet* ds :
       std::initializer_list<db::TDataSet*>{&query, server.get(), client.get()}) {
    qvtest::ExpectValuesAndNulls(*ds, cases);
  }
  // A key of every kind finds its row on the server cursor.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    // The server indexes text and blob columns only by a prefix, so t and y get a length of 10;
    // the other columns are indexed whole.
    Connection.Execute(std::string("CREATE INDEX `by ") + c.Field + "` ON `every ``type``` (" +
                       c.Field + (std::string(c.Field) == "t" || c.Field[0] == 'y' ? "(10)" : "") +
                       ")");
  }
  // Opened after the indexes were made, so that its index definitions include them.
  auto keyed = OpenTable("every `type`", "");
  for (const TCase& c : cases) {
    if (std::string(c.Field) == "t" || std::string(c.Field) == "y")
      continue; // prefix indexes: not followed
    SCOPED_TRACE(c.Field);
    keyed->SetIndexName(std::string("by ") + c.Field);
    // Row 1 holds the values, so a key that lost precision on its way to the server, such as a
    // rounded bigint or a time without its milliseconds, would miss it.
    EXPECT_TRUE(keyed->Seek(c.In, TSeekOption::soFirstEQ));
    EXPECT_EQ(keyed->FieldByName("id").Value().AsInt64(), 1);
  }
}

TEST_F(AdoMariaDb, IndexDefsComeFromTheCatalog) {
  Connection.Execute(
      "CREATE TABLE `my ``people``` (id integer PRIMARY KEY, `last name` varchar(30) NOT NULL "
      "COLLATE utf8mb4_bin, `first` varchar(30) COLLATE utf8mb4_general_ci, born date, "
      "note text, pay decimal(10, 2), INDEX `by name; --` (`last name`, `first`), "
      "INDEX `by born` (born DESC), UNIQUE INDEX `u first` (`first`), "
      "INDEX `prefix` (`last name`(5)), FULLTEXT INDEX `words` (note))");
  auto table = OpenTable("my `people`", "");
  db::TIndexDefs& defs = table->IndexDefs();
  // Seven indexes exist with the primary key, and four remain. The count is asserted because the
  // lines below read item 0 by position.
  ASSERT_EQ(defs.Count(), 4) << "prefix and full-text indexes order no records";
  EXPECT_EQ(defs.Items(0).Name, "PRIMARY");
  EXPECT_EQ(defs.Items(0).Fields, "id");
  EXPECT_EQ(defs.Items(0).Options, (db::TIndexOptions{IO::ixPrimary, IO::ixUnique}));
  const db::TIndexDef* byName = defs.FindIndex("by name; --");
  ASSERT_NE(byName, nullptr);
  // Field names are joined by semicolons. Only "first" is listed as case-insensitive, since its
  // collation ignores case while "last name" compares by bytes.
  EXPECT_EQ(byName->Fields, "last name;first");
  EXPECT_EQ(byName->CaseInsFields, "first");
  EXPECT_EQ(defs.FindIndex("by born")->Options, db::TIndexOptions{IO::ixDescending});
  // Here the only field ignores case, so the index as a whole carries the option.
  EXPECT_EQ(defs.FindIndex("u first")->Options,
            (db::TIndexOptions{IO::ixUnique, IO::ixCaseInsensitive}));
  for (const char* refused : {"prefix", "words", "none"})
    EXPECT_THROW(table->SetIndexName(refused), db::EDatabaseError) << refused;
  // A name in another case finds the table, unless two tables have it.
  EXPECT_EQ(OpenTable("MY `PEOPLE`", "by born")->IndexDefs().Count(), 4);
  // Now two tables differ only in case. The exact spelling finds its own table, which has just the
  // primary key, while a third spelling fits both and is refused rather than settled by chance.
  Connection.Execute("CREATE TABLE `My ``People``` (id integer PRIMARY KEY)");
  EXPECT_EQ(OpenTable("My `People`", "")->IndexDefs().Count(), 1);
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { OpenTable("MY `PEOPLE`", ""); },
                                                 {"[MY `PEOPLE`]", "not found"}));
}

// A decimal is stored exactly or not at all: one the column would round is refused, naming the
// value and the column, and nothing of the statement stays, inside the application's
// transaction or outside one.
TEST_F(AdoMariaDb, ADecimalIsStoredExactlyOrNotAtAll) {
  Connection.Execute("CREATE TABLE pay (id integer PRIMARY KEY, amount decimal(10, 2))");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO pay VALUES (:id, :amount)");
  // All calls go through one query object, so a refused insert must also leave it fit for the next
  // one.
  const auto add = [&](int Id, rtl::TDecimal Amount) {
    insert.Parameters().SetValue("id", Variant(Id));
    insert.Parameters().SetValue("amount", Variant(Amount));
    return insert.ExecSQL();
  };
  EXPECT_EQ(add(1, rtl::TDecimal{12345, 2}), 1);
  // The decimal {1005, 3} is 1.005 and the column keeps two places. The server would round it and
  // report success, so the provider has to notice and refuse.
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>(
      [&] {
        add(2, rtl::TDecimal{1005, 3});
      },
      {"[1.005]", "amount", "nothing was written"}));
  // Inside a transaction the refusal may undo only its own statement: row 3 was written just
  // before it and must still be there after the commit.
  Connection.BeginTrans();
  EXPECT_EQ(add(3, rtl::TDecimal{250, 2}), 1);
  EXPECT_THROW(add(4, rtl::TDecimal{-1, 3}), db::EDatabaseError);
  Connection.CommitTrans();
  // Row 1 is 12345 with two places, 123.45, and row 3 is 2.50. Rows 2 and 4 are absent, not
  // present with rounded amounts.
  EXPECT_EQ(One("SELECT group_concat(id, '=', amount ORDER BY id) FROM pay"),
            Variant("1=123.45,3=2.50"));
}

// A case-insensitive column finds and orders as the server compares it.
TEST_F(AdoMariaDb, ACaseInsensitiveColumnSeeksAndOrdersAsTheServerSays) {
  Connection.Execute("CREATE TABLE p (id integer PRIMARY KEY, name varchar(20) COLLATE "
                     "utf8mb4_general_ci, INDEX by_name (name));"
                     "INSERT INTO p VALUES (1, 'bob'), (2, 'Anna'), (3, 'BOB'), (4, 'carl'), "
                     "(5, NULL), (6, 'anna')");
  auto table = OpenTable("p", "by_name");
  std::vector<Variant> ids;
  for (table->First(); !table->Eof(); table->Next())
    ids.push_back(table->FieldByName("id").Value());
  // NULL sorts first on this server. Anna and anna compare equal and so do bob and BOB, so the id
  // decides within each pair: 2 before 6 and 1 before 3.
  EXPECT_EQ(ids, (std::vector<Variant>{Variant(5), Variant(2), Variant(6), Variant(1), Variant(3),
                                       Variant(4)}));
  // Both spellings match ANNA, and the last of the equal records is 6.
  EXPECT_TRUE(table->Seek(Variant("ANNA"), TSeekOption::soLastEQ));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(6));
  // No name equals Bz. It sorts after both bobs and before carl, so at-or-after lands on 4.
  EXPECT_TRUE(table->Seek(Variant("Bz"), TSeekOption::soAfterEQ));
  EXPECT_EQ(table->FieldByName("id").Value(), Variant(4));
}

// ---- every keyset statement walks an index

// Each lookup the cursor runs on a large table is answered by a range, ref or const access on
// the index it follows (EXPLAIN, with the values it ran with), never by a scan of the table.
TEST_F(AdoMariaDb, EveryKeysetStatementWalksTheIndex) {
  // The rows come from the server's sequence tables. Each of the 1000 names occurs 100 times and n
  // has only 17 values besides NULL, so many records share a key and the cursor must go on by the
  // primary key within them. ANALYZE gives the optimizer the figures it picks an index by.
  Connection.Execute(
      "CREATE TABLE big (id integer PRIMARY KEY, name varchar(20) NOT NULL, n integer, "
      "m integer NOT NULL, INDEX big_name (name), INDEX big_n (n), INDEX big_nm (n, m), "
      "INDEX big_m_desc (m DESC));"
      "INSERT INTO big SELECT seq, concat('name ', seq % 1000), "
      "IF(seq % 13 = 0, NULL, seq % 17), seq % 101 FROM seq_1_to_100000;"
      "ANALYZE TABLE big");
  // The cursor is built directly on an engine connection, because the test needs the list of
  // statements it ran and the handle to explain them on.
  ado::mariadb::TConnection engine(Options(*Server));
  for (const char* index : {"", "big_name", "big_n", "big_nm", "big_m_desc"}) {
    SCOPED_TRACE(index);
    ado::mariadb::TServerCursor cursor(engine, ado::mariadb::ReadCatalogTable(engine, "big"),
                                       index);
    // These moves make the cursor issue its statements for both ends of the index, for steps in
    // both directions and for the record number.
    ASSERT_TRUE(cursor.First());
    cursor.Next();
    cursor.Next();
    cursor.Prior();
    cursor.RecNo();
    cursor.Last();
    cursor.Prior();
    for (int i = 0; i < 3; ++i) {
      // Each key exists in the table, so the equality seeks find a record to step on from. For
      // big_nm the 7 is only the first of two fields, which makes it a partial key.
      const Variant key = std::string(index) == "big_name" ? Variant("name 500")
                          : std::string(index).empty()     ? Variant(50000)
                                                           : Variant(7);
      for (TSeekOption option : {TSeekOption::soFirstEQ, TSeekOption::soLastEQ,
                                 TSeekOption::soAfter, TSeekOption::soBeforeEQ})
        if (cursor.Seek(std::span(&key, 1), option))
          cursor.Next();
    }
    // In SQL neither = nor > is ever true for NULL, so a null key needs conditions of its own, and
    // those must walk the index as well.
    const Variant null = Variant::Null();
    if (std::string(index) == "big_n" && cursor.Seek(std::span(&null, 1), TSeekOption::soAfterEQ))
      cursor.Prior();
    cursor.Refresh();
    // Without this check a cursor that recorded nothing would pass, as the loop below would have
    // nothing to look at.
    ASSERT_FALSE(cursor.Statements().empty());
    for (const auto& ran : cursor.Statements()) {
      if (ran.Sql.find("count(*)") != std::string::npos &&
          ran.Sql.find("WHERE") == std::string::npos)
        continue; // the count of the table is the table's own
      SCOPED_TRACE(ran.Sql);
      // The same SQL is explained with the same values on the same connection, because the
      // optimizer's choice depends on the values.
      ado::mariadb::TStatement explain(engine.Handle(), "EXPLAIN " + ran.Sql, "Explaining");
      explain.Run(ran.Params, "Explaining");
      std::vector<ado::mariadb::TValue> row;
      int rows = 0;
      size_t typeColumn = 0, keyColumn = 0;
      // The columns of EXPLAIN are found by name, so the test does not depend on their positions.
      for (size_t c = 0; c < explain.Columns().size(); ++c) {
        typeColumn = explain.Columns()[c].Name == "type" ? c : typeColumn;
        keyColumn = explain.Columns()[c].Name == "key" ? c : keyColumn;
      }
      // Without a condition the statement reads one end of the index ("index" with LIMIT 1).
      const bool bounded = ran.Sql.find(" WHERE ") != std::string::npos;
      const std::string followed = *index != 0 ? index : "PRIMARY";
      while (explain.Fetch(row, "Explaining")) {
        ++rows;
        const std::string type = row[typeColumn].Bytes;
        const std::string key = row[keyColumn].Bytes;
        if (bounded)
          EXPECT_TRUE(type == "range" || type == "ref" || type == "const" || type == "ref_or_null")
              << "access " << type << " on " << key;
        else
          EXPECT_EQ(type, "index");
        // A condition that fixes the id can be answered from the primary key, whichever index the
        // cursor follows. A statement without a condition has no such excuse and must read the
        // followed index.
        EXPECT_TRUE(key == followed || (bounded && key == "PRIMARY")) << "key " << key;
      }
      // One line of EXPLAIN means one access to one table: no union and no subquery with a plan of
      // its own.
      EXPECT_EQ(rows, 1);
    }
  }
}

} // namespace
