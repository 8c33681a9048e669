// The last key of an ascending index found by probes, never by reading the table. The search
// itself on keys held in memory in orders of their own (the engine's answers decide, whatever
// the guesses); then Last on TIBTable's keyed cursor over integer, text and compound keys in
// each collation, which reads no row of the table and few of the index, lands where the
// buffered cursor and the engine's ORDER BY ... DESC say, and walks back from there without a
// sort; and keys whose order misleads the guesses, which land there all the same.
#include "IBComponentDatabase.h"

#include "client/IBLastKey.h"
#include "support/FirebirdRowsWalked.h"
#include <quorvel/interbase/IBTable.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ib::TIBCursorMode;
using rtl::Variant;

// Text compared as the engine pads it: the shorter padded with spaces.
std::string Padded(std::string Text, size_t Length) {
  Text.resize(std::max(Text.size(), Length), ' ');
  return Text;
}

using TOrder = std::function<bool(const std::string&, const std::string&)>;

// The search on Keys in Order (a strict weak order): the probes it makes, and its answer.
struct TSearch {
  std::optional<std::string> Last;
  size_t Probes = 0;
};
TSearch SearchIn(const std::vector<std::string>& Keys, const TOrder& Less,
                 ib::client::TTextOrder Guesses = ib::client::TTextOrder::CodePoints) {
  TSearch search;
  search.Last = ib::client::LastTextKey(
      [&](const std::string& Key, bool After) -> std::optional<std::string> {
        ++search.Probes;
        std::optional<std::string> first;
        for (const std::string& k : Keys)
          if ((After ? Less(Key, k) : !Less(k, Key)) && (!first || Less(k, *first)))
            first = k;
        return first;
      },
      Guesses);
  return search;
}

TEST(IBLastKey, TheSearchEndsOnTheLastKeyInAnyOrderOrGivesUp) {
  const auto bytes = [](const std::string& A, const std::string& B) {
    const size_t n = std::max(A.size(), B.size());
    return Padded(A, n) < Padded(B, n);
  };
  const auto folded = [&](const std::string& A, const std::string& B) {
    std::string a = A, b = B;
    for (std::string* s : {&a, &b})
      std::transform(s->begin(), s->end(), s->begin(),
                     [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return bytes(a, b);
  };
  const auto reversed = [&](const std::string& A, const std::string& B) { return bytes(B, A); };
  const std::vector<std::string> digits = {"K0000000", "K0123456", "K0999999", "K0999998"};
  const std::vector<std::string> words = {"apple", "Zebra", "zebra  ", "Łódź", "日本",
                                          "abc\t", "abc",   "",        "zz"};
  using ib::client::TTextOrder;
  struct TCase {
    const char* Why;
    std::vector<std::string> Keys;
    TOrder Less;
    TTextOrder Guesses;
    bool Converges; // the guesses lead to the answer (else it may give up)
  };
  const TCase cases[] = {
      {"digits by their bytes", digits, bytes, TTextOrder::CodePoints, true},
      {"words of several scripts by their bytes, trailing blanks padded", words, bytes,
       TTextOrder::CodePoints, true},
      {"words without case", words, folded, TTextOrder::CodePoints, true},
      {"words without case, guessed as letters", words, folded, TTextOrder::Letters, true},
      {"digits guessed as letters", digits, folded, TTextOrder::Letters, true},
      {"an order against the code points", words, reversed, TTextOrder::CodePoints, false},
      {"an order against the letters", words, reversed, TTextOrder::Letters, false},
      {"no key", {}, bytes, TTextOrder::CodePoints, true},
      {"one key", {"é"}, bytes, TTextOrder::Letters, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    std::optional<std::string> last;
    for (const std::string& k : c.Keys)
      if (!last || !c.Less(k, *last))
        last = k;
    const TSearch search = SearchIn(c.Keys, c.Less, c.Guesses);
    EXPECT_LE(search.Probes, ib::client::LastTextKeyProbes);
    if (search.Last || c.Converges) {
      ASSERT_EQ(search.Last.has_value(), last.has_value());
      if (last) { // the answer is held equal to the last key: nothing comes after it
        EXPECT_FALSE(c.Less(*search.Last, *last) || c.Less(*last, *search.Last)) << *search.Last;
      }
    }
  }
  // Keys of a binary collation need a few probes a character.
  EXPECT_LE(SearchIn(digits, bytes).Probes, 8u * 8);
}

TEST(IBLastKey, IntegersByHalvesLandOnTheGreatest) {
  std::set<int64_t> keys = {-5, 0, 17, 1000003, INT64_MAX - 1};
  size_t probes = 0;
  const auto atOrBeyond = [&](int64_t Guess) -> std::optional<int64_t> {
    ++probes;
    const auto at = keys.lower_bound(Guess);
    return at == keys.end() ? std::nullopt : std::optional<int64_t>(*at);
  };
  EXPECT_EQ(ib::client::FarIntegerKey(-5, INT64_MAX, atOrBeyond), INT64_MAX - 1);
  EXPECT_LE(probes, 64u);
  keys.erase(1000003), keys.erase(INT64_MAX - 1);
  EXPECT_EQ(ib::client::FarIntegerKey(-5, 1000002, atOrBeyond), 17) << "the range's top bounds it";
}

// The rows of a case: filler rows and a few more, in a table L (ID, V, W) with an index on the
// key columns.
struct TKeyCase {
  const char* Name;
  const char* Columns;   // V's and W's declarations
  const char* Filler;    // the filler rows' (V, W), of I in 0..1999; empty: none
  const char* Rows;      // further "(V, W)" rows, separated by ";"; may be empty
  const char* Index;     // the index's columns, with DESCENDING before them where it runs so
  const char* DescOrder; // the ORDER BY whose first row is the index's last
  bool Bounded;          // the guesses lead there: no row of the table is read
};

class IBLastKeyTest : public ibtest::TIBComponentTest {
protected:
  void Make(const TKeyCase& Case) {
    Case_ = &Case;
    Exec(std::string("CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, ") + Case.Columns + ")");
    if (*Case.Filler != '\0')
      ExecBlock(std::string("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO "
                            "BEGIN INSERT INTO L VALUES (:I, ") +
                Case.Filler + "); I = I + 1; END END");
    std::string rows = Case.Rows;
    for (int id = 100000; !rows.empty(); ++id) {
      const size_t end = rows.find(';');
      Exec("INSERT INTO L VALUES (" + std::to_string(id) + ", " + rows.substr(0, end) + ")");
      rows = end == std::string::npos ? "" : rows.substr(end + 1);
    }
    const std::string index = Case.Index;
    Exec("CREATE " + std::string(index.starts_with("DESCENDING") ? "DESCENDING " : "") +
         "INDEX LK ON L (" + index.substr(index.starts_with("DESCENDING") ? 11 : 0) + ")");
  }
  std::unique_ptr<ib::TIBTable> Opened(TIBCursorMode Mode) {
    auto table = std::make_unique<ib::TIBTable>(nullptr);
    table->SetDatabase(&Db);
    table->SetTableName("L");
    table->SetCursorMode(Mode);
    table->IndexDefs().Update();
    table->SetIndexName("LK");
    table->Open();
    return table;
  }
  static int32_t Id(db::TDataSet& Table) { return Table.FieldByName("ID").AsInteger(); }
  // True when the engine holds the key of row Id equal to the first row's of Order.
  bool SameKeyAsFirstOf(int32_t Id, const std::string& Order) {
    ib::TIBQuery first(nullptr);
    first.SetDatabase(&Db);
    first.SetSQL("SELECT FIRST 1 V, W FROM L ORDER BY " + Order);
    first.Open();
    if (first.Eof())
      return false;
    std::string sql = "SELECT COUNT(*) FROM L WHERE ID = :ID";
    std::vector<std::pair<std::string, Variant>> params = {{"ID", Variant(Id)}};
    const bool compound = Case_->Index[std::string_view(Case_->Index).size() - 1] == 'W';
    for (const char* column : {"V", "W"}) {
      if (*column == 'W' && !compound)
        break;
      const Variant value = first.FieldByName(column).Value();
      sql += std::string(" AND ") + column +
             (value.IsNull() ? " IS NULL" : " = :" + std::string(column));
      if (!value.IsNull())
        params.emplace_back(column, value);
    }
    ib::TIBQuery count(nullptr);
    count.SetDatabase(&Db);
    count.SetSQL(sql);
    for (const auto& [name, value] : params)
      count.ParamByName(name).Value = value;
    count.Open();
    return count.Fields(0).AsInteger() == 1;
  }
  int64_t RowsWalked() { return qvtest::FirebirdRowsWalked(Db); }
  const TKeyCase* Case_ = nullptr; // the case made
  int64_t IndexReads() { return qvtest::FirebirdIndexReads(Db); }

  // Last on the keyed cursor, against the buffered one and the engine's descending order; where
  // Bounded, no table row and few index rows read; then a page walked back without a sort.
  void Check(const TKeyCase& Case) {
    Make(Case);
    const auto keyed = Opened(TIBCursorMode::cmKeyed);
    ASSERT_TRUE(keyed->KeyedCursor());
    std::vector<std::string> plans;
    keyed->SetProbePlanHook([&](const std::string& Plan) { plans.push_back(Plan); });
    int64_t walked = RowsWalked(), read = IndexReads();
    keyed->Last();
    const int64_t walkedByLast = RowsWalked() - walked, readByLast = IndexReads() - read;
    // The page before the last record, walked back as the grid shows it.
    std::vector<int32_t> back, expected;
    walked = RowsWalked();
    for (int i = 0; i < 40 && !keyed->IsEmpty() && !keyed->Bof(); ++i, keyed->Prior())
      back.push_back(Id(*keyed));
    const int64_t walkedBack = RowsWalked() - walked;
    keyed->Last();
    const auto buffered = Opened(TIBCursorMode::cmBuffered);
    buffered->Last();
    if (buffered->IsEmpty()) {
      EXPECT_TRUE(keyed->IsEmpty());
      EXPECT_EQ(walkedByLast, 0);
      return;
    }
    EXPECT_EQ(Id(*keyed), Id(*buffered));
    EXPECT_TRUE(SameKeyAsFirstOf(Id(*keyed), Case.DescOrder)) << Id(*keyed);
    for (int i = 0; i < 40 && !buffered->Bof(); ++i, buffered->Prior())
      expected.push_back(Id(*buffered));
    EXPECT_EQ(back, expected);
    if (!Case.Bounded)
      return;
    EXPECT_EQ(walkedByLast, 0) << "Last read the table";
    // Its probes and the window of the last key's rows.
    EXPECT_LE(readByLast, 200) << "Last read many index rows";
    EXPECT_EQ(walkedBack, 0) << "the walk back read the table";
    for (const std::string& plan : plans) {
      EXPECT_EQ(plan.find("SORT"), std::string::npos) << plan;
      EXPECT_EQ(plan.find("NATURAL"), std::string::npos) << plan;
    }
  }
};
QV_IB_ON_EVERY_ENGINE(IBLastKeyTest);

// Filler text: words with accents, letter case and letters of several bytes, and a number.
#define QV_WORDS                                                                                   \
  "DECODE(MOD(:I, 8), 0, 'Łódź', 1, 'lodz', 2, 'Straße', 3, 'STRASSE', 4, 'Äpfel', 5, "       \
  "'apfel', 6, 'Éclair', 'eclair') || ' ' || LPAD(:I / 8, 3, '0') || MOD(:I, 8), NULL"
#define QV_TEXT(Collation) "V VARCHAR(24) CHARACTER SET UTF8 COLLATE " Collation ", W INTEGER"
// The last rows of Latin words: case, accents, trailing blanks; of several scripts.
#define QV_LATIN "'zebra', 1; 'ZEBRA  ', 2; 'Żółw ', 3; 'żółw', 4; 'zz   ', 5; NULL, 6"
#define QV_SCRIPTS "'Ωmega', 1; 'ωmega', 2; '日本', 3; '日本 ', 4; 'żółw', 5"

TEST_P(IBLastKeyTest, LastReadsNoTableRowForKeysTheGuessesLeadTo) {
  const TKeyCase cases[] = {
      {"integers with Nulls and negatives", "V INTEGER, W INTEGER",
       "IIF(MOD(:I, 10) = 0, NULL, :I - 1000), NULL", "", "V", "V DESC", true},
      {"bigints near the type's end", "V BIGINT, W INTEGER", ":I * 1000000007, NULL",
       "9223372036854775806, 1", "V", "V DESC", true},
      {"smallints", "V SMALLINT, W INTEGER", "MOD(:I, 1000) - 500, NULL", "", "V", "V DESC", true},
      {"integers on a descending index, Nulls last", "V INTEGER, W INTEGER", ":I * 3 - 2000, NULL",
       "NULL, 1; NULL, 2", "DESCENDING V", "V ASC NULLS FIRST", true},
      {"integers on a descending index, no Null", "V INTEGER, W INTEGER", ":I * 3 - 2000, NULL", "",
       "DESCENDING V", "V ASC", true},
      {"UTF8, Latin words", QV_TEXT("UTF8"), QV_WORDS, QV_LATIN, "V", "V DESC", true},
      {"UNICODE, Latin words", QV_TEXT("UNICODE"), QV_WORDS, QV_LATIN, "V", "V DESC", true},
      {"UNICODE_CI, Latin words", QV_TEXT("UNICODE_CI"), QV_WORDS, QV_LATIN, "V", "V DESC", true},
      {"UNICODE_CI_AI, Latin words", QV_TEXT("UNICODE_CI_AI"), QV_WORDS, QV_LATIN, "V", "V DESC",
       true},
      {"UTF8, several scripts", QV_TEXT("UTF8"), QV_WORDS, QV_SCRIPTS, "V", "V DESC", true},
      {"UNICODE, several scripts", QV_TEXT("UNICODE"), QV_WORDS, QV_SCRIPTS, "V", "V DESC", true},
      {"UNICODE_CI, several scripts", QV_TEXT("UNICODE_CI"), QV_WORDS, QV_SCRIPTS, "V", "V DESC",
       true},
      {"UNICODE_CI_AI, several scripts", QV_TEXT("UNICODE_CI_AI"), QV_WORDS, QV_SCRIPTS, "V",
       "V DESC", true},
      {"keys of digits", "V VARCHAR(8) CHARACTER SET UTF8, W INTEGER",
       "'K' || LPAD(:I * 499, 7, '0'), NULL", "", "V", "V DESC", true},
      {"text of CHAR, padded", "V CHAR(30) CHARACTER SET UTF8, W INTEGER", QV_WORDS, QV_LATIN, "V",
       "V DESC", true},
      {"integer then text", "V INTEGER, W VARCHAR(24) CHARACTER SET UTF8 COLLATE UNICODE_CI",
       "MOD(:I, 7), 'Wort ' || :I", "6, 'żółw'; 6, 'ŻÓŁW '; 6, NULL", "V, W", "V DESC, W DESC",
       true},
      {"text then integer, Nulls in the second", QV_TEXT("UNICODE"), QV_WORDS,
       "'zz', NULL; 'zz', 7; 'zz', 3; 'zz ', NULL", "V, W", "V DESC, W DESC", true},
      {"an empty table, integers", "V INTEGER, W INTEGER", "", "", "V", "V DESC", true},
      {"an empty table, text", QV_TEXT("UNICODE_CI"), "", "", "V", "V DESC", true},
      {"one row", QV_TEXT("UNICODE_CI_AI"), "", "'Éclair', 1", "V", "V DESC", true},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Check(c);
    Exec("DROP TABLE L");
  }
}

// Orders that differ from the code points', characters the guesses cannot be given in, text
// below the space the engine pads with: the probes mislead or fail, and Last lands on the last
// record all the same (reading the table where it must).
TEST_P(IBLastKeyTest, LastLandsOnTheLastRecordWhereTheGuessesMislead) {
  const TKeyCase cases[] = {
      {"a charset of single bytes whose last letter is above the guesses",
       "V VARCHAR(24) CHARACTER SET ISO8859_1, W INTEGER", "'word ' || :I, NULL",
       "'zz', 1; 'ÿ', 2; 'þorn', 3", "V", "V DESC", false},
      {"a charset collation that orders accents its own way",
       "V VARCHAR(24) CHARACTER SET ISO8859_1 COLLATE FR_FR, W INTEGER", "'e' || :I, NULL",
       "'été', 1; 'ete', 2; 'étè', 3; 'Zèbre', 4", "V", "V DESC", false},
      {"lower case before upper, symbols before digits",
       "V VARCHAR(24) CHARACTER SET UTF8 COLLATE UNICODE, W INTEGER", "'a' || :I, NULL",
       "'apple', 1; 'Apple', 2; 'a~', 3; 'b-', 4; 'B', 5; 'b', 6", "V", "V DESC", false},
      {"characters the collation ignores",
       "V VARCHAR(24) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI, W INTEGER", "'x' || :I, NULL",
       "'zz' || ASCII_CHAR(1), 1; 'ZZ', 2; 'z' || ASCII_CHAR(9) || 'z', 3", "V", "V DESC", false},
      {"descending text", QV_TEXT("UNICODE"), QV_WORDS, QV_LATIN, "DESCENDING V",
       "V ASC NULLS FIRST", false},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Check(c);
    Exec("DROP TABLE L");
  }
}

} // namespace
