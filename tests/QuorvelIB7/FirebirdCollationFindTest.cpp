// The InterBase find panel on an index whose collation ignores case (UNICODE_CI), on the
// embedded engine and on a Firebird server: the rows are shown in the collation's order, so the
// exact search finds what the collation holds equal to the typed value and the nearest search
// goes to the first record at or after it in that order ("ß" is not "ss" there; an accent typed
// composed or decomposed is the same), on the keyed and on the buffered cursor. The keyed
// cursor answers with a few statements on the index (and, going to the last record, the probes
// that find its key) and fetches a handful of rows, however many the table holds: the engine
// walks no row of the table.
#include "interbase/client/IBComponentDatabase.h"
#include "support/FirebirdRowsWalked.h"
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using rtl::Variant;

// Rows between "Ecole" and "Meyer", more than a scan could read without being seen.
constexpr int Filler = 3 * static_cast<int>(ib::TIBCustomDataSet::BatchSize);

class FirebirdCollationFind : public ibtest::TIBComponentTest {
protected:
  void SetUp() override {
    TIBComponentTest::SetUp();
    Exec("CREATE TABLE NAMES (ID INTEGER NOT NULL PRIMARY KEY, "
         "NAME VARCHAR(30) CHARACTER SET UTF8 COLLATE UNICODE_CI)");
    Exec("CREATE INDEX BY_NAME ON NAMES (NAME)");
    const char* names[] = {"Bauer", "\u00C9clair", "Ecole",   "Meyer",   "M\u00FCller",
                           "Nowak", "Stra\u00DFe", "strasse", "Zo\u00EB"};
    int32_t id = 0;
    for (const char* name : names)
      Exec("INSERT INTO NAMES VALUES (:ID, :NAME)",
           {{"ID", Variant(++id)}, {"NAME", Variant(name)}});
    ExecBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Filler) +
              ") DO BEGIN INSERT INTO NAMES VALUES (100 + :I, 'F' || LPAD(CAST(:I AS VARCHAR(5)), "
              "5, '0')); "
              "I = I + 1; END END");
    Table.SetDatabase(&Db);
    Table.SetTableName("NAMES");
    Table.IndexDefs().Update();
    Table.SetIndexName("BY_NAME");
    Panel.SetDataSet(&Table);
    // What the searches cost: the engine's statements and the rows fetched into the buffer.
    Table.SetStatementHook([this] { ++Statements; });
    Table.SetFetchProgress([this](int64_t Rows) { MostRows = std::max(MostRows, Rows); });
  }
  void TearDown() override {
    Table.Close();
    TIBComponentTest::TearDown();
  }

  // Opens the table on the index in Mode.
  void Open(ib::TIBCursorMode Mode) {
    Table.Close();
    Table.SetCursorMode(Mode);
    Table.Open();
    ASSERT_EQ(Table.KeyedCursor(), Mode == ib::TIBCursorMode::cmKeyed);
  }
  static constexpr ib::TIBCursorMode Modes[] = {ib::TIBCursorMode::cmKeyed,
                                                ib::TIBCursorMode::cmBuffered};

  // Types Text into the panel's key field, as the user would, from a cursor on the second row.
  void Type(const std::string& Text) {
    Table.First();
    Table.Next();
    Walked = qvtest::FirebirdRowsWalked(Db);
    Statements = 0;
    MostRows = 0;
    Panel.ClearKeys();
    Panel.SetKeyText(0, Text);
  }
  std::string Current() { return Table.FieldByName("NAME").AsString(); }
  // On the keyed cursor, the search since the last Type cost a few statements (and where it
  // went to the last record, ToTheLast, the statements of Last) and a few rows: it read no
  // table. The buffered cursor reads the rows up to the one it goes to.
  void ExpectNoTableRead(const std::string& What, bool ToTheLast = false) {
    if (!Table.KeyedCursor())
      return;
    const int statements = Statements;
    EXPECT_EQ(qvtest::FirebirdRowsWalked(Db) - Walked, 0) << What;
    int last = 0;
    if (ToTheLast) {
      Statements = 0;
      Table.Last();
      last = Statements;
    }
    EXPECT_LE(statements, 5 + last) << What;
    EXPECT_LE(MostRows, 4) << What;
  }

  ib::TIBTable Table{nullptr};
  QvlIBSet::TQVIBFindPanel Panel{nullptr};
  int Statements = 0;   // run by the table since the last Type
  int64_t MostRows = 0; // the most rows the table's buffer held since
  int64_t Walked = 0;   // the rows the engine had walked of a table at the last Type
};

TEST_P(FirebirdCollationFind, NearestSearch) {
  struct TCase {
    const char* Key;
    const char* Nearest;
    bool Beyond = false; // every record comes before the key: the last is the nearest
  };
  const TCase cases[] = {
      {"Meyer", "Meyer"},              // present
      {"meyer", "Meyer"},              // another case
      {"M\u00DCLLER", "M\u00FCller"},  // another case, an accent
      {"mu", "M\u00FCller"},           // no name starts with it: the next one
      {"Mz", "Nowak"},                 // absent, between
      {"A", "Bauer"},                  // before the first
      {"Bauer", "Bauer"},              // the first
      {"Zo\u00EB", "Zo\u00EB"},        // the last
      {"Zoe\u0308", "Zo\u00EB"},       // the last, its accent decomposed
      {"Zz", "Zo\u00EB", true},        // beyond the last: the last
      {"STRASSE", "strasse"},          // "ss" is not "ß"
      {"STRA\u1E9EE", "Stra\u00DFe"},  // a capital sharp s is the sharp s
      {"strass", "strasse"},           // a prefix
      {"E\u0301CLAIR", "\u00C9clair"}, // decomposed, another case
      {"\u00C9COLE", "F00000"},        // the accent counts: after "Ecole"
      {"ecolf", "F00000"},             // the first filler
      {"F01000", "F01000"},            // among the filler
  };
  for (const ib::TIBCursorMode mode : Modes) {
    Open(mode);
    for (const TCase& c : cases) {
      const std::string what = c.Key + std::string(Table.KeyedCursor() ? " (keyed)" : "");
      Type(c.Key);
      Panel.FindNearest();
      EXPECT_EQ(Current(), c.Nearest) << what;
      ExpectNoTableRead(what, c.Beyond);
    }
  }
}

TEST_P(FirebirdCollationFind, ExactSearch) {
  struct TCase {
    const char* Key;
    const char* Found; // null: none, the cursor stays
  };
  const TCase cases[] = {
      {"Meyer", "Meyer"},
      {"MEYER", "Meyer"},
      {"m\u00FCller", "M\u00FCller"},
      {"Muller", nullptr}, // the accent counts
      {"Mu", nullptr},     // not a prefix search
      {"Bauer", "Bauer"},
      {"zo\u00CB", "Zo\u00EB"},
      {"Zoe\u0308", "Zo\u00EB"},
      {"e\u0301clair", "\u00C9clair"},
      {"STRASSE", "strasse"},
      {"stra\u00DFe", "Stra\u00DFe"},
      {"STRA\u1E9EE", "Stra\u00DFe"},
      {"Zz", nullptr},
      {"A", nullptr},
  };
  for (const ib::TIBCursorMode mode : Modes) {
    Open(mode);
    for (const TCase& c : cases) {
      const std::string what = c.Key + std::string(Table.KeyedCursor() ? " (keyed)" : "");
      Type(c.Key);
      const std::string before = Current();
      EXPECT_EQ(Panel.FindKey(), c.Found != nullptr) << what;
      EXPECT_EQ(Current(), c.Found != nullptr ? c.Found : before) << what;
      ExpectNoTableRead(what);
    }
  }
}

// A prefix search without case that finds nothing leaves the cursor on its record with the one
// statement of the search: the rows it was among are kept, not read again, and walking on from
// there (into rows not yet fetched, past the window's first run) gives the same rows as before.
TEST_P(FirebirdCollationFind, AFailedPrefixSearchKeepsTheRowsItLeft) {
  Open(ib::TIBCursorMode::cmKeyed);
  std::vector<std::string> names;
  for (Table.First(); !Table.Eof(); Table.Next())
    names.push_back(Current());
  const db::TLocateOptions options{db::TLocateOption::loCaseInsensitive,
                                   db::TLocateOption::loPartialKey};
  for (const size_t at : {size_t{1}, size_t{30}, size_t{31}, size_t{32}, size_t{40}}) {
    Open(ib::TIBCursorMode::cmKeyed);
    Table.First();
    for (size_t i = 0; i < at; ++i)
      Table.Next();
    ASSERT_EQ(Current(), names[at]) << at;
    Statements = 0;
    EXPECT_FALSE(Table.Locate("NAME", Variant("MZ"), options)) << at;
    EXPECT_EQ(Statements, 1) << at;
    EXPECT_EQ(Current(), names[at]) << at;
    EXPECT_EQ(Table.RecNo(), static_cast<int64_t>(at) + 1) << at;
    Table.Prior();
    EXPECT_EQ(Current(), names[at - 1]) << at;
    Table.Next();
    std::vector<std::string> after;
    for (; !Table.Eof(); Table.Next())
      after.push_back(Current());
    EXPECT_EQ(after, std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(at),
                                              names.end()))
        << at;
  }
}

// The find panel's nearest search on an absent key runs a prefix search first: the window it
// read at the key serves the nearest search, which then asks the engine for nothing, unless a
// statement ran in the transaction since (a row added there is found).
TEST_P(FirebirdCollationFind, TheNearestSearchTakesTheWindowAFailedPrefixSearchRead) {
  Open(ib::TIBCursorMode::cmKeyed);
  Type("MZ");
  Panel.FindNearest();
  EXPECT_EQ(Current(), "Nowak");
  EXPECT_EQ(Statements, 1);
  Type("MZ");
  EXPECT_FALSE(
      Table.Locate("NAME", Variant("MZ"),
                   {db::TLocateOption::loCaseInsensitive, db::TLocateOption::loPartialKey}));
  ib::TIBQuery insert(nullptr); // in the table's transaction, not committed
  insert.SetDatabase(&Db);
  insert.SetSQL("INSERT INTO NAMES VALUES (99, 'Mza')");
  insert.ExecSQL();
  Statements = 0;
  std::vector<db::TNearestKey> key{{&Table.FieldByName("NAME"), Variant("MZ"), true, false}};
  EXPECT_TRUE(Table.LocateNearest(key));
  EXPECT_EQ(Current(), "Mza");
  EXPECT_EQ(Statements, 1);
}

QV_IB_ON_EVERY_ENGINE(FirebirdCollationFind);

} // namespace
