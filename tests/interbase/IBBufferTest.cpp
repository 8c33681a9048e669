// The buffered InterBase-family data set: batches fetched on demand, the buffer's order, and
// rows supplied by the application.
#include <quorvel/interbase/IBCustomDataSet.h>

#include <gtest/gtest.h>

namespace {

using rtl::Variant;

// Rows 1..Total made on demand, a batch at a time, counting what was asked for.
class TCountingDataSet : public ib::TIBCustomDataSet {
public:
  // Total may be 0, which makes a cursor without rows.
  explicit TCountingDataSet(size_t Total) : ib::TIBCustomDataSet(nullptr), Total_(Total) {}
  // Closes while this class's overrides still exist; in the base destructor virtual calls would no
  // longer reach them.
  ~TCountingDataSet() override { Close(); }
  size_t Batches = 0; // FetchRows calls

protected:
  // Clearing the definitions and the counter lets the set be opened again without doubled fields,
  // starting from row 1.
  void OpenCursor() override {
    FieldDefs().Clear();
    FieldDefs().Add("ID", db::TFieldType::ftInteger);
    FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
    Made_ = 0;
  }
  // Answers whether rows remain after this batch. With three batches and 5 rows, calls one to
  // three answer true, and the fourth adds 5 rows and answers false. A total of 0 answers false at
  // once.
  bool FetchRows(size_t MaxRows) override {
    ++Batches;
    for (size_t i = 0; i < MaxRows && Made_ < Total_; ++i) {
      ++Made_;
      std::vector<Variant> row{Variant(static_cast<int32_t>(Made_)),
                               Variant("N" + std::to_string(Made_))};
      AppendRow(row);
    }
    return Made_ < Total_;
  }

private:
  size_t Total_;
  size_t Made_ = 0;
};

TEST(IBBuffer, FetchesBatchesOnlyAsTheCursorOrASearchNeedsThem) {
  const size_t batch = ib::TIBCustomDataSet::BatchSize;
  // The 5 extra rows make a short fourth batch, so the end of the data does not fall on a batch
  // boundary.
  TCountingDataSet ds(batch * 3 + 5);
  ds.Open();
  // Opening alone already fetches the first batch.
  EXPECT_EQ(ds.Batches, 1u);
  EXPECT_EQ(ds.FetchedCount(), static_cast<int64_t>(batch));

  // A match in the second batch fetches that batch and no more.
  ASSERT_TRUE(ds.Locate("ID", Variant(static_cast<int32_t>(batch + 7)), {}));
  EXPECT_EQ(ds.Batches, 2u);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "N" + std::to_string(batch + 7));
  EXPECT_EQ(ds.RecNo(), static_cast<int64_t>(batch + 7));

  // No match: everything fetched, the record stays.
  EXPECT_FALSE(ds.Locate("NAME", Variant("nobody"), {}));
  EXPECT_EQ(ds.FetchedCount(), static_cast<int64_t>(batch * 3 + 5));
  EXPECT_EQ(ds.RecNo(), static_cast<int64_t>(batch + 7));
  EXPECT_EQ(ds.RecordCount(), static_cast<int64_t>(batch * 3 + 5));
}

TEST(IBBuffer, NextCrossesBatchBoundariesAndStopsAtTheEnd) {
  // The smallest total that needs a second batch, which then holds a single row.
  TCountingDataSet ds(ib::TIBCustomDataSet::BatchSize + 1);
  ds.Open();
  int64_t seen = 0;
  for (ds.First(); !ds.Eof(); ds.Next())
    ++seen;
  EXPECT_EQ(seen, static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize + 1));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), static_cast<int32_t>(seen)); // stays on the last
  // The Next that set Eof did not move the record, so one step back lands on the last but one.
  ds.Prior();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), static_cast<int32_t>(seen - 1));
}

TEST(IBBuffer, LastFetchesEverythingAndAnEmptyCursorHasNoRecord) {
  TCountingDataSet ds(2500);
  ds.Open();
  ds.Last();
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2500);
  // Last sets Eof by itself, with no further Next.
  EXPECT_TRUE(ds.Eof());

  TCountingDataSet empty(0);
  empty.Open();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.Bof() && empty.Eof());
  // With no record, reading a field gives null instead of throwing.
  EXPECT_TRUE(empty.FieldByName("ID").IsNull());
  EXPECT_FALSE(empty.Locate("ID", Variant(1), {}));
}

// Gives each test a fresh buffer of three rows, in order neither by CODE (3, 1, 2) nor by NAME, so
// an index has to move them. The fields must be defined before CreateDataSet.
class IBBufferDataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    ds.FieldDefs().Add("CODE", db::TFieldType::ftSmallint);
    ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 10);
    ds.CreateDataSet();
    ds.AppendRecord({Variant(3), Variant("carol")});
    ds.AppendRecord({Variant(1), Variant("Alice")});
    ds.AppendRecord({Variant(2), Variant("bob")});
  }
  ib::TIBBufferDataSet ds{nullptr};
};

TEST_F(IBBufferDataSetTest, AppendRecordConvertsOrAppendsNothing) {
  // The text converts to the field's Smallint, and the field without a value becomes null.
  ds.AppendRecord({Variant("4")});
  EXPECT_EQ(ds.FieldByName("CODE").Value(), Variant(4));
  EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
  // 40000 is above 32767, the largest Smallint.
  EXPECT_THROW(ds.AppendRecord({Variant(40000), Variant("x")}), rtl::EConvertError);
  // The text has 12 characters for a field of 10; it is refused, not cut.
  EXPECT_THROW(ds.AppendRecord({Variant(5), Variant("far too long")}), rtl::EConvertError);
  // More values than fields is a database error, not a conversion error.
  EXPECT_THROW(ds.AppendRecord({Variant(5), Variant("x"), Variant(1)}), db::EDatabaseError);
  // Three rows from SetUp and the one good append: the refused calls left no partial row.
  EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(IBBufferDataSetTest, IndexOrdersTheBufferAndIsReported) {
  ds.IndexDefs().Add("BY_NAME", "NAME", {db::TIndexOption::ixCaseInsensitive});
  ds.SetIndexName("BY_NAME");
  std::vector<std::string> names;
  for (ds.First(); !ds.Eof(); ds.Next())
    names.push_back(ds.FieldByName("NAME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "bob", "carol"}));
  EXPECT_EQ(ds.CurrentIndexName(), "BY_NAME");
  EXPECT_EQ(ds.CurrentIndexFieldNames(), "NAME");

  // Only a difference is tested, so the version may change by any amount.
  const uint64_t before = ds.LayoutVersion();
  ds.SetIndexFieldNames("CODE");
  EXPECT_NE(ds.LayoutVersion(), before); // holders of index descriptions rebuild
  ds.First();
  EXPECT_EQ(ds.FieldByName("CODE").AsInteger(), 1);
  // Ordering by field names replaces the named index, so no index name is reported any more.
  EXPECT_EQ(ds.CurrentIndexName(), "");
  EXPECT_THROW(ds.SetIndexName("NOPE"), db::EDatabaseError);
}

} // namespace
