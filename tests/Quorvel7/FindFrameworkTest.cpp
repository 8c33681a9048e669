// The base find framework on a data set of no family: the index description follows the data
// set, the generic exact and nearest searches, and the panels' and dialog's factories.
#include "support/MemoryDataSet.h"
#include "support/ModuleFindChecks.h"
#include <quorvel/Quorvel7/Qvlset.h>

#include <gtest/gtest.h>

namespace {

// Every operation the unit's classes list as virtual can be overridden by a descendant.
static_assert(sizeof(qvtest::TOverridesEveryIndexOperation<Qvlset::TQVFindIndex>) > 0);
static_assert(sizeof(qvtest::TOverridesEveryPanelOperation<Qvlset::TDBFindPanel>) > 0);
static_assert(sizeof(qvtest::TOverridesEveryDialogOperation<Qvlset::TDBFindDialog>) > 0);

using rtl::VarArrayOf;
using rtl::Variant;

class FindFramework : public ::testing::Test {
protected:
  // The definitions, rows and index are in place before Open, and the panel gets a data set that
  // is already open.
  void SetUp() override {
    ds.FieldDefs().Add("CITY", db::TFieldType::ftString, 20);
    ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
    ds.FieldDefs().Add("NOTE", db::TFieldType::ftString, 20);
    // In CITY;ID order, as the current index says.
    ds.Rows = {{"Berlin", 1, "b1"}, {"Berlin", 5, "b5"}, {"Köln", 2, "k2"}, {"Wien", 3, "w3"}};
    ds.Indexes.Add("BY_CITY", "CITY;ID", {db::TIndexOption::ixCaseInsensitive});
    ds.SetIndexFieldNames("CITY;ID");
    ds.Open();
    panel.SetDataSet(&ds);
  }
  std::string Note() { return ds.FieldByName("NOTE").AsString(); }

  // Declared before the panel, so it is destroyed after it and the panel never outlives its data
  // set.
  qvtest::TMemoryDataSet ds;
  Qvlset::TDBFindPanel panel{nullptr};
};

TEST_F(FindFramework, IndexFieldsFollowTheDataSetsCurrentIndex) {
  Qvlset::TQVFindIndex& index = panel.FindIndex();
  ASSERT_EQ(index.GetCount(), 2);
  EXPECT_EQ(index.GetItem(0).Field, &ds.FieldByName("CITY"));
  EXPECT_TRUE(index.GetItem(1).CaseInsensitive); // the index definition is case-insensitive
  EXPECT_TRUE(index.InternalGetOptions().Contains(db::TIndexOption::ixCaseInsensitive));
  EXPECT_EQ(index.GetSQLStrings(), "\"CITY\", \"ID\"");
  EXPECT_EQ(index.GetIndexDefs(), &ds.Indexes);

  // The same index object must notice the change without being told through the panel. No
  // definition covers NOTE, so there is no default definition and the options are empty, where
  // BY_CITY gave case-insensitive ones.
  ds.SetIndexFieldNames("NOTE");
  ASSERT_EQ(index.GetCount(), 1);
  EXPECT_EQ(index.GetItem(0).FieldName, "NOTE");
  EXPECT_EQ(index.GetDefaultIndexDef(), nullptr);
  EXPECT_TRUE(index.InternalGetOptions().Empty());

  // One field is left, so position 1 is just past the end. The message has to name both the
  // position asked for and the count.
  try {
    index.GetItem(1);
    FAIL() << "no list error";
  } catch (const rtl::EListError& e) {
    EXPECT_NE(e.Message().find("[1]"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("count 1"), std::string::npos) << e.Message();
  }

  ds.Close();
  EXPECT_EQ(index.GetCount(), 0); // a closed data set has no fields to search
}

TEST_F(FindFramework, GenericFindKeySearchesTheLeadingFieldsThatHaveValues) {
  Qvlset::TQVFindIndex& index = panel.FindIndex();
  EXPECT_TRUE(index.FindKey(VarArrayOf({"berlin", "5"}))); // case-insensitive, "5" converts
  EXPECT_EQ(Note(), "b5");
  EXPECT_TRUE(index.FindKey(VarArrayOf({"WIEN"})));
  EXPECT_EQ(Note(), "w3");
  EXPECT_FALSE(index.FindKey(VarArrayOf({"Berlin", "9"})));
  EXPECT_EQ(Note(), "w3"); // the record stays
  // A value the field cannot hold: the field's error, as the nearest search raises it.
  EXPECT_THROW(index.FindKey(VarArrayOf({"Berlin", "x"})), rtl::EConvertError);
  EXPECT_TRUE(index.FindKey(VarArrayOf({}))); // no values: the first record
  EXPECT_EQ(Note(), "b1");
  EXPECT_THROW(index.FindKey(Variant("Berlin")), rtl::EVariantError);
}

TEST_F(FindFramework, GenericFindNearestGoesToTheFirstKeyNotLessOrTheLast) {
  // Berlin 2 falls between Berlin 1 and Berlin 5 and so lands on b5. "C" lands on Köln, the first
  // city not less. "Zürich" is greater than every key, so the last record is taken, and an empty
  // list goes to the first.
  struct Case {
    std::vector<Variant> Values;
    const char* Note;
  } cases[] = {
      {{"Berlin", 2}, "b5"}, {{"C"}, "k2"}, {{"köln"}, "k2"},
      {{"Zürich"}, "w3"},    {{"A"}, "b1"}, {{}, "b1"},
  };
  for (const Case& c : cases) {
    panel.FindIndex().FindNearest(rtl::VarArrayOf(c.Values));
    EXPECT_EQ(Note(), c.Note) << rtl::VarArrayOf(c.Values).ToDisplay();
  }
  // FindKey answers false for these same values, but the nearest search lets the conversion error
  // through.
  EXPECT_THROW(panel.FindIndex().FindNearest(VarArrayOf({"Berlin", "x"})), rtl::EConvertError);
}

TEST(GenericFindNearest, TakesTheLeastKeyNotLessWhateverTheDataSetsOrder) {
  // An engine may sort text by a collation that disagrees with the platform's order; the
  // nearest record is still the least key not less than the values.
  qvtest::TMemoryDataSet ds;
  ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
  ds.FieldDefs().Add("NO", db::TFieldType::ftInteger);
  // The rows are not in NAME order although NAME is the current index. For "Mo" a search that
  // stopped at the first key not less would stay on Weber, yet Müller is the smaller match. Of the
  // two equal Müllers the earlier one, 2, wins. "Zimmer" exceeds all names and gives the last
  // record in the data set's order, Meyer 5, not the greatest name.
  ds.Rows = {{"Weber", 1}, {"Müller", 2}, {"Adams", 3}, {"Müller", 4}, {"Meyer", 5}};
  ds.SetIndexFieldNames("NAME");
  ds.Open();
  Qvlset::TDBFindPanel panel(nullptr);
  panel.SetDataSet(&ds);
  struct Case {
    const char* Key;
    int No;
  } cases[] = {{"Mo", 2}, {"Müller", 2}, {"A", 3}, {"N", 1}, {"Zimmer", 5}};
  for (const Case& c : cases) {
    panel.FindIndex().FindNearest(VarArrayOf({c.Key}));
    EXPECT_EQ(ds.FieldByName("NO").AsInteger(), c.No) << c.Key;
  }
}

// A data set whose engine answers the nearest search for keys on CITY alone and goes to its
// last record, so that an answer of the engine shows; it records what it was asked.
class TEngineNearestDataSet : public qvtest::TMemoryDataSet {
public:
  bool LocateNearest(const std::vector<db::TNearestKey>& Keys) override {
    Asked.push_back(Keys.size());
    if (Keys.size() != 1)
      return false;
    Last();
    return true;
  }
  std::vector<size_t> Asked; // the number of keys of each question
};

TEST(GenericFindNearest, AsksTheDataSetsEngineFirstAndScansWhereItCannotAnswer) {
  TEngineNearestDataSet ds;
  ds.FieldDefs().Add("CITY", db::TFieldType::ftString, 20);
  ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
  ds.Rows = {{"Berlin", 1}, {"Köln", 2}, {"Wien", 3}};
  ds.SetIndexFieldNames("CITY;ID");
  ds.Open();
  Qvlset::TDBFindPanel panel(nullptr);
  panel.SetDataSet(&ds);
  panel.FindIndex().FindNearest(VarArrayOf({"Berlin"})); // the engine's answer: the last record
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  panel.FindIndex().FindNearest(VarArrayOf({"Köln", 1})); // the engine cannot: the scan answers
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
  panel.FindIndex().FindNearest(VarArrayOf({})); // no key: nothing to ask
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(ds.Asked, (std::vector<size_t>{1, 2}));
}

TEST_F(FindFramework, PanelSearchesWithTypedTextsAndForgetsADestroyedDataSet) {
  ASSERT_EQ(panel.ValueCount(), 2);
  panel.SetKeyText(0, "Köln");
  EXPECT_TRUE(panel.FindKey());
  EXPECT_EQ(Note(), "k2");
  // The ID text was never set, so CITY alone is searched: Bonn sorts after Berlin and before Köln.
  panel.SetKeyText(0, "Bonn");
  panel.FindNearest();
  EXPECT_EQ(Note(), "k2");
  // Positions run from 0 to ValueCount() - 1, here 0 and 1.
  EXPECT_THROW(panel.SetKeyText(2, "x"), rtl::EListError);

  auto other = std::make_unique<qvtest::TMemoryDataSet>();
  other->FieldDefs().Add("X", db::TFieldType::ftInteger);
  other->Open();
  panel.SetDataSet(other.get());
  EXPECT_EQ(panel.FindIndex().GetDataSet(), other.get());
  // The data set dies while the panel still refers to it. Panel and index must both answer null
  // from then on, and a search must answer false instead of reaching for the destroyed object.
  other.reset();
  EXPECT_EQ(panel.DataSet(), nullptr);
  EXPECT_EQ(panel.FindIndex().GetDataSet(), nullptr);
  EXPECT_FALSE(panel.FindIndex().FindKey(VarArrayOf({1})));
}

// Counts the find indexes a panel asks for.
class TCountingPanel : public Qvlset::TDBFindPanel {
public:
  using Qvlset::TDBFindPanel::TDBFindPanel;
  int Created = 0;
  // Counts the request and leaves the making to the base class, so the panel works as usual.
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override {
    ++Created;
    return Qvlset::TDBFindPanel::CreateFindIndex();
  }
};

TEST_F(FindFramework, PanelCreatesItsFindIndexOnceOnFirstNeed) {
  TCountingPanel counting(nullptr);
  EXPECT_EQ(counting.Created, 0);
  counting.SetDataSet(&ds);
  counting.FindIndex();
  counting.FindKey();
  // Taking the data set away and giving it back must not cost the panel its index: the count stays
  // at 1.
  counting.SetDataSet(nullptr);
  counting.SetDataSet(&ds);
  EXPECT_EQ(counting.Created, 1);
  EXPECT_EQ(counting.FindIndex().Owner(), &counting);
}

TEST_F(FindFramework, DialogMakesItsPanelOnceAndOwnsIt) {
  auto dialog = std::make_unique<Qvlset::TDBFindDialog>(nullptr);
  dialog->SetDataSet(&ds);
  Qvlset::TDBCustomFindPanel& inner = dialog->Panel();
  // A second call has to return the same object, not an equal one, so the addresses are compared.
  EXPECT_EQ(&dialog->Panel(), &inner);
  EXPECT_EQ(inner.Owner(), dialog.get());
  EXPECT_TRUE(rtl::IsA<Qvlset::TDBFindComponent>(&inner));
  EXPECT_EQ(inner.DataSet(), &ds);
  inner.SetKeyText(0, "Wien");
  EXPECT_TRUE(dialog->FindKey());
  EXPECT_EQ(Note(), "w3");
  // Asking for the panel repeatedly and searching through it has added no second component to the
  // dialog.
  EXPECT_EQ(dialog->ComponentCount(), 1);
  EXPECT_EQ(dialog->FieldsSetClass(), Qvlset::TDBFindDialog::ClassInfo());
}

// A dialog class with its own GetFieldsSetClass, and one that inherits it.
class TOwnDialog : public Qvlset::TDBFindDialog {
  QV_CLASS(TOwnDialog)
public:
  using Qvlset::TDBFindDialog::TDBFindDialog;
  // Answers TOwnDialog's class whatever object it is given, so a descendant that inherits the
  // entry gets this class and not its own.
  static rtl::TClassRef GetFieldsSetClass(const Qvlset::TFieldsSet&) { return ClassInfo(); }
};
std::span<const rtl::TDynamicEntry> OwnDynamics() {
  // The table is static because the function hands out a span, which does not keep the entries
  // alive itself.
  static const rtl::TDynamicEntry Table[] = {
      Qvlset::FieldsSetClassEntry(&TOwnDialog::GetFieldsSetClass)};
  return Table;
}
QV_DEFINE_CLASS_EX(TOwnDialog, Qvlset::TDBFindDialog, nullptr, OwnDynamics())

class TDerivedDialog : public TOwnDialog {
  QV_CLASS(TDerivedDialog)
public:
  using TOwnDialog::TOwnDialog;
};
// No dynamic table is given here, so a lookup that starts at this class has to go on to
// TOwnDialog's entry.
QV_DEFINE_CLASS(TDerivedDialog, TOwnDialog)

TEST(FieldsSetClass, IsADynamicOperationFoundAlongTheClassChain) {
  TOwnDialog own(nullptr);
  TDerivedDialog derived(nullptr);
  Qvlset::TFieldsSet plain(nullptr);
  EXPECT_EQ(own.FieldsSetClass(), TOwnDialog::ClassInfo());
  // The derived object answers its parent's class: the operation is found in TOwnDialog, which
  // returns its own ClassInfo().
  EXPECT_EQ(derived.FieldsSetClass(), TOwnDialog::ClassInfo());
  EXPECT_EQ(plain.FieldsSetClass(), Qvlset::TFieldsSet::ClassInfo());
}

TEST(CaseSensitiveDependent, HoldsForTheTextTypesOnly) {
  using db::TFieldType;
  for (TFieldType t : {TFieldType::ftString, TFieldType::ftFixedChar, TFieldType::ftWideString,
                       TFieldType::ftMemo})
    EXPECT_TRUE(Qvlindex::CaseSensitiveDependent(t)) << db::FieldTypeName(t);
  // ftBlob belongs here although ftMemo is among the text types above.
  for (TFieldType t : {TFieldType::ftInteger, TFieldType::ftDate, TFieldType::ftBoolean,
                       TFieldType::ftBlob, TFieldType::ftFloat})
    EXPECT_FALSE(Qvlindex::CaseSensitiveDependent(t)) << db::FieldTypeName(t);
}

} // namespace
