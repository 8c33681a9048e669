// The family's components on a real database: TIBDatabase and TIBTransaction (parameters,
// open, close, rollback on close), TIBQuery (field types and values, named parameters that
// stay data, batches fetched as the cursor moves) and the errors they raise.
#include "IBComponentDatabase.h"

#include <quorvel/interbase/IBError.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Strings.h>

#include <ibase.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using db::TFieldType;
using rtl::TDecimal;
using rtl::Variant;

// Gives the tests that need a server a PEOPLE table of their own; the one plain TEST below only
// parses SQL text and does without the fixture.
class IBQueryTest : public ibtest::TIBComponentTest {
protected:
  // The base sets up the database first, as Exec needs it. ID is the key the duplicate test
  // violates, while NAME and NOTE accept Null, so a row can be inserted with its ID alone.
  void SetUp() override {
    TIBComponentTest::SetUp();
    Exec("CREATE TABLE PEOPLE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
         "NOTE VARCHAR(60))");
  }
  // Query on the fixture's database, with Sql as its text; not open yet.
  void SetUpQuery(ib::TIBQuery& Query, const std::string& Sql) {
    // No transaction is set here, so the query runs in the database's default one, Tr. That is why
    // Tr.Commit and Tr.Rollback in the tests decide what becomes of its rows and its cursor.
    Query.SetDatabase(&Db);
    Query.SetSQL(Sql);
  }
  int64_t Count() { return Scalar("SELECT COUNT(*) FROM PEOPLE").AsInt64(); }
  // Inserts rows 1..Rows with names "N<id>" in one statement of the engine.
  void Fill(int Rows) {
    ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(Rows) +
              ") DO BEGIN INSERT INTO PEOPLE (ID, NAME) VALUES (:I, 'N' "
              "|| :I); I = I + 1; END END");
  }
};
QV_IB_ON_EVERY_ENGINE(IBQueryTest);

// Every engine type becomes the field type that holds it, with its size, and reads back the
// value written, Null included.
TEST_P(IBQueryTest, FieldsTakeTheEnginesTypesAndValues) {
  struct TCase {
    const char* Decl; // the column's type
    TFieldType Type;  // the field's type
    int Size;         // its size: characters, or digits after the point
    Variant Value;    // written and read back
  };
  // A leap day with a time of whole seconds: 13:45:12 is 49512 seconds, about 0.57306 of a day,
  // added to the date's whole number of days.
  const rtl::TDateTime stamp =
      rtl::EncodeDateTime(2024, 2, 29) + (13 * 3600 + 45 * 60 + 12) / 86400.0;
  // The values sit where a conversion would lose something: the ends of the integer types, 0.5
  // which a single-precision float holds exactly, and scaled decimals (TDecimal{-1234567, 2} is
  // -12345.67). "äöü" is 3 characters but 6 bytes, so a size counted in bytes shows. The binary
  // blob is given its length because a plain C string would end at its first zero byte.
  const TCase cases[] = {
      {"SMALLINT", TFieldType::ftSmallint, 0, Variant(int32_t{-32768})},
      {"INTEGER", TFieldType::ftInteger, 0, Variant(std::numeric_limits<int32_t>::max())},
      {"BIGINT", TFieldType::ftLargeint, 0, Variant(std::numeric_limits<int64_t>::min())},
      {"FLOAT", TFieldType::ftFloat, 0, Variant(0.5)},
      {"DOUBLE PRECISION", TFieldType::ftFloat, 0, Variant(1e-300)},
      {"NUMERIC(9,2)", TFieldType::ftBCD, 2, Variant(TDecimal{-1234567, 2})},
      {"DECIMAL(18,4)", TFieldType::ftBCD, 4, Variant(TDecimal{922337203685477580, 4})},
      {"DATE", TFieldType::ftDate, 0, Variant::FromDateTime(rtl::EncodeDateTime(1999, 12, 31))},
      {"TIME", TFieldType::ftTime, 0, Variant::FromDateTime(0.75)},
      {"TIMESTAMP", TFieldType::ftDateTime, 0, Variant::FromDateTime(stamp)},
      // CHAR keeps its pad to the declared length, not to the bytes the engine reserves.
      {"CHAR(4)", TFieldType::ftFixedChar, 4, Variant("ab  ")},
      {"CHAR(3)", TFieldType::ftFixedChar, 3, Variant("äöü")},
      {"VARCHAR(10)", TFieldType::ftString, 10, Variant("Grüße 世界")},
      {"BLOB SUB_TYPE TEXT", TFieldType::ftMemo, 0, Variant(std::string(70000, 'm') + "ä")},
      {"BLOB SUB_TYPE BINARY", TFieldType::ftBlob, 0, Variant(std::string("\0\1\xff", 3))},
      {"BOOLEAN", TFieldType::ftBoolean, 0, Variant(true)},
  };
  // Each column is named after its index in cases, so C0 is the SMALLINT; names, parameters and
  // fields below all rely on that numbering. ID is NOT NULL to give one required field beside the
  // optional ones.
  std::string ddl = "CREATE TABLE TYPES (ID INTEGER NOT NULL";
  for (size_t i = 0; i < std::size(cases); ++i)
    ddl += ", C" + std::to_string(i) + " " + cases[i].Decl;
  Exec(ddl + ")");
  std::string insert = "INSERT INTO TYPES VALUES (1";
  ibtest::TNamedValues values;
  for (size_t i = 0; i < std::size(cases); ++i) {
    insert += ", :C" + std::to_string(i);
    values.emplace_back("C" + std::to_string(i), cases[i].Value);
  }
  Exec(insert + ")", values);
  // Row 2 names only ID, which leaves Null in each C column for the last loop to read.
  Exec("INSERT INTO TYPES (ID) VALUES (2)");

  ib::TIBQuery query(nullptr);
  SetUpQuery(query, "SELECT * FROM TYPES ORDER BY ID");
  query.Open();
  ASSERT_EQ(query.FieldCount(), static_cast<int>(std::size(cases)) + 1);
  EXPECT_TRUE(query.Fields(0).Required());
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Field 0 is ID, so the field of cases[i] is one further on.
    const db::TField& field = query.Fields(static_cast<int>(i) + 1);
    SCOPED_TRACE(cases[i].Decl);
    EXPECT_EQ(field.FieldName(), "C" + std::to_string(i));
    EXPECT_EQ(field.DataType(), cases[i].Type);
    EXPECT_EQ(field.Size(), cases[i].Size);
    EXPECT_FALSE(field.Required());
    // The whole values are compared, but the failure text is cut to 40 so that a wrong memo does
    // not print its 70000 characters.
    EXPECT_TRUE(field.Value() == cases[i].Value) << field.Value().ToDisplay().substr(0, 40);
  }
  query.Next();
  for (int i = 1; i < query.FieldCount(); ++i)
    EXPECT_TRUE(query.Fields(i).IsNull()) << query.Fields(i).FieldName();
}

TEST_P(IBQueryTest, NamedParametersStayData) {
  // Spliced into the SQL these would end the literal, drop the table, match each row or read as a
  // parameter. Bound as values they are plain names to store and find again.
  const char* names[] = {"O'Brien", "'); DROP TABLE PEOPLE; --", "x' OR '1'='1", ":NAME"};
  ib::TIBQuery insert(nullptr);
  insert.SetDatabase(&Db);
  // One name in two places takes one value.
  insert.SetSQL("INSERT INTO PEOPLE (ID, NAME, NOTE) VALUES (:ID, :NAME, :name)");
  // The text has three markers but two parameters, since :NAME and :name are one name whatever the
  // letter case. ParamByName("Name") below relies on the same rule.
  ASSERT_EQ(insert.Params().Count(), 2);
  int32_t id = 0;
  for (const char* name : names) {
    insert.ParamByName("ID").Value = Variant(++id);
    insert.ParamByName("Name").Value = Variant(name);
    insert.ExecSQL();
    EXPECT_EQ(insert.RowsAffected(), 1);
  }
  Tr.Commit();
  // Four rows counted also show that PEOPLE is still there after the name holding DROP TABLE was
  // inserted.
  EXPECT_EQ(Count(), 4);

  ib::TIBQuery find(nullptr);
  SetUpQuery(find, "SELECT ID, NOTE FROM PEOPLE WHERE NAME = :NAME");
  id = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The query is closed before its parameter changes, so that Open runs it again with the new
    // value. On the first pass it is not open yet.
    find.Close();
    find.ParamByName("NAME").Value = Variant(name);
    find.Open();
    // Exactly one row: were "x' OR '1'='1" read as SQL, its condition would hold for all four.
    ASSERT_EQ(find.RecordCount(), 1);
    EXPECT_EQ(find.FieldByName("ID").AsInteger(), ++id);
    EXPECT_EQ(find.FieldByName("NOTE").AsString(), name);
  }
}

// Only ":NAME" in the statement's own text is a parameter; literals, quoted identifiers and
// comments reach the engine as written.
TEST_P(IBQueryTest, ColonsInLiteralsAndCommentsAreNoParameters) {
  ib::TIBQuery query(nullptr);
  // Holds a colon in a literal, after a doubled quote, in a q'{...}' literal, in a quoted
  // identifier and in both kinds of comment. The \n matters: it ends the -- comment, without which
  // the rest of the text would be swallowed with it.
  SetUpQuery(query, "SELECT ':A', 'it''s :B', q'{:C}', CAST(:REAL AS VARCHAR(9)) AS \"x:D\" -- :E\n"
                    "/* :F */ FROM RDB$DATABASE");
  ASSERT_EQ(query.Params().Count(), 1);
  EXPECT_EQ(query.Params().Items(0).Name, "REAL");
  query.ParamByName("real").Value = Variant("value");
  query.Open();
  EXPECT_EQ(query.Fields(0).AsString(), ":A");
  EXPECT_EQ(query.Fields(1).AsString(), "it's :B");
  EXPECT_EQ(query.Fields(2).AsString(), ":C");
  EXPECT_EQ(query.FieldByName("x:D").AsString(), "value");
  // :E stands only in a comment, so no parameter has that name and the lookup throws.
  EXPECT_THROW(query.ParamByName("E"), db::EDatabaseError);

  // Values of names that stay survive a new SQL text.
  query.SetSQL("SELECT CAST(:REAL AS INTEGER) FROM RDB$DATABASE");
  // The new text casts to INTEGER, which "value" could not satisfy, but the query is not opened:
  // only the kept value is checked.
  EXPECT_TRUE(query.ParamByName("REAL").Value == Variant("value"));
}

TEST_P(IBQueryTest, RowsAreFetchedInBatchesAsTheCursorMoves) {
  Fill(5000);
  ib::TIBQuery query(nullptr);
  SetUpQuery(query, "SELECT ID, NAME FROM PEOPLE ORDER BY ID");
  query.Open();
  // Open fetches one batch and no more, which leaves most of the 5000 rows on the server.
  EXPECT_EQ(query.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize));
  // Row 2500 holds N2500 because the order is by ID. Reaching it fetches further batches but stops
  // short of the end, as the FetchedCount check shows.
  ASSERT_TRUE(query.Locate("NAME", Variant("N2500"), {}));
  EXPECT_EQ(query.FieldByName("ID").AsInteger(), 2500);
  EXPECT_EQ(query.RecNo(), 2500);
  EXPECT_LT(query.FetchedCount(), 5000);
  // RecordCount is that of the whole result, not of the rows fetched so far, so the FetchedCount
  // check has to come before it.
  EXPECT_EQ(query.RecordCount(), 5000);
  query.Last();
  EXPECT_EQ(query.FieldByName("ID").AsInteger(), 5000);
}

TEST_P(IBQueryTest, RollbackLeavesNothingAndEndsTheTransactionsDataSets) {
  ib::TIBQuery insert(nullptr);
  SetUpQuery(insert, "INSERT INTO PEOPLE (ID, NAME) VALUES (:ID, 'n')");
  for (int32_t id = 1; id <= 3; ++id) {
    insert.ParamByName("ID").Value = Variant(id);
    insert.ExecSQL();
  }
  ib::TIBQuery people(nullptr);
  SetUpQuery(people, "SELECT * FROM PEOPLE");
  people.Open();
  // The three inserts are not committed; the query sees them because it runs in the same
  // transaction.
  EXPECT_EQ(people.RecordCount(), 3);
  Tr.Rollback();
  EXPECT_FALSE(people.Active());
  EXPECT_FALSE(Tr.InTransaction());
  // Zero rather than an error: the rollback takes back the rows, while the table made in SetUp
  // stays.
  EXPECT_EQ(Count(), 0);
}

// CommitRetaining publishes the work and keeps the transaction and its open cursors.
TEST_P(IBQueryTest, CommitRetainingKeepsCursorsOpen) {
  // More rows than one batch holds, so some are still to be fetched through the cursor after
  // CommitRetaining.
  Fill(3000);
  ib::TIBQuery query(nullptr);
  SetUpQuery(query, "SELECT ID FROM PEOPLE ORDER BY ID");
  query.Open();
  Tr.CommitRetaining();
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.RecordCount(), 3000);
  // A plain Commit ends the transaction, and with it the data set that CommitRetaining left open.
  Tr.Commit();
  EXPECT_FALSE(query.Active());
}

// Closing the database rolls back its open transaction and closes its data sets.
TEST_P(IBQueryTest, ClosingTheDatabaseRollsBackAndClosesDataSets) {
  ib::TIBQuery insert(nullptr);
  SetUpQuery(insert, "INSERT INTO PEOPLE (ID, NAME) VALUES (1, 'lost')");
  insert.ExecSQL();
  ib::TIBQuery people(nullptr);
  SetUpQuery(people, "SELECT * FROM PEOPLE");
  people.Open();
  Db.Close();
  EXPECT_FALSE(Db.Connected());
  EXPECT_FALSE(Tr.InTransaction());
  EXPECT_FALSE(people.Active());
  // A prepared statement belongs to its connection, so closing the database ends it too, not just
  // the cursor.
  EXPECT_FALSE(people.Prepared());
  EXPECT_THROW(people.Open(), db::EDatabaseError); // the database is closed
  Db.Open();
  EXPECT_EQ(Count(), 0);
  // The same query object opens again after the reconnection, with its SQL text kept, and finds
  // the table without the 'lost' row.
  people.Open();
  EXPECT_TRUE(people.IsEmpty());
}

TEST_P(IBQueryTest, EngineFailuresCarryTheirCodes) {
  // The three failures share the engine code isc_dsql_error, so only SQLCode tells a syntax error
  // from an unknown table or column.
  struct TCase {
    const char* Sql;
    int32_t SQLCode;
  };
  const TCase cases[] = {
      {"SELEC * FROM PEOPLE", -104},
      {"SELECT * FROM NO_SUCH_TABLE", -204},
      {"SELECT NO_SUCH_COLUMN FROM PEOPLE", -206},
  };
  for (const TCase& c : cases) {
    ib::TIBQuery query(nullptr);
    SetUpQuery(query, c.Sql);
    try {
      query.Open();
      ADD_FAILURE() << c.Sql << " opened";
    } catch (const ib::EIBInterBaseError& e) {
      EXPECT_EQ(e.SQLCode(), c.SQLCode) << e.Message();
      EXPECT_EQ(e.IBErrorCode(), isc_dsql_error) << e.Message();
    }
    // A failed Open leaves the query closed, not half open.
    EXPECT_FALSE(query.Active());
  }
  // A constraint: the engine's code, and the work before it still there to commit.
  Exec("INSERT INTO PEOPLE (ID) VALUES (1)");
  ib::TIBQuery duplicate(nullptr);
  SetUpQuery(duplicate, "INSERT INTO PEOPLE (ID) VALUES (1)");
  try {
    duplicate.ExecSQL();
    ADD_FAILURE() << "duplicate key accepted";
  } catch (const ib::EIBInterBaseError& e) {
    EXPECT_EQ(e.SQLCode(), -803) << e.Message();
  }
}

TEST_P(IBQueryTest, MisuseIsADatabaseErrorNamingTheDataSet) {
  ib::TIBQuery query(nullptr);
  query.Rename("People");
  query.SetSQL("SELECT * FROM PEOPLE");
  // Opens the query as it stands and expects a message holding both the data set's name and Part,
  // the words for the cause.
  const auto expectError = [&](const char* Part) {
    try {
      query.Open();
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find("People"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(Part), std::string::npos) << e.Message();
    }
  };
  // The order of the steps matters: each one mends the cause before it and brings in the next, so
  // that a single cause is left for Open to report.
  expectError("no database");
  query.SetDatabase(&Db);
  query.SetSQL("INSERT INTO PEOPLE (ID) VALUES (7)");
  expectError("ExecSQL");
  query.SetSQL("SELECT * FROM PEOPLE");
  Db.SetDefaultTransaction(nullptr);
  expectError("no transaction");
  // The transaction is put back before the database closes; otherwise its absence could be
  // reported in place of "not open".
  Db.SetDefaultTransaction(&Tr);
  Db.Close();
  expectError("not open");
}

TEST_P(IBQueryTest, DatabaseParamsAreReadAndThePasswordNeverShown) {
  const std::string secret = Password();
  ib::TIBDatabase other(nullptr);
  other.Rename("Other");
  other.SetDatabaseName(DatabasePath());
  // The lines mix letter case and use one name with its isc_dpb_ prefix; Open accepts these
  // spellings.
  other.Params() = {"user_name=SYSDBA", "isc_dpb_password=" + secret, "LC_CTYPE=UTF8"};
  other.Open();
  EXPECT_TRUE(other.Connected());
  // The name cannot change while connected, so Close must come before the SetDatabaseName further
  // down.
  EXPECT_THROW(other.SetDatabaseName("elsewhere.fdb"), db::EDatabaseError);
  other.Close();

  // A misspelled name, a line that is nothing but the password, and the password given as the
  // value of another parameter: each must fail without its text being repeated in the message.
  const std::vector<std::string> bad[] = {
      {"pasword=" + secret},
      {secret},
      {"page_size=" + secret},
  };
  for (const auto& params : bad) {
    other.Params() = params;
    try {
      other.Open();
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(e.Message().find(secret), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("Other"), std::string::npos) << e.Message();
    }
  }
  other.Params() = {"password=" + secret};
  // With valid Params the attempt gets as far as the engine, whose own error for the missing file
  // must not show the password either.
  other.SetDatabaseName(DatabaseName((Folder.Path() / "missing" / "none.fdb").string()));
  try {
    other.Open();
    ADD_FAILURE() << "opened a missing file";
  } catch (const ib::EIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), isc_io_error) << e.Message();
    EXPECT_EQ(e.Message().find(secret), std::string::npos) << e.Message();
  }
}

// Whatever is wrong with the Params lines, no message holds the password or any part of a line
// that might be one, in any letter case.
TEST_P(IBQueryTest, NoMalformedParamsLineShowsThePassword) {
  const std::string secret = "S3cr3tPw9";
  // Most of these lines put the password where a parameter's name is expected: "password
  // S3cr3tPw9=x" cut at its "=" has the name "password S3cr3tPw9". A message that quotes an
  // unknown name would show it, so a complaint about a line may not quote the line.
  const std::vector<std::string> cases[] = {
      {"password " + secret + "=x"},
      {"isc_dpb_password " + secret + " = x"},
      {"password" + secret + "=x"},
      {"password:" + secret},
      {"password " + secret},
      {secret + "=password"},
      {"user_name=SYSDBA", "passwd=" + secret},
      {"user_name=SYSDBA", "password=" + secret, "page_size=" + secret},
      {"page_size=" + secret, "password=" + secret},
      {"password=" + secret, "lc_ctype " + secret},
  };
  const std::string folded = rtl::FoldCase(secret);
  for (const auto& params : cases) {
    SCOPED_TRACE(params.back());
    ib::TIBDatabase other(nullptr);
    other.Rename("Other");
    other.SetDatabaseName(DatabasePath());
    other.Params() = params;
    try {
      other.Open();
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      const std::string message = rtl::FoldCase(e.Message());
      EXPECT_EQ(message.find(folded), std::string::npos) << e.Message();
      // Looks for the password's tail by itself, which catches a message that shows only part of
      // it.
      EXPECT_EQ(message.find("pw9"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("Other"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("line"), std::string::npos) << e.Message();
    }
  }
}

// Components may go in any order: none keeps a dangling pointer to another.
TEST_P(IBQueryTest, ComponentsOutliveEachOtherSafely) {
  // The rows are read below over a second connection, so they have to be committed by then.
  Fill(10);
  auto database = std::make_unique<ib::TIBDatabase>(nullptr);
  database->SetDatabaseName(DatabasePath());
  auto transaction = std::make_unique<ib::TIBTransaction>(nullptr);
  database->SetDefaultTransaction(transaction.get());
  // One query holds the transaction itself, the other reaches it through the database's default;
  // destroying it must close both.
  ib::TIBQuery named(nullptr), byDefault(nullptr);
  named.SetDatabase(database.get());
  named.SetTransaction(transaction.get());
  byDefault.SetDatabase(database.get());
  for (ib::TIBQuery* query : {&named, &byDefault})
    query->SetSQL("SELECT * FROM PEOPLE");
  database->Open();
  named.Open();
  byDefault.Open();
  transaction.reset();
  EXPECT_FALSE(named.Active());
  EXPECT_FALSE(byDefault.Active());
  EXPECT_EQ(named.Transaction(), nullptr);
  EXPECT_EQ(database->DefaultTransaction(), nullptr);
  // Its own transaction is gone and so is the database's default, which leaves nothing to run in.
  EXPECT_THROW(named.Open(), db::EDatabaseError);

  ib::TIBTransaction again(nullptr);
  database->SetDefaultTransaction(&again);
  // The query's own transaction is still null, so it falls back to the new default and opens
  // without being told of it.
  named.Open();
  EXPECT_EQ(named.RecordCount(), 10);
  // Now the database goes first, with a query open and a transaction active: both are ended and
  // their pointers to it cleared.
  database.reset();
  EXPECT_FALSE(named.Active());
  EXPECT_EQ(named.Database(), nullptr);
  EXPECT_EQ(again.DefaultDatabase(), nullptr);
  EXPECT_FALSE(again.InTransaction());
}

// Only a plain trailing list of column names counts as an order the rows are known to be in.
TEST(IBTrailingOrderBy, ReadsOnlyAPlainTrailingListOfColumnNames) {
  using TOrder = std::vector<std::pair<std::string, bool>>;
  // Each text goes with the columns expected, as name and descending; an empty list means no order
  // is known. Unquoted names come back in upper case, quoted ones as written. An expression, a
  // position, a qualified name or any further clause empties the whole list, as do a UNION and an
  // unclosed comment or parenthesis.
  const std::vector<std::pair<std::string, TOrder>> cases = {
      {"SELECT * FROM T ORDER BY id", {{"ID", false}}},
      {"select * from t order by A desc, \"b c\" ASCENDING, D DESCENDING;",
       {{"A", true}, {"b c", false}, {"D", true}}},
      {"SELECT * FROM (SELECT * FROM T ORDER BY A) ORDER BY B /* note */ -- end", {{"B", false}}},
      {"SELECT 'ORDER BY A' FROM T", {}},
      {"SELECT q'{) ORDER BY A}', :P FROM T ORDER BY B", {{"B", false}}},
      {"SELECT * FROM T", {}},
      {"SELECT * FROM (SELECT * FROM T ORDER BY A)", {}},
      {"SELECT * FROM T ORDER BY 1", {}},
      {"SELECT * FROM T ORDER BY A + 1", {}},
      {"SELECT * FROM T ORDER BY T.A", {}},
      {"SELECT * FROM T ORDER BY A NULLS LAST", {}},
      {"SELECT * FROM T ORDER BY A COLLATE UNICODE", {}},
      {"SELECT * FROM T ORDER BY A ROWS 10", {}},
      {"SELECT * FROM T ORDER BY A FOR UPDATE", {}},
      {"SELECT * FROM T ORDER BY A,", {}},
      {"SELECT A FROM T UNION SELECT B FROM U ORDER BY A", {}},
      {"SELECT * FROM T ORDER BY A /* open", {}},
      {"SELECT * FROM T WHERE (A = 1 ORDER BY A", {}},
  };
  for (const auto& [sql, expected] : cases) {
    TOrder order;
    for (const ib::TIBOrderColumn& c : ib::TrailingOrderBy(sql))
      order.emplace_back(c.Name, c.Descending);
    EXPECT_EQ(order, expected) << sql;
  }
}

// A query whose ORDER BY leads with the located field is searched by halves: a key that is
// absent fetches only the rows up to where it would be; any other order fetches every row.
TEST_P(IBQueryTest, AKnownOrderLetsLocateStopWhereTheKeyWouldBe) {
  Fill(3000);
  // Leaves 2999 rows, the "3000 - 1" below, with a gap where 1234 would be: after 1233 rows
  // ascending, after 1766 descending.
  Exec("DELETE FROM PEOPLE WHERE ID = 1234");
  struct TCase {
    const char* Sql;
    const char* Field; // the located field: the ID column
    bool Known;        // the order is known: the absent key does not fetch every row
  };
  // The last three count as unknown: K is an alias, ID + 0 an expression, and in the third NAME
  // leads, which as text puts N10 before N2 and so leaves the IDs out of order.
  for (const TCase& c : {TCase{"SELECT ID, NAME FROM PEOPLE ORDER BY ID", "ID", true},
                         TCase{"SELECT ID, NAME FROM PEOPLE ORDER BY ID DESC", "ID", true},
                         TCase{"SELECT NAME AS ID2, ID FROM PEOPLE ORDER BY ID", "ID", true},
                         TCase{"SELECT ID AS K, NAME FROM PEOPLE ORDER BY K", "K", false},
                         TCase{"SELECT ID, NAME FROM PEOPLE ORDER BY ID + 0", "ID", false},
                         TCase{"SELECT ID, NAME FROM PEOPLE ORDER BY NAME, ID", "ID", false}}) {
    ib::TIBQuery query(nullptr);
    SetUpQuery(query, c.Sql);
    query.Open();
    EXPECT_FALSE(query.Locate(c.Field, Variant(1234), {})) << c.Sql;
    if (c.Known) {
      EXPECT_LT(query.FetchedCount(), 3000 - 1) << c.Sql;
    } else {
      EXPECT_EQ(query.FetchedCount(), 3000 - 1) << c.Sql;
    }
    // A key that exists is found in either kind of order, and after a failed search. Descending,
    // 2500 is row 501, before the place where 1234 was looked for, so the search must also be able
    // to go back.
    ASSERT_TRUE(query.Locate(c.Field, Variant(2500), {})) << c.Sql;
    EXPECT_EQ(query.FieldByName(c.Field).AsInteger(), 2500) << c.Sql;
  }
}

} // namespace
