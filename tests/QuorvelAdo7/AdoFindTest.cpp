// The ADO find unit: the platform calls each operation makes, in order, checked on an ADO table
// that records them; and the searches on real SQLite tables through the panel and the dialog,
// the base search's fallback, closed data sets, index definitions and options, factories, and
// names and keys that hold quotes, spaces and SQL.
#include "VariantPrinter.h"
#include "support/MemoryDataSet.h"
#include "support/ModuleFindChecks.h"
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/ado/ADODB.h>

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

// Every operation the unit's classes list as virtual can be overridden by a descendant.
static_assert(sizeof(qvtest::TOverridesEveryIndexOperation<QvlAdoSet::TQVAdoFindIndex>) > 0);
// sizeof needs a complete type, so it makes the compiler instantiate the template; an operation
// that cannot be overridden then fails the build. The comparison itself holds for any complete
// type.
static_assert(sizeof(qvtest::TOverridesEveryPanelOperation<QvlAdoSet::TQVAdoFindPanel>) > 0);
static_assert(sizeof(qvtest::TOverridesEveryDialogOperation<QvlAdoSet::TQVAdoFindDialog>) > 0);

using ado::TCursorLocation;
using ado::TCursorOption;
using ado::TCursorOptions;
using ado::TSeekOption;
using rtl::VarArrayOf;
using rtl::Variant;
using IO = db::TIndexOption;

using qvtest::TTempFolder;

// The names hold spaces, quotes and a comment mark, so each use has to quote them properly. By
// last name the rows run 1, 2, 3, 5, 4, as a small x sorts after the capitals. Rows 2 and 3 share
// a last name and are told apart by "first", which compares without case.
const char* const Schema = R"(
  CREATE TABLE "the ""people""" (
    "id" INTEGER PRIMARY KEY, "last name" TEXT, "first" TEXT COLLATE NOCASE, "age" INTEGER);
  CREATE INDEX "by last; --" ON "the ""people""" ("last name");
  CREATE INDEX "by ""last"" first" ON "the ""people""" ("last name", "first");
  CREATE UNIQUE INDEX "u first" ON "the ""people""" ("first");
  INSERT INTO "the ""people""" VALUES
    (1, 'Meyer', 'Anna', 31), (2, 'Müller', 'Jörg', 45), (3, 'Müller', 'Karl', 45),
    (4, 'x'' OR ''1''=''1', 'Eve', 28), (5, 'Schmidt', 'Bob', 60);
)";
// The bare name, with single quote marks; the schema doubles them only because SQL requires it
// inside a quoted identifier.
const char* const Table = "the \"people\"";

// An ADO table that records the platform calls it receives, in order, and then performs them;
// a few answers can be forced to reach the cases a real cursor does not offer.
class TRecordingADOTable : public ado::TADOTable {
public:
  using ado::TADOTable::TADOTable;
  // Closes while Log and the overrides still exist. From the base destructor, virtual calls would
  // reach the base versions and go unrecorded.
  ~TRecordingADOTable() override { Close(); }

  // Mutable because const operations such as Active and IndexName append to it too.
  mutable std::vector<std::string> Log;
  // Unset differs from false: unset leaves the question to the real table, false denies index
  // support.
  std::optional<bool> SupportsIndex; // the answer of Supports({coIndex}), when forced
  std::optional<bool> SeekAnswer;    // Seek answers this without seeking, when set
  std::string ReportedFields;        // CurrentIndexFieldNames answers this, when not empty

  // Answers the class of the plain ADO table, so code that looks at the class does not see the
  // recorder as something else.
  rtl::TClassRef ClassType() const override {
    Log.push_back("ClassType");
    return ado::TADOTable::ClassInfo();
  }
  bool Active() const override {
    Log.push_back("Active");
    return ado::TADOTable::Active();
  }
  bool Supports(TCursorOptions Options) override {
    std::string entry = "Supports";
    // The options are written in a fixed order, so a question about both reads "Supports coSeek
    // coIndex" however the set was built.
    if (Options.Contains(TCursorOption::coSeek))
      entry += " coSeek";
    if (Options.Contains(TCursorOption::coIndex))
      entry += " coIndex";
    Log.push_back(entry);
    // Only the question about coIndex alone is forced. One that also or only names coSeek still
    // gets the cursor's own answer, so a test can deny index names and keep seeking.
    if (SupportsIndex && Options == TCursorOptions{TCursorOption::coIndex})
      return *SupportsIndex;
    return ado::TADOTable::Supports(Options);
  }
  std::string IndexName() const override {
    Log.push_back("IndexName");
    return ado::TADOTable::IndexName();
  }
  db::TIndexDefs& IndexDefs() override {
    Log.push_back("IndexDefs");
    return ado::TADOTable::IndexDefs();
  }
  void UpdateIndexDefs() override {
    Log.push_back("UpdateIndexDefs");
    ado::TADOTable::UpdateIndexDefs();
  }
  std::string CurrentIndexFieldNames() const override {
    Log.push_back("CurrentIndexFieldNames");
    // An empty ReportedFields means "not forced", so a test cannot force an empty answer; it has
    // to bring the table into a state that gives one.
    return ReportedFields.empty() ? ado::TADOTable::CurrentIndexFieldNames() : ReportedFields;
  }
  bool Seek(const Variant& KeyValues, TSeekOption Option) override {
    // The entry is written before the seek runs, so a seek that throws is logged too. It holds the
    // option and the key as passed, as in "Seek soFirstEQ [[Müller], [Karl]]".
    Log.push_back(std::string(Option == TSeekOption::soFirstEQ   ? "Seek soFirstEQ "
                              : Option == TSeekOption::soAfterEQ ? "Seek soAfterEQ "
                                                                 : "Seek other ") +
                  KeyValues.ToDisplay());
    // A forced answer leaves the cursor where it was, so tests that use it can check calls but not
    // the record reached.
    return SeekAnswer ? *SeekAnswer : ado::TADOTable::Seek(KeyValues, Option);
  }

protected:
  // The base search walks the records from the first; a seek never does.
  bool InternalFirst() override {
    Log.push_back("Walk");
    return ado::TADOTable::InternalFirst();
  }
};

// Gives each test its own database file, a recording table open on the two-field index, and a
// panel attached to it. The members' order matters: they are destroyed from the last to the first,
// so the panel goes before the table, the table before its connection, and the folder after them
// all.
class AdoFind : public ::testing::Test {
protected:
  void SetUp() override {
    ado::TADOConnection maker(nullptr);
    Path = Folder.File("find db.sqlite");
    // The engine makes the file; the connection then fills it.
    {
      std::FILE* f = std::fopen(Path.c_str(), "w");
      std::fclose(f);
    }
    maker.SetConnectionString("Data Source=" + Path);
    maker.Open();
    maker.Execute(Schema);
    maker.Close();
    Connection.SetConnectionString("Data Source=" + Path);
    ds.SetConnection(&Connection);
    ds.SetTableName(Table);
    // Seeking needs the server cursor; the tests that switch to a client cursor get the base
    // search instead.
    ds.SetCursorLocation(TCursorLocation::clUseServer);
    // This index covers "last name" and then "first", so searches may give one value or two.
    ds.SetIndexName("by \"last\" first");
    ds.Open();
    panel.SetDataSet(&ds);
    Index().GetCount(); // the base's list of index fields, built before the log starts
    // Cleared last, so that the calls made by opening and attaching do not count in a test's log.
    ds.Log.clear();
  }

  QvlAdoSet::TQVAdoFindIndex& Index() {
    // The cast is unchecked. It holds because this panel's factory makes a TQVAdoFindIndex, which
    // the factory test below checks.
    return static_cast<QvlAdoSet::TQVAdoFindIndex&>(panel.FindIndex());
  }
  Variant Id() { return ds.FieldByName("id").Value(); }
  bool Logged(const std::string& Entry) const {
    return std::find(ds.Log.begin(), ds.Log.end(), Entry) != ds.Log.end();
  }
  bool LoggedPrefix(const std::string& Prefix) const {
    // Searching backwards from position 0 can match only at the start: "Seek" matches "Seek
    // soFirstEQ [Schmidt]" but not "Supports coSeek".
    return std::any_of(ds.Log.begin(), ds.Log.end(),
                       [&](const std::string& e) { return e.rfind(Prefix, 0) == 0; });
  }
  // The entries from the first one, as many as Expected has.
  std::vector<std::string> Head(size_t Count) const {
    // A log shorter than Count is returned whole, so the comparison fails on length and nothing is
    // read past the end.
    return {ds.Log.begin(), ds.Log.begin() + static_cast<long>(std::min(Count, ds.Log.size()))};
  }

  TTempFolder Folder;
  std::string Path;
  ado::TADOConnection Connection{nullptr};
  TRecordingADOTable ds{nullptr};
  QvlAdoSet::TQVAdoFindPanel panel{nullptr};
};

// ---- the calls, in order

TEST_F(AdoFind, ASearchWithAnIndexNameMakesExactlyTheseCallsInThisOrder) {
  struct TCase {
    const char* What;      // for failure messages
    bool Exact;            // FindKey, else FindNearest
    const char* SeekEntry; // the last entry
  } cases[] = {
      {"FindKey", true, "Seek soFirstEQ [[Müller], [Karl]]"},
      {"FindNearest", false, "Seek soAfterEQ [[Müller], [Karl]]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ds.Log.clear();
    const Variant values = VarArrayOf({"Müller", "Karl"});
    if (c.Exact)
      EXPECT_TRUE(Index().FindKey(values));
    else
      Index().FindNearest(values);
    // The table is first asked whether it can seek, then for its index. As IndexName gives a name,
    // CurrentIndexFieldNames is not asked, and both searches differ only in the last entry.
    const std::vector<std::string> expected = {"ClassType", "Supports coSeek",  "ClassType",
                                               "Active",    "Supports coIndex", "IndexName",
                                               c.SeekEntry};
    EXPECT_EQ(ds.Log, expected);
    // Row 3 matches both values exactly, and soAfterEQ accepts an equal key, so the nearest search
    // stops on it as well.
    EXPECT_EQ(Id(), Variant(int64_t(3)));
  }
}

// The unit takes no index field: a descendant of the find index sees no fetch, whether the
// index name or the index field names decide, and the searches read the member DataSet
// whatever GetDataSet answers.
TEST_F(AdoFind, ASearchFetchesNoIndexFieldAndReadsTheMemberDataSet) {
  // The index gets the table's own log, so the entries of both would form one sequence, and
  // comparing the whole log leaves no room for an extra fetch.
  qvtest::TRecordingFindIndex<QvlAdoSet::TQVAdoFindIndex> index(ds.Log);
  index.SetDataSet(&ds);
  const Variant values = VarArrayOf({"Müller", "Karl"});
  const std::vector<std::string> byName = {"ClassType",
                                           "Supports coSeek",
                                           "ClassType",
                                           "Active",
                                           "Supports coIndex",
                                           "IndexName",
                                           "Seek soFirstEQ [[Müller], [Karl]]"};
  ds.Log.clear();
  EXPECT_TRUE(index.FindKey(values));
  EXPECT_EQ(ds.Log, byName);

  // With coIndex denied, IndexName is skipped and CurrentIndexFieldNames takes its place. The
  // fields it reports are enough for the seek to go ahead.
  ds.SupportsIndex = false; // no index name: the field names decide
  ds.Log.clear();
  index.FindNearest(values);
  const std::vector<std::string> byFields = {"ClassType",
                                             "Supports coSeek",
                                             "ClassType",
                                             "Active",
                                             "Supports coIndex",
                                             "CurrentIndexFieldNames",
                                             "Seek soAfterEQ [[Müller], [Karl]]"};
  EXPECT_EQ(ds.Log, byFields);
  // Back to the real answer, as the last search is again expected to follow the path by index
  // name.
  ds.SupportsIndex.reset();

  index.DataSetAnswer = nullptr;
  ds.Log.clear();
  EXPECT_TRUE(index.FindKey(values));
  EXPECT_EQ(ds.Log, byName);
}

TEST_F(AdoFind, ASingleValueReachesSeekAsItIs) {
  // The value is not wrapped in an array, which shows as one pair of brackets in the log. The base
  // search refuses such a plain value with an EVariantError, so the seek must get it directly.
  EXPECT_TRUE(Index().FindKey(Variant("Schmidt")));
  EXPECT_EQ(ds.Log.back(), "Seek soFirstEQ [Schmidt]");
  EXPECT_EQ(Id(), Variant(int64_t(5)));
}

TEST_F(AdoFind, AClosedDataSetHasNoIndexAndIsNotAskedWhatItSupports) {
  ds.Close();
  // Cleared after closing, so that only the calls of the two getters remain.
  ds.Log.clear();
  EXPECT_EQ(Index().GetIndexName(), "");
  EXPECT_EQ(Index().GetIndexDefs(), nullptr);
  // One pair of entries for each getter: once Active answers false, neither goes on to Supports.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"ClassType", "Active", "ClassType", "Active"}));
  // The searches ask Supports whatever the state; on a closed data set the platform refuses.
  EXPECT_THROW(Index().FindKey(VarArrayOf({"Meyer"})), db::EDatabaseError);
  EXPECT_THROW(Index().FindNearest(VarArrayOf({"Meyer"})), db::EDatabaseError);
}

TEST_F(AdoFind, ACursorWithIndexesAnswersItsOwnNameAndList) {
  EXPECT_EQ(Index().GetIndexName(), "by \"last\" first");
  // The addresses are compared: the answer has to be the table's own list, not an equal copy.
  EXPECT_EQ(Index().GetIndexDefs(), &ds.IndexDefs()) << "not the data set's own list";
  ds.SetIndexName("");
  EXPECT_EQ(Index().GetIndexName(), "") << "an empty index name is answered too";
  // The log has not been cleared since SetUp, so this covers both getters and the change of index
  // name.
  EXPECT_FALSE(Logged("UpdateIndexDefs")) << "the list was asked to refresh itself";
}

TEST_F(AdoFind, ACursorWithoutIndexesHasNoIndexNameOrList) {
  // The cursor location is changed between Close and Open, so the reopened table runs on a client
  // cursor.
  ds.Close();
  ds.SetCursorLocation(TCursorLocation::clUseClient);
  ds.Open();
  ds.Log.clear();
  EXPECT_EQ(Index().GetIndexName(), "");
  // The table still has its index name set, but once coIndex is denied, IndexName is not even
  // asked.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"ClassType", "Active", "Supports coIndex"}));
  EXPECT_EQ(Index().GetIndexDefs(), nullptr);
}

TEST_F(AdoFind, ACursorThatCannotSeekGetsTheBaseSearchWithNothingFetchedFirst) {
  ds.Close();
  ds.SetCursorLocation(TCursorLocation::clUseClient); // no coSeek, index name still set
  ds.Open();
  // Has the base build its list of index fields again before the log is cleared; otherwise those
  // calls could stand between "Supports coSeek" and "Walk".
  Index().GetCount();
  for (bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "FindKey" : "FindNearest");
    ds.Log.clear();
    if (exact)
      EXPECT_TRUE(Index().FindKey(VarArrayOf({"Müller", "Karl"})));
    else
      Index().FindNearest(VarArrayOf({"Müller", "K"}));
    // Only the start is compared: what matters is that the walk follows the refused seek directly,
    // not what the base search calls later.
    EXPECT_EQ(Head(3), (std::vector<std::string>{"ClassType", "Supports coSeek", "Walk"}));
    EXPECT_FALSE(LoggedPrefix("Seek"));
    // The nearest search gets there from "K": among the Müllers, Jörg sorts before it and Karl is
    // the first name after it.
    EXPECT_EQ(Id(), Variant(int64_t(3)));
  }
}

TEST_F(AdoFind, WithoutAnIndexNameTheIndexFieldNamesDecide) {
  // Each case takes away the index name in one of two ways, by denying coIndex or by leaving the
  // name empty. The reported fields then choose between a seek and the base search.
  struct TCase {
    const char* What;             // for failure messages
    std::optional<bool> Supports; // the forced answer of Supports({coIndex})
    const char* IndexName;        // the data set's index
    const char* Reported;         // its index field names
    bool Seeks;                   // Seek is called; else the base search runs
  } cases[] = {
      {"no coIndex, fields", false, "by \"last\" first", "last name", true},
      {"empty index name, fields", std::nullopt, "", "last name", true},
      {"no name, no fields", std::nullopt, "", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ds.SupportsIndex = c.Supports;
    ds.SetIndexName(c.IndexName);
    // In the last case the empty string leaves the answer to the table, which has no index set and
    // so reports no fields.
    ds.ReportedFields = c.Reported;
    ds.SeekAnswer = true; // our platform's Seek needs an index name; the unit does not
    Index().GetCount();
    ds.Log.clear();
    // The result is not checked, since a forced seek answers true without moving; the log tells
    // which search ran.
    Index().FindKey(VarArrayOf({"Meyer"}));
    const std::vector<std::string> head = {"ClassType", "Supports coSeek", "ClassType", "Active",
                                           "Supports coIndex"};
    // The cases share these five calls and part after them: IndexName is asked only where coIndex
    // is granted.
    EXPECT_EQ(Head(5), head);
    // Exactly one of the two searches may run: a seek when field names are reported, a walk when
    // they are not.
    EXPECT_EQ(LoggedPrefix("Seek soFirstEQ"), c.Seeks);
    EXPECT_EQ(Logged("Walk"), !c.Seeks);
    EXPECT_TRUE(Logged("CurrentIndexFieldNames"));
  }
}

TEST_F(AdoFind, ASeekThatFindsNothingIsTheAnswer) {
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Nobody"})));
  EXPECT_FALSE(Logged("Walk")) << "the base search ran after the seek";
  ds.Log.clear();
  // "zzz" sorts after the greatest last name, the one starting with a small x in row 4, so no
  // record is at or after the key.
  Index().FindNearest(VarArrayOf({"zzz"}));
  EXPECT_FALSE(Logged("Walk"));
  EXPECT_TRUE(ds.Eof()) << "not where the seek left the data set";
  EXPECT_EQ(Id(), Variant(int64_t(4))) << "at the end, on the last record by name";
}

// ---- searches on real tables

TEST_F(AdoFind, ExactAndNearestSearchesThroughThePanelOnOneAndTwoFields) {
  panel.SetKeyText(0, "Müller");
  panel.SetKeyText(1, "karl");
  EXPECT_TRUE(panel.FindKey()) << "the second field compares by NOCASE";
  EXPECT_EQ(Id(), Variant(int64_t(3)));
  // An empty text drops out of the key, leaving "Müller" alone. Two rows match, and the index puts
  // Jörg, row 2, before Karl.
  panel.SetKeyText(1, "");
  EXPECT_TRUE(panel.FindKey()) << "one value of two: the leading field";
  EXPECT_EQ(Id(), Variant(int64_t(2)));
  // "N" falls between Müller and Schmidt, so the first record not less is row 5.
  panel.SetKeyText(0, "N");
  panel.FindNearest();
  EXPECT_EQ(Id(), Variant(int64_t(5)));

  ds.SetIndexName("by last; --");
  // The new index has a single field, so the texts typed for the two-field one are dropped first.
  panel.ClearKeys();
  panel.SetKeyText(0, "x' OR '1'='1");
  EXPECT_TRUE(panel.FindKey()) << "a key holding SQL is a key";
  EXPECT_EQ(Id(), Variant(int64_t(4)));
  // "Mo" lies after Meyer and before Müller, because ü sorts after the plain letters in binary
  // order. Of the two equal Müllers, row 2 comes first.
  panel.SetKeyText(0, "Mo");
  panel.FindNearest();
  EXPECT_EQ(Id(), Variant(int64_t(2)));
  // No last name equals "Mz", so the exact search fails, although a nearest one would have a
  // record to go to.
  panel.SetKeyText(0, "Mz");
  EXPECT_FALSE(panel.FindKey());
}

TEST_F(AdoFind, TheDialogSearchesThroughItsInnerComponent) {
  QvlAdoSet::TQVAdoFindDialog dialog(nullptr);
  dialog.SetDataSet(&ds);
  // The text goes to the inner panel while the search is started on the dialog, so a hit shows
  // that the dialog passes the search on.
  dialog.Panel().SetKeyText(0, "Meyer");
  EXPECT_TRUE(dialog.FindKey());
  EXPECT_EQ(Id(), Variant(int64_t(1)));
  // The right record alone would not tell the two searches apart, as the base search finds it too;
  // the log shows that the table was asked to seek.
  EXPECT_TRUE(LoggedPrefix("Seek soFirstEQ"));
}

TEST_F(AdoFind, AClientCursorFallsBackToTheBaseSearch) {
  // No cursor location is set here, so the table opens with the default, a client cursor.
  ado::TADOTable client(nullptr);
  client.SetConnection(&Connection);
  client.SetTableName(Table);
  client.SetIndexName("by \"last\" first");
  client.Open();
  panel.SetDataSet(&client);
  panel.SetKeyText(0, "Müller");
  panel.SetKeyText(1, "Karl");
  EXPECT_TRUE(panel.FindKey());
  EXPECT_EQ(client.FieldByName("id").Value(), Variant(int64_t(3)));
  // The base search has to land where a seek would: "Mo" leads to the first Müller, row 2.
  panel.SetKeyText(0, "Mo");
  panel.SetKeyText(1, "");
  panel.FindNearest();
  EXPECT_EQ(client.FieldByName("id").Value(), Variant(int64_t(2)));
  // The panel has moved to the other table, so nothing may reach the fixture's one any more.
  EXPECT_TRUE(ds.Log.empty());
}

TEST_F(AdoFind, OptionsAreCaseInsensitiveWithoutADefaultIndexDefinition) {
  // The current index's definition: its own options.
  ds.SetIndexName("u first");
  // "u first" is a unique index, and its column is declared NOCASE; the definition carries both
  // facts.
  EXPECT_EQ(Index().InternalGetOptions(), (db::TIndexOptions{IO::ixUnique, IO::ixCaseInsensitive}));
  // "last name" has no NOCASE and this index is not unique, so its definition has no options. An
  // empty set is a real answer here and is not replaced by the default.
  ds.SetIndexName("by last; --");
  EXPECT_TRUE(Index().InternalGetOptions().Empty());
  // No index, so no definition.
  ds.SetIndexName("");
  // The base find index answers an empty set in this state; the ADO one falls back to
  // case-insensitive.
  EXPECT_EQ(Index().InternalGetOptions(), db::TIndexOptions{IO::ixCaseInsensitive});
  // Whatever the family.
  qvtest::TMemoryDataSet other;
  other.FieldDefs().Add("LAST", db::TFieldType::ftString, 20);
  other.Indexes.Add("BY_LAST", "LAST", {IO::ixDescending});
  other.Open();
  panel.SetDataSet(&other);
  // BY_LAST is defined but not current, so there is still no default definition and its
  // ixDescending does not show.
  EXPECT_EQ(Index().InternalGetOptions(), db::TIndexOptions{IO::ixCaseInsensitive});
  // Naming the index's field makes BY_LAST the current definition. Its options then replace the
  // fallback instead of being added to it.
  other.SetIndexFieldNames("LAST");
  EXPECT_EQ(Index().InternalGetOptions(), db::TIndexOptions{IO::ixDescending});
}

TEST_F(AdoFind, OtherFamiliesAndNoDataSetGetTheBaseAnswers) {
  qvtest::TMemoryDataSet other;
  other.FieldDefs().Add("LAST", db::TFieldType::ftString, 20);
  other.Rows = {{"Alpha"}, {"Beta"}};
  other.SetIndexFieldNames("LAST");
  other.Open();
  Qvlset::TDBFindPanel basePanel(nullptr);
  // Both panels are attached to the same data set, so any difference in their answers comes from
  // the ADO index alone.
  basePanel.SetDataSet(&other);
  panel.SetDataSet(&other);
  Qvlset::TQVFindIndex& base = basePanel.FindIndex();
  EXPECT_EQ(Index().GetIndexName(), base.GetIndexName());
  EXPECT_EQ(Index().GetIndexDefs(), base.GetIndexDefs());
  EXPECT_TRUE(Index().FindKey(VarArrayOf({"Beta"})));
  EXPECT_EQ(other.FieldByName("LAST").AsString(), "Beta");
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Gamma"})));
  // The failed search left the data set on Beta, so reaching Alpha shows that the nearest search
  // starts over from the first record.
  Index().FindNearest(VarArrayOf({"A"}));
  EXPECT_EQ(other.FieldByName("LAST").AsString(), "Alpha");

  panel.SetDataSet(nullptr);
  // Without a data set the exact search reports no match and the nearest one does nothing; neither
  // throws.
  EXPECT_FALSE(Index().FindKey(VarArrayOf({"Beta"})));
  EXPECT_NO_THROW(Index().FindNearest(VarArrayOf({"Beta"})));
  EXPECT_EQ(Index().GetIndexName(), "");
  EXPECT_EQ(Index().GetIndexDefs(), nullptr);
  EXPECT_TRUE(ds.Log.empty()) << "the ADO data set was asked";
}

// ---- factories and the dialog's class

class TDerivedAdoDialog : public QvlAdoSet::TQVAdoFindDialog {
  // Gives the descendant a class record of its own, so the test below can tell its class from the
  // one it inherits from.
  QV_CLASS(TDerivedAdoDialog)
public:
  using QvlAdoSet::TQVAdoFindDialog::TQVAdoFindDialog;
};
QV_DEFINE_CLASS(TDerivedAdoDialog, QvlAdoSet::TQVAdoFindDialog)

TEST(AdoFactories, MakeANewObjectOfTheUnitsClassEachTime) {
  // FindIndex keeps the first index it makes, so it could not show that the factory gives a new
  // one on each call.
  QvlAdoSet::TQVAdoFindPanel panel(nullptr);
  qvtest::ExpectNewFindIndexes<QvlAdoSet::TQVAdoFindIndex>(panel);

  QvlAdoSet::TQVAdoFindDialog dialog(nullptr);
  qvtest::ExpectNewInnerComponents<QvlAdoSet::TQVAdoFindIndex>(dialog, "TAdoFindComponent");
}

TEST(AdoFactories, TheDialogAnswersItsOwnClassAsFieldsSetClass) {
  QvlAdoSet::TQVAdoFindDialog dialog(nullptr);
  EXPECT_EQ(dialog.FieldsSetClass(), QvlAdoSet::TQVAdoFindDialog::ClassInfo());
  TDerivedAdoDialog derived(nullptr);
  // The descendant brings no GetFieldsSetClass, so the lookup climbs the class chain and answers
  // the unit's dialog, not the descendant.
  EXPECT_EQ(derived.FieldsSetClass(), QvlAdoSet::TQVAdoFindDialog::ClassInfo());
  // The base dialog still answers itself, so the ADO answer comes from the unit's own entry.
  Qvlset::TDBFindDialog base(nullptr);
  EXPECT_EQ(base.FieldsSetClass(), Qvlset::TDBFindDialog::ClassInfo());
}

} // namespace
