// The InterBase find unit: the exact Locate call each search makes, checked on a data set that
// records it, and the results on real buffered rows, fallback to the base search included.
#include "support/MemoryDataSet.h"
#include "support/ModuleFindChecks.h"
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBCustomDataSet.h>

#include <gtest/gtest.h>

namespace {

// Every operation the unit's classes list as virtual can be overridden by a descendant.
static_assert(sizeof(qvtest::TOverridesEveryIndexOperation<QvlIBSet::TQVIBFindIndex>) > 0);
static_assert(sizeof(qvtest::TOverridesEveryPanelOperation<QvlIBSet::TQVIBFindPanel>) > 0);
static_assert(sizeof(qvtest::TOverridesEveryDialogOperation<QvlIBSet::TQVIBFindDialog>) > 0);

using rtl::VarArrayOf;
using rtl::Variant;
using LO = db::TLocateOption;

// An InterBase data set (a descendant of the family's class) that records each Locate and
// then performs it.
class TRecordingIBDataSet : public ib::TIBBufferDataSet {
public:
  using ib::TIBBufferDataSet::TIBBufferDataSet;
  struct Call {
    std::string KeyFields;
    Variant KeyValues;
    db::TLocateOptions Options;
  };
  std::vector<Call> Calls;
  // When set, the current index the data set reports, whatever orders its buffer.
  std::string ReportedIndexFields;
  std::string CurrentIndexFieldNames() const override {
    return ReportedIndexFields.empty() ? ib::TIBBufferDataSet::CurrentIndexFieldNames()
                                       : ReportedIndexFields;
  }
  void Report(const std::string& Fields) {
    ReportedIndexFields = Fields;
    IndexChanged();
  }
  bool Locate(const std::string& KeyFields, const Variant& KeyValues,
              db::TLocateOptions Options) override {
    Calls.push_back({KeyFields, KeyValues, Options});
    return ib::TIBBufferDataSet::Locate(KeyFields, KeyValues, Options);
  }
};

// A data set of another family that notices a Locate.
class TOtherFamily : public qvtest::TMemoryDataSet {
public:
  int Locates = 0;
  bool Locate(const std::string& F, const Variant& V, db::TLocateOptions O) override {
    ++Locates;
    return qvtest::TMemoryDataSet::Locate(F, V, O);
  }
};

class IBFind : public ::testing::Test {
protected:
  void SetUp() override {
    ds.FieldDefs().Add("LAST", db::TFieldType::ftString, 20);
    ds.FieldDefs().Add("FIRST", db::TFieldType::ftString, 20);
    ds.FieldDefs().Add("AGE", db::TFieldType::ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({"Meyer", "Anna", 31});
    ds.AppendRecord({"Müller", "Jörg", 45});
    ds.AppendRecord({"Müller", "Karl", 45});
    ds.AppendRecord({"Schmidt", "Eva", 28});
    // Case-insensitive on LAST only; AGE is flagged too but is no text.
    db::TIndexDef& def = ds.IndexDefs().Add("NAMES", "LAST;FIRST;AGE", {});
    def.CaseInsFields = "LAST;AGE";
    ds.SetIndexName("NAMES");
    panel.SetDataSet(&ds);
    ds.Calls.clear();
  }
  QvlIBSet::TQVIBFindIndex& Index() {
    return static_cast<QvlIBSet::TQVIBFindIndex&>(panel.FindIndex());
  }
  std::string First() { return ds.FieldByName("FIRST").AsString(); }

  TRecordingIBDataSet ds{nullptr};
  QvlIBSet::TQVIBFindPanel panel{nullptr};
};

TEST_F(IBFind, EachSearchMakesOneLocateWithTheseArguments) {
  struct Case {
    const char* Name;
    Variant Values;
    bool Exact;
    const char* KeyFields;
    Variant KeyValues;
    db::TLocateOptions Options;
  } cases[] = {
      {"one value is passed as itself",
       VarArrayOf({"Meyer"}),
       true,
       "LAST;",
       "Meyer",
       {LO::loCaseInsensitive}},
      {"three values: the whole array",
       VarArrayOf({"müller", "Karl", 45}),
       true,
       "LAST;FIRST;AGE;",
       VarArrayOf({"müller", "Karl", 45}),
       {LO::loCaseInsensitive}},
      {"two of three: the third's flag is not read",
       VarArrayOf({"Müller", "Jörg"}),
       true,
       "LAST;FIRST;",
       VarArrayOf({"Müller", "Jörg"}),
       {LO::loCaseInsensitive}},
      {"empty array", VarArrayOf({}), true, "", VarArrayOf({}), {}},
      {"empty array, nearest", VarArrayOf({}), false, "", VarArrayOf({}), {LO::loPartialKey}},
      {"nearest adds the partial key",
       VarArrayOf({"Sch"}),
       false,
       "LAST;",
       "Sch",
       {LO::loCaseInsensitive, LO::loPartialKey}},
  };
  for (const Case& c : cases) {
    ds.Calls.clear();
    Index().TableFindKey(c.Values, c.Exact);
    ASSERT_EQ(ds.Calls.size(), 1u) << c.Name;
    EXPECT_EQ(ds.Calls[0].KeyFields, c.KeyFields) << c.Name;
    EXPECT_EQ(ds.Calls[0].KeyValues, c.KeyValues) << c.Name;
    EXPECT_EQ(ds.Calls[0].Options, c.Options) << c.Name;
  }
}

TEST_F(IBFind, ACaseFlagOnAFieldThatDoesNotCompareByCaseIsIgnored) {
  ds.IndexDefs().Add("BY_AGE", "AGE", {db::TIndexOption::ixCaseInsensitive});
  ds.SetIndexName("BY_AGE");
  ds.Calls.clear();
  EXPECT_TRUE(Index().FindKey(VarArrayOf({45})));
  ASSERT_EQ(ds.Calls.size(), 1u);
  EXPECT_TRUE(ds.Calls[0].Options.Empty());
}

TEST_F(IBFind, FindKeyAnswersWhatLocateFindsAndNothingElseIsTried) {
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"MÜLLER", "Karl"}))); // LAST compares without case
  EXPECT_EQ(First(), "Karl");
  // One case-insensitive field makes the whole Locate case-insensitive, FIRST included.
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"Müller", "jörg"})));
  EXPECT_EQ(First(), "Jörg");
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Müller", "Kurt"})));
  EXPECT_EQ(First(), "Jörg");
  EXPECT_EQ(ds.Calls.size(), 3u);
}

TEST_F(IBFind, FindNearestUsesAPartialKeyAndFallsBackToTheBaseSearch) {
  Index().FindNearest(VarArrayOf({"schm"}));
  EXPECT_EQ(First(), "Eva");
  EXPECT_EQ(ds.Calls.size(), 1u);

  // No record starts with "Mo": Locate answers false and the base goes to the nearest key.
  Index().FindNearest(VarArrayOf({"Mo"}));
  EXPECT_EQ(ds.Calls.size(), 2u);
  EXPECT_EQ(First(), "Jörg");

  Index().FindNearest(VarArrayOf({"Zimmer"}));
  EXPECT_EQ(First(), "Eva"); // past every key: the last record
}

TEST_F(IBFind, OtherFamiliesAndNoDataSetGetTheBaseSearch) {
  TOtherFamily other;
  other.FieldDefs().Add("LAST", db::TFieldType::ftString, 20);
  other.Rows = {{"Alpha"}, {"Beta"}};
  other.SetIndexFieldNames("LAST");
  other.Open();
  panel.SetDataSet(&other);
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"Beta"})));
  EXPECT_EQ(other.FieldByName("LAST").AsString(), "Beta");
  Index().FindNearest(VarArrayOf({"A"}));
  EXPECT_EQ(other.FieldByName("LAST").AsString(), "Alpha");
  EXPECT_EQ(other.Locates, 0);

  panel.SetDataSet(nullptr);
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Beta"})));
  EXPECT_NO_THROW(Index().FindNearest(VarArrayOf({"Beta"})));
  EXPECT_TRUE(ds.Calls.empty());
}

// A descendant of the find index sees one fetch of an index field per value, in the rounds
// before the one Locate, and none for an empty array.
TEST_F(IBFind, EachValueFetchesItsIndexFieldOnce) {
  std::vector<std::string> log;
  qvtest::TRecordingFindIndex<QvlIBSet::TQVIBFindIndex> index(log);
  index.SetDataSet(&ds);
  struct Case {
    const char* Name;
    Variant Values;
    bool Exact;
    size_t Fetches;
  } cases[] = {
      {"an empty array", VarArrayOf({}), true, 0},
      {"an empty array, nearest", VarArrayOf({}), false, 0},
      {"one value", VarArrayOf({"Meyer"}), true, 1},
      {"two of three", VarArrayOf({"Müller", "Jörg"}), true, 2},
      {"three, nearest", VarArrayOf({"Müller", "Karl", 45}), false, 3},
  };
  for (const Case& c : cases) {
    log.clear();
    ds.Calls.clear();
    index.TableFindKey(c.Values, c.Exact);
    EXPECT_EQ(log, qvtest::Fetches(c.Fetches)) << c.Name;
    EXPECT_EQ(ds.Calls.size(), 1u) << c.Name;
  }
  log.clear();
  EXPECT_TRUE(index.FindKey(VarArrayOf({"Müller", "Karl"})));
  EXPECT_EQ(log, qvtest::Fetches(2)) << "FindKey fetches nothing of its own";
}

// The searches test and search the member DataSet, whatever a descendant's GetDataSet answers.
TEST_F(IBFind, TheSearchesReadTheMemberDataSetNotTheVirtual) {
  std::vector<std::string> log;
  qvtest::TRecordingFindIndex<QvlIBSet::TQVIBFindIndex> index(log);
  index.DataSetAnswer = nullptr;
  index.SetDataSet(&ds);
  ds.Calls.clear();
  index.FindKey(VarArrayOf({}));
  index.FindNearest(VarArrayOf({}));
  EXPECT_EQ(ds.Calls.size(), 2u) << "Locate ran on the member's data set";

  qvtest::TRecordingFindIndex<QvlIBSet::TQVIBFindIndex> unbound(log);
  unbound.DataSetAnswer = &ds;
  ds.Calls.clear();
  EXPECT_FALSE(unbound.FindKey(VarArrayOf({"Meyer"})));
  EXPECT_TRUE(ds.Calls.empty()) << "no member, no InterBase search";
}

TEST_F(IBFind, BadInputFailsBeforeOrInsteadOfLocate) {
  EXPECT_THROW(Index().FindKey(Variant("Meyer")), rtl::EVariantError);
  EXPECT_TRUE(ds.Calls.empty());

  // An index naming a field the data set lacks: the position is named, Locate is not called.
  ds.Report("LAST;NICKNAME");
  try {
    Index().FindKey(VarArrayOf({"Meyer", "Ann"}));
    FAIL() << "no error";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("[1]"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("NICKNAME"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(ds.Calls.empty());
}

TEST(IBFactories, MakeANewObjectOfTheUnitsClassEachTime) {
  QvlIBSet::TQVIBFindPanel panel(nullptr);
  qvtest::ExpectNewFindIndexes<QvlIBSet::TQVIBFindIndex>(panel);

  QvlIBSet::TQVIBFindDialog dialog(nullptr);
  qvtest::ExpectNewInnerComponents<QvlIBSet::TQVIBFindIndex>(dialog, "TIBFindComponent");
  EXPECT_EQ(dialog.FieldsSetClass(), Qvlset::TDBFindDialog::ClassInfo()); // the base's answer
}

TEST(IBDialog, SearchesThroughItsInnerComponent) {
  ib::TIBBufferDataSet ds(nullptr);
  ds.FieldDefs().Add("CODE", db::TFieldType::ftString, 5);
  ds.CreateDataSet();
  for (const char* code : {"AB", "AC", "BD"})
    ds.AppendRecord({code});
  ds.SetIndexFieldNames("CODE");
  QvlIBSet::TQVIBFindDialog dialog(nullptr);
  qvtest::ExpectDialogSearchesCodes(dialog, ds);
}

} // namespace
