// The keyed cursor on an index of two columns whose leading one holds few values: a landing
// inside a group (Locate, the nearest search, a bookmark) reads only from its key on the index,
// never the group's rows before it, whichever index direction and wherever Nulls are; and the
// records shown from there, across the group's end, are the buffered cursor's.
#include "IBComponentDatabase.h"

#include "support/FirebirdRowsWalked.h"
#include <quorvel/db/Locate.h>
#include <quorvel/interbase/IBTable.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ib::TIBCursorMode;
using rtl::Variant;

// The rows of a group: its values of N, and two rows whose N is Null.
constexpr int32_t GroupRows = 2000;
// The most rows a landing may read on the index: its window's first run and the probes'
// rows, far fewer than a group's.
constexpr int64_t LandingReads = 200;

class IBKeyedCompoundTest : public ibtest::TIBComponentTest {
protected:
  void SetUp() override {
    TIBComponentTest::SetUp();
    // K: groups 1 to 4 and a group whose G is Null (a few rows); K1: one group; KT: K's
    // groups named by text; KD: by dates; KE: groups at the ends of their type.
    for (const char* table : {"K", "K1", "KT", "KD", "KE"}) {
      const std::string type = table[1] == 'T'   ? "VARCHAR(8) CHARACTER SET UTF8"
                               : table[1] == 'D' ? "DATE"
                               : table[1] == 'E' ? "SMALLINT"
                                                 : "INTEGER";
      Exec(std::string("CREATE TABLE ") + table + " (ID INTEGER NOT NULL PRIMARY KEY, G " + type +
           ", N INTEGER)");
      Exec(std::string("CREATE INDEX ") + table + "_A ON " + table + " (G, N)");
      Exec(std::string("CREATE DESCENDING INDEX ") + table + "_D ON " + table + " (G, N)");
    }
    const std::string rows = std::to_string(GroupRows);
    ExecBlock("EXECUTE BLOCK AS DECLARE G INTEGER = 1; DECLARE I INTEGER; BEGIN "
              "WHILE (G <= 4) DO BEGIN I = 0; WHILE (I < " +
              rows +
              ") DO BEGIN INSERT INTO K VALUES (:G * 10000 + :I, :G, :I); I = I + 1; END "
              "INSERT INTO K VALUES (:G * 10000 + 5000, :G, NULL); "
              "INSERT INTO K VALUES (:G * 10000 + 5001, :G, NULL); G = G + 1; END "
              "I = 0; WHILE (I < 10) DO BEGIN INSERT INTO K VALUES (90000 + :I, NULL, :I); "
              "I = I + 1; END INSERT INTO K VALUES (99999, NULL, NULL); "
              "I = 0; WHILE (I < " +
              rows + ") DO BEGIN INSERT INTO K1 VALUES (:I, 7, :I); I = I + 1; END END");
    Exec("INSERT INTO KT SELECT ID, 'c' || G, N FROM K");
    Exec("INSERT INTO KD SELECT ID, DATEADD(G DAY TO DATE '2020-01-01'), N FROM K");
    Exec("INSERT INTO KE SELECT ID, DECODE(G, 1, -32768, 2, 0, 32767), N FROM K "
         "WHERE G IN (1, 2, 3) AND N < 100");
    Exec("SET STATISTICS INDEX K_A");
  }

  std::unique_ptr<ib::TIBTable> Opened(const std::string& Table, const std::string& Index,
                                       TIBCursorMode Mode) {
    auto table = std::make_unique<ib::TIBTable>(nullptr);
    table->SetDatabase(&Db);
    table->SetTableName(Table);
    table->SetCursorMode(Mode);
    table->IndexDefs().Update();
    table->SetIndexName(Index);
    table->Open();
    return table;
  }
  // The IDs of the current record and the next Count - 1 (fewer at the end).
  static std::vector<int32_t> FromHere(db::TDataSet& Table, int Count = 40) {
    std::vector<int32_t> ids;
    for (int i = 0; i < Count && !Table.Eof(); ++i, Table.Next())
      ids.push_back(Table.FieldByName("ID").AsInteger());
    return ids;
  }
  // The base module's nearest search as a scan of Table, which it leaves on the record found.
  static void ScanNearest(db::TDataSet& Table, const std::vector<ib::TNearestKey>& Keys) {
    db::TNearestMatcher nearest;
    for (const ib::TNearestKey& k : Keys)
      nearest.Add(*k.Field, k.Key, k.CaseInsensitive, k.Descending);
    Variant best;
    for (Table.First(); !Table.Eof(); Table.Next())
      if (nearest.Offer())
        best = Table.FieldByName("ID").Value();
    if (best.IsEmpty())
      Table.Last();
    else
      ASSERT_TRUE(Table.Locate("ID", best, {}));
  }
  int64_t IndexReads() { return qvtest::FirebirdIndexReads(Db); }
  int64_t RowsWalked() { return qvtest::FirebirdRowsWalked(Db); }
};
QV_IB_ON_EVERY_ENGINE(IBKeyedCompoundTest);

// The date of group G in KD.
Variant Day(int G) {
  return Variant::FromDateTime(rtl::EncodeDateTime(2020, 1, 1) + G);
}

TEST_P(IBKeyedCompoundTest, ALandingInAGroupReadsFromItsKeyOnly) {
  struct TCase {
    const char* Why;
    const char* Table;
    Variant G, N;
    bool Found;   // an exact Locate finds the key
    bool Bounded; // the engine reads from the key (on integer groups)
  };
  const Variant null = rtl::Null();
  const TCase cases[] = {
      {"the last of a group", "K", Variant(2), Variant(GroupRows - 1), true, true},
      {"the one before it", "K", Variant(2), Variant(GroupRows - 2), true, true},
      {"the middle of a group", "K", Variant(3), Variant(GroupRows / 2), true, true},
      {"the start of a group", "K", Variant(3), Variant(0), true, true},
      {"a Null second part", "K", Variant(2), null, true, true},
      {"a Null first part", "K", null, Variant(7), true, true},
      {"both parts Null", "K", null, null, true, true},
      {"the last group's end", "K", Variant(4), Variant(GroupRows - 1), true, true},
      {"between groups", "K", Variant(2), Variant(GroupRows + 500), false, true},
      {"before the first group", "K", Variant(0), Variant(5), false, true},
      {"one group only, its end", "K1", Variant(7), Variant(GroupRows - 1), true, true},
      {"one group only, its middle", "K1", Variant(7), Variant(GroupRows / 2), true, true},
      {"the top of the type, its last", "KE", Variant(32767), Variant(99), true, true},
      {"the bottom of the type, its last", "KE", Variant(-32768), Variant(99), true, true},
      {"date groups, the last of one", "KD", Day(3), Variant(GroupRows - 1), true, true},
      {"date groups, between two", "KD", Day(3), Variant(GroupRows + 1), false, true},
      {"date groups, a Null group", "KD", null, Variant(9), true, true},
      // Beyond a text value the engine reads every row of it: the window is one statement.
      {"text groups, the last of one", "KT", Variant("c2"), Variant(GroupRows - 1), true, false},
      {"text groups, between two", "KT", Variant("c2"), Variant(GroupRows + 1), false, false},
      {"text groups, a Null group", "KT", null, Variant(3), true, false},
  };
  for (const char* suffix : {"_A", "_D"}) {
    for (const TCase& c : cases) {
      const bool descending = suffix[1] == 'D';
      SCOPED_TRACE(std::string(c.Why) + (descending ? ", descending" : ", ascending"));
      const std::string index = c.Table + std::string(suffix);
      const auto keyed = Opened(c.Table, index, TIBCursorMode::cmKeyed);
      const auto buffered = Opened(c.Table, index, TIBCursorMode::cmBuffered);
      ASSERT_TRUE(keyed->KeyedCursor());
      std::vector<std::string> plans;
      keyed->SetProbePlanHook([&](const std::string& Plan) { plans.push_back(Plan); });
      const Variant key = rtl::VarArrayOf({c.G, c.N});
      int64_t read = 0, walked = 0;
      // What the step since read read on the index: few rows, where the case is bounded.
      const auto ExpectFew = [&](const char* What) {
        if (c.Bounded) {
          EXPECT_LE(IndexReads() - read, LandingReads) << What;
        }
      };

      // Locate of the key.
      read = IndexReads(), walked = RowsWalked();
      const bool found = keyed->Locate("G;N", key, {});
      const int32_t landed = found ? keyed->FieldByName("ID").AsInteger() : 0;
      ExpectFew("Locate");
      EXPECT_EQ(RowsWalked() - walked, 0) << "Locate";
      ASSERT_EQ(found, c.Found);
      ASSERT_EQ(buffered->Locate("G;N", key, {}), c.Found);
      if (found) {
        EXPECT_EQ(landed, buffered->FieldByName("ID").AsInteger());
        // A screen of records from there, across the group's end: the first run's rows (the
        // engine reads ahead the rest of a later run as it sends it).
        read = IndexReads();
        const std::vector<int32_t> screen = FromHere(*keyed, 20);
        ExpectFew("Next");
        EXPECT_EQ(screen, FromHere(*buffered, 20)) << "Locate, then Next";
        EXPECT_EQ(FromHere(*keyed), FromHere(*buffered)) << "on, past the first run";
      }

      // The nearest record at or after the key.
      keyed->First();
      read = IndexReads(), walked = RowsWalked();
      const std::vector<ib::TNearestKey> nearestKeys = {
          {&keyed->FieldByName("G"), c.G, false, descending},
          {&keyed->FieldByName("N"), c.N, false, descending}};
      if (keyed->LocateNearest(nearestKeys)) {
        ExpectFew("LocateNearest");
        EXPECT_EQ(RowsWalked() - walked, 0) << "LocateNearest";
      } else {
        // The engine does not order descending text as the platform compares it: the base
        // module scans.
        EXPECT_FALSE(c.Bounded);
        ScanNearest(*keyed, nearestKeys);
      }
      ScanNearest(*buffered, {{&buffered->FieldByName("G"), c.G, false, descending},
                              {&buffered->FieldByName("N"), c.N, false, descending}});
      const db::TBookmark mark = keyed->GetBookmark();
      const int32_t nearest = keyed->FieldByName("ID").AsInteger();
      EXPECT_EQ(nearest, buffered->FieldByName("ID").AsInteger());
      EXPECT_EQ(FromHere(*keyed), FromHere(*buffered)) << "LocateNearest, then Next";

      // Back to it by its bookmark, and the records before it.
      keyed->First();
      read = IndexReads(), walked = RowsWalked();
      keyed->GotoBookmark(mark);
      EXPECT_EQ(keyed->FieldByName("ID").AsInteger(), nearest);
      ExpectFew("GotoBookmark");
      EXPECT_EQ(RowsWalked() - walked, 0) << "GotoBookmark";
      for (const std::string& plan : plans) { // the landings' probes
        EXPECT_EQ(plan.find("SORT"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("NATURAL"), std::string::npos) << plan;
      }
      std::vector<int32_t> back, expected;
      for (int i = 0; i < 5 && !keyed->Bof(); ++i, keyed->Prior())
        back.push_back(keyed->FieldByName("ID").AsInteger());
      ASSERT_TRUE(buffered->Locate("ID", Variant(nearest), {}));
      for (int i = 0; i < 5 && !buffered->Bof(); ++i, buffered->Prior())
        expected.push_back(buffered->FieldByName("ID").AsInteger());
      EXPECT_EQ(back, expected) << "Prior from the bookmark";
    }
  }
}

} // namespace
