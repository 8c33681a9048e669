// The ODBC provider on Debian's MariaDB driver, on the tests' private MariaDB server: values that
// travel exactly as parameters and back on every cursor, the server's errors with its SQLSTATE
// and error number, index definitions as the driver names them (descending keys included), and
// moves and seeks that never read the table through.
// The server cursor's contract on this driver runs with every provider's
// (tests/ado/ServerCursorTest.cpp).
#include "support/AdoTable.h"
#include "support/FieldValues.h"
#include "support/MariaDbServer.h"
#include "support/OdbcDrivers.h"
#include "support/TravellingValues.h"

#include "VariantPrinter.h"

#include "provider/Provider.h"
#include <quorvel/ado/ADODB.h>
#include <quorvel/ado/ADOError.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using ado::TCursorLocation;
using db::TFieldType;
using rtl::Variant;

// Each test gets its own fixture object and so its own connection, but the server behind it is
// shared and keeps its tables from one test to the next. SetUp therefore clears what an earlier
// test may have left before the body creates its own tables.
class AdoOdbcMariaDb : public ::testing::Test {
protected:
  void SetUp() override {
    Server = &qvtest::SharedMariaDbServer();
    Connection.SetConnectionString(qvtest::OdbcMariaDbConnectionString(*Server));
    Connection.Open();
    // Dropping at the start rather than the end also covers a test that stopped halfway, and IF
    // EXISTS covers the first run. The table `big` is not listed here, as the test that uses it
    // drops it itself.
    Connection.Execute("DROP TABLE IF EXISTS `every type`, t");
  }

  // Points at the shared server and does not own it; null until SetUp has run.
  qvtest::TMariaDbServer* Server = nullptr;
  ado::TADOConnection Connection{nullptr};
};

TEST_F(AdoOdbcMariaDb, ValuesTravelExactlyAsParametersAndBackOnEveryCursor) {
  // The column names double as the parameter names of the insert and the names in the cases, so
  // the three must change together. The (3) on time and datetime keeps milliseconds; without it
  // MariaDB stores whole seconds and the 5 ms and 250 ms below would be lost.
  Connection.Execute("CREATE TABLE `every type` (id integer PRIMARY KEY, s smallint, i integer, "
                     "l bigint, f double, n decimal(20, 4), v varchar(20), t text, d date, "
                     "tm time(3), ts datetime(3), y blob) CHARACTER SET utf8mb4");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO `every type` VALUES (:id, :s, :i, :l, :f, :n, :v, :t, :d, :tm, :ts, "
                ":y)");
  using TCase = qvtest::TTravellingValue;
  // The values sit where a careless conversion shows. -9007199254740993 is one beyond 2^53 in
  // size, so a trip through a double would return ...992; the decimal is -1234567890123.4567, with
  // 17 digits; the blob starts with a zero byte, so its length of 4 is given explicitly.
  const TCase cases[] = {
      {"s", Variant(int32_t{-32768}), {}, TFieldType::ftSmallint},
      {"i", Variant(int32_t{2147483647}), {}, TFieldType::ftInteger},
      {"l", Variant(int64_t{-9007199254740993}), {}, TFieldType::ftLargeint},
      {"f", Variant(0.1), {}, TFieldType::ftFloat},
      {"n", Variant(rtl::TDecimal{-12345678901234567, 4}), {}, TFieldType::ftBCD},
      {"v", Variant("x' OR '1'='1; --"), {}, TFieldType::ftString},
      {"t", Variant("Müller \"quoted\" \\ ? :n"), {}, TFieldType::ftString},
      {"d", Variant::FromDateTime(rtl::EncodeDateTime(1999, 12, 31)), {}, TFieldType::ftDate},
      {"tm",
       Variant::FromDateTime(rtl::EncodeDateTime(1899, 12, 30, 23, 59, 58, 5)),
       {},
       TFieldType::ftTime},
      {"ts",
       Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29, 13, 45, 7, 250)),
       {},
       TFieldType::ftDateTime},
      {"y", Variant(std::string("\0\x01\xff'", 4)), {}, TFieldType::ftBlob},
  };
  qvtest::InsertValuesAndNulls(insert, cases);

  ado::TADOQuery query(nullptr);
  query.SetConnection(&Connection);
  query.SetSQL("SELECT * FROM `every type` ORDER BY id");
  query.Open();
  auto server = qvtest::OpenAdoTable(Connection, "every type", TCursorLocation::clUseServer);
  auto client = qvtest::OpenAdoTable(Connection, "every type", TCursorLocation::clUseClient);
  // A plain query, a server cursor and a client cursor must all give the same rows, so one set of
  // expectations serves the three.
  for (db::TDataSet* ds :
       std::initializer_list<db::TDataSet*>{&query, server.get(), client.get()}) {
    qvtest::ExpectValuesAndNulls(*ds, cases);
  }
}

TEST_F(AdoOdbcMariaDb, TheServersErrorsCarryItsSqlStateAndErrorNumber) {
  // The row with id 1 is what makes the first case below a duplicate key.
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY); INSERT INTO t VALUES (1)");
  struct TCase {
    const char* Sql;
    const char* SqlState;
    int NativeCode; // the server's error number
  };
  const TCase cases[] = {
      {"INSERT INTO t VALUES (1)", "23000", 1062},
      {"SELECT * FROM no_such_table", "42S02", 1146},
      {"SELEC 1", "42000", 1064},
  };
  for (const TCase& c : cases) {
    try {
      Connection.Execute(c.Sql);
      // Reached only when the statement did not throw; the failure is recorded and the remaining
      // cases still run.
      ADD_FAILURE() << c.Sql;
    } catch (const ado::EADOError& e) {
      EXPECT_EQ(e.Provider(), "ODBC");
      EXPECT_EQ(e.SqlState(), c.SqlState) << e.Message();
      EXPECT_EQ(e.NativeCode(), c.NativeCode) << e.Message();
      EXPECT_EQ(e.Message().find(Server->Password()), std::string::npos) << e.Message();
    }
  }
}

TEST_F(AdoOdbcMariaDb, IndexDefsSayWhichKeysDescend) {
  // Directions are mixed on purpose: one index descends as a whole, one only in its second key,
  // and one not at all.
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY, a integer NOT NULL, b integer);"
                     "CREATE INDEX `by a desc` ON t (a DESC); CREATE INDEX `by a, b` ON t (a, b "
                     "DESC); CREATE UNIQUE INDEX `u b` ON t (b)");
  auto table = qvtest::OpenAdoTable(Connection, "t", TCursorLocation::clUseServer);
  using IO = db::TIndexOption;
  db::TIndexDefs& defs = table->IndexDefs();
  // The primary key and the three created indexes make four. The assertion ends the test on
  // another count, before the entries are read.
  ASSERT_EQ(defs.Count(), 4);
  // MariaDB gives every primary key this name.
  EXPECT_EQ(defs.Items(0).Name, "PRIMARY");
  EXPECT_EQ(defs.Items(0).Options, (db::TIndexOptions{IO::ixPrimary, IO::ixUnique}));
  EXPECT_EQ(defs.FindIndex("by a desc")->Options, db::TIndexOptions{IO::ixDescending});
  EXPECT_EQ(defs.FindIndex("by a, b")->Fields, "a;b");
  // When only some keys descend, the direction is told by field, while the single-key index above
  // carries ixDescending as an option.
  EXPECT_EQ(defs.FindIndex("by a, b")->DescFields, "b");
  EXPECT_EQ(defs.FindIndex("u b")->Options, db::TIndexOptions{IO::ixUnique});
  EXPECT_TRUE(Connection.Engine().Supports(ado::provider::TCapability::DescendingKeys));
  EXPECT_FALSE(Connection.Engine().Supports(ado::provider::TCapability::CaseInsensitiveKeys));
}

// The cursor's lookups are answered from the index: while the cursor moves and seeks, the
// server reads no table or index through (its counts of rows read by scans and by steps along
// an index, Handler_read_rnd_next and Handler_read_next, grow by what the status query itself
// reads and a few steps per lookup, far less than one pass over the table).
TEST_F(AdoOdbcMariaDb, MovesAndSeeksNeverScanTheTable) {
  const int rows = 20000;
  // seq_1_to_20000 is a table of MariaDB's Sequence engine that yields the numbers 1 to 20000.
  // Each name occurs 20 times and each n over 1100 times, so the cursor has to move among many
  // equal keys.
  Connection.Execute("DROP TABLE IF EXISTS big; CREATE TABLE big (id integer PRIMARY KEY, name "
                     "varchar(20) NOT NULL, n integer);"
                     "INSERT INTO big SELECT seq, CONCAT('name ', seq % 1000), seq % 17 FROM "
                     "seq_1_to_" +
                     std::to_string(rows) +
                     "; CREATE INDEX big_name ON big (name); CREATE INDEX big_n ON big (n);"
                     "ANALYZE TABLE big");
  ado::TADOConnection reader(nullptr);
  reader.SetConnectionString(qvtest::OdbcMariaDbConnectionString(*Server));
  reader.Open();
  const auto scanned = [&] {
    ado::TADOQuery query(nullptr);
    query.SetConnection(&reader);
    // These counters cover the whole server, so a second connection can see what the cursor's
    // session has read.
    query.SetSQL("SELECT SUM(VARIABLE_VALUE) AS v FROM information_schema.GLOBAL_STATUS WHERE "
                 "VARIABLE_NAME IN ('HANDLER_READ_RND_NEXT', 'HANDLER_READ_NEXT')");
    query.Open();
    return std::stoll(query.FieldByName("v").AsString());
  };
  const int64_t first = scanned();
  // Two readings in a row differ by the cost of one reading: with 1000 and then 1600, a status
  // query accounts for 600.
  const int64_t itself = scanned() - first; // what one status query reads
  for (const char* index : {"big_name", "big_n", "PRIMARY"}) {
    SCOPED_TRACE(index);
    auto table = qvtest::OpenAdoTable(Connection, "big", TCursorLocation::clUseServer, index);
    const int64_t before = scanned();
    for (int i = 0; i < 20; ++i) {
      // Every key exists: n runs from 0 to 16, the highest id is 19 * 997 + 1 = 18944, and the
      // highest name is 19 * 37 = 703, below 1000.
      const Variant key = std::string(index) == "big_n" ? Variant(i % 17)
                          : std::string(index) == "PRIMARY"
                              ? Variant(i * 997 + 1)
                              : Variant("name " + std::to_string(i * 37));
      EXPECT_TRUE(table->Seek(key, ado::TSeekOption::soFirstEQ));
      table->Next();
      table->Prior();
      // Nothing follows the greatest key, so for n = 16 the seek may fail, provided the cursor
      // then stands at the end.
      EXPECT_TRUE(table->Seek(key, ado::TSeekOption::soAfter) || table->Eof());
    }
    table->Last();
    table->Prior();
    // The difference holds one status query's own reads, which are taken off. A single full pass
    // would add about as many reads as there are rows and fail the check.
    EXPECT_LT(scanned() - before - itself, rows) << "a lookup read the table through";
  }
}

} // namespace
