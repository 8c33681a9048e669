// The keyed cursor of TIBTable against the buffered one on the same table: the same rows in the
// same order walking forward and back across windows, the same records found by Locate (keys
// at both ends, absent, Null, prefixes, without case on a collation the platform folds
// otherwise), found without fetching the rows before them; bookmarks and RecNo across
// windows; rows inserted and deleted by another attachment between two windows.
#include "IBComponentDatabase.h"

#include "interbase/IBTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ib::TIBCursorMode;
using rtl::Null;
using rtl::VarArrayOf;
using rtl::Variant;
using LO = db::TLocateOption;

constexpr int32_t Rows = 2 * static_cast<int32_t>(ib::TIBCustomDataSet::BatchSize) + 300;

// The name of row I: a few names repeat, every 97th is Null.
Variant NameOf(int32_t I) {
  if (I % 97 == 0)
    return Null();
  char text[32];
  std::snprintf(text, sizeof text, "N%05d", I % 500 == 0 ? 42 : I);
  return Variant(std::string(text));
}

class IBKeyedCursorTest : public ibtest::TIBComponentTest {
protected:
  void SetUp() override {
    TIBComponentTest::SetUp();
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
         "CI VARCHAR(20) COLLATE UNICODE_CI)");
    Exec("CREATE INDEX BY_NAME ON T (NAME, ID)");
    Exec("CREATE INDEX BY_CI ON T (CI)");
    Exec("CREATE INDEX BY_CI_NAME ON T (CI, NAME)");
    ib::TIBQuery insert(nullptr);
    insert.SetDatabase(&Db);
    insert.SetSQL("INSERT INTO T VALUES (:ID, :NAME, :CI)");
    const char* ci[] = {"Łukasz", "lukasz", "Straße", "STRASSE", "strasse", "Łódź", "lodz"};
    for (int32_t i = 1; i <= Rows; ++i) {
      insert.ParamByName("ID").Value = Variant(i);
      insert.ParamByName("NAME").Value = NameOf(i);
      insert.ParamByName("CI").Value = Variant(ci[i % 7]);
      insert.ExecSQL();
    }
    Tr.Commit();
    for (ib::TIBTable* table : {&Keyed, &Buffered}) {
      table->SetDatabase(&Db);
      table->SetTableName("T");
    }
    Buffered.SetCursorMode(TIBCursorMode::cmBuffered);
    ASSERT_EQ(Keyed.CursorMode(), TIBCursorMode::cmKeyed); // the default
  }
  void OpenBoth(const char* Index) {
    for (ib::TIBTable* table : {&Keyed, &Buffered}) {
      table->IndexDefs().Update();
      table->SetIndexName(Index);
      table->Open();
    }
  }
  static std::vector<int32_t> Forward(ib::TIBTable& Table) {
    std::vector<int32_t> ids;
    for (Table.First(); !Table.Eof(); Table.Next())
      ids.push_back(Table.FieldByName("ID").AsInteger());
    return ids;
  }
  static int32_t Id(ib::TIBTable& Table) { return Table.FieldByName("ID").AsInteger(); }

  ib::TIBTable Keyed{nullptr};
  ib::TIBTable Buffered{nullptr};
};
QV_IB_ON_EVERY_ENGINE(IBKeyedCursorTest);

TEST_P(IBKeyedCursorTest, WalksTheSameRowsBothWaysAcrossWindows) {
  OpenBoth("BY_NAME");
  const std::vector<int32_t> forward = Forward(Buffered);
  ASSERT_EQ(forward.size(), static_cast<size_t>(Rows));
  EXPECT_EQ(Forward(Keyed), forward);
  EXPECT_EQ(Keyed.RecordCount(), Rows);

  // Backward from the last row: Last opens a window on the last key, each Prior before a
  // window's first row opens one further back.
  std::vector<int32_t> backward;
  for (Keyed.Last(); !Keyed.Bof(); Keyed.Prior())
    backward.push_back(Id(Keyed));
  EXPECT_EQ(std::vector<int32_t>(backward.rbegin(), backward.rend()), forward);
  EXPECT_LT(Keyed.FetchedCount(), Rows);

  // From a located row in the middle, back and forth over the window's start.
  const int32_t middle = forward[static_cast<size_t>(Rows / 2)];
  ASSERT_TRUE(Keyed.Locate("NAME;ID", VarArrayOf({NameOf(middle), Variant(middle)}), {}));
  EXPECT_EQ(Keyed.RecNo(), Rows / 2 + 1);
  Keyed.Prior();
  EXPECT_EQ(Id(Keyed), forward[static_cast<size_t>(Rows / 2 - 1)]);
  EXPECT_EQ(Keyed.RecNo(), Rows / 2);
  Keyed.Next();
  Keyed.Next();
  EXPECT_EQ(Id(Keyed), forward[static_cast<size_t>(Rows / 2 + 1)]);
  Keyed.First();
  EXPECT_TRUE(Keyed.Bof());
  EXPECT_EQ(Id(Keyed), forward.front());
}

TEST_P(IBKeyedCursorTest, LocateFindsWhatTheScanFindsWithoutTheRowsBefore) {
  OpenBoth("BY_NAME");
  struct TSearch {
    const char* Fields;
    Variant Values;
    db::TLocateOptions Options;
    bool Engine; // the engine answers: no row before the match is fetched
  };
  const std::vector<TSearch> searches = {
      {"NAME", NameOf(1), {}, true},          // the first non-Null key
      {"NAME", NameOf(Rows), {}, true},       // the last
      {"NAME", NameOf(Rows - 1), {}, true},   // near the end
      {"NAME", Variant("N00042"), {}, true},  // repeated: the first of them
      {"NAME", Null(), {}, true},             // Nulls come first
      {"NAME", Variant("N00041x"), {}, true}, // absent, between
      {"NAME", Variant("A"), {}, true},       // absent, before every key
      {"NAME", Variant("Z"), {}, true},       // absent, after every key
      {"NAME", Variant("N00042 "), {}, true}, // the engine ignores the space; we do not
      {"NAME", Variant("N0200"), {LO::loPartialKey}, true},
      {"NAME", Variant("n0200"), {LO::loPartialKey}, true},
      {"NAME", Variant("n02001"), {LO::loCaseInsensitive}, false}, // the scan answers
      {"NAME;ID", VarArrayOf({NameOf(Rows - 2), Variant(Rows - 2)}), {}, true},
      {"NAME;ID", VarArrayOf({NameOf(Rows - 2), Variant(Rows)}), {}, true},
      {"ID", Variant(Rows - 3), {}, false}, // not the index's leading field: the scan
  };
  for (const TSearch& s : searches) {
    const std::string what = std::string(s.Fields) + " " + s.Values.ToDisplay();
    Buffered.First();
    const bool found = Buffered.Locate(s.Fields, s.Values, s.Options);
    Keyed.First();
    Keyed.Next(); // the record a failed Locate leaves the cursor on
    const int32_t before = Id(Keyed);
    EXPECT_EQ(Keyed.Locate(s.Fields, s.Values, s.Options), found) << what;
    if (found) {
      EXPECT_EQ(Id(Keyed), Id(Buffered)) << what;
      EXPECT_EQ(Keyed.RecNo(), Buffered.RecNo()) << what;
      if (s.Engine) {
        EXPECT_LE(Keyed.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize))
            << what;
      }
    } else {
      EXPECT_EQ(Id(Keyed), before) << what;
    }
  }
}

TEST_P(IBKeyedCursorTest, WithoutCaseTheScanAnswersWhereTheEngineMayDisagree) {
  OpenBoth("BY_CI");
  EXPECT_EQ(Forward(Keyed), Forward(Buffered));
  for (const char* key : {"Łukasz", "łukasz", "LUKASZ", "Straße", "STRASSE", "strasse", "ß", "Łódź",
                          "LODZ", "Strasse"})
    for (const db::TLocateOptions options :
         {db::TLocateOptions{}, db::TLocateOptions{LO::loCaseInsensitive},
          db::TLocateOptions{LO::loPartialKey}}) {
      const bool found = Buffered.Locate("CI", Variant(key), options);
      EXPECT_EQ(Keyed.Locate("CI", Variant(key), options), found) << key;
      if (found) {
        EXPECT_EQ(Id(Keyed), Id(Buffered)) << key;
      }
    }
  // An ASCII key in which no folding the collation misses appears goes to the engine: the
  // first of its equal values that the platform accepts, with no row before it fetched.
  Keyed.First();
  ASSERT_TRUE(Keyed.Locate("CI", Variant("LODZ"), {LO::loCaseInsensitive}));
  ASSERT_TRUE(Buffered.Locate("CI", Variant("LODZ"), {LO::loCaseInsensitive}));
  EXPECT_EQ(Id(Keyed), Id(Buffered));
  EXPECT_EQ(Keyed.FieldByName("CI").AsString(), "lodz");
  EXPECT_LE(Keyed.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize));
}

TEST_P(IBKeyedCursorTest, TheEngineNarrowsByTheLeadingFieldsItAnswersAndThePlatformPicks) {
  OpenBoth("BY_CI_NAME");
  // NAME's collation compares by case: only CI goes to the engine, NAME is checked here.
  for (const char* name : {"n00006", "N00013", "n99999"}) {
    const Variant key = VarArrayOf({"LODZ", name});
    const bool found = Buffered.Locate("CI;NAME", key, {LO::loCaseInsensitive});
    Keyed.First();
    EXPECT_EQ(Keyed.Locate("CI;NAME", key, {LO::loCaseInsensitive}), found) << name;
    if (found) {
      EXPECT_EQ(Id(Keyed), Id(Buffered)) << name;
      EXPECT_LE(Keyed.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize));
    }
  }
}

TEST_P(IBKeyedCursorTest, BookmarksComeBackAcrossWindows) {
  OpenBoth("BY_NAME");
  ASSERT_TRUE(Keyed.Locate("NAME", NameOf(Rows - 5), {}));
  Keyed.Next();
  const db::TBookmark mark = Keyed.GetBookmark();
  const int32_t id = Id(Keyed);
  Keyed.First();
  ASSERT_TRUE(Keyed.Locate("NAME", NameOf(3), {}));
  Keyed.GotoBookmark(mark);
  EXPECT_EQ(Id(Keyed), id);
}

TEST_P(IBKeyedCursorTest, RowsChangedByAnotherAttachmentBetweenWindows) {
  OpenBoth("BY_NAME");
  ASSERT_TRUE(Keyed.Locate("NAME", NameOf(Rows / 2), {}));

  // Another attachment deletes rows before the window and inserts some, and commits.
  ib::TIBDatabase other(nullptr);
  ib::TIBTransaction otherTr(nullptr);
  other.SetDatabaseName(DatabasePath());
  other.Open();
  other.SetDefaultTransaction(&otherTr);
  ib::TIBQuery change(nullptr);
  change.SetDatabase(&other);
  change.SetSQL("DELETE FROM T WHERE ID BETWEEN :A AND :B");
  change.ParamByName("A").Value = Variant(Rows / 2 - 1500);
  change.ParamByName("B").Value = Variant(Rows / 2 - 1);
  change.ExecSQL();
  change.SetSQL("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
  for (int32_t i = 1; i <= 50; ++i) {
    change.ParamByName("ID").Value = Variant(Rows + i);
    change.ParamByName("NAME").Value = Variant("N0" + std::to_string(Rows / 2 - 3 * i));
    change.ExecSQL();
  }
  otherTr.Commit();
  other.Close();

  // Back over the window's start and then to the first row: the rows come in the index
  // order, none twice, whichever of the changes this transaction sees.
  std::vector<std::pair<std::string, int32_t>> seen;
  for (; !Keyed.Bof(); Keyed.Prior())
    seen.emplace_back(Keyed.FieldByName("NAME").AsString(), Id(Keyed));
  for (size_t i = 1; i < seen.size(); ++i)
    ASSERT_GT(seen[i - 1], seen[i]) << i;
  const std::vector<int32_t> all = Forward(Keyed);
  EXPECT_EQ(static_cast<int64_t>(all.size()), Keyed.RecordCount());
}

} // namespace
