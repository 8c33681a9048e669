// The InterBase find panel and Locate on a query's text column, for each collation a column of
// UTF8 may have, on the embedded engine and on a Firebird server: the buffered query and the
// keyed one land on the same record, and where the column's Unicode collation decides (the
// search ignores case where UNICODE_CI and UNICODE_CI_AI do, and keeps it where UNICODE does),
// on the record the engine itself names for the same question on the same rows (the first
// equal, starting with or at or after the key, in the query's order). NFC and NFD forms of a name,
// "ß" and "ss", accents, letter case, trailing blanks and characters of several bytes are among the
// values and keys.
#include "interbase/client/IBComponentDatabase.h"
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBQuery.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtl::Variant;

const char* const Values[] = {
    "Bauer",
    "\u00C9clair",
    "Ecole",
    "eclair",
    "Meyer",
    "M\u00FCller",
    "Mueller",
    "Nowak",
    "Stra\u00DFe",
    "strasse",
    "STRA\u1E9EE",
    "Zo\u00EB",
    "Zoe\u0308",
    "zoe",
    "\u0141\u00F3d\u017A",
    "lodz",
    "\u65E5\u672C",
    "\u65E5\u672C\u8A9E",
    "a ",
    "ab",
    "\u00C5ngstr\u00F6m",
    "A\u030Angstro\u0308m",
    "\u0130stanbul",
    "istanbul",
};

const char* const Keys[] = {
    "Meyer",
    "meyer",
    "M\u00DCLLER",
    "Muller",
    "mu",
    "Mz",
    "A",
    "a",
    "a   ",
    "AB",
    "Bauer",
    "Zo\u00EB",
    "ZOE\u0308",
    "zoe",
    "Zz",
    "STRASSE",
    "STRA\u1E9EE",
    "stra\u00DF",
    "strass",
    "E\u0301CLAIR",
    "\u00C9COLE",
    "ecolf",
    "LODZ",
    "\u0142odz",
    "\u65E5\u672C",
    "\u65E5",
    "\u00E5ngstr\u00F6m",
    "ANGSTROM",
    "i",
    "ISTANBUL",
};

constexpr const char* Collations[] = {"UTF8", "UNICODE", "UNICODE_CI", "UNICODE_CI_AI"};

class FirebirdQueryCollation : public ibtest::TIBComponentTest {
protected:
  // The table T_<Collation> of Values, indexed on K, and the query of its rows in K's order on
  // Query in Mode, searched through Panel as an index that ignores case where the collation does.
  void Open(const std::string& Collation, ib::TIBQuery& Query, QvlIBSet::TQVIBFindPanel& Panel,
            ib::TIBCursorMode Mode) {
    Query.Close();
    Query.SetDatabase(&Db);
    Query.SetCursorMode(Mode);
    Query.SetSQL("SELECT ID, K FROM T_" + Collation + " ORDER BY K");
    Query.IndexDefs().Clear();
    db::TIndexOptions options;
    if (IgnoresCase(Collation))
      options.Include(db::TIndexOption::ixCaseInsensitive);
    Query.IndexDefs().Add("BY_K", "K", options);
    Query.SetIndexName("BY_K");
    Query.Open();
    ASSERT_EQ(Query.KeyedCursor(), Mode == ib::TIBCursorMode::cmKeyed) << Collation;
    Panel.SetDataSet(&Query);
  }
  static bool IgnoresCase(const std::string& Collation) {
    return Collation == "UNICODE_CI" || Collation == "UNICODE_CI_AI";
  }
  void MakeTable(const std::string& Collation) {
    Exec("CREATE TABLE T_" + Collation + " (ID INTEGER NOT NULL PRIMARY KEY, " +
         "K VARCHAR(20) CHARACTER SET UTF8 COLLATE " + Collation + ")");
    Exec("CREATE INDEX T_" + Collation + "_K ON T_" + Collation + " (K)");
    int32_t id = 0;
    for (const char* value : Values)
      Exec("INSERT INTO T_" + Collation + " VALUES (:ID, :K)",
           {{"ID", Variant(++id)}, {"K", Variant(value)}});
  }
  // The ID of the first row of T_<Collation>, in the order of OrderBy, that Condition (on K,
  // with the one parameter Key) holds for; 0 for none.
  int32_t EngineFirst(const std::string& Collation, const std::string& Condition,
                      const std::string& Key, const std::string& OrderBy = "K") {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetSQL("SELECT FIRST 1 ID FROM T_" + Collation + " WHERE K " + Condition +
                 " :KEY ORDER BY " + OrderBy);
    query.ParamByName("KEY").Value = Variant(Key);
    query.Open();
    return query.Eof() ? 0 : query.Fields(0).AsInteger();
  }
  static int32_t Id(ib::TIBQuery& Query) { return Query.FieldByName("ID").AsInteger(); }
  // From the second row, as a user who typed Key into the panel would search.
  static void Type(ib::TIBQuery& Query, QvlIBSet::TQVIBFindPanel& Panel, const std::string& Key) {
    Query.First();
    Query.Next();
    Panel.ClearKeys();
    Panel.SetKeyText(0, Key);
  }

  ib::TIBQuery Keyed{nullptr}, Buffered{nullptr};
  QvlIBSet::TQVIBFindPanel KeyedPanel{nullptr}, BufferedPanel{nullptr};
};

TEST_P(FirebirdQueryCollation, TheBufferedQueryFindsAsTheKeyedOneAndTheEngine) {
  for (const std::string collation : Collations)
    MakeTable(collation);
  for (const std::string collation : Collations) {
    Open(collation, Keyed, KeyedPanel, ib::TIBCursorMode::cmKeyed);
    Open(collation, Buffered, BufferedPanel, ib::TIBCursorMode::cmBuffered);
    // The collation decides the panel's searches, which ignore case where it does; a binary
    // one is compared as the platform compares, by bytes.
    const bool collated = collation != "UTF8";
    Buffered.Last();
    const int32_t last = Id(Buffered);
    for (const std::string key : Keys) {
      const std::string what = collation + " " + key;
      // The panel's exact search.
      Type(Keyed, KeyedPanel, key);
      Type(Buffered, BufferedPanel, key);
      const bool found = BufferedPanel.FindKey();
      EXPECT_EQ(KeyedPanel.FindKey(), found) << what;
      EXPECT_EQ(Id(Buffered), Id(Keyed)) << what;
      if (collated) {
        const int32_t equal = EngineFirst(collation, "=", key);
        EXPECT_EQ(found, equal != 0) << what;
        if (equal != 0) {
          EXPECT_EQ(Id(Buffered), equal) << what;
        }
      }
      // The panel's nearest search: the first starting with the key, else the nearest.
      Type(Keyed, KeyedPanel, key);
      Type(Buffered, BufferedPanel, key);
      BufferedPanel.FindNearest();
      KeyedPanel.FindNearest();
      EXPECT_EQ(Id(Buffered), Id(Keyed)) << what << " (nearest)";
      if (collated) {
        int32_t engine = EngineFirst(collation, "STARTING WITH", key);
        if (engine == 0)
          engine = EngineFirst(collation, ">=", key);
        EXPECT_EQ(Id(Buffered), engine == 0 ? last : engine) << what << " (nearest)";
      }
      // The nearest search alone (the data set's, or else the scan), without the prefix.
      const Variant values = rtl::VarArrayOf({Variant(key)});
      KeyedPanel.FindIndex().Qvlset::TQVFindIndex::FindNearest(values);
      BufferedPanel.FindIndex().Qvlset::TQVFindIndex::FindNearest(values);
      EXPECT_EQ(Id(Keyed), Id(Buffered)) << what << " (>=)";
      if (collated) {
        const int32_t engine = EngineFirst(collation, ">=", key);
        EXPECT_EQ(Id(Buffered), engine == 0 ? last : engine) << what << " (>=)";
      }
      // Locate by case and without it, whole and by a prefix: without case on a collation that
      // keeps it, both fold case as the platform does.
      using db::TLocateOption;
      for (const db::TLocateOptions options :
           {db::TLocateOptions{}, db::TLocateOptions{TLocateOption::loPartialKey},
            db::TLocateOptions{TLocateOption::loCaseInsensitive},
            db::TLocateOptions{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey}}) {
        const bool located = Buffered.Locate("K", Variant(key), options);
        EXPECT_EQ(Keyed.Locate("K", Variant(key), options), located) << what;
        if (located) {
          EXPECT_EQ(Id(Buffered), Id(Keyed)) << what;
        }
      }
    }
  }
  Keyed.Close();
  Buffered.Close();
}

// Locate on K of a query in the order of ID: the keyed cursor scans its rows as the buffered one
// does, and both compare K by its collation where it decides.
TEST_P(FirebirdQueryCollation, ALocateOutsideTheOrderComparesByTheCollationToo) {
  for (const std::string collation : Collations) {
    MakeTable(collation);
    for (ib::TIBQuery* query : {&Keyed, &Buffered}) {
      query->SetDatabase(&Db);
      query->SetCursorMode(query == &Keyed ? ib::TIBCursorMode::cmKeyed
                                           : ib::TIBCursorMode::cmBuffered);
      query->SetSQL("SELECT ID, K FROM T_" + collation + " ORDER BY ID");
      query->Open();
    }
    ASSERT_TRUE(Keyed.KeyedCursor());
    using db::TLocateOption;
    for (const bool caseInsensitive : {false, true})
      for (const bool partial : {false, true})
        for (const std::string key : Keys) {
          const std::string what = collation + " " + key +
                                   (caseInsensitive ? " without case" : "") +
                                   (partial ? " (prefix)" : "");
          db::TLocateOptions options;
          if (caseInsensitive)
            options.Include(TLocateOption::loCaseInsensitive);
          if (partial)
            options.Include(TLocateOption::loPartialKey);
          Keyed.First();
          Buffered.First();
          const bool found = Buffered.Locate("K", Variant(key), options);
          EXPECT_EQ(Keyed.Locate("K", Variant(key), options), found) << what;
          EXPECT_EQ(Id(Keyed), Id(Buffered)) << what;
          if (collation != "UTF8" && caseInsensitive == IgnoresCase(collation)) {
            const int32_t engine =
                EngineFirst(collation, partial ? "STARTING WITH" : "=", key, "ID");
            EXPECT_EQ(found, engine != 0) << what;
            if (engine != 0) {
              EXPECT_EQ(Id(Buffered), engine) << what;
            }
          }
        }
    Keyed.Close();
    Buffered.Close();
  }
}

// A collation of the database's own, derived from UNICODE_CI with attributes of its own, is
// none whose comparison the client can match exactly: both cursors fold case as the platform
// does ("ß" folds to "ss"), where UNICODE_CI itself holds "STRASSE" and "Straße" apart.
TEST_P(FirebirdQueryCollation, ACollationOfItsOwnComparesAsThePlatformFolds) {
  ExecBlock("CREATE COLLATION NUMBERS_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE 'NUMERIC-SORT=1'");
  for (const char* collation : {"NUMBERS_CI", "UNICODE_CI"}) {
    const std::string table = std::string("OWN_") + collation;
    Exec("CREATE TABLE " + table + " (ID INTEGER NOT NULL PRIMARY KEY, " +
         "K VARCHAR(20) CHARACTER SET UTF8 COLLATE " + collation + ")");
    Exec("INSERT INTO " + table + " VALUES (1, 'Zo\u00EB')");
    Exec("INSERT INTO " + table + " VALUES (2, 'Stra\u00DFe')");
    for (ib::TIBQuery* query : {&Keyed, &Buffered}) {
      query->SetDatabase(&Db);
      query->SetCursorMode(query == &Keyed ? ib::TIBCursorMode::cmKeyed
                                           : ib::TIBCursorMode::cmBuffered);
      query->SetSQL("SELECT ID, K FROM " + table + " ORDER BY ID");
      query->Open();
      query->First();
      const bool folds = std::string(collation) == "NUMBERS_CI";
      EXPECT_EQ(query->Locate("K", Variant("STRASSE"), {db::TLocateOption::loCaseInsensitive}),
                folds)
          << collation << (query == &Keyed ? " (keyed)" : "");
      EXPECT_EQ(Id(*query), folds ? 2 : 1) << collation;
      query->Close();
    }
  }
}

QV_IB_ON_EVERY_ENGINE(FirebirdQueryCollation);

} // namespace
