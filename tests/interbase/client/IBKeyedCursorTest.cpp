// The keyed cursor against the buffered one on the same rows, every case on a TIBTable ordered
// by an index and on a TIBQuery ordered by the same fields: the same rows in the same order
// walking forward and back across windows, the same records found by Locate (keys at both
// ends, absent, Null, prefixes, without case on a collation the platform folds otherwise),
// found without fetching the rows before them; bookmarks and RecNo across windows; rows
// inserted and deleted by another attachment between two windows; the nearest search answered
// by the engine where it orders as the platform compares, else left to the scan.
#include "IBComponentDatabase.h"

#include "support/FirebirdRowsWalked.h"
#include <quorvel/db/Field.h>
#include <quorvel/db/Locate.h>
#include <quorvel/interbase/IBTable.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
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

// The SELECT of T in the order of each index of the fixture.
const std::map<std::string, std::string> OrderOfIndex = {
    {"BY_NAME", "SELECT * FROM T ORDER BY NAME, ID"},
    {"BY_CI", "SELECT * FROM T ORDER BY CI"},
    {"BY_CI_NAME", "SELECT * FROM T ORDER BY CI, NAME"},
    {"BY_ID_DOWN", "SELECT * FROM T ORDER BY ID DESC"},
};

// The cases, on tables (OnQuery false) or queries.
class IBKeyedCursorCases : public ibtest::TIBComponentTest {
protected:
  explicit IBKeyedCursorCases(bool OnQuery)
      : OnQuery_(OnQuery),
        Keyed(OnQuery ? static_cast<ib::TIBStatementDataSet&>(KeyedQuery_) : KeyedTable_),
        Buffered(OnQuery ? static_cast<ib::TIBStatementDataSet&>(BufferedQuery_) : BufferedTable_) {
  }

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
    for (ib::TIBTable* table : {&KeyedTable_, &BufferedTable_}) {
      table->SetDatabase(&Db);
      table->SetTableName("T");
    }
    for (ib::TIBQuery* query : {&KeyedQuery_, &BufferedQuery_})
      query->SetDatabase(&Db);
    ASSERT_EQ(KeyedTable_.CursorMode(), TIBCursorMode::cmKeyed);    // the table's default
    ASSERT_EQ(KeyedQuery_.CursorMode(), TIBCursorMode::cmBuffered); // the query's
    Buffered.SetCursorMode(TIBCursorMode::cmBuffered);
    Keyed.SetCursorMode(TIBCursorMode::cmKeyed);
  }
  // Opens both in the order of Index: a table on the index, a query ordered by its fields.
  void OpenBoth(const char* Index) {
    if (OnQuery_) {
      for (ib::TIBQuery* query : {&KeyedQuery_, &BufferedQuery_}) {
        query->Close();
        query->SetSQL(OrderOfIndex.at(Index));
        query->Open();
      }
    } else {
      for (ib::TIBTable* table : {&KeyedTable_, &BufferedTable_}) {
        table->IndexDefs().Update();
        table->SetIndexName(Index);
        table->Open();
      }
    }
    ASSERT_TRUE(Keyed.KeyedCursor()) << Index;
    ASSERT_FALSE(Buffered.KeyedCursor()) << Index;
  }
  // A data set of Table ordered by its column V (Descending: from high to low) in Mode: a table
  // on the index Table_V (Table_VD), or a query.
  std::unique_ptr<ib::TIBStatementDataSet> OrderedBy(const std::string& Table,
                                                     bool Descending = false,
                                                     TIBCursorMode Mode = TIBCursorMode::cmKeyed) {
    if (OnQuery_) {
      auto query = std::make_unique<ib::TIBQuery>(nullptr);
      query->SetDatabase(&Db);
      query->SetCursorMode(Mode);
      query->SetSQL("SELECT * FROM " + Table + " ORDER BY V" + (Descending ? " DESC" : ""));
      return query;
    }
    auto table = std::make_unique<ib::TIBTable>(nullptr);
    table->SetDatabase(&Db);
    table->SetTableName(Table);
    table->SetCursorMode(Mode);
    table->IndexDefs().Update();
    table->SetIndexName(Table + (Descending ? "_VD" : "_V"));
    return table;
  }
  static std::vector<int32_t> Forward(db::TDataSet& Table) {
    std::vector<int32_t> ids;
    for (Table.First(); !Table.Eof(); Table.Next())
      ids.push_back(Table.FieldByName("ID").AsInteger());
    return ids;
  }
  static int32_t Id(db::TDataSet& Table) { return Table.FieldByName("ID").AsInteger(); }
  static std::vector<int32_t> Backward(db::TDataSet& Table) {
    std::vector<int32_t> ids;
    for (Table.Last(); !Table.Bof(); Table.Prior())
      ids.push_back(Id(Table));
    return {ids.rbegin(), ids.rend()};
  }
  // The IDs of Table's rows walked back from the record of ID Id to the first, in their order.
  static std::vector<int32_t> BackFrom(db::TDataSet& Table, int32_t Id) {
    EXPECT_TRUE(Table.Locate("ID", Variant(Id), {})) << Id;
    std::vector<int32_t> ids;
    for (; !Table.Bof(); Table.Prior())
      ids.push_back(IBKeyedCursorCases::Id(Table));
    return {ids.rbegin(), ids.rend()};
  }
  // The IDs of Forward up to Id, Id included (all of them where Forward lacks it).
  static std::vector<int32_t> UpTo(const std::vector<int32_t>& Forward, int32_t Id) {
    const auto at = std::find(Forward.begin(), Forward.end(), Id);
    return {Forward.begin(), at == Forward.end() ? at : at + 1};
  }
  // Another attachment to the test's database, which runs statements and commits them.
  struct TOtherAttachment {
    explicit TOtherAttachment(const std::string& Path) {
      Db.SetDatabaseName(Path);
      Db.Open();
      Db.SetDefaultTransaction(&Tr);
      Change.SetDatabase(&Db);
    }
    // Runs each of Sqls (no parameters) and commits.
    void Run(const std::vector<std::string>& Sqls) {
      for (const std::string& sql : Sqls) {
        Change.SetSQL(sql);
        Change.ExecSQL();
      }
      Tr.Commit();
    }
    ib::TIBDatabase Db{nullptr};
    ib::TIBTransaction Tr{nullptr};
    ib::TIBQuery Change{nullptr};
  };
  // Another attachment runs each of Sqls (no parameters) and commits.
  void ElsewhereRun(const std::vector<std::string>& Sqls) {
    TOtherAttachment(DatabasePath()).Run(Sqls);
  }
  // The nearest keys of Fields (fields of Table's current index, Descending as it says).
  static std::vector<ib::TNearestKey> NearestKeys(db::TDataSet& Table,
                                                  const std::vector<std::string>& Fields,
                                                  const std::vector<Variant>& Keys,
                                                  bool Descending) {
    std::vector<ib::TNearestKey> keys;
    for (size_t i = 0; i < Fields.size(); ++i)
      keys.push_back({&Table.FieldByName(Fields[i]), Keys[i], false, Descending});
    return keys;
  }
  // The base module's nearest search as a scan of Table: the ID of the record it goes to.
  static int32_t ScanNearest(db::TDataSet& Table, const std::vector<ib::TNearestKey>& Keys) {
    db::TNearestMatcher nearest;
    for (const ib::TNearestKey& k : Keys)
      nearest.Add(*k.Field, k.Key, k.CaseInsensitive, k.Descending);
    int32_t best = -1;
    for (Table.First(); !Table.Eof(); Table.Next())
      if (nearest.Offer())
        best = Id(Table);
    if (best < 0)
      Table.Last();
    return best < 0 ? Id(Table) : best;
  }

  // The cases, each on both data sets (see QV_KEYED_CASE below).
  void WalksTheSameRowsBothWaysAcrossWindows();
  void LocateFindsWhatTheScanFindsWithoutTheRowsBefore();
  void WithoutCaseTheCollationDecidesTheMatch();
  void TheEngineNarrowsByTheLeadingFieldsItAnswersAndThePlatformPicks();
  void BookmarksComeBackAcrossWindows();
  void RowsChangedByAnotherAttachmentBetweenWindows();
  void RowsChangedByAnotherAttachmentAfterTheWindow();
  void EqualKeysAcrossWindowsAndBookmarksAmongThem();
  void NearestGoesWhereTheScanGoesWithoutReadingEveryRow();
  void BookmarksAmongValuesTheEngineHoldsEqual();
  void PriorOverWindowsOfIntegerKeys();
  void PriorOverAWindowsStartReadsFewRowsAndAWalkBackFewWindows();
  void AWalkBackThatTheEngineSortsStepsByHalfABatch();
  void AWalkBackOverTextKeysSortsNoRows();
  void WindowsHaveTheEngineReadOnlyTheRowsAskedFor();
  void KeysBeyondTheirColumnsCompareAsWritten();
  void WalksUnderAWriterCommittingBetweenEveryTwoStatements();

  const bool OnQuery_;
  ib::TIBTable KeyedTable_{nullptr};
  ib::TIBTable BufferedTable_{nullptr};
  ib::TIBQuery KeyedQuery_{nullptr};
  ib::TIBQuery BufferedQuery_{nullptr};
  ib::TIBStatementDataSet& Keyed;    // the keyed one of the two in use
  ib::TIBStatementDataSet& Buffered; // the buffered one
};

class IBKeyedCursorTest : public IBKeyedCursorCases {
protected:
  IBKeyedCursorTest() : IBKeyedCursorCases(false) {}
};
QV_IB_ON_EVERY_ENGINE(IBKeyedCursorTest);

class IBKeyedQueryTest : public IBKeyedCursorCases {
protected:
  IBKeyedQueryTest() : IBKeyedCursorCases(true) {}
};
QV_IB_ON_EVERY_ENGINE(IBKeyedQueryTest);

// Case of IBKeyedCursorCases, run on a table and on a query.
#define QV_KEYED_CASE(Case)                                                                        \
  TEST_P(IBKeyedCursorTest, Case) {                                                                \
    Case();                                                                                        \
  }                                                                                                \
  TEST_P(IBKeyedQueryTest, Case) {                                                                 \
    Case();                                                                                        \
  }                                                                                                \
  void IBKeyedCursorCases::Case()

QV_KEYED_CASE(WalksTheSameRowsBothWaysAcrossWindows) {
  OpenBoth("BY_NAME");
  // The open fetches its first row, as every window does, not a whole batch: walked in the
  // index order, each row may cost the engine a page read.
  EXPECT_EQ(Keyed.FetchedCount(), 1);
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

QV_KEYED_CASE(LocateFindsWhatTheScanFindsWithoutTheRowsBefore) {
  // A value the engine holds equal to N00100, before it in the index order.
  Exec("INSERT INTO T (ID, NAME) VALUES (0, 'N00100 ')");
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
      {"NAME", Variant("N00100"), {}, true},  // after its padded twin
      {"NAME", Variant("N00100 "), {}, true}, // the twin itself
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

// Without case on a collation that ignores it, equal and "starts with" are as the collation
// says: "ß" is not "ss" there, an accent composed or not is the same. The keyed cursor goes to
// the engine's first match in the index order, reading no row before it, and the buffered
// table to the same record; by case, both go to the platform's first match.
QV_KEYED_CASE(WithoutCaseTheCollationDecidesTheMatch) {
  // "Łódź" and "ŁÓDŹ" with their accents decomposed.
  const char* const decomposed = "\u0141o\u0301dz";
  const char* const decomposedUpper = "\u0141O\u0301DZ";
  Exec("INSERT INTO T (ID, CI) VALUES (:ID, :CI)",
       {{"ID", Variant(Rows + 1)}, {"CI", Variant(decomposed)}});
  Exec("INSERT INTO T (ID, CI) VALUES (:ID, :CI)",
       {{"ID", Variant(Rows + 2)}, {"CI", Variant("LUKASZ  ")}}); // equal to "lukasz", padded
  OpenBoth("BY_CI");
  EXPECT_EQ(Forward(Keyed), Forward(Buffered));
  // The engine's first row in the index order whose CI is Condition (a comparison with :K)
  // Key; -1 for none.
  const auto engineFirstWhere = [&](const char* Condition, const char* Key) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetSQL(std::string("SELECT FIRST 1 ID FROM T WHERE CI ") + Condition + " :K ORDER BY CI");
    query.ParamByName("K").Value = Variant(Key);
    query.Open();
    return query.Eof() ? -1 : query.FieldByName("ID").AsInteger();
  };
  const auto engineFirst = [&](const char* Key, bool Partial) {
    return engineFirstWhere(Partial ? "STARTING WITH" : "=", Key);
  };
  const char* const keys[] = {
      "Łukasz",  "łukasz", "LUKASZ", "lukasz ", "LUKASZ  x", "Straße",        "STRASSE",
      "strasse", "ß",      "STRAẞE", "Łódź",    "ŁÓDŹ",      decomposedUpper, "LODZ",
      "Strasse", "Str",    "STRAS",  "STRAß",   "ło",        "\u0141o\u0301", "lo",
      "Z",       "a",
  };
  for (const char* key : keys)
    for (const bool partial : {false, true}) {
      const std::string what = std::string(key) + (partial ? " (prefix)" : "");
      db::TLocateOptions options{LO::loCaseInsensitive};
      if (partial)
        options.Include(LO::loPartialKey);
      const int32_t expected = engineFirst(key, partial);
      Keyed.First();
      Keyed.Next();
      const int32_t before = Id(Keyed);
      EXPECT_EQ(Keyed.Locate("CI", Variant(key), options), expected >= 0) << what;
      EXPECT_EQ(Id(Keyed), expected >= 0 ? expected : before) << what;
      if (!OnQuery_) {
        // The buffered table goes to the same record.
        EXPECT_EQ(Buffered.Locate("CI", Variant(key), options), expected >= 0) << what;
        if (expected >= 0) {
          EXPECT_EQ(Id(Buffered), expected) << what;
        }
      }
      if (expected >= 0) {
        EXPECT_LE(Keyed.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize))
            << what;
      }
      // By case the platform compares, on both cursors alike.
      const db::TLocateOptions byCase =
          partial ? db::TLocateOptions{LO::loPartialKey} : db::TLocateOptions{};
      const bool found = Buffered.Locate("CI", Variant(key), byCase);
      EXPECT_EQ(Keyed.Locate("CI", Variant(key), byCase), found) << what;
      if (found) {
        EXPECT_EQ(Id(Keyed), Id(Buffered)) << what;
      }
    }
  // The nearest search without case: the engine's first row at or after the key, one
  // statement on the index; past every key, the last record.
  Keyed.Last();
  const int32_t last = Id(Keyed);
  for (const char* key : {"Łukasz", "LUKASZ", "STRASSE", "STRAßE", "Strasse!", "ŁÓDŹ",
                          decomposedUpper, "LODZ", "lodz ", "A", "Z", ""}) {
    const int32_t expected = engineFirstWhere(">=", key);
    ASSERT_TRUE(Keyed.LocateNearest({{&Keyed.FieldByName("CI"), Variant(key), true, false}}))
        << key;
    EXPECT_EQ(Id(Keyed), expected >= 0 ? expected : last) << key;
    if (!OnQuery_) {
      ASSERT_TRUE(
          Buffered.LocateNearest({{&Buffered.FieldByName("CI"), Variant(key), true, false}}))
          << key;
      EXPECT_EQ(Id(Buffered), expected >= 0 ? expected : last) << key;
    }
    EXPECT_LE(Keyed.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize)) << key;
  }
  // A key longer than the column: the scan answers.
  EXPECT_FALSE(Keyed.LocateNearest(
      {{&Keyed.FieldByName("CI"), Variant(std::string(21, 'a')), true, false}}));
  // A few of the collation's answers, spelt out.
  const auto located = [&](const char* Key) {
    EXPECT_TRUE(Keyed.Locate("CI", Variant(Key), {LO::loCaseInsensitive})) << Key;
    return Keyed.FieldByName("CI").AsString();
  };
  EXPECT_EQ(rtl::FoldCase(located("STRASSE")), "strasse");
  EXPECT_EQ(located("STRAßE"), "Straße");
  const std::string lodz = located("ŁÓDŹ");
  EXPECT_TRUE(lodz == "Łódź" || lodz == decomposed) << lodz;
  EXPECT_EQ(located("LODZ"), "lodz");
  if (OnQuery_)
    return;
  // The nearest search on two fields, the second one an integer: both cursors of the table go
  // to the engine's first row at or after the key.
  for (ib::TIBTable* table : {&KeyedTable_, &BufferedTable_})
    table->Close();
  Exec("CREATE INDEX BY_CI_ID ON T (CI, ID)");
  for (ib::TIBTable* table : {&KeyedTable_, &BufferedTable_}) {
    table->IndexDefs().Update();
    table->SetIndexName("BY_CI_ID");
    table->Open();
  }
  KeyedTable_.Last();
  const int32_t lastById = Id(KeyedTable_);
  struct TTwo {
    const char* Key;
    Variant Id;
  };
  const TTwo twos[] = {
      {"LUKASZ", Variant(500)}, {"strasse", Variant(0)},
      {"ŁÓDŹ", Variant(Rows)},  {"lodz", Null()},
      {"Z", Variant(1)},        {"STRAßE", Variant(Rows + 5)},
      {"", Variant(7)},         {decomposedUpper, Variant(3)},
  };
  for (const TTwo& t : twos) {
    const std::string what = std::string(t.Key) + ", " + t.Id.ToDisplay();
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetSQL(t.Id.IsNull() ? "SELECT FIRST 1 ID FROM T WHERE CI >= :K ORDER BY CI, ID"
                               : "SELECT FIRST 1 ID FROM T WHERE CI > :K OR (CI = :K AND "
                                 "ID >= :I) ORDER BY CI, ID");
    query.ParamByName("K").Value = Variant(t.Key);
    if (!t.Id.IsNull())
      query.ParamByName("I").Value = t.Id;
    query.Open();
    const int32_t expected = query.Eof() ? lastById : query.FieldByName("ID").AsInteger();
    for (ib::TIBTable* table : {&KeyedTable_, &BufferedTable_}) {
      ASSERT_TRUE(table->LocateNearest({{&table->FieldByName("CI"), Variant(t.Key), true, false},
                                        {&table->FieldByName("ID"), t.Id, false, false}}))
          << what;
      EXPECT_EQ(Id(*table), expected) << what << (table->KeyedCursor() ? " (keyed)" : "");
    }
  }
}

QV_KEYED_CASE(TheEngineNarrowsByTheLeadingFieldsItAnswersAndThePlatformPicks) {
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

QV_KEYED_CASE(BookmarksComeBackAcrossWindows) {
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

QV_KEYED_CASE(RowsChangedByAnotherAttachmentBetweenWindows) {
  OpenBoth("BY_NAME");
  ASSERT_TRUE(Keyed.Locate("NAME", NameOf(Rows / 2), {}));

  // Another attachment deletes rows before the window and inserts some, and commits.
  std::vector<std::string> change = {"DELETE FROM T WHERE ID BETWEEN " +
                                     std::to_string(Rows / 2 - 1500) + " AND " +
                                     std::to_string(Rows / 2 - 1)};
  for (int32_t i = 1; i <= 50; ++i)
    change.push_back("INSERT INTO T (ID, NAME) VALUES (" + std::to_string(Rows + i) + ", 'N0" +
                     std::to_string(Rows / 2 - 3 * i) + "')");
  ElsewhereRun(change);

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

QV_KEYED_CASE(RowsChangedByAnotherAttachmentAfterTheWindow) {
  OpenBoth("BY_NAME");
  ASSERT_TRUE(Keyed.Locate("NAME", NameOf(Rows / 2), {}));
  ElsewhereRun({"DELETE FROM T WHERE ID BETWEEN " + std::to_string(Rows / 2 + 1) + " AND " +
                    std::to_string(Rows / 2 + 600),
                "INSERT INTO T (ID, NAME) VALUES (" + std::to_string(Rows + 1) + ", 'N01999x')",
                "INSERT INTO T (ID, NAME) VALUES (" + std::to_string(Rows + 2) + ", 'Z')"});
  // On past the window's first batch, then a window reopened further on: the rows come in the
  // index order, none twice, whichever of the changes this transaction sees.
  std::vector<std::pair<std::string, int32_t>> seen;
  for (; !Keyed.Eof(); Keyed.Next())
    seen.emplace_back(Keyed.FieldByName("NAME").AsString(), Id(Keyed));
  for (size_t i = 1; i < seen.size(); ++i)
    ASSERT_LT(seen[i - 1], seen[i]) << i;
  ASSERT_TRUE(Keyed.Locate("NAME", NameOf(Rows / 2 + 900), {}));
  Keyed.Prior();
  EXPECT_LT(Keyed.FieldByName("NAME").AsString(), NameOf(Rows / 2 + 900).AsString());

  // A new transaction sees them all: the keyed cursor walks what the buffered one holds.
  Keyed.Close();
  Buffered.Close();
  Tr.Commit();
  OpenBoth("BY_NAME");
  const std::vector<int32_t> all = Forward(Buffered);
  EXPECT_EQ(Forward(Keyed), all);
  EXPECT_EQ(Backward(Keyed), all);
}

// BY_CI holds seven keys, each on several hundred rows: windows start inside runs of equal keys
// going back, and a bookmark names its row among equals by the primary key.
QV_KEYED_CASE(EqualKeysAcrossWindowsAndBookmarksAmongThem) {
  OpenBoth("BY_CI");
  const std::vector<int32_t> forward = Forward(Buffered);
  EXPECT_EQ(Forward(Keyed), forward);
  EXPECT_EQ(Backward(Keyed), forward);

  // A row in the middle of the last run of equal keys, bookmarked; another attachment inserts
  // rows of that key and of a key before it, and deletes some of the run before the row.
  Keyed.Last();
  for (int i = 0; i < 150; ++i)
    Keyed.Prior();
  const int32_t id = Id(Keyed);
  const db::TBookmark mark = Keyed.GetBookmark();
  const std::string key = Keyed.FieldByName("CI").AsString();
  std::vector<std::string> change;
  for (int32_t i = 1; i <= 40; ++i)
    change.push_back("INSERT INTO T (ID, CI) VALUES (" + std::to_string(Rows + i) + ", '" +
                     (i % 2 ? key : std::string("A")) + "')");
  change.push_back("DELETE FROM T WHERE ID < " + std::to_string(id) + " AND ID > " +
                   std::to_string(id - 300) + " AND CI = '" + key + "'");
  ElsewhereRun(change);
  Keyed.Close();
  Tr.Commit();
  Keyed.Open();
  Keyed.GotoBookmark(mark);
  EXPECT_EQ(Id(Keyed), id);

  // A row deleted since: its bookmark names no record.
  ElsewhereRun({"DELETE FROM T WHERE ID = " + std::to_string(id)});
  Keyed.Close();
  Tr.Commit();
  Keyed.Open();
  EXPECT_THROW(Keyed.GotoBookmark(mark), db::EDatabaseError);
}

QV_KEYED_CASE(NearestGoesWhereTheScanGoesWithoutReadingEveryRow) {
  // Text the engine pads otherwise than the platform: a trailing space, a character below it.
  Exec("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)",
       {{"ID", Variant(Rows + 1)}, {"NAME", Variant("N00777 ")}});
  Exec("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)",
       {{"ID", Variant(Rows + 2)}, {"NAME", Variant("N00888\x01")}});
  Exec("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)",
       {{"ID", Variant(Rows + 3)}, {"NAME", Variant("N02999\x01")}});
  Exec("CREATE DESCENDING INDEX BY_ID_DOWN ON T (ID)");
  struct TNearest {
    const char* Index;
    std::vector<std::string> Fields;
    std::vector<Variant> Keys;
    bool Engine; // the engine answers, reading a batch at most; else the scan
  };
  const std::vector<TNearest> searches = {
      {"BY_NAME", {"NAME"}, {NameOf(100)}, true},        // present
      {"BY_NAME", {"NAME"}, {Variant("N00100x")}, true}, // absent, between
      {"BY_NAME", {"NAME"}, {Variant("A")}, true},       // before every key but Null
      {"BY_NAME", {"NAME"}, {Variant("Z")}, true},       // after every key: the last
      {"BY_NAME", {"NAME"}, {Null()}, true},             // the first record
      {"BY_NAME", {"NAME"}, {Variant("N00042")}, true},  // repeated: the first of them
      {"BY_NAME", {"NAME", "ID"}, {Variant("N00042"), Variant(1800)}, true},
      {"BY_NAME", {"NAME", "ID"}, {Variant("N00042"), Variant(Rows)}, true},
      {"BY_NAME", {"NAME"}, {Variant("N00777")}, true},                    // before its padded twin
      {"BY_NAME", {"NAME"}, {Variant("N00777 ")}, false},                  // a key the engine pads
      {"BY_NAME", {"NAME", "ID"}, {Variant("N00777"), Variant(5)}, false}, // the twin first
      {"BY_NAME", {"NAME"}, {Variant("N00888")}, false}, // a value runs on below the space
      {"BY_NAME", {"NAME"}, {Variant("N02999")}, false}, // and is the nearest
      {"BY_NAME", {"NAME"}, {Variant("N00887z")}, true}, // the platform picks among the first
      {"BY_ID_DOWN", {"ID"}, {Variant(1000)}, true},
      {"BY_ID_DOWN", {"ID"}, {Variant(Rows + 10)}, true},
      {"BY_ID_DOWN", {"ID"}, {Variant(0)}, true},  // below every key: the last
      {"BY_CI", {"CI"}, {Variant("lodz")}, false}, // a collation that orders otherwise
  };
  for (const TNearest& s : searches) {
    const std::string what = std::string(s.Index) + " " + s.Keys[0].ToDisplay();
    OpenBoth(s.Index);
    const bool down = std::string(s.Index) == "BY_ID_DOWN";
    const int32_t expected = ScanNearest(Buffered, NearestKeys(Buffered, s.Fields, s.Keys, down));
    Keyed.First();
    Keyed.Next();
    const int32_t before = Id(Keyed);
    EXPECT_EQ(Keyed.LocateNearest(NearestKeys(Keyed, s.Fields, s.Keys, down)), s.Engine) << what;
    if (!s.Engine) {
      EXPECT_EQ(Id(Keyed), before) << what; // nothing moved: the caller scans
      continue;
    }
    EXPECT_EQ(Id(Keyed), expected) << what;
    EXPECT_LE(Keyed.FetchedCount(), static_cast<int64_t>(ib::TIBCustomDataSet::BatchSize)) << what;
  }
  // Fields the index does not lead with: the scan.
  OpenBoth("BY_NAME");
  EXPECT_FALSE(Keyed.LocateNearest(NearestKeys(Keyed, {"ID"}, {Variant(5)}, false)));
  EXPECT_THROW(
      Keyed.LocateNearest(NearestKeys(Keyed, {"NAME", "ID"}, {Null(), Variant("x")}, false)),
      rtl::EConvertError);
}

// Keys beyond what their column holds (longer text, more places than its scale) compare as
// written: Locate finds no equal row, the engine's nearest search the next row in the order
// (what the scan finds), neither cut nor rounded by the engine on the way.
QV_KEYED_CASE(KeysBeyondTheirColumnsCompareAsWritten) {
  Exec("CREATE TABLE LONGTEXT (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(300))");
  Exec("CREATE INDEX LONGTEXT_V ON LONGTEXT (V)");
  Exec("CREATE TABLE PLACES (ID INTEGER NOT NULL PRIMARY KEY, V NUMERIC(18, 6))");
  Exec("CREATE INDEX PLACES_V ON PLACES (V)");
  Exec("CREATE DESCENDING INDEX PLACES_VD ON PLACES (V)");
  const std::string as(300, 'a');
  Exec("INSERT INTO LONGTEXT VALUES (1, :V)", {{"V", Variant(as)}});
  Exec("INSERT INTO LONGTEXT VALUES (2, 'b')");
  Exec("INSERT INTO LONGTEXT VALUES (3, 'c')");
  Exec("INSERT INTO PLACES VALUES (1, 0)");
  Exec("INSERT INTO PLACES VALUES (2, 0.000001)");
  Exec("INSERT INTO PLACES VALUES (3, 5)");
  struct TCase {
    const char* Table;
    bool Descending;
    Variant Key;
    int32_t Nearest; // the ID the nearest search goes to
  };
  const TCase cases[] = {
      {"LONGTEXT", false, Variant(as + "a"), 2},
      {"LONGTEXT", false, Variant(std::string(299, 'a') + "b" + "a"), 2},
      {"PLACES", false, Variant("0.0000001"), 2},
      {"PLACES", false, Variant("0.0000009"), 2},
      {"PLACES", false, Variant("-0.0000001"), 1},
      {"PLACES", true, Variant("0.0000001"), 1},
      {"PLACES", true, Variant("0.0000019"), 2},
      {"PLACES", true, Variant("4.9999999"), 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Table) + (c.Descending ? " down " : " ") + c.Key.ToDisplay());
    auto data = OrderedBy(c.Table, c.Descending);
    data->Open();
    ASSERT_TRUE(data->KeyedCursor());
    data->First();
    EXPECT_FALSE(data->Locate("V", c.Key, {}));
    EXPECT_FALSE(data->Locate("V", c.Key, {LO::loPartialKey}));
    EXPECT_TRUE(data->LocateNearest({{&data->FieldByName("V"), c.Key, false, c.Descending}}));
    EXPECT_EQ(Id(*data), c.Nearest);
    EXPECT_EQ(ScanNearest(*data, {{&data->FieldByName("V"), c.Key, false, c.Descending}}),
              c.Nearest);
  }
}

// Another attachment inserts and deletes rows of its own, committing each change, before every
// statement of the walker's read-committed transaction (its statement hook), at keys just before
// the record the walker is on (where a window opened further back is walked to): the walker still
// meets each untouched row once, in the order, walking forward and back, over keys in runs of five
// equal values, integers and text.
QV_KEYED_CASE(WalksUnderAWriterCommittingBetweenEveryTwoStatements) {
  constexpr int32_t untouched = 3000, theirs = 1000000;
  Exec("CREATE TABLE RUNS (ID INTEGER NOT NULL PRIMARY KEY, K INTEGER, KT VARCHAR(12))");
  Exec("CREATE INDEX RUNS_K ON RUNS (K)");
  Exec("CREATE INDEX RUNS_KT ON RUNS (KT)");
  const auto textKey = [](int32_t K) {
    char text[16];
    std::snprintf(text, sizeof text, "K%06d", K);
    return std::string(text);
  };
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
            std::to_string(untouched) +
            ") DO BEGIN INSERT INTO RUNS VALUES (:I, :I / 5, 'K' || LPAD(CAST(:I / 5 AS "
            "VARCHAR(6)), 6, '0')); "
            "I = I + 1; END END");
  TOtherAttachment writer(DatabasePath());
  ib::TIBTransaction walkerTr(nullptr);
  walkerTr.SetDefaultDatabase(&Db);
  walkerTr.Params() = {"read_committed", "rec_version", "nowait"};

  int32_t next = theirs; // the writer's next row
  for (const bool text : {false, true}) {
    const std::string column = text ? "KT" : "K";
    ib::TIBTable table(nullptr);
    ib::TIBQuery query(nullptr);
    ib::TIBStatementDataSet& walker =
        OnQuery_ ? static_cast<ib::TIBStatementDataSet&>(query) : table;
    std::function<void()> step;
    walker.SetStatementHook([&] {
      if (step)
        step();
    });
    walker.SetDatabase(&Db);
    walker.SetTransaction(&walkerTr);
    if (OnQuery_) {
      query.SetCursorMode(TIBCursorMode::cmKeyed);
      query.SetSQL("SELECT * FROM RUNS ORDER BY " + column);
    } else {
      table.SetTableName("RUNS");
      table.IndexDefs().Update();
      table.SetIndexName("RUNS_" + column);
    }
    walker.Open();
    ASSERT_TRUE(walker.KeyedCursor());

    for (const bool backward : {true, false}) {
      SCOPED_TRACE(column + (backward ? ", backward" : ", forward"));
      // The writer's rows go in at the key before the walker's record (after it, walking
      // forward) and each second change deletes the row it inserted the time before.
      int32_t at = 0, changes = 0;
      step = [&] {
        const int32_t key = backward ? at / 5 - 1 : at / 5 + 1;
        if (++changes % 2 == 0)
          writer.Run({"DELETE FROM RUNS WHERE ID = " + std::to_string(next - 1)});
        else
          writer.Run({"INSERT INTO RUNS VALUES (" + std::to_string(next++) + ", " +
                      std::to_string(key) + ", '" + textKey(key) + "')"});
      };
      std::vector<int32_t> seen;
      const auto visit = [&] {
        const int32_t id = Id(walker);
        at = id < theirs ? id : at;
        if (id < theirs)
          seen.push_back(id);
      };
      if (backward)
        for (walker.Last(); !walker.Bof(); walker.Prior())
          visit();
      else
        // From a window opened from the first row, one statement, which the engine walks on.
        for (walker.Last(), walker.First(); !walker.Eof(); walker.Next())
          visit();
      step = nullptr;
      ASSERT_GT(changes, backward ? 10 : 0);
      ASSERT_EQ(seen.size(), static_cast<size_t>(untouched));
      // Each untouched row once, in the order of the key (the engine keeps equal keys in the
      // order it stored the rows, which is the IDs' order here).
      if (backward)
        std::reverse(seen.begin(), seen.end());
      for (int32_t i = 0; i < untouched; ++i)
        if (seen[static_cast<size_t>(i)] != i) {
          ADD_FAILURE() << "row " << i << " is ID " << seen[static_cast<size_t>(i)];
          break;
        }
    }
    walker.Close();
  }
  if (walkerTr.InTransaction())
    walkerTr.Commit();
}

// The engine holds "AB" and "AB " equal and keeps them in the order it stored them, one among
// the other: a bookmark still names its own row, by the primary key or without one.
QV_KEYED_CASE(BookmarksAmongValuesTheEngineHoldsEqual) {
  for (const char* table : {"PADDED", "PADDED_KEY"}) {
    const bool key = std::string(table) == "PADDED_KEY";
    Exec(std::string("CREATE TABLE ") + table + " (ID INTEGER" +
         (key ? " NOT NULL PRIMARY KEY" : "") + ", V VARCHAR(20))");
    Exec(std::string("CREATE INDEX ") + table + "_V ON " + table + " (V)");
    ib::TIBQuery insert(nullptr);
    insert.SetDatabase(&Db);
    insert.SetSQL(std::string("INSERT INTO ") + table + " VALUES (:ID, :V)");
    for (int32_t i = 1; i <= 1500; ++i) {
      insert.ParamByName("ID").Value = Variant(i);
      insert.ParamByName("V").Value = Variant(i % 3 == 0 ? "AB" : i % 3 == 1 ? "AB " : "AC");
      insert.ExecSQL();
    }
    Tr.Commit();
    const std::unique_ptr<ib::TIBStatementDataSet> ordered = OrderedBy(table);
    ib::TIBStatementDataSet& padded = *ordered;
    padded.Open();
    ASSERT_TRUE(padded.KeyedCursor()) << table;
    std::vector<std::pair<db::TBookmark, int32_t>> marks;
    for (padded.First(); !padded.Eof(); padded.Next())
      if (Id(padded) % 37 == 0)
        marks.emplace_back(padded.GetBookmark(), Id(padded));
    ASSERT_EQ(marks.size(), 1500u / 37) << table;
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
      padded.GotoBookmark(mark->first);
      EXPECT_EQ(Id(padded), mark->second) << table;
    }
  }
}

} // namespace

// Integer keys step back over a window's start by their values: dense runs, a gap of a billion,
// a run of equal keys longer than several batches, Nulls; ascending and on a descending index.
QV_KEYED_CASE(PriorOverWindowsOfIntegerKeys) {
  Exec("CREATE TABLE STEPS (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
  Exec("CREATE INDEX STEPS_V ON STEPS (V)");
  Exec("CREATE DESCENDING INDEX STEPS_VD ON STEPS (V)");
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 9000) DO BEGIN "
            "INSERT INTO STEPS VALUES (:I, CASE WHEN :I < 2500 THEN :I - 1000000000 "
            "WHEN :I < 7500 THEN 7 WHEN :I < 8000 THEN NULL "
            "WHEN :I < 8990 THEN :I * 3 ELSE 2000000000 + :I END); I = I + 1; END END");
  for (const bool descending : {false, true}) {
    const auto keyed = OrderedBy("STEPS", descending);
    const auto buffered = OrderedBy("STEPS", descending, TIBCursorMode::cmBuffered);
    keyed->Open();
    buffered->Open();
    ASSERT_TRUE(keyed->KeyedCursor());
    const std::vector<int32_t> forward = Forward(*buffered);
    ASSERT_EQ(forward.size(), 9000u);
    EXPECT_EQ(Forward(*keyed), forward) << descending;
    EXPECT_EQ(Backward(*keyed), forward) << descending;
    // Back from a row found in the middle of the long run, and from one past the gap.
    for (const int32_t id : {5000, 8500, 100})
      EXPECT_EQ(BackFrom(*keyed, id), UpTo(forward, id)) << descending << " " << id;
  }
}

// One step back over a window's start reads a few rows before it, not a batch; a walk that keeps
// going back reads more with each window, so that it opens a few windows, not one per few rows.
QV_KEYED_CASE(PriorOverAWindowsStartReadsFewRowsAndAWalkBackFewWindows) {
  constexpr int32_t Rows = 4000;
  Exec("CREATE TABLE DENSE (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
  Exec("CREATE INDEX DENSE_V ON DENSE (V)");
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows) +
            ") DO BEGIN INSERT INTO DENSE VALUES (:I, :I); I = I + 1; END END");
  const auto keyed = OrderedBy("DENSE");
  keyed->Open();
  ASSERT_TRUE(keyed->KeyedCursor());
  for (const int32_t at : {2000, 5, 1}) {
    ASSERT_TRUE(keyed->Locate("V", Variant(at), {})) << at;
    keyed->Prior();
    EXPECT_EQ(Id(*keyed), at - 1);
    EXPECT_FALSE(keyed->Bof()) << at;
    EXPECT_LE(keyed->FetchedCount(), 64) << at;
  }
  keyed->Prior();
  EXPECT_TRUE(keyed->Bof());
  EXPECT_EQ(Id(*keyed), 0);

  int statements = 0;
  keyed->SetStatementHook([&] { ++statements; });
  keyed->Last();
  int32_t expected = Rows - 1;
  for (; !keyed->Bof(); keyed->Prior())
    if (Id(*keyed) != expected--)
      break;
  EXPECT_EQ(expected, -1);
  // Windows of 16, 32, ... rows up to half a batch: about a dozen, each a few statements (its
  // counts and its runs), where windows of 16 rows would be 250.
  EXPECT_LT(statements, 150);
  keyed->SetStatementHook(nullptr);
}

// Without a descending index the engine sorts every row before a window to step back over its
// start, for keys the cursor cannot step back from by their values (here floating point), so
// such a walk back steps half a batch at a time, never a few rows.
QV_KEYED_CASE(AWalkBackThatTheEngineSortsStepsByHalfABatch) {
  constexpr int32_t Rows = 2100;
  Exec("CREATE TABLE TEXTS (ID INTEGER NOT NULL PRIMARY KEY, V DOUBLE PRECISION)");
  Exec("CREATE INDEX TEXTS_V ON TEXTS (V)");
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows) +
            ") DO BEGIN INSERT INTO TEXTS VALUES (:I, :I + 0.5); I = I + 1; END END");
  const auto keyed = OrderedBy("TEXTS");
  keyed->Open();
  ASSERT_TRUE(keyed->KeyedCursor());
  int statements = 0;
  keyed->SetStatementHook([&] { ++statements; });
  keyed->Last();
  int32_t expected = Rows - 1;
  for (; !keyed->Bof(); keyed->Prior())
    if (Id(*keyed) != expected--)
      break;
  EXPECT_EQ(expected, -1);
  // Five windows of half a batch and the last one, up to four statements each (its probe, its
  // counts, its run). Steps of 16, 32, ... rows would open four windows more on the way.
  EXPECT_LE(statements, 4 * (Rows / 512 + 2));
  keyed->SetStatementHook(nullptr);
}

// A walk back over text keys on an ascending index, the engine's own order of the collation
// (accents, letter case, letters of several bytes), steps back from prefixes of the window's
// key: no statement it runs sorts rows, and the rows are the buffered cursor's, walked from the
// end and from a record found in the middle.
QV_KEYED_CASE(AWalkBackOverTextKeysSortsNoRows) {
  constexpr int32_t Rows = 2100;
  for (const char* collation : {"UTF8", "UNICODE", "UNICODE_CI", "UNICODE_CI_AI"}) {
    SCOPED_TRACE(collation);
    const std::string table = std::string("WORDS_") + collation;
    Exec("CREATE TABLE " + table + " (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(24) " +
         "CHARACTER SET UTF8 COLLATE " + collation + ")");
    Exec("CREATE INDEX " + table + "_V ON " + table + " (V)");
    ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows) +
              ") DO BEGIN INSERT INTO " + table +
              " VALUES (:I, DECODE(MOD(:I, 8), 0, 'Łódź', 1, 'lodz', 2, 'Straße', 3, "
              "'STRASSE', 4, 'Äpfel', 5, 'apfel', 6, 'Éclair', 'eclair') || ' ' || "
              "LPAD(:I / 8, 3, '0') || MOD(:I, 8)); I = I + 1; END END");
    const auto keyed = OrderedBy(table);
    const auto buffered = OrderedBy(table, false, TIBCursorMode::cmBuffered);
    std::vector<std::string> plans;
    keyed->SetProbePlanHook([&](const std::string& Plan) { plans.push_back(Plan); });
    keyed->Open();
    buffered->Open();
    ASSERT_TRUE(keyed->KeyedCursor());
    const std::vector<int32_t> forward = Forward(*buffered);
    ASSERT_EQ(forward.size(), static_cast<size_t>(Rows));
    EXPECT_EQ(Backward(*keyed), forward);
    for (const int32_t id : {1001, 6, 2099})
      EXPECT_EQ(BackFrom(*keyed, id), UpTo(forward, id)) << id;
    EXPECT_FALSE(plans.empty());
    for (const std::string& plan : plans)
      EXPECT_EQ(plan.find("SORT"), std::string::npos) << plan;
  }
}

// In a transaction that reads a snapshot, the engine reads the rows a window is asked for and
// a few more, not every row from its key on, which a client reading ahead from a server would
// have it read: the open, a search, a walk on past the window's first run.
QV_KEYED_CASE(WindowsHaveTheEngineReadOnlyTheRowsAskedFor) {
  Exec("CREATE TABLE WIDE (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
  Exec("CREATE INDEX WIDE_V ON WIDE (V)");
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
            "INSERT INTO WIDE VALUES (:I, :I); I = I + 1; END END");
  const auto indexReads = [&] { return qvtest::FirebirdIndexReads(Db); };
  const auto keyed = OrderedBy("WIDE");
  int64_t before = indexReads();
  keyed->Open();
  ASSERT_TRUE(keyed->KeyedCursor());
  EXPECT_EQ(Id(*keyed), 0);
  EXPECT_LE(indexReads() - before, 100) << "open";
  before = indexReads();
  ASSERT_TRUE(keyed->Locate("V", Variant(2500), {}));
  EXPECT_LE(indexReads() - before, 100) << "search";
  // On past the window's first run: the second skips the first's rows on the index and reads
  // on, ahead of the walk, as the engine sends rows; the walk reads them all once.
  before = indexReads();
  int32_t expected = 2500;
  for (int i = 0; i < 300 && !keyed->Eof(); ++i, keyed->Next())
    if (Id(*keyed) != expected++)
      break;
  EXPECT_EQ(expected, 2800);
  EXPECT_GE(indexReads() - before, 300) << "walk";
  EXPECT_EQ(keyed->RecordCount(), 5000);
}

namespace {

// Every field of the current record, as text: a row told apart from any other.
std::string RowText(db::TDataSet& DataSet) {
  std::string text;
  for (int i = 0; i < DataSet.FieldCount(); ++i)
    text += DataSet.Fields(i).AsString() + "|";
  return text;
}

std::vector<std::string> AllRows(db::TDataSet& DataSet) {
  std::vector<std::string> rows;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    rows.push_back(RowText(DataSet));
  return rows;
}

// The query's own parameters are bound before each window's, with the values they had at the
// open: setting one afterwards changes nothing until the query opens again.
TEST_P(IBKeyedQueryTest, AQueryWithItsOwnParametersKeepsThemForEveryWindow) {
  const std::string sql = "SELECT * FROM T WHERE ID > :LOW AND ID <> :SKIPPED ORDER BY NAME, ID";
  for (ib::TIBQuery* query : {&KeyedQuery_, &BufferedQuery_}) {
    query->SetSQL(sql);
    query->ParamByName("LOW").Value = Variant(500);
    query->ParamByName("SKIPPED").Value = Variant(1234);
    query->Open();
  }
  ASSERT_TRUE(KeyedQuery_.KeyedCursor());
  KeyedQuery_.ParamByName("LOW").Value = Variant(0);
  const std::vector<int32_t> forward = Forward(Buffered);
  EXPECT_EQ(Forward(Keyed), forward);
  EXPECT_EQ(Backward(Keyed), forward);
  EXPECT_EQ(Keyed.RecordCount(), static_cast<int64_t>(forward.size()));
  for (const int32_t id : {1, 499, 501, 1234, 1235, Rows}) {
    const Variant key = VarArrayOf({NameOf(id), Variant(id)});
    const bool found = Buffered.Locate("NAME;ID", key, {});
    EXPECT_EQ(Keyed.Locate("NAME;ID", key, {}), found) << id;
    if (found) {
      EXPECT_EQ(Id(Keyed), Id(Buffered)) << id;
      EXPECT_EQ(Keyed.RecNo(), Buffered.RecNo()) << id;
    }
    const std::vector<ib::TNearestKey> nearest = NearestKeys(Keyed, {"NAME"}, {NameOf(id)}, false);
    ASSERT_TRUE(Keyed.LocateNearest(nearest)) << id;
    EXPECT_EQ(Id(Keyed),
              ScanNearest(Buffered, NearestKeys(Buffered, {"NAME"}, {NameOf(id)}, false)))
        << id;
  }
}

// Queries the keyed mode refuses, because the derived table would not keep their meaning or the
// engine would sort all their rows for each window, are buffered: the same rows as the
// buffered cursor, found alike.
TEST_P(IBKeyedQueryTest, QueriesRefusedTheKeyedModeAnswerAsTheBufferedOne) {
  struct TCase {
    const char* Sql;
    bool Keyed;
  };
  const TCase cases[] = {
      {"SELECT * FROM T ORDER BY NAME, ID", true},
      {"SELECT ID, NAME FROM T WHERE ID < 2000 GROUP BY NAME, ID ORDER BY NAME, ID", true},
      {"SELECT * FROM T ORDER BY ID, NAME", false},                 // no index: a SORT plan
      {"SELECT DISTINCT NAME, CI FROM T ORDER BY NAME, CI", false}, // a sort of its own
      {"SELECT FIRST 700 * FROM T ORDER BY NAME, ID", false},       // rows picked by the order
      {"SELECT FIRST 700 SKIP 20 * FROM T ORDER BY NAME, ID", false},
      {"SELECT * FROM T ORDER BY NAME, ID ROWS 700", false},
      {"SELECT * FROM T ORDER BY NAME, ID OFFSET 5 ROWS", false},
      {"SELECT * FROM T ORDER BY UPPER(NAME)", false}, // an expression
      {"SELECT * FROM T ORDER BY 2, 1", false},        // positions
      {"SELECT ID, NAME, ROW_NUMBER() OVER (ORDER BY ID) AS R FROM T ORDER BY NAME, ID", false},
      {"WITH W AS (SELECT * FROM T) SELECT * FROM W ORDER BY NAME, ID", false},
      {"SELECT * FROM T WHERE ID < 100 UNION ALL SELECT * FROM T WHERE ID > 3000 ORDER BY 2",
       false},
  };
  for (const TCase& c : cases) {
    for (ib::TIBQuery* query : {&KeyedQuery_, &BufferedQuery_}) {
      query->SetSQL(c.Sql);
      query->Open();
    }
    EXPECT_EQ(Keyed.KeyedCursor(), c.Keyed) << c.Sql;
    const std::vector<std::string> rows = AllRows(Buffered);
    EXPECT_EQ(AllRows(Keyed), rows) << c.Sql;
    for (const int32_t id : {3, 1500, 3000}) {
      const bool found = Buffered.Locate("NAME", NameOf(id), {});
      EXPECT_EQ(Keyed.Locate("NAME", NameOf(id), {}), found) << c.Sql << " " << id;
      if (found) {
        EXPECT_EQ(RowText(Keyed), RowText(Buffered)) << c.Sql << " " << id;
      }
    }
  }
}

// The comparison facts of an output column are those of the column it comes from, through a
// view too: UNICODE_CI text of a view is not taken for text compared by its bytes, and without
// case its collation decides the match, as on the table.
TEST_P(IBKeyedQueryTest, TextThroughAViewComparesByItsColumnsCollation) {
  Exec("CREATE VIEW TV AS SELECT ID, NAME, CI FROM T");
  KeyedTable_.IndexDefs().Update();
  KeyedTable_.SetIndexName("BY_CI");
  KeyedTable_.Open();
  for (ib::TIBQuery* query : {&KeyedQuery_, &BufferedQuery_}) {
    query->SetSQL("SELECT * FROM TV ORDER BY CI");
    query->Open();
  }
  ASSERT_TRUE(Keyed.KeyedCursor());
  EXPECT_EQ(Forward(Keyed), Forward(Buffered));
  for (const char* key : {"lukasz", "STRASSE", "strasse", "Straße", "lodz", "LODZ", "Łódź"}) {
    // By case, as the platform compares.
    const bool found = Buffered.Locate("CI", Variant(key), {});
    EXPECT_EQ(Keyed.Locate("CI", Variant(key), {}), found) << key;
    if (found) {
      EXPECT_EQ(Id(Keyed), Id(Buffered)) << key;
    }
    // Without case, as the collation says: where the table's keyed cursor goes.
    const bool equal = KeyedTable_.Locate("CI", Variant(key), {LO::loCaseInsensitive});
    EXPECT_EQ(Keyed.Locate("CI", Variant(key), {LO::loCaseInsensitive}), equal) << key;
    if (equal) {
      EXPECT_EQ(Id(Keyed), Id(KeyedTable_)) << key;
    }
  }
}

// A join repeats a row of T for each of its matches: the primary key of T no longer names one
// row, so bookmarks name theirs by the place among the rows of an equal key, and come back to
// it across windows.
TEST_P(IBKeyedQueryTest, AJoinsBookmarksNameTheirRowAmongItsRepeats) {
  Exec("CREATE TABLE D (TID INTEGER NOT NULL, K INTEGER NOT NULL)");
  Exec("CREATE INDEX D_TID ON D (TID)");
  ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
            "INSERT INTO D VALUES (:I, 2 * :I); INSERT INTO D VALUES (:I, 2 * :I + 1); "
            "I = I + 1; END END");
  for (ib::TIBQuery* query : {&KeyedQuery_, &BufferedQuery_}) {
    query->SetSQL("SELECT T.ID, T.NAME, D.K FROM T LEFT JOIN D ON D.TID = T.ID ORDER BY NAME");
    query->Open();
  }
  ASSERT_TRUE(Keyed.KeyedCursor());
  const std::vector<std::string> rows = AllRows(Buffered);
  EXPECT_EQ(AllRows(Keyed), rows);
  std::vector<std::pair<db::TBookmark, std::string>> marks;
  for (Keyed.First(); !Keyed.Eof(); Keyed.Next())
    if (Keyed.FieldByName("K").AsInteger() % 41 == 1)
      marks.emplace_back(Keyed.GetBookmark(), RowText(Keyed));
  ASSERT_GT(marks.size(), 100u);
  for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
    Keyed.GotoBookmark(mark->first);
    EXPECT_EQ(RowText(Keyed), mark->second);
  }
}

} // namespace
