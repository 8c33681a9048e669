// The fetch progress of a table: told after each batch with the rows buffered so far, and able
// to stop an open or a fetch by raising, which leaves an open table closed.
#include "IBComponentDatabase.h"

#include <quorvel/interbase/IBTable.h>

#include <stdexcept>

namespace {

class IBFetchProgressTest : public ibtest::TIBComponentTest {
protected:
  void SetUp() override {
    TIBComponentTest::SetUp();
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
              "INSERT INTO T VALUES (:I); I = I + 1; END END");
    Table.SetDatabase(&Db);
    Table.SetTableName("T");
  }
  ib::TIBTable Table{nullptr};
};
QV_IB_ON_EVERY_ENGINE(IBFetchProgressTest);

TEST_P(IBFetchProgressTest, EachBatchTellsTheRowsBufferedSoFar) {
  std::vector<int64_t> told;
  Table.SetFetchProgress([&told](int64_t Rows) { told.push_back(Rows); });
  Table.Open();
  const int64_t batch = static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize);
  EXPECT_EQ(told, std::vector<int64_t>{batch});
  Table.FetchAll();
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told[1], 2 * batch);
  EXPECT_EQ(told.back(), 3000);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

TEST_P(IBFetchProgressTest, ARaisingProgressStopsTheOpenOrTheFetch) {
  Table.SetFetchProgress([](int64_t) { throw std::runtime_error("stopped"); });
  EXPECT_THROW(Table.Open(), std::runtime_error);
  EXPECT_FALSE(Table.Active());

  Table.SetFetchProgress([](int64_t Rows) {
    if (Rows > static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize))
      throw std::runtime_error("stopped");
  });
  Table.Open();
  EXPECT_THROW(Table.FetchAll(), std::runtime_error);
  EXPECT_TRUE(Table.Active());
  Table.SetFetchProgress({});
  Table.FetchAll();
  EXPECT_EQ(Table.FetchedCount(), 3000);
}

} // namespace
