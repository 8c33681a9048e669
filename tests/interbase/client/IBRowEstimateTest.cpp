// A table's rows estimated from the engine's metadata: the measured distinct keys of a unique
// index, else the range of a unique key of integers (either direction, any integer type), kept
// between the other indexes' distinct keys and that range; nothing where the metadata tells
// nothing. The estimate reads no row of the table.
#include "IBComponentDatabase.h"

#include "client/IBRowEstimate.h"
#include "support/FirebirdRowsWalked.h"
#include <quorvel/interbase/IBTable.h>

#include <string>

namespace {

using ib::client::EstimatedRows;
using ib::client::TRowFacts;

TEST(IBRowEstimate, TheFactsGiveTheRowsInTheirOrder) {
  struct TCase {
    TRowFacts Facts;
    int64_t Rows;
    const char* Why;
  };
  // The facts are the unique index's distinct keys, another index's distinct keys and the key
  // range, with 0 for unknown. The measure, or else the range, is raised to the other index's keys
  // and capped by a known range: {3000, 4000, 9000} gives 4000, {3000, 0, 1000} gives 1000.
  const TCase cases[] = {
      {{0, 0, 0}, -1, "nothing measured, no key range"},
      {{3000, 0, 0}, 3000, "a unique index measured"},
      {{0, 0, 5000}, 5000, "the key range where nothing was measured"},
      {{0, 1200, 0}, 1200, "another index's distinct keys, fewer than the rows at most"},
      {{3000, 0, 1000}, 1000, "rows deleted since the measure: the range bounds it"},
      {{3000, 4000, 9000}, 4000, "an index measured later counts more keys"},
      {{0, 2000, 9000}, 9000, "the range before another index's keys"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EstimatedRows(c.Facts), c.Rows) << c.Why;
}

class IBRowEstimateTest : public ibtest::TIBComponentTest {
protected:
  // Rows ID = First, First + Step, ... (Count of them), N = 0, 1, ...
  void Fill(const std::string& Table, int64_t First, int64_t Step, int Count) {
    // The engine runs the whole loop as one statement. The last key is First + (Count - 1) * Step,
    // which must fit the ID column's type.
    ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Count) +
              ") DO BEGIN INSERT INTO " + Table + " VALUES (" + std::to_string(First) + " + :I * " +
              std::to_string(Step) + ", :I); I = I + 1; " + "END END");
  }
  // Each call opens a new component, so no estimate can come from an earlier call's table object.
  int64_t Estimate(const std::string& Name) {
    ib::TIBTable table(nullptr);
    table.SetDatabase(&Db);
    table.SetTableName(Name);
    EXPECT_EQ(table.EstimatedRecordCount(), -1) << "closed";
    table.Open();
    return table.EstimatedRecordCount();
  }
  // A running total, so callers compare two readings.
  int64_t RowsWalked() { return qvtest::FirebirdRowsWalked(Db); }
};
QV_IB_ON_EVERY_ENGINE(IBRowEstimateTest);

TEST_P(IBRowEstimateTest, AUniqueIndexMeasuredCountsTheRowsHoweverSparseItsKeys) {
  Exec("CREATE TABLE T (ID BIGINT NOT NULL, N INTEGER)");
  // The keys span almost three billion values, so 3000 can come only from the index's measure, not
  // from the range.
  Fill("T", -7000000000, 1000003, 3000);
  Exec("CREATE UNIQUE INDEX T_ID ON T (ID)"); // measured as it is made
  EXPECT_EQ(Estimate("T"), 3000);
  // Keys 1 to 500 cannot collide with the first fill, whose keys are all negative.
  Fill("T", 1, 1, 500);
  EXPECT_EQ(Estimate("T"), 3000) << "not measured again yet";
  Exec("SET STATISTICS INDEX T_ID");
  EXPECT_EQ(Estimate("T"), 3500);
}

TEST_P(IBRowEstimateTest, AKeyMadeBeforeItsRowsGivesItsRange) {
  struct TCase {
    const char* Type;
    const char* Order;
    int64_t First, Step;
  };
  // The cases sit near the limits of their types: the last one ends at 9223372036854775806, one
  // below the largest BIGINT, where arithmetic in doubles would lose the exact range.
  const TCase cases[] = {
      {"INTEGER", "", 1, 1},
      {"SMALLINT", "DESCENDING", -32768, 1},
      {"BIGINT", "DESCENDING", -4000000000000000000, 1},
      {"BIGINT", "ASCENDING", 9223372036854772807, 1},
  };
  int t = 0;
  for (const TCase& c : cases) {
    const std::string table = "T" + std::to_string(t++);
    Exec("CREATE TABLE " + table + " (ID " + c.Type + " NOT NULL, N INTEGER)");
    // Indexed while empty, so there is no measure of the rows and the range must answer.
    Exec(std::string("CREATE UNIQUE ") + c.Order + " INDEX " + table + "_ID ON " + table + " (ID)");
    Fill(table, c.First, c.Step, 3000);
    EXPECT_EQ(Estimate(table), 3000) << c.Type << " " << c.Order;
  }
  // Gaps make the range larger than the rows; rows deleted at an end make it smaller.
  Exec("CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
  // Keys run from 10 to 2008: 2008 - 10 + 1 = 1999 for 1000 rows.
  Fill("G", 10, 2, 1000);
  EXPECT_EQ(Estimate("G"), 1999);
  // The highest key left is 1008, so the range is 999 while 500 rows remain.
  Exec("DELETE FROM G WHERE ID >= 1010");
  EXPECT_EQ(Estimate("G"), 999);
}

TEST_P(IBRowEstimateTest, OtherIndexesBoundItAndATableWithoutIndexesHasNone) {
  Exec("CREATE TABLE T (ID VARCHAR(10) NOT NULL PRIMARY KEY, N INTEGER)");
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
            "INSERT INTO T VALUES ('k' || :I, MOD(:I, 700)); I = I + 1; END END");
  EXPECT_EQ(Estimate("T"), -1) << "a text key, not measured";
  // Made after the rows, so it is measured at once; MOD leaves 700 distinct values of N among 2000
  // rows.
  Exec("CREATE INDEX T_N ON T (N)");
  EXPECT_EQ(Estimate("T"), 700) << "the distinct keys of another index, at least";
  Exec("CREATE TABLE B (ID INTEGER, N INTEGER)");
  Fill("B", 1, 1, 100);
  EXPECT_EQ(Estimate("B"), -1);
}

TEST_P(IBRowEstimateTest, TheEstimateWalksNoTable) {
  Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
  Fill("T", 1, 1, 20000);
  ib::TIBTable table(nullptr);
  table.SetDatabase(&Db);
  table.SetTableName("T");
  table.Open();
  // Read after Open, so that rows walked by opening are not charged to the estimate.
  const int64_t before = RowsWalked();
  EXPECT_EQ(table.EstimatedRecordCount(), 20000);
  EXPECT_LT(RowsWalked() - before, 1000) << "the metadata only, never the table's rows";
  // A control: a counter that never moved would also pass the check above.
  const int64_t counted = RowsWalked();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T").AsInt64(), 20000);
  EXPECT_GE(RowsWalked() - counted, 20000) << "the measure sees a count";
}

} // namespace
