// The client data set find unit: the calls each native search makes (SetKey, one assignment per
// index field in index order, then GotoKey or GotoNearest), checked on a data set that records
// them, and the results on real client data sets, the ending of key editing on failure
// included.
#include "support/MemoryDataSet.h"
#include "support/ModuleFindChecks.h"
#include <quorvel/QuorvelClient7/QvlClientSet.h>
#include <quorvel/clientdata/ClientDataSet.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every operation the unit's classes list as virtual can be overridden by a descendant.
static_assert(sizeof(qvtest::TOverridesEveryIndexOperation<QvlClientSet::TQVClientFindIndex>) > 0);
// sizeof needs a complete type, so each of these lines makes the compiler instantiate the helper
// for one class. The size is never 0, so the assertion cannot fail by its value, only by the
// instantiation not compiling.
static_assert(sizeof(qvtest::TOverridesEveryPanelOperation<QvlClientSet::TQVClientFindPanel>) > 0);
static_assert(sizeof(qvtest::TOverridesEveryDialogOperation<QvlClientSet::TQVClientFindDialog>) >
              0);

using db::TDataSetState;
using db::TFieldType;
using rtl::Null;
using rtl::VarArrayOf;
using rtl::Variant;
using Log = std::vector<std::string>;

// A direct descendant of TCustomClientDataSet that logs the calls a search makes and then
// performs them. It can report an index of its own choosing to the find index.
class TRecordingClientDataSet : public cds::TCustomClientDataSet {
public:
  using cds::TCustomClientDataSet::TCustomClientDataSet;
  // Shared with the recording find index in some tests, so that index calls and data set calls
  // stand in one log in the order they happened.
  Log Calls;
  // Unset means the real index is reported. Set to an empty string means an index with no fields,
  // which is a different case.
  std::optional<std::string> ReportedIndexFields;

  // Changes only what the find index is told. The data set keeps its own order, so after
  // Report("LAST;AGE") the records still run by LAST;FIRST. The fields are stored before
  // IndexChanged, so a reader called from there already gets the new ones.
  void Report(const std::string& Fields) {
    ReportedIndexFields = Fields;
    IndexChanged();
  }
  std::string CurrentIndexFieldNames() const override {
    return ReportedIndexFields ? *ReportedIndexFields
                               : cds::TCustomClientDataSet::CurrentIndexFieldNames();
  }
  // A reported index has no name, so the name of the real index is never paired with fields that
  // are not its own.
  std::string CurrentIndexName() const override {
    return ReportedIndexFields ? std::string() : cds::TCustomClientDataSet::CurrentIndexName();
  }
  // This override and the ones below log before they call the base, so a call that then throws is
  // still in the log.
  void SetKey() override {
    Calls.push_back("SetKey");
    cds::TCustomClientDataSet::SetKey();
  }
  bool GotoKey() override {
    Calls.push_back("GotoKey");
    return cds::TCustomClientDataSet::GotoKey();
  }
  void GotoNearest() override {
    Calls.push_back("GotoNearest");
    cds::TCustomClientDataSet::GotoNearest();
  }
  void SetFieldData(const db::TField& Field, const Variant& Value) override {
    // A text value shows in brackets and a Null without them, as in "LAST:=[Müller]" and
    // "FIRST:=Null", so an unfilled field cannot be taken for a text.
    Calls.push_back(Field.FieldName() + ":=" + Value.ToDisplay());
    cds::TCustomClientDataSet::SetFieldData(Field, Value);
  }
};

// People(LAST, FIRST, AGE) indexed on LAST;FIRST, read through a client find panel.
template <class TSet> class ClientFindOn : public ::testing::Test {
protected:
  void SetUp() override {
    ds.Rename("People");
    ds.FieldDefs().Add("LAST", TFieldType::ftString, 20);
    ds.FieldDefs().Add("FIRST", TFieldType::ftString, 20);
    ds.FieldDefs().Add("AGE", TFieldType::ftInteger);
    ds.CreateDataSet();
    // Karl is appended before Jörg, so the order of entry differs from the index order, and a
    // search that lands on Jörg as the first Müller must have followed the index. The Schmidt with
    // a Null FIRST is the one record that a search by last name alone can match exactly.
    for (const auto& [last, first, age] :
         std::vector<std::tuple<Variant, Variant, Variant>>{{"Meyer", "Anna", 31},
                                                            {"Müller", "Karl", 45},
                                                            {"Müller", "Jörg", 45},
                                                            {"Schmidt", Null(), 28},
                                                            {"Schmidt", "Eva", 28}}) {
      ds.Append();
      ds.FieldByName("LAST").SetValue(last);
      ds.FieldByName("FIRST").SetValue(first);
      ds.FieldByName("AGE").SetValue(age);
      ds.Post();
    }
    ds.SetIndexFieldNames("LAST;FIRST"); // Meyer Anna, Müller Jörg, Müller Karl, Schmidt -, Eva
    ds.First();
    panel.SetDataSet(&ds);
  }
  // The cast is unchecked. It relies on the panel making its find index of this class, which the
  // factory test at the end checks.
  QvlClientSet::TQVClientFindIndex& Index() {
    return static_cast<QvlClientSet::TQVClientFindIndex&>(panel.FindIndex());
  }
  // A Null FIRST reads as an empty string, so that record gives "Schmidt " with a trailing space,
  // and the expected texts must keep it.
  std::string Current() {
    return ds.FieldByName("LAST").AsString() + " " + ds.FieldByName("FIRST").AsString();
  }

  // Declared before the panel, so it is destroyed after it, and the panel never outlives the data
  // set it is attached to here.
  TSet ds{nullptr};
  QvlClientSet::TQVClientFindPanel panel{nullptr};
};

using ClientFindCalls = ClientFindOn<TRecordingClientDataSet>;
using ClientFind = ClientFindOn<cds::TClientDataSet>;

// ---- the calls

TEST_F(ClientFindCalls, EachSearchFillsTheKeyInIndexOrderAndGoesToIt) {
  struct Case {
    const char* Name;
    Variant Values;
    bool Exact;
    Log Expected;
  } cases[] = {
      {"one value: the second field is searched as Null",
       VarArrayOf({"Müller"}),
       true,
       {"SetKey", "LAST:=[Müller]", "FIRST:=Null", "GotoKey"}},
      {"as many values as fields",
       VarArrayOf({"Müller", "Karl"}),
       false,
       {"SetKey", "LAST:=[Müller]", "FIRST:=[Karl]", "GotoNearest"}},
      {"more values than fields: the extra is never assigned",
       VarArrayOf({"Müller", "Karl", 45, "more"}),
       true,
       {"SetKey", "LAST:=[Müller]", "FIRST:=[Karl]", "GotoKey"}},
      {"an empty array: every field Null",
       VarArrayOf({}),
       false,
       {"SetKey", "LAST:=Null", "FIRST:=Null", "GotoNearest"}},
  };
  // TableFindKey is called directly, with Exact choosing between GotoKey and GotoNearest. The
  // cases share one data set, so the log is emptied before each.
  for (const Case& c : cases) {
    ds.Calls.clear();
    Index().TableFindKey(c.Values, c.Exact);
    EXPECT_EQ(ds.Calls, c.Expected) << c.Name;
    // Browse is expected whether or not a record was found: in the first case no Müller has a Null
    // FIRST, so GotoKey finds nothing and key editing must still be over.
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse) << c.Name;
  }
}

TEST_F(ClientFindCalls, AnIndexWithNoFieldsSetsTheKeyAndGoesStraightToIt) {
  ds.Report("");
  ds.Calls.clear();
  EXPECT_EQ(Index().GetCount(), 0);
  // Nothing was assigned: the data set's own index is searched for a key of Nulls.
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Müller"})));
  Index().FindNearest(VarArrayOf({}));
  // The parentheses around Log{...} keep the commas inside the braces from being read as
  // separators of the macro's arguments.
  EXPECT_EQ(ds.Calls, (Log{"SetKey", "GotoKey", "SetKey", "GotoNearest"}));
}

TEST_F(ClientFindCalls, FindKeyAndFindNearestSearchNatively) {
  ds.Calls.clear();
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"Meyer", "Anna"})));
  // A single value is enough for a two-field index: FIRST is still assigned, as Null, so nothing
  // from the Anna search before it stays in the key.
  Index().FindNearest(VarArrayOf({"S"}));
  EXPECT_EQ(ds.Calls, (Log{"SetKey", "LAST:=[Meyer]", "FIRST:=[Anna]", "GotoKey", "SetKey",
                           "LAST:=[S]", "FIRST:=Null", "GotoNearest"}));
}

// A descendant of the find index sees the count taken after SetKey and then each index
// field fetched anew just before its assignment, whatever the number of values.
TEST_F(ClientFindCalls, TheCountAndEachIndexFieldAreFetchedInTurn) {
  // This index stands alone, outside the panel, and writes to the data set's own log. That is what
  // lets the test see a fetch fall between two assignments.
  qvtest::TRecordingFindIndex<QvlClientSet::TQVClientFindIndex> index(ds.Calls);
  index.SetDataSet(&ds);
  // The log of a single fetch. With two index fields a search holds three: one for the count, one
  // before LAST and one before FIRST. Taking the count before SetKey, or keeping a fetched field
  // for later, would change the sequence.
  const Log fetch = qvtest::Fetches(1);
  auto logOf = [&](std::initializer_list<Log> Parts) {
    Log all;
    for (const Log& part : Parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* Name;
    Variant Values;
    bool Exact;
    Log Expected;
  } cases[] = {
      {"an empty array", VarArrayOf({}), false,
       logOf({{"SetKey"}, fetch, fetch, {"LAST:=Null"}, fetch, {"FIRST:=Null"}, {"GotoNearest"}})},
      {"one value", VarArrayOf({"Müller"}), true,
       logOf({{"SetKey"}, fetch, fetch, {"LAST:=[Müller]"}, fetch, {"FIRST:=Null"}, {"GotoKey"}})},
      {"more values than fields", VarArrayOf({"Müller", "Karl", 45}), true,
       logOf(
           {{"SetKey"}, fetch, fetch, {"LAST:=[Müller]"}, fetch, {"FIRST:=[Karl]"}, {"GotoKey"}})},
  };
  for (const Case& c : cases) {
    ds.Calls.clear();
    if (c.Exact)
      index.FindKey(c.Values);
    else
      index.FindNearest(c.Values);
    EXPECT_EQ(ds.Calls, c.Expected) << c.Name;
  }
}

// The searches test and search the member DataSet, whatever a descendant's GetDataSet answers
// (here nothing, so that the index has no fields).
TEST_F(ClientFindCalls, TheSearchesReadTheMemberDataSetNotTheVirtual) {
  qvtest::TRecordingFindIndex<QvlClientSet::TQVClientFindIndex> index(ds.Calls);
  // Only the virtual answers nothing; the member is set by the next line. The two therefore
  // disagree, and the log shows which one each step asked.
  index.DataSetAnswer = nullptr;
  index.SetDataSet(&ds);
  ds.Calls.clear();
  index.FindKey(VarArrayOf({"Müller"}));
  // SetKey and GotoKey reach the data set through the member. The single fetch between them is the
  // count, which comes out as 0 through the virtual, so no field is assigned.
  EXPECT_EQ(ds.Calls, (Log{"SetKey", "IsUpdateDataSet", "IsUpdateIndex", "GotoKey"}));
}

TEST_F(ClientFindCalls, ValuesThatAreNoArrayTouchNothing) {
  // Starting on the last record makes a move visible: a search for "Meyer" that went ahead would
  // leave Schmidt Eva.
  ds.Last();
  ds.Calls.clear();
  EXPECT_THROW(Index().FindKey(Variant("Meyer")), rtl::EVariantError);
  EXPECT_THROW(Index().FindNearest(Null()), rtl::EVariantError);
  EXPECT_TRUE(ds.Calls.empty());
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Current(), "Schmidt Eva");
}

// After SetKey, any failure ends key editing (the data set is back in browse on its
// record) and the same exception reaches the caller; the fields before it have been assigned.
TEST_F(ClientFindCalls, AFailureAfterSetKeyEndsKeyEditingAndPassesOn) {
  // The array in the second case has bounds 1 to 2, so reading element 0 for LAST fails and only
  // SetKey is logged. In the first case "old" is refused for AGE before SetFieldData is reached,
  // so no AGE entry appears.
  struct Case {
    const char* Name;
    const char* Index;
    Variant Values;
    Log Expected;
    const char* Message; // a part of the message that reaches the caller
  } cases[] = {
      {"a field refuses its value",
       "LAST;AGE",
       VarArrayOf({"Meyer", "old"}),
       {"SetKey", "LAST:=[Meyer]"},
       "[AGE]"},
      {"an element cannot be read at its position",
       "LAST;FIRST",
       rtl::VarArrayCreate({{1, 2}}),
       {"SetKey"},
       "[0] out of bounds"},
      {"an index field with no field in the data set",
       "LAST;NICK",
       VarArrayOf({"Meyer", "x"}),
       {"SetKey", "LAST:=[Meyer]"},
       "[1]"},
  };
  for (const Case& c : cases) {
    ds.Report(c.Index);
    // First and Next lead to Müller Jörg, the second record in the data set's own order, so a
    // search that fell back to the first record would be noticed.
    ds.First();
    ds.Next();
    ds.Calls.clear();
    try {
      Index().FindKey(c.Values);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << c.Name << ": no failure";
    } catch (const rtl::Exception& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << c.Name << ": " << e.Message();
    }
    EXPECT_EQ(ds.Calls, c.Expected) << c.Name;
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse) << c.Name;
    EXPECT_EQ(Current(), "Müller Jörg") << c.Name << ": the record it was on";
  }
}

TEST_F(ClientFindCalls, TheFailuresKeepTheirKind) {
  ds.Report("AGE");
  EXPECT_THROW(Index().FindKey(VarArrayOf({"old"})), rtl::EConvertError);
  // The array runs from 1 to 1, so there is no element 0 to read for AGE, the only index field.
  EXPECT_THROW(Index().FindNearest(rtl::VarArrayCreate({{1, 1}})), rtl::EVariantError);
  ds.Report("NICK");
  EXPECT_THROW(Index().FindKey(VarArrayOf({1})), db::EDatabaseError);
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

TEST_F(ClientFindCalls, OtherFamiliesAndNoDataSetGetTheBaseSearch) {
  // Local to this test, while the panel is a member of the fixture and lives longer. Setting the
  // panel's data set to null further down also detaches it before this one is destroyed.
  qvtest::TMemoryDataSet other;
  other.FieldDefs().Add("LAST", TFieldType::ftString, 20);
  other.Rows = {{"Alpha"}, {"Beta"}};
  other.SetIndexFieldNames("LAST");
  other.Open();
  panel.SetDataSet(&other);
  ds.Calls.clear();
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"Beta"})));
  EXPECT_EQ(other.FieldByName("LAST").AsString(), "Beta");
  // The cursor is on Beta from the exact search, so reaching Alpha shows that the nearest search
  // moves backwards too.
  Index().FindNearest(VarArrayOf({"A"}));
  EXPECT_EQ(other.FieldByName("LAST").AsString(), "Alpha");

  panel.SetDataSet(nullptr);
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Beta"})));
  EXPECT_NO_THROW(Index().FindNearest(VarArrayOf({"Beta"})));
  EXPECT_TRUE(ds.Calls.empty()) << "SetKey is never called";
}

// ---- results on real client data sets

TEST_F(ClientFind, ExactSearchesAnswerWhatGotoKeyFinds) {
  struct Case {
    const char* Name;
    Variant Values;
    bool Found;
    const char* Current; // the record current afterwards
  } cases[] = {
      {"as many values as fields", VarArrayOf({"Müller", "Karl"}), true, "Müller Karl"},
      {"one value: the second field must be Null", VarArrayOf({"Schmidt"}), true, "Schmidt "},
      {"more values than fields", VarArrayOf({"Meyer", "Anna", "extra"}), true, "Meyer Anna"},
      // The base search would find Müller by the leading field alone; the native answer is final.
      {"one value, no record with the second field Null", VarArrayOf({"Müller"}), false,
       "Meyer Anna"},
      {"an empty array: a key of Nulls", VarArrayOf({}), false, "Meyer Anna"},
  };
  for (const Case& c : cases) {
    // Each case starts on Meyer Anna, which is why the searches that find nothing expect that
    // record: a failed search leaves the cursor where it was.
    ds.First();
    EXPECT_EQ(Index().FindKey(c.Values), c.Found) << c.Name;
    EXPECT_EQ(Current(), c.Current) << c.Name;
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse) << c.Name;
  }
}

TEST_F(ClientFind, NearestSearchesGoToTheFirstKeyNotBefore) {
  struct Case {
    const char* Name;
    Variant Values;
    const char* Current;
  } cases[] = {
      {"between keys", VarArrayOf({"N"}), "Schmidt "},
      {"the first field equal, the second Null", VarArrayOf({"Müller"}), "Müller Jörg"},
      {"an empty array: the first record", VarArrayOf({}), "Meyer Anna"},
      {"past the last key: the last record", VarArrayOf({"Zimmer"}), "Schmidt Eva"},
  };
  // In index order "N" falls after both Müllers, and the Schmidt with a Null FIRST comes before
  // Eva, so it is the one reached. For "Müller" the key is Müller with Null, which sorts just
  // before Müller Jörg.
  for (const Case& c : cases) {
    ds.First();
    ds.Next();
    Index().FindNearest(c.Values);
    EXPECT_EQ(Current(), c.Current) << c.Name;
  }
  // Zimmer matches no record, yet a search that is not exact answers true, so its result does not
  // tell whether the key exists.
  EXPECT_TRUE(Index().TableFindKey(VarArrayOf({"Zimmer"}), false)) << "whatever it reaches";
}

TEST_F(ClientFind, ACaseInsensitiveIndexFoldsTheKey) {
  ds.AddIndex("Names", "LAST;FIRST", {db::TIndexOption::ixCaseInsensitive});
  ds.SetIndexName("Names");
  // The case differs from the stored "Müller" and "Karl" in both fields, so the match needs
  // folding in each of them, the umlaut included.
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"MÜLLER", "karl"})));
  EXPECT_EQ(Current(), "Müller Karl");
  EXPECT_TRUE(Index().GetItem(0).CaseInsensitive) << "the base describes the defined index";
}

TEST_F(ClientFind, WithoutACurrentIndexTheDataSetRefusesAndKeyEditingEnds) {
  // Here the data set really has no index, unlike the recorder that only reports one without
  // fields while its own stays in use. There GotoKey answers false; here the search throws, and
  // the message names the data set.
  ds.SetIndexFieldNames("");
  ds.Last();
  EXPECT_EQ(Index().GetCount(), 0);
  try {
    Index().FindKey(VarArrayOf({"Meyer"}));
    FAIL() << "no failure";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("People"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Current(), "Schmidt Eva");
}

TEST_F(ClientFind, ThePanelSearchesWithTheTypedValues) {
  panel.SetKeyText(0, "Schmidt");
  panel.SetKeyText(1, "Eva");
  EXPECT_TRUE(panel.FindKey());
  EXPECT_EQ(Current(), "Schmidt Eva");
  // "Mo" sorts after Meyer and before Müller, so the nearest record is the first Müller, Jörg. The
  // second key is emptied so that "Eva" from the search before does not stay typed.
  panel.SetKeyText(0, "Mo");
  panel.SetKeyText(1, "");
  panel.FindNearest();
  EXPECT_EQ(Current(), "Müller Jörg");
}

TEST(ClientDialog, SearchesThroughItsInnerComponent) {
  cds::TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("CODE", TFieldType::ftString, 5);
  ds.CreateDataSet();
  // Entered out of order, so the index on CODE has to bring them to AB, AC, BD.
  for (const char* code : {"BD", "AC", "AB"}) {
    ds.Append();
    ds.Fields(0).SetValue(code);
    ds.Post();
  }
  ds.SetIndexFieldNames("CODE");
  QvlClientSet::TQVClientFindDialog dialog(nullptr);
  qvtest::ExpectDialogSearchesCodes(dialog, ds);
}

// ---- the factories

TEST(ClientFactories, MakeANewObjectOfTheUnitsClassEachTime) {
  QvlClientSet::TQVClientFindPanel panel(nullptr);
  qvtest::ExpectNewFindIndexes<QvlClientSet::TQVClientFindIndex>(panel);

  QvlClientSet::TQVClientFindDialog dialog(nullptr);
  qvtest::ExpectNewInnerComponents<QvlClientSet::TQVClientFindIndex>(dialog,
                                                                     "TQVClientFindComponent");
  EXPECT_TRUE(rtl::IsA<Qvlset::TDBFindComponent>(dialog.CreatePanelFieldsSet()));
  EXPECT_EQ(dialog.FieldsSetClass(), Qvlset::TDBFindDialog::ClassInfo()) << "the base's answer";
}

} // namespace
