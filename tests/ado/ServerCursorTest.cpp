// The server cursor: walking and seeking in the order of every kind of index (ascending,
// descending, NOCASE, two columns, unique, a table's own rowid or primary-key order, a table
// without rowid) must visit exactly the rows in exactly the order the engine's own ORDER BY
// gives, NULL keys and duplicates included; each move and seek must be a bounded number of
// index steps however large the table; and names and keys that hold SQL stay data.
#include "AdoTestSupport.h"
#include "VariantPrinter.h"

#include "sqlite/ServerCursor.h"

#include "db/DatabaseError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

namespace ado::test {
namespace {

using rtl::Variant;
using sqlite::TConnection;
using sqlite::TServerCursor;
using sqlite::TSqlValue;
using sqlite::TStatement;
using sqlite::TStorageClass;

// ---- the data: names, cities and ages with duplicates, letter case, NULLs and SQL in them

const char* const Names[] = {
    "ann",   "Ann", "ANN", "bob", "Bob", "carl", "x' OR '1'='1", "\"; DROP TABLE people; --",
    nullptr, "zoe", ""};
const char* const Cities[] = {"Oslo", "oslo", "Rome", nullptr, "Bern"};
const int Ages[] = {30, 41, -1, 30, 7, 99}; // -1 stands for NULL

const char* const Schema = R"(
  CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, city TEXT, age INTEGER, note TEXT);
  CREATE INDEX by_name ON people (name);
  CREATE INDEX by_name_desc ON people (name DESC);
  CREATE INDEX by_name_nocase ON people (name COLLATE NOCASE);
  CREATE INDEX by_city_age ON people (city, age DESC);
  CREATE UNIQUE INDEX by_note ON people (note);
  CREATE INDEX by_age_partial ON people (age) WHERE age > 10;
  CREATE INDEX by_lower_name ON people (lower(name));
  CREATE VIEW people_view AS SELECT * FROM people;
  CREATE TABLE codes (a TEXT, b INT, c TEXT, PRIMARY KEY (a, b DESC)) WITHOUT ROWID;
  CREATE INDEX codes_c ON codes (c DESC);
  CREATE TABLE "my ""odd"" table" ("first name" TEXT, "x""y" INT);
  CREATE INDEX "by ""first""; --" ON "my ""odd"" table" ("first name" COLLATE NOCASE DESC);
)";

// Fills the tables with Count people (and as many codes and odd rows) through Connection.
void Fill(TConnection& Connection, int Count) {
  Connection.Execute("BEGIN");
  TStatement people(Connection, "INSERT INTO people (name, city, age, note) VALUES (?1,?2,?3,?4)",
                    false, "Adding people");
  TStatement codes(Connection, "INSERT OR IGNORE INTO codes VALUES (?1, ?2, ?3)", false,
                   "Adding codes");
  TStatement odd(Connection, "INSERT INTO \"my \"\"odd\"\" table\" VALUES (?1, ?2)", false,
                 "Adding odd rows");
  auto text = [](const char* Value) { return Value ? Variant(Value) : rtl::Null(); };
  for (int i = 0; i < Count; ++i) {
    const Variant name = text(Names[(i * 7) % std::size(Names)]);
    const Variant city = text(Cities[(i * 3) % std::size(Cities)]);
    const int age = Ages[(i * 5) % std::size(Ages)];
    const Variant ageValue = age < 0 ? rtl::Null() : Variant(age);
    const Variant note = i % 7 == 3 ? rtl::Null() : Variant("n" + std::to_string(i));
    people.Reset();
    sqlite::BindVariant(people, 1, name);
    sqlite::BindVariant(people, 2, city);
    sqlite::BindVariant(people, 3, ageValue);
    sqlite::BindVariant(people, 4, note);
    people.Step();
    codes.Reset();
    sqlite::BindVariant(codes, 1, city);
    sqlite::BindVariant(codes, 2, Variant(i % 4));
    sqlite::BindVariant(codes, 3, name);
    codes.Step();
    odd.Reset();
    sqlite::BindVariant(odd, 1, name);
    sqlite::BindVariant(odd, 2, Variant(i));
    odd.Step();
  }
  Connection.Execute("COMMIT");
}

// ---- the orders under test, each with the engine's own ORDER BY as its oracle

struct TColumn {
  const char* Sql; // the column in the oracle's SQL
  bool Descending; // the index sorts it from the largest value
  bool NoCase;     // the index compares it by NOCASE
  bool Text;       // it holds text (else integers)
};

struct TOrderCase {
  const char* Table;                // the table, as SQL writes it
  const char* TableName;            // the table's own name
  const char* Index;                // the index the cursor follows; "" for the table's own order
  std::vector<TColumn> Order;       // the index's order: keys, then locators
  int KeyCount;                     // how many leading columns a seek may give
  std::vector<const char*> Locator; // the row's locator, as SQL writes it
};

const TOrderCase OrderCases[] = {
    {"people", "people", "", {{"rowid", false, false, false}}, 1, {"rowid"}},
    {"people", "people", "sqlite_primary_key", {{"id", false, false, false}}, 1, {"rowid"}},
    {"people",
     "people",
     "by_name",
     {{"name", false, false, true}, {"rowid", false, false, false}},
     1,
     {"rowid"}},
    {"people",
     "people",
     "BY_NAME_DESC",
     {{"name", true, false, true}, {"rowid", false, false, false}},
     1,
     {"rowid"}},
    {"people",
     "people",
     "by_name_nocase",
     {{"name", false, true, true}, {"rowid", false, false, false}},
     1,
     {"rowid"}},
    {"people",
     "people",
     "by_city_age",
     {{"city", false, false, true}, {"age", true, false, false}, {"rowid", false, false, false}},
     2,
     {"rowid"}},
    {"people",
     "people",
     "by_note",
     {{"note", false, false, true}, {"rowid", false, false, false}},
     1,
     {"rowid"}},
    {"codes", "codes", "", {{"a", false, false, true}, {"b", true, false, false}}, 2, {"a", "b"}},
    {"codes",
     "codes",
     "codes_c",
     {{"c", true, false, true}, {"a", false, false, true}, {"b", true, false, false}},
     1,
     {"a", "b"}},
    {"\"my \"\"odd\"\" table\"",
     "my \"odd\" table",
     "by \"first\"; --",
     {{"\"first name\"", true, true, true}, {"rowid", false, false, false}},
     1,
     {"rowid"}},
};

// One row of an order as the oracle saw it.
struct TRow {
  std::vector<TSqlValue> Locator; // the row's locator values
  std::vector<TSqlValue> Order;   // its values of the order's columns
};

// The rows of Case in the engine's own ORDER BY.
std::vector<TRow> ReadOracle(TConnection& Connection, const TOrderCase& Case) {
  std::string sql = "SELECT ";
  for (const char* column : Case.Locator)
    sql.append(column).append(", ");
  std::string order;
  for (const TColumn& column : Case.Order) {
    sql.append(column.Sql).append(&column == &Case.Order.back() ? "" : ", ");
    order.append(order.empty() ? "" : ", ").append(column.Sql);
    order.append(column.NoCase ? " COLLATE NOCASE" : "").append(column.Descending ? " DESC" : "");
  }
  sql.append(" FROM ").append(Case.Table).append(" ORDER BY ").append(order);
  TStatement stmt(Connection, sql, false, "Reading the oracle");
  std::vector<TRow> rows;
  while (stmt.Step()) {
    TRow row;
    int i = 0;
    for (size_t k = 0; k < Case.Locator.size(); ++k)
      row.Locator.emplace_back().Capture(stmt.Handle(), i++);
    for (size_t k = 0; k < Case.Order.size(); ++k)
      row.Order.emplace_back().Capture(stmt.Handle(), i++);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The engine's order of two values of a column: NULL, then numbers, then text; text by bytes
// or by NOCASE (ASCII letters folded to lower case).
int CompareValues(const TSqlValue& A, const TSqlValue& B, bool NoCase) {
  auto rank = [](const TSqlValue& V) {
    switch (V.Class) {
    case TStorageClass::Null:
      return 0;
    case TStorageClass::Integer:
    case TStorageClass::Float:
      return 1;
    case TStorageClass::Text:
      return 2;
    default:
      return 3;
    }
  };
  if (rank(A) != rank(B))
    return rank(A) < rank(B) ? -1 : 1;
  if (A.Class == TStorageClass::Null)
    return 0;
  if (rank(A) == 1) {
    const double a = A.Class == TStorageClass::Integer ? double(A.Integer) : A.Float;
    const double b = B.Class == TStorageClass::Integer ? double(B.Integer) : B.Float;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  std::string a = A.Bytes, b = B.Bytes;
  if (NoCase)
    for (std::string* s : {&a, &b})
      for (char& c : *s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// The order of a row's leading Count order columns against Keys, in the index's directions.
int CompareInOrder(const TOrderCase& Case, const TRow& Row, const std::vector<TSqlValue>& Keys) {
  for (size_t i = 0; i < Keys.size(); ++i) {
    const TColumn& column = Case.Order[i];
    const int c = CompareValues(Row.Order[i], Keys[i], column.NoCase);
    if (c != 0)
      return column.Descending ? -c : c;
  }
  return 0;
}

// Where a seek must land: the position in Rows, or none.
std::optional<size_t> ExpectedSeek(const TOrderCase& Case, const std::vector<TRow>& Rows,
                                   const std::vector<TSqlValue>& Keys, TSeekOption Option) {
  std::optional<size_t> found;
  for (size_t i = 0; i < Rows.size(); ++i) {
    const int c = CompareInOrder(Case, Rows[i], Keys);
    switch (Option) {
    case TSeekOption::soFirstEQ:
      if (c == 0)
        return i;
      break;
    case TSeekOption::soAfterEQ:
      if (c >= 0)
        return i;
      break;
    case TSeekOption::soAfter:
      if (c > 0)
        return i;
      break;
    case TSeekOption::soLastEQ:
      if (c == 0)
        found = i;
      break;
    case TSeekOption::soBeforeEQ:
      if (c <= 0)
        found = i;
      break;
    case TSeekOption::soBefore:
      if (c < 0)
        found = i;
      break;
    }
  }
  return found;
}

Variant ToKey(const TSqlValue& Value) {
  switch (Value.Class) {
  case TStorageClass::Null:
    return rtl::Null();
  case TStorageClass::Integer:
    return Variant(Value.Integer);
  case TStorageClass::Float:
    return Variant(Value.Float);
  default:
    return Variant(std::string_view(Value.Bytes));
  }
}

TSqlValue TextValue(const char* Text) {
  TSqlValue v;
  v.Class = TStorageClass::Text;
  v.Bytes = Text;
  return v;
}

TSqlValue IntegerValue(int64_t Number) {
  TSqlValue v;
  v.Class = TStorageClass::Integer;
  v.Integer = Number;
  return v;
}

// The values a seek on column Column tries: every value the rows hold there, NULL, and values
// the rows do not hold (before, between and after them).
std::vector<TSqlValue> Candidates(const TOrderCase& Case, const std::vector<TRow>& Rows,
                                  size_t Column) {
  std::vector<TSqlValue> values;
  auto add = [&values](const TSqlValue& V) {
    if (std::find(values.begin(), values.end(), V) == values.end())
      values.push_back(V);
  };
  for (const TRow& row : Rows)
    add(row.Order[Column]);
  add(TSqlValue{});
  if (Case.Order[Column].Text)
    for (const char* absent : {"", "A", "ann2", "BOB", "m", "zz", "\xc3\xa9t\xc3\xa9"})
      add(TextValue(absent));
  else
    for (int64_t absent : {int64_t(-100), int64_t(35), int64_t(100000)})
      add(IntegerValue(absent));
  return values;
}

std::string Show(const std::vector<TSqlValue>& Values) {
  std::string text = "(";
  for (const TSqlValue& v : Values)
    text += (text.size() > 1 ? ", " : "") + ToKey(v).ToDisplay();
  return text + ")";
}

class AdoServerCursor : public ::testing::Test {
protected:
  void SetUp() override {
    Path = MakeDatabase(Folder, "people.db", Schema);
    Connection.emplace(Path);
    Fill(*Connection, 60);
  }

  TServerCursor Open(const char* Table, const char* Index = "") {
    return TServerCursor(*Connection, sqlite::ReadSchemaTable(*Connection, Table), Index);
  }

  TTempFolder Folder;
  std::string Path;
  std::optional<TConnection> Connection;
};

TEST_F(AdoServerCursor, WalksEveryOrderExactlyAsTheEngineSortsIt) {
  for (const TOrderCase& c : OrderCases) {
    SCOPED_TRACE(std::string(c.TableName) + " / " + c.Index);
    const std::vector<TRow> rows = ReadOracle(*Connection, c);
    ASSERT_GT(rows.size(), 10u);
    // The oracle's comparison agrees with the engine's order, so it can judge seeks.
    for (size_t i = 1; i < rows.size(); ++i)
      ASSERT_LT(CompareInOrder(c, rows[i - 1], rows[i].Order), 0) << "rows " << i - 1 << ", " << i;

    TServerCursor cursor = Open(c.TableName, c.Index);
    EXPECT_EQ(cursor.KeyCount(), c.KeyCount);
    EXPECT_TRUE(cursor.BeforeFirst());
    ASSERT_TRUE(cursor.Next()) << "Next before the first row goes to the first";
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(cursor.Locator(), rows[i].Locator) << "forward, row " << i;
      EXPECT_EQ(cursor.Next(), i + 1 < rows.size());
    }
    EXPECT_EQ(cursor.Locator(), rows.back().Locator) << "a failed Next moved";
    ASSERT_TRUE(cursor.Last());
    for (size_t i = rows.size(); i-- > 0;) {
      ASSERT_EQ(cursor.Locator(), rows[i].Locator) << "backward, row " << i;
      EXPECT_EQ(cursor.Prior(), i > 0);
    }
    EXPECT_EQ(cursor.Locator(), rows.front().Locator) << "a failed Prior moved";
    EXPECT_EQ(cursor.RecordCount(), static_cast<int64_t>(rows.size()));
    for (size_t i : {size_t(0), rows.size() / 2, rows.size() - 1}) {
      ASSERT_TRUE(cursor.GotoLocator(rows[i].Locator));
      EXPECT_EQ(cursor.RecNo(), static_cast<int64_t>(i + 1));
    }
  }
}

TEST_F(AdoServerCursor, SeeksLandWhereTheIndexOrderSaysAndMovesGoOnFromThere) {
  const TSeekOption options[] = {TSeekOption::soFirstEQ,  TSeekOption::soLastEQ,
                                 TSeekOption::soAfterEQ,  TSeekOption::soAfter,
                                 TSeekOption::soBeforeEQ, TSeekOption::soBefore};
  for (const TOrderCase& c : OrderCases) {
    SCOPED_TRACE(std::string(c.TableName) + " / " + c.Index);
    const std::vector<TRow> rows = ReadOracle(*Connection, c);
    TServerCursor cursor = Open(c.TableName, c.Index);
    // One key column, then (for two-column indexes) pairs whose second value varies.
    std::vector<std::vector<TSqlValue>> probes;
    for (const TSqlValue& v : Candidates(c, rows, 0))
      probes.push_back({v});
    if (c.KeyCount > 1)
      for (const TSqlValue& first : Candidates(c, rows, 0))
        for (const TSqlValue& second : Candidates(c, rows, 1))
          probes.push_back({first, second});
    for (const std::vector<TSqlValue>& probe : probes) {
      std::vector<Variant> keys;
      for (const TSqlValue& v : probe)
        keys.push_back(ToKey(v));
      for (TSeekOption option : options) {
        SCOPED_TRACE(Show(probe) + " option " + std::to_string(int(option)));
        const std::optional<size_t> expected = ExpectedSeek(c, rows, probe, option);
        ASSERT_EQ(cursor.Seek(keys, option), expected.has_value());
        if (!expected) {
          EXPECT_FALSE(cursor.HasRecord());
          EXPECT_TRUE(cursor.AfterLast());
          continue;
        }
        ASSERT_EQ(cursor.Locator(), rows[*expected].Locator);
        const bool hasNext = *expected + 1 < rows.size();
        ASSERT_EQ(cursor.Next(), hasNext);
        if (hasNext) {
          EXPECT_EQ(cursor.Locator(), rows[*expected + 1].Locator);
        }
        cursor.Seek(keys, option);
        ASSERT_EQ(cursor.Prior(), *expected > 0);
        if (*expected > 0) {
          EXPECT_EQ(cursor.Locator(), rows[*expected - 1].Locator);
        }
      }
    }
  }
}

TEST_F(AdoServerCursor, ASeekWithNoValuesNamesEveryRow) {
  TServerCursor cursor = Open("people", "by_name");
  const std::vector<TRow> rows = ReadOracle(*Connection, OrderCases[2]);
  ASSERT_TRUE(cursor.Seek({}, TSeekOption::soFirstEQ));
  EXPECT_EQ(cursor.Locator(), rows.front().Locator);
  ASSERT_TRUE(cursor.Seek({}, TSeekOption::soBeforeEQ));
  EXPECT_EQ(cursor.Locator(), rows.back().Locator);
  EXPECT_FALSE(cursor.Seek({}, TSeekOption::soAfter));
}

TEST_F(AdoServerCursor, AFailedSeekStandsAfterTheLastRow) {
  TServerCursor cursor = Open("people", "by_name");
  const Variant absent[] = {Variant("nobody")};
  ASSERT_TRUE(cursor.First());
  EXPECT_FALSE(cursor.Seek(absent, TSeekOption::soFirstEQ));
  EXPECT_TRUE(cursor.AfterLast());
  EXPECT_FALSE(cursor.Next());
  EXPECT_TRUE(cursor.AfterLast());
  EXPECT_EQ(cursor.RecNo(), 0);
  EXPECT_TRUE(cursor.Locator().empty());
  ASSERT_TRUE(cursor.Prior()) << "Prior after the last row goes to the last";
  EXPECT_EQ(cursor.Locator(), ReadOracle(*Connection, OrderCases[2]).back().Locator);
}

TEST_F(AdoServerCursor, ValuesReadAsTheirDeclaredTypes) {
  TServerCursor cursor = Open("people", "by_note");
  const Variant key[] = {Variant("n11")};
  ASSERT_TRUE(cursor.Seek(key, TSeekOption::soFirstEQ));
  EXPECT_EQ(cursor.Value(0), Variant(int64_t(12))) << "id";
  EXPECT_EQ(cursor.Value(1), Variant(Names[(11 * 7) % std::size(Names)])) << "name";
  EXPECT_EQ(cursor.Value(3), Variant(int64_t(Ages[(11 * 5) % std::size(Ages)]))) << "age";
  EXPECT_EQ(cursor.Value(4), Variant("n11")) << "note";
}

TEST_F(AdoServerCursor, TooManyKeyValuesFailNamingTheIndex) {
  TServerCursor cursor = Open("people", "by_city_age");
  const Variant keys[] = {Variant("Oslo"), Variant(30), Variant(1)};
  try {
    cursor.Seek(keys, TSeekOption::soFirstEQ);
    FAIL() << "three values sought on a two-column index";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("[by_city_age]"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("3 key values"), std::string::npos) << e.Message();
  }
}

TEST_F(AdoServerCursor, OrdersItCannotFollowAreRefusedNamingThem) {
  const auto info = sqlite::ReadSchemaTable(*Connection, "people");
  for (const char* index : {"nosuch", "by_age_partial", "by_lower_name"}) {
    SCOPED_TRACE(index);
    try {
      TServerCursor cursor(*Connection, info, index);
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string("[") + index + "]"), std::string::npos) << e.Message();
    }
  }
  EXPECT_THROW(Open("people_view"), db::EDatabaseError);
}

TEST_F(AdoServerCursor, ChangingTheIndexKeepsTheRowAndAFailedChangeKeepsTheOrder) {
  const std::vector<TRow> byName = ReadOracle(*Connection, OrderCases[2]);
  const std::vector<TRow> byCity = ReadOracle(*Connection, OrderCases[5]);
  TServerCursor cursor = Open("people", "by_name");
  const size_t at = 17;
  ASSERT_TRUE(cursor.GotoLocator(byName[at].Locator));

  EXPECT_THROW(cursor.SetIndex("no such index"), db::EDatabaseError);
  EXPECT_EQ(cursor.IndexName(), "by_name");
  ASSERT_TRUE(cursor.Next());
  EXPECT_EQ(cursor.Locator(), byName[at + 1].Locator);

  cursor.SetIndex("by_city_age");
  EXPECT_EQ(cursor.KeyCount(), 2);
  const auto place = std::find_if(byCity.begin(), byCity.end(), [&](const TRow& Row) {
    return Row.Locator == byName[at + 1].Locator;
  });
  ASSERT_NE(place, byCity.end());
  EXPECT_EQ(cursor.Locator(), place->Locator);
  ASSERT_TRUE(cursor.Prior()) << "the row is not the first by city";
  EXPECT_EQ(cursor.Locator(), (place - 1)->Locator);

  cursor.SetIndex("");
  EXPECT_EQ(cursor.IndexName(), "");
  ASSERT_TRUE(cursor.Next());
  EXPECT_EQ(cursor.Locator()[0].Integer, (place - 1)->Locator[0].Integer + 1)
      << "not the rowid after the current row's";
}

TEST_F(AdoServerCursor, RefreshShowsAnotherWritersChangesAndSkipsADeletedRow) {
  const std::vector<TRow> rows = ReadOracle(*Connection, OrderCases[2]);
  TServerCursor cursor = Open("people", "by_name");
  TConnection writer(Path);
  ASSERT_TRUE(cursor.GotoLocator(rows[10].Locator));
  const int64_t rowid = rows[10].Locator[0].Integer;

  writer.Execute("UPDATE people SET note = 'changed' WHERE rowid = " + std::to_string(rowid));
  EXPECT_TRUE(cursor.Refresh());
  EXPECT_EQ(cursor.Value(4), Variant("changed"));

  writer.Execute("DELETE FROM people WHERE rowid = " + std::to_string(rowid));
  EXPECT_FALSE(cursor.GotoLocator(rows[10].Locator)) << "a deleted row was found";
  EXPECT_EQ(cursor.Locator(), rows[10].Locator) << "a failed GotoLocator moved";
  ASSERT_TRUE(cursor.Refresh());
  EXPECT_EQ(cursor.Locator(), rows[11].Locator)
      << "the next row did not take the deleted one's place";
}

// The engine's work for one operation: VM steps, full-scan steps and sorts of every statement
// of the connection since the last call.
struct TWork {
  int64_t Steps = 0, FullScanSteps = 0, Sorts = 0;
};
TWork TakeWork(TConnection& Connection) {
  TWork work;
  for (sqlite3_stmt* s = sqlite3_next_stmt(Connection.Handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(Connection.Handle(), s)) {
    work.Steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
    work.FullScanSteps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    work.Sorts += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_SORT, 1);
  }
  return work;
}

TEST(AdoServerCursorCost, EveryMoveAndSeekIsABoundedIndexLookupHoweverManyRows) {
  // Half the names NULL, the rest in few groups of equal keys: a cursor that scanned the NULLs
  // or a group, or sorted, would take thousands of steps where an index lookup takes tens.
  TTempFolder folder;
  const std::string path = MakeDatabase(folder, "big.db", Schema);
  TConnection connection(path);
  Fill(connection, 20000);
  const char* const indexes[] = {
      "by_name", "by_name_desc", "by_name_nocase", "by_city_age", "by_note", "sqlite_primary_key",
      ""};
  for (const char* index : indexes) {
    SCOPED_TRACE(index);
    TServerCursor cursor(connection, sqlite::ReadSchemaTable(connection, "people"), index);
    const Variant nullKey[] = {rtl::Null()};
    const Variant bob[] = {Variant("bob")};
    const Variant past[] = {Variant("~~~")};
    const Variant first[] = {Variant(int64_t(1))};
    const bool byRowid = *index == '\0' || std::string_view(index) == "sqlite_primary_key";
    struct TOperation {
      const char* What;          // for failure messages
      std::function<void()> Run; // the operation, run once
    } operations[] = {
        {"First", [&] { cursor.First(); }},
        {"Next", [&] { cursor.Next(); }},
        {"Last", [&] { cursor.Last(); }},
        {"Prior", [&] { cursor.Prior(); }},
        {"seek NULL, last", [&] { cursor.Seek(byRowid ? first : nullKey, TSeekOption::soLastEQ); }},
        {"Next out of the NULLs", [&] { cursor.Next(); }},
        {"seek bob, after", [&] { cursor.Seek(byRowid ? first : bob, TSeekOption::soAfter); }},
        {"seek bob, before", [&] { cursor.Seek(byRowid ? first : bob, TSeekOption::soBefore); }},
        {"seek past all, after-or-equal",
         [&] { cursor.Seek(byRowid ? first : past, TSeekOption::soAfterEQ); }},
        {"seek past all, before-or-equal",
         [&] { cursor.Seek(byRowid ? first : past, TSeekOption::soBeforeEQ); }},
        {"Prior", [&] { cursor.Prior(); }},
    };
    for (const TOperation& operation : operations) {
      // Once to prepare the statements, once to measure.
      operation.Run();
      TakeWork(connection);
      operation.Run();
      const TWork work = TakeWork(connection);
      EXPECT_LT(work.Steps, 400) << operation.What;
      EXPECT_EQ(work.FullScanSteps, 0) << operation.What;
      EXPECT_EQ(work.Sorts, 0) << operation.What;
    }
  }
}

} // namespace
} // namespace ado::test
