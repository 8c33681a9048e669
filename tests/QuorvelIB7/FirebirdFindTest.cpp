// The InterBase find panel end to end on a real Firebird table: a TIBTable ordered by a
// two-field index whose first field's collation ignores case, searched through the panel as a
// user would, exactly, without case, and to the nearest record by Locate's partial key or by
// the base module's nearest search when Locate finds nothing; every case on the buffered and
// on the keyed cursor, whose answers must be the same records, and again on a TIBQuery ordered
// by the index's fields (its index definitions those the table reads) in both modes.
#include "interbase/client/IBTempFolder.h"
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtl::Variant;

// The data set searched and how it holds its rows.
struct TSearched {
  bool Query;             // a TIBQuery, else a TIBTable
  ib::TIBCursorMode Mode; // its cursor mode
};

class FirebirdFind : public ::testing::TestWithParam<TSearched> {
protected:
  void SetUp() override {
    Db.SetDatabaseName((Folder.Path() / "customers.fdb").string());
    Db.CreateDatabase();
    Db.SetDefaultTransaction(&Tr);
    Run("CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, "
        "LAST_NAME VARCHAR(30) COLLATE UNICODE_CI, FIRST_NAME VARCHAR(30), CITY VARCHAR(30))");
    Run("CREATE INDEX BY_NAME ON CUSTOMERS (LAST_NAME, FIRST_NAME)");
    Run("CREATE INDEX BY_CITY ON CUSTOMERS (CITY)");
    const char* rows[][3] = {
        {"Nowak", "Piotr", "Kraków"}, {"müller", "Karl", "Bern"},   {"Bauer", "Jonas", "Graz"},
        {"Meyer", "Anna", "Basel"},   {"Müller", "Jörg", "Zürich"},
    };
    ib::TIBQuery insert(nullptr);
    insert.SetDatabase(&Db);
    insert.SetSQL("INSERT INTO CUSTOMERS VALUES (:ID, :LAST, :FIRST, :CITY)");
    int32_t id = 0;
    for (const auto& row : rows) {
      insert.ParamByName("ID").Value = Variant(++id);
      insert.ParamByName("LAST").Value = Variant(row[0]);
      insert.ParamByName("FIRST").Value = Variant(row[1]);
      insert.ParamByName("CITY").Value = Variant(row[2]);
      insert.ExecSQL();
    }
    Tr.Commit();

    Table_.SetDatabase(&Db);
    Table_.SetTableName("CUSTOMERS");
    Table_.IndexDefs().Update();
    Query_.SetDatabase(&Db);
    Table.SetCursorMode(GetParam().Mode);
    Order("BY_NAME");
    Panel.SetDataSet(&Table);
  }
  void TearDown() override {
    Table.Close();
    Db.DropDatabase();
  }

  // Opens the data set in the order of the table's index Index: the table on it, or the query
  // ordered by its fields, with the table's index definitions as its own.
  void Order(const std::string& Index) {
    if (!GetParam().Query) {
      Table_.SetIndexName(Index);
      Table_.Open();
      return;
    }
    const db::TIndexDef* def = Table_.IndexDefs().FindIndex(Index);
    ASSERT_NE(def, nullptr) << Index;
    std::string fields = def->Fields;
    for (char& c : fields)
      c = c == ';' ? ',' : c;
    Query_.SetSQL("SELECT * FROM CUSTOMERS ORDER BY " + fields);
    Query_.IndexDefs().Clear();
    for (int i = 0; i < Table_.IndexDefs().Count(); ++i) {
      const db::TIndexDef& from = Table_.IndexDefs().Items(i);
      Query_.IndexDefs().Add(from.Name, from.Fields, from.Options).CaseInsFields =
          from.CaseInsFields;
    }
    Query_.SetIndexName(Index);
    Query_.Open();
    ASSERT_EQ(Query_.KeyedCursor(), GetParam().Mode == ib::TIBCursorMode::cmKeyed);
  }

  void Run(const std::string& Sql) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetSQL(Sql);
    query.ExecSQL();
    Tr.Commit();
  }
  // Types Texts into the panel's key fields, as the user would.
  void Type(const std::vector<std::string>& Texts) {
    Panel.ClearKeys();
    for (size_t i = 0; i < Texts.size(); ++i)
      Panel.SetKeyText(static_cast<int>(i), Texts[i]);
  }
  std::string Current() {
    return Table.FieldByName("LAST_NAME").AsString() + " " +
           Table.FieldByName("FIRST_NAME").AsString();
  }

  ibtest::TTempFolder Folder;
  ib::TIBDatabase Db{nullptr};
  ib::TIBTransaction Tr{nullptr};
  ib::TIBTable Table_{nullptr};
  ib::TIBQuery Query_{nullptr};
  ib::TIBStatementDataSet& Table =
      GetParam().Query ? static_cast<ib::TIBStatementDataSet&>(Query_) : Table_; // searched
  QvlIBSet::TQVIBFindPanel Panel{nullptr};
};

TEST_P(FirebirdFind, ThePanelSearchesTheTablesIndexFields) {
  ASSERT_EQ(Panel.ValueCount(), 2);
  EXPECT_EQ(Current(), "Bauer Jonas"); // the index's order, from the engine
}

TEST_P(FirebirdFind, ExactSearch) {
  Type({"Meyer", "Anna"});
  EXPECT_TRUE(Panel.FindKey());
  EXPECT_EQ(Current(), "Meyer Anna");

  Type({"Meyer", "Zoe"});
  EXPECT_FALSE(Panel.FindKey());
  EXPECT_EQ(Current(), "Meyer Anna"); // nothing found, nothing moved
}

// LAST_NAME's collation ignores case, so its index is case-insensitive and so is the search.
TEST_P(FirebirdFind, CaseInsensitiveSearchOnACaseInsensitiveIndex) {
  Type({"MÜLLER", "Jörg"});
  EXPECT_TRUE(Panel.FindKey());
  EXPECT_EQ(Current(), "Müller Jörg");
  Type({"MÜLLER", "Karl"});
  EXPECT_TRUE(Panel.FindKey());
  EXPECT_EQ(Current(), "müller Karl");
}

TEST_P(FirebirdFind, NearestSearchThatLocateSatisfiesByAPartialKey) {
  Type({"now"});
  Panel.FindNearest();
  EXPECT_EQ(Current(), "Nowak Piotr");
  Type({"Müller", "J"});
  Panel.FindNearest();
  EXPECT_EQ(Current(), "Müller Jörg");
}

// No last name starts with "Mo": Locate finds nothing, and the base module's nearest search goes
// to the first record at or after the key in the table's order; past every key, to the last.
TEST_P(FirebirdFind, NearestSearchThatFallsBackToTheBaseSearch) {
  Type({"Mo"});
  Panel.FindNearest();
  EXPECT_EQ(Current(), "müller Karl");
  Type({"Zimmermann"});
  Panel.FindNearest();
  EXPECT_EQ(Current(), "Nowak Piotr");
}

// CITY's collation compares as the platform does ("ü" after "z"): on the keyed cursor the
// engine answers the nearest search that Locate leaves open.
TEST_P(FirebirdFind, NearestSearchOnTextTheEngineOrdersAsThePlatform) {
  Order("BY_CITY");
  const char* cases[][2] = {
      {"A", "Basel"}, {"Bo", "Graz"}, {"Zz", "Zürich"}, {"Zürich!", "Zürich"}, {"Kra", "Kraków"},
  };
  for (const auto& [key, city] : cases) {
    Type({key});
    Panel.FindNearest();
    EXPECT_EQ(Table.FieldByName("CITY").AsString(), city) << key;
  }
}

TEST_P(FirebirdFind, TheDialogSearchesTheSameWay) {
  QvlIBSet::TQVIBFindDialog dialog(nullptr);
  dialog.SetDataSet(&Table);
  dialog.Panel().SetKeyText(0, "bauer");
  EXPECT_TRUE(dialog.FindKey());
  EXPECT_EQ(Current(), "Bauer Jonas");
}

INSTANTIATE_TEST_SUITE_P(Cursor, FirebirdFind,
                         ::testing::Values(TSearched{false, ib::TIBCursorMode::cmBuffered},
                                           TSearched{false, ib::TIBCursorMode::cmKeyed},
                                           TSearched{true, ib::TIBCursorMode::cmBuffered},
                                           TSearched{true, ib::TIBCursorMode::cmKeyed}),
                         [](const ::testing::TestParamInfo<TSearched>& Info) {
                           return std::string(Info.param.Query ? "Query" : "Table") +
                                  (Info.param.Mode == ib::TIBCursorMode::cmKeyed ? "Keyed"
                                                                                 : "Buffered");
                         });

} // namespace
