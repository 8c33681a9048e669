// The ODBC provider on Debian's SQLite driver, through a private driver list (no server): the
// driver manager loaded only by an ODBC open, connection strings and their secrets, failures
// with the driver's SQLSTATE and native code, values bound (never spliced), the table's
// structure from the catalog functions, transactions, and several statements in one Execute.
// The cursor's contract on this driver runs with every provider's (ServerCursorTest.cpp).
#include "AdoTestSupport.h"
#include "VariantPrinter.h"
#include "support/AdoTable.h"
#include "support/FieldValues.h"
#include "support/OdbcDrivers.h"
#include "support/Raises.h"

#include "ConnectionString.h"
#include "odbc/Provider.h"
#include "provider/Provider.h"
#include <quorvel/ado/ADODB.h>
#include <quorvel/ado/ADOError.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace ado::test {
namespace {

using db::TFieldType;
using rtl::Variant;

// The names carry quotes, spaces, a semicolon and a comment mark, so a name pasted unquoted into
// SQL would break. "a_b" and "aXb" are a pair that a LIKE pattern would confuse. The NULL age
// shows where an index order places nulls.
const char* const Schema = R"(
  CREATE TABLE "my ""people""" (
    "id" INTEGER PRIMARY KEY,
    "last name" VARCHAR(30) NOT NULL,
    "first" TEXT,
    "age" INTEGER);
  CREATE INDEX "by name; --" ON "my ""people""" ("last name", "first");
  CREATE INDEX "by age desc" ON "my ""people""" ("age" DESC);
  CREATE UNIQUE INDEX "u first" ON "my ""people""" ("first");
  CREATE INDEX "by lower" ON "my ""people""" (lower("first"));
  CREATE TABLE "a_b" (x INTEGER PRIMARY KEY);
  CREATE TABLE "aXb" (y INTEGER PRIMARY KEY, z TEXT);
  INSERT INTO "my ""people""" VALUES
    (1, 'Meyer', 'anna', 30),
    (2, 'Müller', 'Jörg', 41),
    (3, 'O''Brien; DROP TABLE x', 'Eve', NULL);
)";
// This is the plain name, with single quote marks; inside SQL text each mark has to be doubled, as
// in the schema above.
const char* const Table = "my \"people\"";
// A distinctive text that occurs nowhere else in the test data, so finding it in a message can
// only mean that the password leaked.
const char* const Secret = "S3cr3tPw9";

class AdoOdbc : public ::testing::Test {
protected:
  // The connection is prepared but left closed. Tests open it themselves, which lets the first one
  // look at the process before any ODBC open of its own.
  void SetUp() override {
    Path = MakeDatabase(Folder, "people db.sqlite", Schema);
    Connection.SetConnectionString(qvtest::OdbcSqliteConnectionString(Path) + ";PWD=" + Secret);
  }

  std::vector<Variant> Column(db::TDataSet& DataSet, const std::string& Field) {
    return qvtest::FieldValues(DataSet, Field);
  }
  // The values of Field of every row of Sql's result.
  std::vector<Variant> Query(const std::string& Sql, const std::string& Field) {
    TADOQuery query(nullptr);
    query.SetConnection(&Connection);
    query.SetSQL(Sql);
    query.Open();
    // The values are collected while the query is still open, since it is destroyed on return.
    return Column(query, Field);
  }

  // Members are destroyed in reverse order, so the connection goes before the folder that holds
  // its database file.
  TTempFolder Folder;
  std::string Path;
  TADOConnection Connection{nullptr};
};

TEST_F(AdoOdbc, OnlyAnOdbcOpenLoadsTheDriverManager) {
  const auto loaded = [] {
    // RTLD_NOLOAD answers a handle only if the library is already in the process and never loads
    // it. A handle found this way still counts as a reference, so it is closed again to leave the
    // count as it was.
    void* handle = ::dlopen("libodbc.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
      ::dlclose(handle);
    return handle != nullptr;
  };
  TADOConnection sqlite(nullptr);
  // The path is quoted because the file name contains a space.
  sqlite.SetConnectionString("Data Source=\"" + Path + "\"");
  sqlite.Open();
  EXPECT_EQ(sqlite.TableNames().size(), 3u);
  // This check needs a process in which no earlier ODBC open has left the library loaded, and it
  // must come before Connection.Open below.
  EXPECT_FALSE(loaded()) << "an SQLite open loaded the driver manager";
  Connection.Open();
  EXPECT_TRUE(loaded());
  EXPECT_EQ(Connection.Engine().ProviderName(), "ODBC");
}

TEST_F(AdoOdbc, AConnectionNeedsADsnOrDriverAndNoMessageShowsThePassword) {
  TADOConnection none(nullptr);
  none.SetConnectionString("Provider=ODBC;Database=x;PWD=" + std::string(Secret));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { none.Open(); }, {"no DSN or Driver"}));

  // Each fails in the driver manager or the driver; the message names the data source, never
  // the password, even where the password is written into another value too.
  struct TCase {
    std::string Text;
    const char* SqlState; // the driver manager's or the driver's
    int NativeCode;
  };
  // The password key is written both as PWD and as Password, and the last case repeats the
  // password inside the database path, so hiding only the key's own value would not be enough.
  const TCase cases[] = {
      // The driver manager says only that it cannot load the driver, as a warning.
      {"Provider=ODBC;Driver=No Such Driver;PWD=" + std::string(Secret), "01000", 0},
      {"Provider=ODBC;DSN=nosuch;Password=" + std::string(Secret), "IM002", 0},
      {"Provider=odbc;Driver=SQLite3;Database=/no/such/folder/" + std::string(Secret) +
           ".db;PWD=" + Secret,
       "HY000", 14}, // SQLite's SQLITE_CANTOPEN
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TADOConnection bad(nullptr);
    bad.SetConnectionString(c.Text);
    try {
      bad.Open();
      // ADD_FAILURE lets the remaining cases run, where FAIL would end the test.
      ADD_FAILURE() << "opened";
    } catch (const EADOError& e) {
      EXPECT_EQ(e.Message().find(Secret), std::string::npos) << e.Message();
      // The driver's own text is checked apart from the composed message, because callers can read
      // either one.
      EXPECT_EQ(e.EngineMessage().find(Secret), std::string::npos) << e.EngineMessage();
      EXPECT_EQ(e.Provider(), "ODBC");
      EXPECT_EQ(e.SqlState(), c.SqlState) << e.Message();
      EXPECT_EQ(e.NativeCode(), c.NativeCode) << e.Message();
      EXPECT_NE(e.Message().find("Connecting to database ["), std::string::npos) << e.Message();
    }
    // A failed open must leave the connection closed, not half open.
    EXPECT_FALSE(bad.Connected());
  }

  TADOConnection braced(nullptr);
  braced.SetConnectionString("Provider=ODBC;Driver={SQLite3};Database=\"" + Path + "\"");
  braced.Open();
  EXPECT_EQ(braced.TableNames().size(), 3u) << "the driver named in braces, as ODBC writes it";

  Connection.Open();
  // The description must still name the database; only the password is left out.
  const std::string shown = Connection.Engine().Describe();
  EXPECT_NE(shown.find(Path), std::string::npos) << shown;
  EXPECT_EQ(shown.find(Secret), std::string::npos) << shown;
}

// This needs no fixture, as it only turns text into text. Provider is dropped and each remaining
// pair ends with a semicolon. A value with outer spaces or a semicolon is put in braces, with each
// closing brace inside doubled: x} becomes {x}}}. A value already correctly braced, such as
// {a}}b}, passes unchanged, but {a};DSN=evil;X={b} closes its first brace early and is therefore
// wrapped as a whole.
TEST(AdoOdbcConnectString, EachValueReachesTheDriverManagerAsOneValue) {
  struct TCase {
    const char* In;  // the family's connection string
    const char* Out; // what the driver manager reads
  };
  const TCase cases[] = {
      {"Provider=ODBC;Driver={SQLite3};Database=/a b/c.db", "Driver={SQLite3};Database=/a b/c.db;"},
      {"provider=odbc;DSN=x;PWD=\"a;b\"", "DSN=x;PWD={a;b};"},
      {"Provider=ODBC;Database=\" x \"", "Database={ x };"},
      // A value that would end its braces early and start another key is one value still.
      {"Provider=ODBC;Driver=\"{a};DSN=evil;X={b}\"", "Driver={{a}};DSN=evil;X={b}}};"},
      {"Provider=ODBC;Driver=\"{a}}b}\"", "Driver={a}}b};"},
      {"Provider=ODBC;Driver=\"x}\"", "Driver={x}}};"},
      // A key written twice is the last one, as the family and its messages read it.
      {"Provider=ODBC;Driver=SQLite3;Database=a.db;DATABASE=b.db", "Driver=SQLite3;DATABASE=b.db;"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(odbc::DriverConnectString(ParseConnectionString(c.In)), c.Out) << c.In;
}

TEST_F(AdoOdbc, FailuresCarryTheDriversSqlStateAndNativeCode) {
  Connection.Open();
  try {
    Connection.Execute("SELECT * FROM nosuch");
    ADD_FAILURE() << "ran";
  } catch (const EADOError& e) {
    EXPECT_EQ(e.Provider(), "ODBC");
    EXPECT_EQ(e.SqlState(), "HY000");
    // The driver gives the general state HY000 here, so the native code is what tells one failure
    // from another.
    EXPECT_EQ(e.NativeCode(), 1) << "SQLite's SQLITE_ERROR";
    EXPECT_NE(e.Message().find("no such table: nosuch"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("(SQLSTATE HY000, native code 1)"), std::string::npos);
    EXPECT_NE(e.Message().find(Path), std::string::npos) << "names the database";
  }
  TADOQuery twice(nullptr);
  twice.SetConnection(&Connection);
  // The schema already holds a row with id 1, so this insert breaks the primary key.
  twice.SetSQL("INSERT INTO \"my \"\"people\"\"\" VALUES (1, 'again', NULL, NULL)");
  try {
    twice.ExecSQL();
    ADD_FAILURE() << "inserted a second row 1";
  } catch (const EADOError& e) {
    EXPECT_EQ(e.NativeCode(), 19) << "SQLite's SQLITE_CONSTRAINT: " << e.Message();
  }
}

TEST_F(AdoOdbc, ValuesAreBoundNeverSplicedAndANameUsedTwiceBindsAtEachPlace) {
  Connection.Open();
  TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  // ODBC knows parameters only by position, so the one value of :Name has to be bound at two
  // places. The colon and @ forms are mixed to show that both are recognised.
  insert.SetSQL("INSERT INTO \"my \"\"people\"\"\" VALUES (:Id, :Name, :Name, @Age)");
  const Variant evil("x'); DROP TABLE \"my \"\"people\"\"\"; --");
  insert.Parameters().SetValue("Id", Variant(7));
  insert.Parameters().SetValue("Name", evil);
  // 2^40 does not fit in 32 bits, so a binding that narrowed the value would show when it is read
  // back.
  insert.Parameters().SetValue("Age", Variant(int64_t(1) << 40));
  EXPECT_EQ(insert.ExecSQL(), 1);
  // The same query runs again with new values. The name must differ from the first one, because
  // the "first" column has a unique index.
  insert.Parameters().SetValue("Id", Variant(8));
  insert.Parameters().SetValue("Name", Variant("Zoë ':x'"));
  insert.Parameters().SetValue("Age", rtl::Null());
  EXPECT_EQ(insert.ExecSQL(), 1);

  TADOQuery find(nullptr);
  find.SetConnection(&Connection);
  find.SetSQL("SELECT \"id\", \"first\", \"age\" FROM \"my \"\"people\"\"\" "
              "WHERE \"last name\" = :Name AND \"first\" = :Name ORDER BY \"id\"");
  // The row is found only if both columns hold the whole text, quotes and semicolons included.
  find.Parameters().SetValue("Name", evil);
  find.Open();
  EXPECT_EQ(Column(find, "id"), std::vector<Variant>{Variant(7)});
  EXPECT_EQ(Column(find, "first"), std::vector<Variant>{evil});
  EXPECT_EQ(Column(find, "age"), std::vector<Variant>{Variant(int64_t(1) << 40)});
  find.Close();
  find.Parameters().SetValue("Name", Variant("Zoë ':x'"));
  find.Open();
  EXPECT_EQ(Column(find, "id"), std::vector<Variant>{Variant(8)});
  EXPECT_EQ(Column(find, "age"), std::vector<Variant>{rtl::Null()});
  // Three rows from the schema and two inserted make five; had the bound text run as SQL, the
  // table would be gone.
  EXPECT_EQ(qvtest::OpenAdoTable(Connection, Table, TCursorLocation::clUseServer)->RecordCount(), 5)
      << "the table is whole";
}

TEST_F(AdoOdbc, TheTableShowsItsColumnsAndTheIndexDefsTheDriverKnows) {
  Connection.Open();
  // Both cursor locations must show the same columns, index definitions and orders.
  for (TCursorLocation location : {TCursorLocation::clUseClient, TCursorLocation::clUseServer}) {
    SCOPED_TRACE(location == TCursorLocation::clUseClient ? "client" : "server");
    auto table = qvtest::OpenAdoTable(Connection, Table, location);
    ASSERT_EQ(table->FieldCount(), 4);
    EXPECT_EQ(table->Fields(0).DataType(), TFieldType::ftInteger);
    EXPECT_EQ(table->Fields(1).FieldName(), "last name");
    EXPECT_EQ(table->Fields(1).DataType(), TFieldType::ftString);
    EXPECT_TRUE(table->Fields(1).Required());
    EXPECT_EQ(Column(*table, "id"), (std::vector<Variant>{Variant(1), Variant(2), Variant(3)}));
    EXPECT_EQ(Column(*table, "first"),
              (std::vector<Variant>{Variant("anna"), Variant("Jörg"), Variant("Eve")}));

    db::TIndexDefs& defs = table->IndexDefs();
    using IO = db::TIndexOption;
    // The four are the primary key, "by name; --", "by age desc" and "u first". "by lower" is left
    // out because it sorts by an expression, not by a column.
    ASSERT_EQ(defs.Count(), 4) << "the index on an expression is no order of the table";
    EXPECT_EQ(defs.Items(0).Fields, "id");
    EXPECT_EQ(defs.Items(0).Options, (db::TIndexOptions{IO::ixPrimary, IO::ixUnique}));
    ASSERT_NE(defs.FindIndex("by name; --"), nullptr);
    EXPECT_EQ(defs.FindIndex("by name; --")->Fields, "last name;first");
    ASSERT_NE(defs.FindIndex("u first"), nullptr);
    EXPECT_EQ(defs.FindIndex("u first")->Options, db::TIndexOptions{IO::ixUnique});
    // The driver names every key ascending, and says so through the capabilities: the order
    // the index gives is then the ascending one.
    ASSERT_NE(defs.FindIndex("by age desc"), nullptr);
    EXPECT_TRUE(defs.FindIndex("by age desc")->Options.Empty());
    table->SetIndexName("by age desc");
    // Ascending by age with nulls first gives NULL, 30, 41, which are the ids 3, 1, 2. A true
    // descending order would give 2, 1, 3.
    EXPECT_EQ(Column(*table, "id"), (std::vector<Variant>{Variant(3), Variant(1), Variant(2)}));
  }
  EXPECT_FALSE(Connection.Engine().Supports(provider::TCapability::DescendingKeys));
  EXPECT_FALSE(Connection.Engine().Supports(provider::TCapability::CaseInsensitiveKeys));
  EXPECT_TRUE(Connection.Engine().Supports(provider::TCapability::ServerCursor));
  // A name is data in the catalog functions too: '_' stands for itself, not for any letter.
  const provider::TTableDef ab = Connection.Engine().ReadTable("a_b");
  // With '_' taken as a pattern, the columns of "aXb" would come along too, making three instead
  // of one.
  ASSERT_EQ(ab.Columns.size(), 1u);
  EXPECT_EQ(ab.Columns[0].Name, "x");
  EXPECT_EQ(Connection.Engine().ReadTable("AXB").Name, "aXb") << "case ignored where no exact";
  // As a pattern, "a%" would match two tables; as a name it matches none and has to fail.
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { Connection.Engine().ReadTable("a%"); },
                                                 {"[a%]", "not found"}));
  // The names come in byte order, where 'X' sorts before '_'.
  EXPECT_EQ(Connection.TableNames(), (std::vector<std::string>{"aXb", "a_b", "my \"people\""}));
}

TEST_F(AdoOdbc, TransactionsCommitOrRollBackAndSeveralStatementsRunInTurn) {
  Connection.Open();
  Connection.BeginTrans();
  EXPECT_TRUE(Connection.InTransaction());
  // The semicolon inside 'a;b' belongs to the value, so this text is two statements, not three.
  Connection.Execute("INSERT INTO \"a_b\" VALUES (1); INSERT INTO \"aXb\" VALUES (1, 'a;b')");
  Connection.RollbackTrans();
  EXPECT_FALSE(Connection.InTransaction());
  EXPECT_TRUE(Query("SELECT z FROM \"aXb\"", "z").empty()) << "the rollback kept a row";
  Connection.BeginTrans();
  // The part after the last statement holds only a comment and must not be sent as a statement of
  // its own.
  Connection.Execute("INSERT INTO \"aXb\" VALUES (2, ' ; -- ');\n-- a comment;\n");
  Connection.CommitTrans();
  EXPECT_EQ(Query("SELECT z FROM \"aXb\"", "z"), std::vector<Variant>{Variant(" ; -- ")});
  // Statements before a failing one stay done.
  EXPECT_THROW(Connection.Execute("INSERT INTO \"a_b\" VALUES (5); INSERT INTO nosuch VALUES (1)"),
               EADOError);
  // No transaction is open here, so the first insert is committed on its own before the second
  // fails. The value 1 from the start of the test is absent because it was rolled back.
  EXPECT_EQ(Query("SELECT x FROM \"a_b\"", "x"), std::vector<Variant>{Variant(5)});
}

} // namespace
} // namespace ado::test
