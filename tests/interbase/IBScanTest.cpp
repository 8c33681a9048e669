// The buffered data set's scan for text equal byte for byte: keys shorter than a word, of one
// or two words and longer, rows that differ from the key in one byte anywhere, Null and empty
// values, and matches in later batches; the fields of a search resolved again when the data set
// reopens with other fields, and keys of more fields than a matcher keeps in place.
#include <quorvel/interbase/IBCustomDataSet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using rtl::Variant;

TEST(IBScan, FindsTheFirstRowEqualByteForByte) {
  const std::string long40(40, 'x');
  // Row values in buffer order; Null is the absent optional.
  const std::vector<std::optional<std::string>> rows = {std::nullopt,
                                                        "",
                                                        "a",
                                                        "ab",
                                                        "abc",
                                                        "abcdefg",
                                                        "abcdefgh",
                                                        "abcdefgX",
                                                        "Xbcdefgh",
                                                        "abcdefghijklmno",
                                                        "abcdefghijklmnoX",
                                                        "abcdefghijklmnop",
                                                        "abcdefghXjklmnop",
                                                        long40 + "!",
                                                        long40,
                                                        "abcdefghijklmnop",
                                                        "a\0b"};
  ib::TIBBufferDataSet ds(nullptr);
  ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
  ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 60);
  ds.CreateDataSet();
  for (size_t i = 0; i < rows.size(); ++i)
    ds.AppendRecord({Variant(static_cast<int32_t>(i)), rows[i] ? Variant(*rows[i]) : rtl::Null()});
  ds.AppendRecord({Variant(99), Variant(std::string("a\0b", 3))});

  struct Case {
    std::string Key;
    int Id; // -1: not found
  } cases[] = {
      {"", 1}, // the empty value, not the Null before it
      {"a", 2},
      {"ab", 3},
      {"abc", 4},
      {"abd", -1},
      {"abcdefg", 5},
      {"abcdefgh", 6},
      {"abcdefgX", 7},
      {"Xbcdefgh", 8},
      {"abcdefgY", -1},
      {"abcdefghijklmno", 9},
      {"abcdefghijklmnoX", 10},
      {"abcdefghijklmnop", 11},
      {"abcdefghXjklmnop", 12},
      {"abcdefghYjklmnop", -1},
      {long40, 14},
      {long40 + "!", 13},
      {std::string(20, 'x') + "y" + std::string(19, 'x'), -1},
      {std::string("a\0b", 3), 99},
      {"abcdefghijklmnopq", -1},
  };
  for (const Case& c : cases) {
    ds.First();
    const bool found = ds.Locate("NAME", Variant(c.Key), {});
    EXPECT_EQ(found, c.Id >= 0) << "[" << c.Key << "]";
    if (found && c.Id >= 0) {
      EXPECT_EQ(ds.FieldByName("ID").AsInteger(), c.Id) << "[" << c.Key << "]";
    }
  }
  EXPECT_TRUE(ds.Locate("NAME", rtl::Null(), {}));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 0);
}

// Rows made a batch at a time; the key sits in a later batch, after rows of its length.
class TBatchedNames : public ib::TIBCustomDataSet {
public:
  explicit TBatchedNames(size_t Total) : ib::TIBCustomDataSet(nullptr), Total_(Total) {}
  ~TBatchedNames() override { Close(); }

protected:
  void OpenCursor() override {
    FieldDefs().Clear();
    FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
    FieldDefs().Add("N", db::TFieldType::ftInteger);
    Made_ = 0;
  }
  bool FetchRows(size_t MaxRows) override {
    for (size_t i = 0; i < MaxRows && Made_ < Total_; ++i, ++Made_) {
      char name[32];
      std::snprintf(name, sizeof name, "Customer %07zu", Made_);
      std::vector<Variant> row{Variant(std::string(name)), Variant(static_cast<int32_t>(Made_))};
      AppendRow(row);
    }
    return Made_ < Total_;
  }

private:
  size_t Total_;
  size_t Made_ = 0;
};

TEST(IBScan, ContinuesIntoLaterBatchesAndChecksTheOtherFields) {
  const size_t total = ib::TIBCustomDataSet::BatchSize * 2 + 10;
  TBatchedNames ds(total);
  ds.Open();
  for (size_t at : {size_t{0}, ib::TIBCustomDataSet::BatchSize - 1, ib::TIBCustomDataSet::BatchSize,
                    total - 1}) {
    char name[32];
    std::snprintf(name, sizeof name, "Customer %07zu", at);
    ASSERT_TRUE(ds.Locate("NAME", Variant(std::string(name)), {})) << name;
    EXPECT_EQ(ds.RecNo(), static_cast<int64_t>(at) + 1);
    // The second field decides: the name matches, the number does not.
    EXPECT_FALSE(
        ds.Locate("NAME;N", rtl::VarArrayOf({Variant(std::string(name)), Variant(-1)}), {}));
    EXPECT_TRUE(ds.Locate(
        "NAME;N", rtl::VarArrayOf({Variant(std::string(name)), Variant(static_cast<int32_t>(at))}),
        {}));
  }
  EXPECT_FALSE(ds.Locate("NAME", Variant("Customer 9999999"), {}));
}

// A field list Locate resolved once is resolved again after the data set reopened with its
// fields in other places: the same names find by the new fields, and a name now gone raises.
TEST(IBScan, TheFieldsOfASearchFollowTheDataSetAcrossAReopen) {
  ib::TIBBufferDataSet ds(nullptr);
  ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
  ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
  ds.CreateDataSet();
  ds.AppendRecord({Variant(1), Variant("Ada")});
  ds.AppendRecord({Variant(2), Variant("Bob")});
  ASSERT_TRUE(ds.Locate("NAME", Variant("Bob"), {}));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);

  ds.Close();
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
  ds.FieldDefs().Add("CITY", db::TFieldType::ftString, 20);
  ds.CreateDataSet();
  ds.AppendRecord({Variant("Cy"), Variant("Bob")});
  ds.AppendRecord({Variant("Bob"), Variant("Rome")});
  ASSERT_TRUE(ds.Locate("NAME", Variant("Bob"), {}));
  EXPECT_EQ(ds.FieldByName("CITY").AsString(), "Rome");
  EXPECT_THROW(ds.Locate("ID", Variant(2), {}), db::EDatabaseError);
  // A failed resolution keeps nothing: the list resolved before still answers.
  EXPECT_THROW(ds.Locate("NAME;ID", rtl::VarArrayOf({Variant("Bob"), Variant(2)}), {}),
               db::EDatabaseError);
  ASSERT_TRUE(ds.Locate("NAME", Variant("Cy"), {}));
  EXPECT_EQ(ds.FieldByName("CITY").AsString(), "Bob");
}

// Keys of one to four fields, past the parts a matcher keeps in place: every part decides.
TEST(IBScan, KeysOfManyFieldsMatchOnEveryField) {
  ib::TIBBufferDataSet ds(nullptr);
  for (const char* name : {"A", "B", "C", "D"})
    ds.FieldDefs().Add(name, db::TFieldType::ftInteger);
  ds.CreateDataSet();
  ds.AppendRecord({Variant(1), Variant(2), Variant(3), Variant(4)});
  ds.AppendRecord({Variant(1), Variant(2), Variant(3), Variant(5)});
  ds.AppendRecord({Variant(1), Variant(2), Variant(6), Variant(5)});
  struct Case {
    const char* Fields;
    std::vector<Variant> Key;
    int64_t RecNo; // 0: not found
  } cases[] = {
      {"A", {Variant(1)}, 1},
      {"A;B;C", {Variant(1), Variant(2), Variant(6)}, 3},
      {"A;B;C;D", {Variant(1), Variant(2), Variant(3), Variant(5)}, 2},
      {"A;B;C;D", {Variant(1), Variant(2), Variant(6), Variant(4)}, 0},
      {"D;C;B;A", {Variant(5), Variant(6), Variant(2), Variant(1)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fields);
    ds.First();
    const Variant key = c.Key.size() == 1 ? c.Key[0] : rtl::VarArrayOf(c.Key);
    EXPECT_EQ(ds.Locate(c.Fields, key, {}), c.RecNo > 0);
    EXPECT_EQ(ds.RecNo(), c.RecNo > 0 ? c.RecNo : 1);
  }
}

} // namespace
