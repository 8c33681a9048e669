// Locate on a buffer known to be in the order of the located fields searches by halves: every
// answer equals the scan's over the same rows in the same order, more rows are fetched only
// while every buffered row sorts before the key, and appending a row out of the order makes
// the order unknown (the scan answers again).
#include <quorvel/interbase/IBCustomDataSet.h>

#include <quorvel/db/Compare.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using rtl::Null;
using rtl::VarArrayOf;
using rtl::Variant;
using LO = db::TLocateOption;

// Rows (ID, LAST, FIRST, AGE), Nulls and duplicates included; names that differ only past the
// first word, past the second and inside a letter of more than one byte.
const std::vector<std::vector<Variant>> People = {
    {Variant(1), Variant("Müller"), Variant("Karl"), Variant(45)},
    {Variant(2), Null(), Variant("Nobody"), Null()},
    {Variant(3), Variant("Abel"), Variant("Zoe"), Variant(30)},
    {Variant(4), Variant("Müller"), Variant("Anna"), Variant(45)},
    {Variant(5), Variant("Schmidt"), Null(), Variant(60)},
    {Variant(6), Variant("Abel"), Variant("Anna"), Variant(30)},
    {Variant(7), Variant("Müllerin"), Variant("Eva"), Variant(22)},
    {Variant(8), Null(), Variant("Anna"), Variant(22)},
    {Variant(9), Variant("Schmidt"), Variant("Anna"), Variant(60)},
    {Variant(10), Variant("müller"), Variant("Karl"), Variant(45)},
    {Variant(11), Variant(""), Variant("Empty"), Variant(1)},
    {Variant(12), Variant("Mxllerinnen"), Variant("Ida"), Variant(50)},
    {Variant(13), Variant("Schmidt-Rottluff-Heckel"), Variant("Otto"), Variant(70)},
    {Variant(14), Variant("Schmidt-Rottluff-Hecke"), Variant("Otto"), Variant(70)},
    {Variant(15), Variant("Schmidt-Rottluff-Heckel und Söhne"), Variant("Max"), Variant(71)},
    {Variant(16), Variant("Schmidt-Rottluff-Heckel und Sohne"), Variant("Max"), Variant(71)},
};

void Define(ib::TIBBufferDataSet& Ds) {
  Ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
  Ds.FieldDefs().Add("LAST", db::TFieldType::ftString, 40);
  Ds.FieldDefs().Add("FIRST", db::TFieldType::ftString, 20);
  Ds.FieldDefs().Add("AGE", db::TFieldType::ftInteger);
  Ds.CreateDataSet();
}

struct Search {
  const char* Fields;
  Variant Values;
  db::TLocateOptions Options;
};

const std::vector<Search>& Searches() {
  static const std::vector<Search> searches = {
      {"LAST", Variant("Müller"), {}},
      {"LAST", Variant("müller"), {}},
      {"LAST", Variant("Abel"), {}},
      {"LAST", Variant("Schmidt"), {}},
      {"LAST", Variant(""), {}},
      {"LAST", Null(), {}},
      {"LAST", Variant("Aaron"), {}},  // before every name
      {"LAST", Variant("Maier"), {}},  // between
      {"LAST", Variant("Zander"), {}}, // after every name
      {"LAST", Variant("Müllerin"), {}},
      {"LAST", Variant("Mxllerinnen"), {}},
      {"LAST", Variant("Mxllerinnem"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Hecke"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Heckel"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Heckem"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Heckel und Söhne"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Heckel und Sohne"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Heckel und S"), {}},
      {"LAST", Variant("Schmidt-Rottluff-Heckel und S"), {LO::loPartialKey}},
      {"LAST", Variant("Schmidt-Rottluff-H"), {LO::loPartialKey}},
      {"LAST", Variant("Schmidt-Rottluff-Heckel und Sö"), {LO::loPartialKey}},
      {"LAST", Variant("Mx"), {LO::loPartialKey}},
      {"LAST", Variant("Mül"), {LO::loPartialKey}},
      {"LAST", Variant("Müller"), {LO::loPartialKey}},
      {"LAST", Variant("S"), {LO::loPartialKey}},
      {"LAST", Variant("X"), {LO::loPartialKey}},
      {"LAST", Variant("müller"), {LO::loCaseInsensitive}},
      {"LAST;FIRST", VarArrayOf({"Müller", "Karl"}), {}},
      {"LAST;FIRST", VarArrayOf({"Müller", "Bert"}), {}},
      {"LAST;FIRST", VarArrayOf({"Schmidt", Null()}), {}},
      {"LAST;FIRST", VarArrayOf({Null(), "Anna"}), {}},
      {"LAST;FIRST", VarArrayOf({"Abel", "An"}), {LO::loPartialKey}},
      {"LAST;FIRST", VarArrayOf({"Ab", "Anna"}), {LO::loPartialKey}},
      {"LAST;FIRST", VarArrayOf({"Mül", "Eva"}), {LO::loPartialKey}}, // not one run
      {"FIRST", Variant("Anna"), {}},
      {"AGE", Variant(45), {}},
      {"AGE", Variant(46), {}},
      {"AGE", Null(), {}},
      {"AGE;LAST", VarArrayOf({30, "Abel"}), {}},
  };
  return searches;
}

// The ID Locate finds, or 0.
int32_t Found(ib::TIBBufferDataSet& Ds, const Search& S) {
  Ds.First();
  return Ds.Locate(S.Fields, S.Values, S.Options) ? Ds.FieldByName("ID").AsInteger() : 0;
}

TEST(IBSortedSearch, AnswersAsTheScanOverTheSameOrder) {
  const char* orders[] = {"LAST", "LAST;FIRST", "AGE;LAST", "FIRST;LAST"};
  for (const char* order : orders) {
    for (bool descending : {false, true}) {
      ib::TIBBufferDataSet sorted(nullptr);
      Define(sorted);
      for (const auto& row : People)
        sorted.AppendRecord(row);
      if (descending) {
        sorted.IndexDefs().Add("BY", order, {db::TIndexOption::ixDescending});
        sorted.SetIndexName("BY");
      } else {
        sorted.SetIndexFieldNames(order);
      }
      // The scan's data set: the same rows in the same order, with no order known.
      ib::TIBBufferDataSet scanned(nullptr);
      Define(scanned);
      // The buffer's order is the platform's: its leading field never goes against
      // db::CompareValues, bytes compared unsigned.
      const db::TField& lead = sorted.FieldByName(db::SplitFieldNames(order).front());
      std::vector<Variant> row(4);
      Variant before;
      for (sorted.First(); !sorted.Eof(); sorted.Next()) {
        for (int f = 0; f < 4; ++f)
          row[static_cast<size_t>(f)] = sorted.Fields(f).Value();
        if (!before.IsEmpty()) {
          const int c = db::CompareValues(before, lead.Value());
          EXPECT_TRUE(descending ? c >= 0 : c <= 0)
              << order << ": " << before.ToDisplay() << " then " << lead.Value().ToDisplay();
        }
        before = lead.Value();
        scanned.AppendRecord(row);
      }
      for (const Search& s : Searches())
        EXPECT_EQ(Found(sorted, s), Found(scanned, s))
            << order << (descending ? " desc: " : ": ") << s.Fields << " " << s.Values.ToDisplay()
            << " options " << s.Options.Contains(LO::loPartialKey)
            << s.Options.Contains(LO::loCaseInsensitive);
    }
  }
}

TEST(IBSortedSearch, AnAppendOutOfOrderMakesTheOrderUnknown) {
  ib::TIBBufferDataSet ds(nullptr);
  Define(ds);
  ds.SetIndexFieldNames("LAST");
  ds.AppendRecord({Variant(1), Variant("Berg")});
  ds.AppendRecord({Variant(2), Variant("Berg")}); // equal keys keep the order
  ds.AppendRecord({Variant(3), Variant("Cole")});
  ds.First();
  ASSERT_TRUE(ds.Locate("LAST", Variant("Berg"), {}));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
  ds.AppendRecord({Variant(4), Variant("Adam")}); // sorts before the row above it
  for (const char* name : {"Adam", "Berg", "Cole"}) {
    ds.First();
    EXPECT_TRUE(ds.Locate("LAST", Variant(name), {})) << name;
  }
}

// Names N000001... made a batch at a time, in order, declared ordered by NAME.
class TOrderedNames : public ib::TIBCustomDataSet {
public:
  explicit TOrderedNames(size_t Total) : ib::TIBCustomDataSet(nullptr), Total_(Total) {}
  ~TOrderedNames() override { Close(); }
  size_t Batches = 0;

protected:
  void OpenCursor() override {
    FieldDefs().Clear();
    FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
    SetBufferOrder({{0, false, false}});
    Made_ = 0;
  }
  bool FetchRows(size_t MaxRows) override {
    ++Batches;
    for (size_t i = 0; i < MaxRows && Made_ < Total_; ++i) {
      ++Made_;
      std::vector<Variant> row{Variant(Name(Made_))};
      AppendRow(row);
    }
    return Made_ < Total_;
  }

public:
  static std::string Name(size_t I) {
    char text[32];
    std::snprintf(text, sizeof text, "N%06zu", I);
    return text;
  }

private:
  size_t Total_;
  size_t Made_ = 0;
};

TEST(IBSortedSearch, FetchesOnlyWhileEveryBufferedRowSortsBeforeTheKey) {
  const size_t batch = ib::TIBCustomDataSet::BatchSize;
  TOrderedNames ds(batch * 4);
  ds.Open();
  ASSERT_EQ(ds.Batches, 1u);
  // Absent, but inside the first batch: nothing more is fetched.
  EXPECT_FALSE(ds.Locate("NAME", Variant(TOrderedNames::Name(10) + "x"), {}));
  EXPECT_EQ(ds.Batches, 1u);
  // In the third batch: fetched up to it.
  ASSERT_TRUE(ds.Locate("NAME", Variant(TOrderedNames::Name(batch * 2 + 5)), {}));
  EXPECT_EQ(ds.RecNo(), static_cast<int64_t>(batch * 2 + 5));
  EXPECT_EQ(ds.Batches, 3u);
  // After the last: everything.
  EXPECT_FALSE(ds.Locate("NAME", Variant("Z"), {}));
  EXPECT_EQ(ds.FetchedCount(), static_cast<int64_t>(batch * 4));
  EXPECT_EQ(ds.RecNo(), static_cast<int64_t>(batch * 2 + 5)); // the record stays
}

} // namespace
