// A table on the buffered cursor opened in the order of an index on numbers: Locate on the index
// field searches the buffered rows by halves and fetches only as far as the key, ascending and
// descending, with Null keys and keys past either end.
#include "IBComponentDatabase.h"

#include <quorvel/interbase/IBTable.h>

namespace {

using rtl::Null;
using rtl::Variant;

class IBTableOrderTest : public ibtest::TIBComponentTest {
protected:
  void SetUp() override {
    TIBComponentTest::SetUp();
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, NAME VARCHAR(10))");
    Exec("CREATE DESCENDING INDEX BY_N_DESC ON T (N)");
    // Even IDs 2..6000; N is ID / 2 except every hundredth row, whose N is Null.
    ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
              "INSERT INTO T VALUES (:I * 2, IIF(MOD(:I, 100) = 0, NULL, :I), 'n' || :I); "
              "I = I + 1; END END");
    Table.SetDatabase(&Db);
    Table.SetTableName("T");
    Table.SetCursorMode(ib::TIBCursorMode::cmBuffered);
  }
  ib::TIBTable Table{nullptr};
};
QV_IB_ON_EVERY_ENGINE(IBTableOrderTest);

TEST_P(IBTableOrderTest, LocateFetchesOnlyAsFarAsTheKey) {
  const int64_t batch = static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize);
  Table.SetIndexFieldNames("ID");
  Table.Open();
  ASSERT_EQ(Table.FetchedCount(), batch);
  EXPECT_FALSE(Table.Locate("ID", Variant(101), {})); // absent, inside the first batch
  EXPECT_EQ(Table.FetchedCount(), batch);
  ASSERT_TRUE(Table.Locate("ID", Variant(2 * (batch + 10)), {}));
  EXPECT_EQ(Table.RecNo(), batch + 10);
  EXPECT_EQ(Table.FetchedCount(), 2 * batch);
  EXPECT_FALSE(Table.Locate("ID", Variant(-4), {}));
  EXPECT_EQ(Table.FetchedCount(), 2 * batch);
  EXPECT_FALSE(Table.Locate("ID", Variant(6002), {}));
  EXPECT_EQ(Table.FetchedCount(), 3000);
  EXPECT_EQ(Table.RecNo(), batch + 10);
}

TEST_P(IBTableOrderTest, ADescendingIndexWithNullsLast) {
  Table.Open();
  Table.SetIndexName("BY_N_DESC");
  ASSERT_TRUE(Table.Locate("N", Variant(2999), {}));
  EXPECT_EQ(Table.RecNo(), 1);
  ASSERT_TRUE(Table.Locate("N", Variant(1), {}));
  EXPECT_EQ(Table.FieldByName("ID").AsInteger(), 2);
  ASSERT_TRUE(Table.Locate("N", Null(), {}));
  EXPECT_EQ(Table.RecNo(), 2971); // the Nulls come last
  EXPECT_FALSE(Table.Locate("N", Variant(100), {}));
  EXPECT_FALSE(Table.Locate("N", Variant(3001), {}));
  // A text field is not known to be in the order: the scan answers.
  EXPECT_TRUE(Table.Locate("NAME", Variant("n7"), {}));
  EXPECT_EQ(Table.FieldByName("ID").AsInteger(), 14);
}

} // namespace
