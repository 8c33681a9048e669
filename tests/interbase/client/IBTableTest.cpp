// TIBTable on a real database: index definitions read from the metadata (primary, unique,
// descending, case-insensitive through the columns' collations), rows ordered by the current
// index through ORDER BY, and names that need quoting.
#include "IBComponentDatabase.h"

#include "client/IBStatement.h"
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBError.h>
#include <quorvel/interbase/IBTable.h>

#include <quorvel/db/DatabaseError.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using db::TIndexOption;
using db::TIndexOptions;
using rtl::Variant;

class IBTableTest : public ibtest::TIBComponentTest {
protected:
  void SetUp() override {
    TIBComponentTest::SetUp();
    Exec("CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(8) NOT NULL "
         "UNIQUE, LAST_NAME VARCHAR(30) COLLATE UNICODE_CI, FIRST_NAME VARCHAR(30), "
         "AMOUNT NUMERIC(9,2))");
    Exec("CREATE INDEX BY_NAME ON CUSTOMERS (LAST_NAME, FIRST_NAME)");
    Exec("CREATE INDEX BY_LAST ON CUSTOMERS (LAST_NAME)");
    Exec("CREATE DESCENDING INDEX BY_AMOUNT_DESC ON CUSTOMERS (AMOUNT)");
    Exec("CREATE INDEX BY_UPPER ON CUSTOMERS COMPUTED BY (UPPER(FIRST_NAME))");
    Exec("CREATE INDEX BY_CODE_NAME ON CUSTOMERS (CODE, FIRST_NAME)");
    Exec("ALTER INDEX BY_CODE_NAME INACTIVE");
    const char* rows[][4] = {
        {"C3", "müller", "Karl", "10.50"}, {"C1", "Meyer", "Anna", "99.00"},
        {"C4", "Müller", "Jörg", "5.25"},  {"C2", "Bauer", "Eva", "42.00"},
        {"C5", "Nowak", "Piotr", "1.00"},
    };
    int32_t id = 0;
    for (const auto& row : rows)
      Exec("INSERT INTO CUSTOMERS VALUES (:ID, :CODE, :LAST, :FIRST, :AMOUNT)",
           {{"ID", Variant(++id)},
            {"CODE", Variant(row[0])},
            {"LAST", Variant(row[1])},
            {"FIRST", Variant(row[2])},
            {"AMOUNT", Variant(rtl::TDecimal::Parse(row[3]))}});
    Table.Rename("Customers");
    Table.SetDatabase(&Db);
    Table.SetTableName("CUSTOMERS");
  }

  // The values of Field over all rows, in the table's order.
  std::vector<std::string> Column(const char* Field) {
    std::vector<std::string> values;
    for (Table.First(); !Table.Eof(); Table.Next())
      values.push_back(Table.FieldByName(Field).AsString());
    return values;
  }

  ib::TIBTable Table{nullptr};
};
QV_IB_ON_EVERY_ENGINE(IBTableTest);

TEST_P(IBTableTest, IndexDefsComeFromTheMetadata) {
  Table.IndexDefs().Update();
  struct TExpected {
    const char* Fields;
    TIndexOptions Options;
    const char* CaseInsFields;
  };
  const std::vector<std::pair<std::string, TExpected>> expected = {
      {"BY_NAME", {"LAST_NAME;FIRST_NAME", {}, "LAST_NAME"}},
      {"BY_LAST", {"LAST_NAME", {TIndexOption::ixCaseInsensitive}, ""}},
      {"BY_AMOUNT_DESC", {"AMOUNT", {TIndexOption::ixDescending}, ""}},
      {"BY_CODE_NAME", {"CODE;FIRST_NAME", {TIndexOption::ixNonMaintained}, ""}},
  };
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    const db::TIndexDef* def = Table.IndexDefs().FindIndex(name);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Fields, want.Fields);
    EXPECT_TRUE(def->Options == want.Options);
    EXPECT_EQ(def->CaseInsFields, want.CaseInsFields);
  }
  // The key constraints' indexes carry the engine's own names; find them by their fields.
  const db::TIndexDef* primary = Table.IndexDefs().FindIndexForFields("ID");
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(primary->Options.Contains(TIndexOption::ixPrimary));
  EXPECT_TRUE(primary->Options.Contains(TIndexOption::ixUnique));
  const db::TIndexDef* unique = Table.IndexDefs().FindIndexForFields("CODE");
  ASSERT_NE(unique, nullptr);
  EXPECT_TRUE(unique->Options.Contains(TIndexOption::ixUnique));
  EXPECT_FALSE(unique->Options.Contains(TIndexOption::ixPrimary));
  // The expression index names no fields and is left out.
  EXPECT_EQ(Table.IndexDefs().FindIndex("BY_UPPER"), nullptr);
  EXPECT_EQ(Table.IndexDefs().Count(), 6);
}

// Counts the statements on the metadata (the RDB$ tables) the process prepares while it lives.
class TMetadataReads {
public:
  TMetadataReads() : Before_(ib::client::WatchPrepares(&Watch)) { Count = 0; }
  ~TMetadataReads() { ib::client::WatchPrepares(Before_); }
  TMetadataReads(const TMetadataReads&) = delete;
  TMetadataReads& operator=(const TMetadataReads&) = delete;

  static inline int Count = 0;

private:
  static void Watch(std::string_view Sql) noexcept {
    if (Sql.find("RDB$") != std::string_view::npos)
      ++Count;
  }
  ib::client::TPrepareWatch Before_;
};

// The index definitions and columns are read once per snapshot: an open after
// IndexDefs().Update() in the same transaction reads neither again, nor does the open in
// another order; an open after the transaction ended, or in one that reads committed rows,
// reads them again.
TEST_P(IBTableTest, TheMetadataIsReadOncePerSnapshot) {
  const TMetadataReads reads;
  Table.IndexDefs().Update();
  const int once = reads.Count;
  EXPECT_GT(once, 0);
  Table.SetIndexName("BY_NAME");
  Table.Open();
  EXPECT_EQ(reads.Count, once);
  EXPECT_EQ(Table.FieldByName("FIRST_NAME").AsString(), "Eva"); // Bauer
  Table.SetIndexName("BY_AMOUNT_DESC");
  EXPECT_EQ(reads.Count, once);
  EXPECT_EQ(Table.FieldByName("FIRST_NAME").AsString(), "Anna");

  Tr.Commit(); // closes the table; the next open reads a new snapshot
  Table.Open();
  EXPECT_EQ(reads.Count, 2 * once);
  Tr.Commit();
  Tr.Params() = {"read_committed", "rec_version"};
  for (int open = 3; open <= 4; ++open) {
    Table.Open();
    EXPECT_EQ(reads.Count, open * once);
    Table.Close();
  }
}

TEST_P(IBTableTest, TheCurrentIndexOrdersTheRows) {
  Table.Open();
  EXPECT_EQ(Column("ID"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

  Table.SetIndexName("BY_NAME");
  ASSERT_TRUE(Table.Active());
  EXPECT_EQ(Table.RecNo(), 1);
  // The case-insensitive collation puts müller beside Müller, before Nowak (by bytes it would
  // come last); the engine breaks their tie by case before it looks at the next field.
  EXPECT_EQ(Column("FIRST_NAME"),
            (std::vector<std::string>{"Eva", "Anna", "Karl", "Jörg", "Piotr"}));
  EXPECT_EQ(Table.CurrentIndexName(), "BY_NAME");
  EXPECT_EQ(Table.CurrentIndexFieldNames(), "LAST_NAME;FIRST_NAME");
  ASSERT_NE(Table.CurrentIndexDefs(), nullptr);
  EXPECT_NE(Table.CurrentIndexDefs()->FindIndex("BY_NAME"), nullptr);

  Table.SetIndexName("BY_AMOUNT_DESC");
  EXPECT_EQ(Column("AMOUNT"),
            (std::vector<std::string>{"99.00", "42.00", "10.50", "5.25", "1.00"}));

  // Field names in another case find their columns.
  Table.SetIndexFieldNames("code");
  EXPECT_EQ(Column("CODE"), (std::vector<std::string>{"C1", "C2", "C3", "C4", "C5"}));
  EXPECT_TRUE(Table.CurrentIndexName().empty());
}

TEST_P(IBTableTest, AnIndexNamedBeforeOpeningOrdersTheFirstOpen) {
  Table.IndexDefs().Update();
  Table.SetIndexName("BY_AMOUNT_DESC");
  Table.Open();
  EXPECT_EQ(Table.FieldByName("CODE").AsString(), "C1");
}

TEST_P(IBTableTest, UnknownNamesAreErrors) {
  Table.SetIndexFieldNames("LAST_NAME;NICKNAME");
  try {
    Table.Open();
    ADD_FAILURE() << "opened";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("NICKNAME"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(Table.Active());
  Table.SetIndexFieldNames("");
  Table.SetTableName("customers"); // names are exact: this table does not exist
  try {
    Table.Open();
    ADD_FAILURE() << "opened";
  } catch (const ib::EIBInterBaseError& e) {
    EXPECT_EQ(e.SQLCode(), -204) << e.Message();
  }
}

// A name holding NUL would reach another object (the engine reads up to the NUL): every name
// setter refuses it, and the table keeps the names it had.
TEST_P(IBTableTest, NamesHoldingNulAreRefused) {
  using namespace std::string_literals;
  struct Case {
    const char* Kind;
    void (*Set)(ib::TIBTable&);
  } const cases[] = {
      {"table", [](ib::TIBTable& t) { t.SetTableName("CUSTOMERS\0\"; DROP TABLE \"V\"; --"s); }},
      {"index", [](ib::TIBTable& t) { t.SetIndexName("BY_NAME\0x"s); }},
      {"field", [](ib::TIBTable& t) { t.SetIndexFieldNames("CODE\0;ID"s); }},
  };
  Table.SetIndexFieldNames("CODE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    try {
      c.Set(Table);
      ADD_FAILURE() << "taken";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string(c.Kind) + " name ["), std::string::npos)
          << e.Message();
      EXPECT_NE(e.Message().find("\\x00"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(Table.TableName(), "CUSTOMERS");
  Table.Open();
  EXPECT_EQ(Table.FieldByName("CODE").AsString(), "C1");
}

// Table and column names are always quoted: a name with spaces, lower case and a double quote.
TEST_P(IBTableTest, NamesThatNeedQuotingWork) {
  Exec("CREATE TABLE \"order \"\"lines\"\"\" (\"Qty\" INTEGER, \"item name\" VARCHAR(20))");
  Exec("INSERT INTO \"order \"\"lines\"\"\" VALUES (2, 'b')");
  Exec("INSERT INTO \"order \"\"lines\"\"\" VALUES (1, 'a')");
  ib::TIBTable lines(nullptr);
  lines.SetDatabase(&Db);
  lines.SetTableName("order \"lines\"");
  lines.SetIndexFieldNames("Qty");
  lines.Open();
  EXPECT_EQ(lines.FieldByName("item name").AsString(), "a");
  lines.Next();
  EXPECT_EQ(lines.FieldByName("item name").AsString(), "b");
}

} // namespace
