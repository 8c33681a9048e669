// Client data sets: natural order, index maintenance through every edit, unique and
// case-insensitive indexes, set-key state and keyed search, the choice of index, copying from
// another data set, bookmarks and long text.
#include "ClientTestSupport.h"

#include "support/MemoryDataSet.h"
#include <quorvel/db/Compare.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using cdstest::AppendRecord;
using cdstest::Column;
using db::TDataSetState;
using db::TFieldType;
using db::TIndexOption;
using rtl::Null;
using rtl::Variant;
using Strings = std::vector<std::string>;

// A data set People(ID Integer, Name String, Score Integer), open and empty.
class People : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so every test starts with its own open,
  // empty Set and cannot see records or indexes left by another.
  void SetUp() override {
    Set.Rename("People");
    Set.FieldDefs().Add("ID", TFieldType::ftInteger);
    Set.FieldDefs().Add("Name", TFieldType::ftString, 40);
    Set.FieldDefs().Add("Score", TFieldType::ftInteger);
    Set.CreateDataSet();
  }
  // A Score that is left out becomes Null, not zero. The key tests depend on this, because Null is
  // a key value of its own that sorts before every number.
  void Add(int Id, Variant Name, Variant Score = Null()) { AppendRecord(Set, {Id, Name, Score}); }
  // Moves to the record whose ID is Id by walking the current order.
  void GoTo(int Id) {
    // The walk follows whichever index is current and leaves the cursor on the match. If the ID is
    // missing, the cursor ends at Eof.
    for (Set.First(); !Set.Eof(); Set.Next())
      if (Set.FieldByName("ID").AsInteger() == Id)
        return;
    // FAIL records the failure and returns from this helper only, so the calling test carries on.
    // That is also why the helper must return void.
    FAIL() << "no record " << Id;
  }
  int CurrentId() { return Set.FieldByName("ID").AsInteger(); }

  cds::TClientDataSet Set{nullptr};
};

TEST_F(People, RecordsKeepTheOrderTheyWereAddedIn) {
  Add(1, "a");
  Add(2, "b");
  Add(3, "c");
  GoTo(2);
  // With record 2 current, the new record goes between 1 and 2. The order becomes 1, 9, 2, 3, and
  // 9 has RecNo 2 because record numbers start at 1.
  Set.Insert(); // before the current record
  Set.FieldByName("ID").SetValue(9);
  Set.Post();
  EXPECT_EQ(CurrentId(), 9);
  EXPECT_EQ(Set.RecNo(), 2);
  EXPECT_EQ(Column(Set, "ID"), (Strings{"1", "9", "2", "3"}));

  GoTo(9);
  Set.Delete(); // the next record becomes current
  EXPECT_EQ(CurrentId(), 2);
  // The order is now 1, 2, 3. Deleting 3 leaves no next record to move to, so the cursor falls
  // back to 2.
  Set.Last();
  Set.Delete(); // the last one went: the new last is current
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Column(Set, "ID"), (Strings{"1", "2"}));
}

TEST_F(People, CancelledEditsChangeNothing) {
  Add(1, "a", 5);
  // The first half checks that a changed value can be read back while the edit is pending and is
  // gone after Cancel. The second half checks that a cancelled Append leaves no record behind.
  Set.Edit();
  Set.FieldByName("Name").SetValue("changed");
  EXPECT_EQ(Set.FieldByName("Name").AsString(), "changed");
  Set.Cancel();
  EXPECT_EQ(Set.FieldByName("Name").AsString(), "a");
  Set.Append();
  Set.Cancel();
  EXPECT_EQ(Set.RecordCount(), 1);
}

TEST_F(People, RequiredFieldsNeedAValue) {
  // The fixture's fields are all optional, so this test builds its own data set with a required
  // field. Nothing is assigned before Post, which leaves Code Null.
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("Code", TFieldType::ftString, 10, /*Required=*/true);
  set.CreateDataSet();
  set.Append();
  try {
    set.Post();
    FAIL() << "Post accepted a Null required field";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("[Code]"), std::string::npos) << e.Message();
  }
  // A refused Post must not end the insert. The pending record stays open, so the caller can
  // supply the value and post again, or cancel.
  EXPECT_EQ(set.State(), TDataSetState::dsInsert);
}

// ---- order of indexes

struct OrderCase {
  const char* Label;
  TFieldType Type;
  std::vector<Variant> Values;
  db::TIndexOptions Options;
  // These are the display forms that Column returns: text in single quotes, Null as a bare word,
  // and currency with four decimals.
  Strings Expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// case. Without it, the parameter would be dumped as raw bytes.
void PrintTo(const OrderCase& Case, std::ostream* Out) {
  *Out << Case.Label;
}

class IndexOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(IndexOrder, SortsByTheOneDefinitionOfValueOrder) {
  const OrderCase& c = GetParam();
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("V", c.Type);
  set.CreateDataSet();
  for (const Variant& v : c.Values)
    AppendRecord(set, {v});
  // The records exist before the index does, so this exercises building an index from stored data.
  // IndexMaintenance covers the other path, where indexes grow through edits.
  set.AddIndex("ix", "V", c.Options);
  set.SetIndexName("ix");
  EXPECT_EQ(Column(set, "V"), c.Expected);
}

// Descending reverses the whole order, Null included, so Null comes last there. Byte order puts
// 'B' (0x42) before 'a' (0x61). In the case-insensitive case 'Ä' and 'ä' have equal keys and are
// expected in the order they were added.
INSTANTIATE_TEST_SUITE_P(Cases, IndexOrder,
                         ::testing::Values(OrderCase{"IntegersNullFirst",
                                                     TFieldType::ftInteger,
                                                     {3, Null(), -1, 20},
                                                     {},
                                                     {"Null", "-1", "3", "20"}},
                                           OrderCase{"IntegersDescendingNullLast",
                                                     TFieldType::ftInteger,
                                                     {3, Null(), -1, 20},
                                                     {TIndexOption::ixDescending},
                                                     {"20", "3", "-1", "Null"}},
                                           OrderCase{"TextByBytes",
                                                     TFieldType::ftString,
                                                     {"b", "B", "a", Null(), "ab"},
                                                     {},
                                                     {"Null", "'B'", "'a'", "'ab'", "'b'"}},
                                           OrderCase{"LongTextByBytes",
                                                     TFieldType::ftString,
                                                     {"prefix-same-but-longer-b",
                                                      "prefix-same-but-longer-a", "prefix", "pre"},
                                                     {},
                                                     {"'pre'", "'prefix'",
                                                      "'prefix-same-but-longer-a'",
                                                      "'prefix-same-but-longer-b'"}},
                                           OrderCase{"TextCaseInsensitive",
                                                     TFieldType::ftString,
                                                     {"b", "C", "a", "Ä", "ä"},
                                                     {TIndexOption::ixCaseInsensitive},
                                                     {"'a'", "'b'", "'C'", "'Ä'", "'ä'"}},
                                           OrderCase{"Floats",
                                                     TFieldType::ftFloat,
                                                     {2.5, -0.5, Null(), 1e10},
                                                     {},
                                                     {"Null", "-0.5", "2.5", "1e+10"}},
                                           OrderCase{"Currency",
                                                     TFieldType::ftCurrency,
                                                     {rtl::TDecimal::Parse("1.5"), 1, -2},
                                                     {},
                                                     {"-2.0000", "1.0000", "1.5000"}}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// Text compares by its bytes however it is held (in its slot or in the arena): the index order
// and every search agree with std::string's order over the same bytes, for texts around the
// slot's size, with shared prefixes, embedded zero bytes and bytes above 0x7f; in a data set
// whose slots fit one chunk and in one whose slots need several (the searches read them
// differently).
TEST(TextOrder, IndexAndSearchesAgreeWithByteOrder) {
  using namespace std::string_literals;
  const std::string filler = "\xff\xff\xff\xff\xff\xff\xff"s; // sorts after every other text
  // The s suffix keeps embedded zero bytes, which a plain literal would lose at the first NUL. The
  // group starting with abcdefghijk has lengths of 11, 12, 13 and 16 bytes with a long shared
  // prefix, so a comparison that stops early or ignores length would misplace one of them.
  const std::vector<std::string> texts = {""s,
                                          "a"s,
                                          "a\0"s,
                                          "a\0b"s,
                                          "ab"s,
                                          "abc"s,
                                          "abcd"s,
                                          "abce"s,
                                          "abcdefghijk"s,
                                          "abcdefghijkl"s,
                                          "abcdefghijkm",
                                          "abcdefghijkl\0"s,
                                          "abcdefghijklm"s,
                                          "abcdefghijklmnop"s,
                                          "abcdX"s,
                                          "abd"s,
                                          "\x7f"s,
                                          "\x80"s,
                                          "\xff\xff\xff\xff\xff"s,
                                          "zzzzzzzzzzzzzzzzzz"s,
                                          filler};
  // The first pass holds just the 21 texts, the second 20021 records. The filler sorts last, so
  // the extra copies enlarge the data set without changing the order of the other texts.
  for (const size_t repeats : {size_t{0}, size_t{20000}}) {
    SCOPED_TRACE("filler repeated " + std::to_string(repeats) + " times");
    cds::TClientDataSet set(nullptr);
    set.FieldDefs().Add("T", TFieldType::ftBlob);
    set.CreateDataSet();
    // Adding the texts from the back of the list feeds them in roughly descending order, so an
    // index that merely kept the order of addition would fail.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
      AppendRecord(set, {*it});
    for (size_t i = 0; i < repeats; ++i)
      AppendRecord(set, {filler});
    std::vector<std::string> sorted = texts;
    sorted.insert(sorted.end(), repeats, filler);
    // std::string compares its bytes as unsigned values and puts a prefix before the longer text.
    // This gives the reference order, for example "a", then "a\0", then "a\0b", then "ab", with
    // 0x80 after 0x7f.
    std::sort(sorted.begin(), sorted.end());
    for (bool descending : {false, true}) {
      SCOPED_TRACE(descending ? "descending" : "ascending");
      const std::string name = descending ? "Down" : "Up";
      set.AddIndex(name, "T",
                   descending ? db::TIndexOptions{TIndexOption::ixDescending}
                              : db::TIndexOptions{});
      set.SetIndexName(name);
      std::vector<std::string> order = sorted;
      if (descending)
        std::reverse(order.begin(), order.end());
      std::vector<std::string> seen;
      for (set.First(); !set.Eof(); set.Next())
        seen.push_back(set.Fields(0).AsString());
      // This is a fatal check because the searches below are judged against order. If the walk
      // already differs, their results would mean nothing.
      ASSERT_EQ(seen, order);

      std::vector<std::string> probes = texts;
      // Each text adds two near misses: itself with a 0x01 byte appended, which sorts just after
      // it, and its first half. For "abcd" these are "abcd\x01", which is not stored, and "ab",
      // which is. Only probes grows here, so the loop over texts stays valid.
      for (const std::string& t : texts)
        probes.push_back(t + "\x01"), probes.push_back(t.substr(0, t.size() / 2));
      for (const std::string& probe : probes) {
        set.SetKey();
        set.Fields(0).SetValue(probe);
        const bool exists = std::find(texts.begin(), texts.end(), probe) != texts.end();
        EXPECT_EQ(set.GotoKey(), exists) << testing::PrintToString(probe);
        // SetKey starts with an empty key, so the probe has to be assigned again before the second
        // search.
        set.SetKey();
        set.Fields(0).SetValue(probe);
        set.GotoNearest();
        // The model for GotoNearest is the first record that does not come before the probe in
        // index order. For "abd\x01" that is the text of z's when ascending, but "abd" when
        // descending, where std::greater matches the reversed vector.
        auto at = descending ? std::lower_bound(order.begin(), order.end(), probe, std::greater<>())
                             : std::lower_bound(order.begin(), order.end(), probe);
        // A probe beyond every record, such as the filler with 0x01 appended in ascending order,
        // is expected to land on the last record. The vector is never empty, so stepping back is
        // valid.
        if (at == order.end())
          --at;
        // The text is compared rather than the position, because the thousands of equal filler
        // records cannot be told apart.
        EXPECT_EQ(set.Fields(0).AsString(), *at) << testing::PrintToString(probe);
      }
    }
  }
}

// ---- maintenance through every edit, against a model

// Every index, after any mix of appends, inserts, edits and deletes, holds exactly the live
// records in its key order, and the natural order is the order of addition.
TEST(IndexMaintenance, EveryIndexStaysCorrectThroughRandomEdits) {
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("ID", TFieldType::ftInteger);
  set.FieldDefs().Add("Name", TFieldType::ftString);
  set.FieldDefs().Add("Score", TFieldType::ftInteger);
  set.CreateDataSet();
  struct TIx {
    const char* Name;
    const char* Fields;
    db::TIndexOptions Options;
    // These are the fields of the index that run downwards on their own while the others ascend.
    // ByNameScore therefore orders by rising name and, within equal names, by falling score.
    const char* DescFields;
  };
  const TIx indexes[] = {{"ByName", "Name", {}, ""},
                         {"ByNameCI", "Name", {TIndexOption::ixCaseInsensitive}, ""},
                         {"ByScoreDesc", "Score", {TIndexOption::ixDescending}, ""},
                         {"ByNameScore", "Name;Score", {}, "Score"},
                         {"ByID", "ID", {TIndexOption::ixUnique}, ""}};
  // All indexes are added while the data set is still empty, so their contents come entirely from
  // the edits that follow.
  for (const TIx& ix : indexes)
    set.AddIndex(ix.Name, ix.Fields, ix.Options, ix.DescFields);

  // Ten values shared by many records make repeated keys common. Some pairs differ in case only,
  // "Straße" and "STRASSE" are equal when case is ignored, and the two long names differ only in
  // their last character.
  const Variant names[] = {"abc",
                           "ABC",
                           "Straße",
                           "STRASSE",
                           "",
                           Null(),
                           "b",
                           "a-name-longer-than-twelve-1",
                           "a-name-longer-than-twelve-2",
                           "zz"};
  // The seed is fixed, and the standard defines the generator's output exactly. Taking the
  // remainder instead of using a library distribution keeps the sequence the same on every
  // platform, so a failing step can be reproduced.
  std::mt19937 random(20240607);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::map<int, std::pair<Variant, Variant>> model; // ID -> (Name, Score)
  std::vector<int> natural;                         // IDs in the order of addition
  // IDs are handed out once and not reused after a delete, so the unique index ByID has no reason
  // to refuse any of these posts.
  int nextId = 0;

  // Compares the data set with the model in natural order and then through each index. The ASSERT
  // macros return from this lambda only, so after a failure the loop of edits goes on.
  auto check = [&](const std::string& when) {
    SCOPED_TRACE(when);
    set.SetIndexName("");
    Strings ids;
    for (int id : natural)
      ids.push_back(std::to_string(id));
    ASSERT_EQ(Column(set, "ID"), ids) << "natural order";
    for (const TIx& ix : indexes) {
      set.SetIndexName(ix.Name);
      std::vector<int> seen;
      Variant lastName, lastScore;
      for (set.First(); !set.Eof(); set.Next()) {
        const Variant name = set.FieldByName("Name").Value();
        const Variant score = set.FieldByName("Score").Value();
        seen.push_back(set.FieldByName("ID").AsInteger());
        // A record that was deleted from the model but still appears in an index makes at() throw,
        // which fails the test.
        ASSERT_EQ(model.at(seen.back()).first, name);
        if (seen.size() > 1) {
          int c = 0;
          // Copying the name into a std::string makes the comparisons below compare characters.
          // Comparing two const char* values would compare addresses.
          const std::string index = ix.Name;
          if (index == "ByName")
            c = db::CompareValues(lastName, name);
          else if (index == "ByNameCI")
            c = db::CompareValues(lastName, name, true);
          else if (index == "ByScoreDesc")
            c = -db::CompareValues(lastScore, score);
          else if (index == "ByNameScore") {
            c = db::CompareValues(lastName, name);
            if (c == 0)
              c = -db::CompareValues(lastScore, score);
          }
          // Zero is allowed because neighbouring records may share a key. Only a previous record
          // that sorts after the current one is an error.
          ASSERT_LE(c, 0) << ix.Name << " out of order at ID " << seen.back();
        }
        lastName = name;
        lastScore = score;
      }
      // The order has been checked by now, so sorting the IDs turns this into a comparison of
      // contents. The map yields its IDs in ascending order without repeats, so a missing, extra
      // or doubled record makes the two vectors differ.
      std::sort(seen.begin(), seen.end());
      std::vector<int> live;
      for (const auto& [id, values] : model)
        live.push_back(id);
      ASSERT_EQ(seen, live) << ix.Name << " holds other records than the data set";
    }
    // Leaves a randomly chosen index current, so the next 50 edits run while records are being
    // viewed and moved in that order.
    set.SetIndexName(indexes[pick(std::size(indexes))].Name);
  };

  for (int step = 0; step < 1500; ++step) {
    // Below five records every step is an append, so the other operations have something to work
    // on. Otherwise 0 and 1 append, 2 and 3 insert, 4 to 6 change the name, 7 changes name and
    // score, and 8 and 9 delete.
    const size_t op = model.size() < 5 ? 0 : pick(10);
    const Variant name = names[pick(std::size(names))];
    // About one score in five is Null and the rest lie between 0 and 19, so score keys repeat
    // often too.
    const Variant score = pick(5) == 0 ? Null() : Variant(static_cast<int32_t>(pick(20)));
    if (op <= 3) {
      const bool natural_order = set.IndexName().empty();
      const bool append = op < 2 || set.IsEmpty();
      // The ID must be read before Insert, while the neighbouring record is still current.
      // Position counts only in natural order. Under an index the model expects an inserted record
      // at the end of the natural order, marked here by -1. As check leaves an index selected, the
      // position matters only in the first 50 steps.
      int before = natural_order && !append ? set.FieldByName("ID").AsInteger() : -1;
      if (append)
        set.Append();
      else
        set.Insert();
      set.FieldByName("ID").SetValue(nextId);
      set.FieldByName("Name").SetValue(name);
      set.FieldByName("Score").SetValue(score);
      set.Post();
      // Post may file the record far from where the cursor stood, depending on the current index,
      // yet the cursor must follow it.
      ASSERT_EQ(set.FieldByName("ID").AsInteger(), nextId) << "the new record is current";
      model[nextId] = {name, score};
      const auto at =
          before < 0 ? natural.end() : std::find(natural.begin(), natural.end(), before);
      natural.insert(at, nextId++);
    } else {
      set.First();
      // Takes between 0 and size - 1 steps from the first record, so the walk stops on a record
      // and does not reach Eof.
      for (size_t k = pick(model.size()); k > 0; --k)
        set.Next();
      const int id = set.FieldByName("ID").AsInteger();
      if (op <= 7) {
        set.Edit();
        set.FieldByName("Name").SetValue(name);
        if (op == 7)
          set.FieldByName("Score").SetValue(score);
        set.Post();
        // A new name can move the record within the current index. The cursor must move with it
        // rather than stay at the old position.
        ASSERT_EQ(set.FieldByName("ID").AsInteger(), id) << "the edited record stays current";
        model[id].first = name;
        if (op == 7)
          model[id].second = score;
      } else {
        set.Delete();
        model.erase(id);
        natural.erase(std::find(natural.begin(), natural.end(), id));
      }
    }
    // Each check walks every index from end to end, so it runs after steps 49, 99 and so on up to
    // 1499 instead of after each edit.
    if (step % 50 == 49)
      check("after step " + std::to_string(step));
  }
  check("at the end");
}

// ---- unique indexes

TEST_F(People, AViolatingPostNamesIndexAndKeyAndChangesNothing) {
  Set.AddIndex("ByName", "Name", {TIndexOption::ixUnique, TIndexOption::ixCaseInsensitive});
  Add(1, "Anna");
  Add(2, "Bert");
  // Expects the pending Post to fail with a message that names the index, the repeated key and the
  // data set. The record is still being edited after the refusal, so Cancel has to end that before
  // the test can move on.
  auto expectViolation = [&](const char* what) {
    try {
      Set.Post();
      FAIL() << what << ": Post accepted a repeated key";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find("[ByName]"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("[ANNA]"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("People"), std::string::npos) << e.Message();
    }
    Set.Cancel();
    EXPECT_EQ(Column(Set, "Name"), (Strings{"'Anna'", "'Bert'"})) << what;
  };
  Set.Append();
  Set.FieldByName("ID").SetValue(3);
  Set.FieldByName("Name").SetValue("ANNA");
  expectViolation("insert");
  GoTo(2);
  Set.Edit();
  Set.FieldByName("Name").SetValue("ANNA");
  expectViolation("edit");

  // "anna" and the stored "Anna" are the same key when case is ignored. The uniqueness check must
  // not count the record being edited as its own duplicate.
  GoTo(1); // a record may keep its own key
  Set.Edit();
  Set.FieldByName("Name").SetValue("anna");
  Set.Post();
  EXPECT_EQ(Set.FieldByName("Name").AsString(), "anna");
}

TEST_F(People, AUniqueIndexOverRepeatedKeysIsRefused) {
  Add(1, "x", 7);
  Add(2, "y", 7);
  try {
    Set.AddIndex("ByScore", "Score", {TIndexOption::ixUnique});
    FAIL() << "a unique index over repeated keys was built";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("[ByScore]"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("(7)"), std::string::npos) << e.Message();
  }
  // The definition must not survive the failed build, otherwise the data set would list an index
  // that does not exist.
  EXPECT_EQ(Set.IndexDefs().Count(), 0);
}

TEST_F(People, IndexDefinitionsThatDoNotFitAreRefused) {
  // The first definition names a field that does not exist, the second names no field at all, and
  // the third asks for an expression index. ADD_FAILURE lets the loop go on to the remaining
  // definitions after one is accepted.
  for (const auto& [name, fields, options] :
       std::vector<std::tuple<std::string, std::string, db::TIndexOptions>>{
           {"NoSuch", "Name;Nmae", {}},
           {"Nothing", ";", {}},
           {"Expr", "Name", {TIndexOption::ixExpression}}}) {
    try {
      Set.AddIndex(name, fields, options);
      ADD_FAILURE() << name << " was accepted";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find("[" + name + "]"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(Set.IndexDefs().Count(), 0);
  EXPECT_THROW(Set.SetIndexFieldNames("Nmae"), db::EDatabaseError);
  EXPECT_THROW(Set.SetIndexName("Missing"), db::EDatabaseError);
  // A refused choice must leave the previous state in place, which here is no index at all.
  EXPECT_EQ(Set.CurrentIndexFieldNames(), "");
}

// A name holding NUL would name another object than the one meant: every name is refused.
TEST_F(People, NamesHoldingNulAreRefused) {
  using namespace std::string_literals;
  Set.AddIndex("ByName", "Name");
  Set.SetIndexName("ByName");
  // Each entry pairs the kind of name the message must mention with a call that passes a bad name.
  // The s suffix matters: without it "ByName\0x" would shrink to "ByName", which is an existing
  // index, and the call would succeed. The lambdas capture nothing, so they convert to plain
  // function pointers.
  const std::pair<const char*, void (*)(cds::TClientDataSet&)> cases[] = {
      {"index", [](cds::TClientDataSet& s) { s.SetIndexName("ByName\0x"s); }},
      {"field", [](cds::TClientDataSet& s) { s.SetIndexFieldNames("Name\0;ID"s); }},
      {"index", [](cds::TClientDataSet& s) { s.AddIndex("ByScore\0x"s, "Score"); }},
      {"field", [](cds::TClientDataSet& s) { s.AddIndex("ByScore", "Score\0;ID"s); }},
      {"field",
       [](cds::TClientDataSet& s) { s.FieldDefs().Add("Extra\0x"s, TFieldType::ftInteger); }},
  };
  for (const auto& [kind, set] : cases) {
    SCOPED_TRACE(kind);
    try {
      set(Set);
      ADD_FAILURE() << "taken";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string(kind) + " name ["), std::string::npos) << e.Message();
      // The message must show the NUL as the four visible characters \x00, so the reader can see
      // where the name goes wrong.
      EXPECT_NE(e.Message().find("\\x00"), std::string::npos) << e.Message();
    }
  }
  // None of the refused calls may leave a trace: the same index is current, there is still one
  // definition, and the fields are the three from SetUp.
  EXPECT_EQ(Set.IndexName(), "ByName");
  EXPECT_EQ(Set.IndexDefs().Count(), 1);
  EXPECT_EQ(Set.FieldDefs().Count(), 3);
}

// ---- set-key state and keyed search

TEST_F(People, SetKeyWritesTheSearchKeyAndLeavesRecordsAlone) {
  Add(1, "a", 5);
  Add(2, "b", 6);
  Set.SetIndexFieldNames("Name");
  GoTo(2);
  Set.SetKey();
  EXPECT_EQ(Set.State(), TDataSetState::dsSetKey);
  // Record 2 is current and has a name, so a Null here shows that the field now reads from the
  // search key and not from the record.
  EXPECT_TRUE(Set.FieldByName("Name").IsNull()) << "the search key starts empty";
  Set.FieldByName("Name").SetValue("zzz");
  EXPECT_EQ(Set.FieldByName("Name").AsString(), "zzz");
  Set.Cancel();
  EXPECT_EQ(Set.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Column(Set, "Name"), (Strings{"'a'", "'b'"}));
}

struct KeyCase {
  const char* Label;
  std::vector<Variant> Key; // Name, then Score when given
  bool Exact;               // GotoKey, else GotoNearest
  // Only the GotoKey cases read this. The GotoNearest cases fill it in, but the test ignores it.
  bool Found;               // GotoKey's answer
  int Id;                   // the record current afterwards
};

void PrintTo(const KeyCase& Case, std::ostream* Out) {
  *Out << Case.Label;
}

// People already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class KeySearch : public People, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeySearch, GoesToTheKeyInIndexOrder) {
  const KeyCase& c = GetParam();
  Add(1, "d", 2);
  Add(2, "b", 1);
  Add(3, "d", 1);
  Add(4, "f", Null());
  Add(5, "d", Null());
  Set.SetIndexFieldNames("Name;Score"); // b1, dNull, d1, d2, fNull
  // In index order the IDs are 2, 5, 3, 1, 4. Starting on 1 makes a failed exact search visible,
  // since the cursor must still be there afterwards.
  GoTo(1);
  Set.SetKey();
  Set.FieldByName("Name").SetValue(c.Key[0]);
  // A Score that is not given stays Null and still takes part in the search. The key {"d"}
  // therefore finds ID 5, whose score is Null, and {"b"} finds nothing, because the only "b" has
  // score 1.
  if (c.Key.size() > 1)
    Set.FieldByName("Score").SetValue(c.Key[1]);
  if (c.Exact)
    EXPECT_EQ(Set.GotoKey(), c.Found);
  else
    Set.GotoNearest();
  EXPECT_EQ(Set.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(CurrentId(), c.Id);
}

// {"d", 0} sorts after (d, Null) and before (d, 1), so the nearest record is ID 3. A key before
// all records gives the first one, ID 2, and a key past all of them gives the last, ID 4. The last
// two cases expect a key of another type to match an Integer field: the text "2" and a 64-bit 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeySearch,
    ::testing::Values(KeyCase{"ExactBothFields", {"d", 1}, true, true, 3},
                      KeyCase{"ExactNullSecondField", {"d"}, true, true, 5},
                      KeyCase{"ExactMissingKeepsRecord", {"c", 1}, true, false, 1},
                      KeyCase{"ExactNullNotFound", {"b"}, true, false, 1},
                      KeyCase{"NearestBetween", {"c"}, false, true, 5},
                      KeyCase{"NearestWithinEqualFirstField", {"d", 0}, false, true, 3},
                      KeyCase{"NearestBeforeFirst", {Null()}, false, true, 2},
                      KeyCase{"NearestPastLast", {"z"}, false, true, 4},
                      KeyCase{"ExactNumberGivenAsText", {"d", "2"}, true, true, 1},
                      KeyCase{"ExactNumberGivenWide", {"d", Variant(int64_t{1})}, true, true, 3}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// The direction decides the answer: for the same key, 25, an ascending index would stop at 30,
// which is ID 3.
TEST_F(People, NearestOnADescendingIndexReversesTheOrder) {
  Add(1, "a", 10);
  Add(2, "b", 20);
  Add(3, "c", 30);
  Set.AddIndex("ByScoreDesc", "Score", {TIndexOption::ixDescending});
  Set.SetIndexName("ByScoreDesc");
  Set.SetKey();
  Set.FieldByName("Score").SetValue(25);
  Set.GotoNearest(); // 30, 20, 10: the first not before 25 is 20
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(People, ACaseInsensitiveIndexFindsByUnicodeFolding) {
  Add(1, "Straße");
  Add(2, "Weg");
  Set.AddIndex("ByName", "Name", {TIndexOption::ixCaseInsensitive});
  Set.SetIndexName("ByName");
  // Moves to "Weg" first, so that ending on ID 1 can only come from the search. The match needs
  // full case folding, in which ß becomes ss and the text changes length.
  Set.Last();
  Set.SetKey();
  Set.FieldByName("Name").SetValue("STRASSE");
  EXPECT_TRUE(Set.GotoKey());
  EXPECT_EQ(CurrentId(), 1);
}

TEST_F(People, KeySearchWithoutAnIndexRaisesNamingTheDataSet) {
  Add(1, "a");
  for (bool exact : {true, false}) {
    Set.SetKey();
    Set.FieldByName("Name").SetValue("a");
    try {
      if (exact)
        Set.GotoKey();
      else
        Set.GotoNearest();
      ADD_FAILURE() << "a key search without an index ran";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find("People"), std::string::npos) << e.Message();
    }
    // The search raises, yet it must still leave set-key state. Otherwise field reads would go on
    // returning the search key instead of the record.
    EXPECT_EQ(Set.State(), TDataSetState::dsBrowse) << "key editing ended";
    EXPECT_EQ(Set.FieldByName("Name").AsString(), "a");
  }
}

TEST_F(People, KeySearchOnAnEmptyDataSetFindsNothing) {
  Set.SetIndexFieldNames("Name");
  Set.SetKey();
  Set.FieldByName("Name").SetValue("a");
  EXPECT_FALSE(Set.GotoKey());
  // No field is assigned this time, so the key is entirely Null. With no record to land on,
  // GotoNearest must return without raising.
  Set.SetKey();
  Set.GotoNearest();
  EXPECT_TRUE(Set.IsEmpty());
}

// ---- choosing the index

TEST_F(People, ChoosingAnIndexKeepsTheRecordAndDescribesTheIndex) {
  Add(1, "c", 1);
  Add(2, "a", 3);
  Add(3, "b", 2);
  Set.AddIndex("ByScore", "Score", {TIndexOption::ixDescending});
  GoTo(3);
  const uint64_t before = Set.LayoutVersion();
  // The name is given in lower case and must still find the index, while CurrentIndexName reports
  // the spelling of the definition. Scores run 3, 2, 1, so the IDs are 2, 3, 1 and record 3 has
  // RecNo 2.
  Set.SetIndexName("byscore");
  EXPECT_NE(Set.LayoutVersion(), before) << "holders of index descriptions are told";
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(Set.RecNo(), 2);
  EXPECT_EQ(Set.CurrentIndexName(), "ByScore");
  EXPECT_EQ(Set.CurrentIndexFieldNames(), "Score");
  ASSERT_NE(Set.CurrentIndexDefs(), nullptr);
  EXPECT_NE(Set.CurrentIndexDefs()->FindIndex("ByScore"), nullptr);

  // An index name and a field list replace each other, so choosing fields clears IndexName. The
  // cursor stays on record 3 through the switch.
  Set.SetIndexFieldNames("Name");
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(Set.IndexName(), "");
  EXPECT_EQ(Set.CurrentIndexName(), "");
  EXPECT_EQ(Set.CurrentIndexFieldNames(), "Name");
  EXPECT_EQ(Set.CurrentIndexDefs(), nullptr) << "no definition describes a field list";
  EXPECT_EQ(Column(Set, "ID"), (Strings{"2", "3", "1"}));

  Set.SetIndexName("ByScore");
  Set.DeleteIndex("ByScore");
  EXPECT_EQ(Set.IndexName(), "");
  EXPECT_EQ(Column(Set, "ID"), (Strings{"1", "2", "3"})) << "back in natural order";
}

TEST(ClosedClientDataSet, TakesItsIndexesWhenItOpens) {
  cds::TClientDataSet set(nullptr);
  // While the data set is closed, the definition is accepted although its field does not exist
  // yet. The check comes on opening, and the definition outlives the failed attempt, so the second
  // CreateDataSet can use it.
  set.AddIndex("ByName", "Name", {TIndexOption::ixUnique});
  set.SetIndexName("ByName");
  EXPECT_THROW(set.CreateDataSet(), db::EDatabaseError) << "no fields yet";
  EXPECT_FALSE(set.Active());
  set.FieldDefs().Add("Name", TFieldType::ftString);
  set.CreateDataSet();
  AppendRecord(set, {"b"});
  AppendRecord(set, {"a"});
  EXPECT_EQ(Column(set, "Name"), (Strings{"'a'", "'b'"}));
  set.Close();
  EXPECT_THROW(set.Open(), db::EDatabaseError) << "closing let the records go";
}

// ---- copying from another data set

TEST(LoadFromDataSet, CopiesFieldsAndRecordsAndLeavesTheSourceWhereItWas) {
  qvtest::TMemoryDataSet source;
  source.FieldDefs().Add("Code", TFieldType::ftString, 8, true);
  source.FieldDefs().Add("Amount", TFieldType::ftBCD, 2);
  source.FieldDefs().Add("When", TFieldType::ftDate);
  source.Rows = {{"x", rtl::TDecimal::Parse("1.25"), rtl::Variant::FromDateTime(45000)},
                 {"y", Null(), Null()},
                 {"z", -3, rtl::Variant::FromDateTime(1)}};
  cds::TClientDataSet set(nullptr);
  EXPECT_THROW(set.LoadFromDataSet(source), db::EDatabaseError) << "closed source";
  source.Open();
  // Moves the source to its second record, so the RecNo check below can tell a restored cursor
  // from one left at the start or the end.
  source.Next();

  set.AddIndex("ByAmount", "Amount");
  set.SetIndexName("ByAmount");
  // The load replaces the fields and records but keeps the index chosen earlier. By Amount the
  // rows are Null, -3 and 1.25, which gives the codes y, z, x.
  set.LoadFromDataSet(source);
  EXPECT_EQ(source.RecNo(), 2);
  ASSERT_EQ(set.FieldCount(), 3);
  EXPECT_EQ(set.Fields(0).DataType(), TFieldType::ftString);
  EXPECT_EQ(set.Fields(0).Size(), 8);
  EXPECT_TRUE(set.Fields(0).Required());
  EXPECT_EQ(set.Fields(1).DataType(), TFieldType::ftBCD);
  EXPECT_EQ(Column(set, "Code"), (Strings{"'y'", "'z'", "'x'"})) << "in the kept index's order";
  EXPECT_EQ(Column(set, "Amount"), (Strings{"Null", "-3.00", "1.25"}));
  // Without the index the records appear in the order they were copied, which is the source's own:
  // x, y, z.
  set.SetIndexName("");
  EXPECT_EQ(Column(set, "When"), (Strings{rtl::Variant::FromDateTime(45000).ToDisplay(), "Null",
                                          rtl::Variant::FromDateTime(1).ToDisplay()}));

  // An index that does not fit the new fields leaves everything as it was.
  qvtest::TMemoryDataSet other;
  // This source has no Amount field, so the ByAmount definition cannot be applied to it. The load
  // must notice that before it gives up the old fields and records.
  other.FieldDefs().Add("Other", TFieldType::ftInteger);
  other.Rows = {{1}};
  other.Open();
  EXPECT_THROW(set.LoadFromDataSet(other), db::EDatabaseError);
  EXPECT_EQ(set.RecordCount(), 3);
  EXPECT_EQ(set.FieldCount(), 3);
}

// ---- bookmarks

TEST_F(People, BookmarksOutliveIndexChangesButNotTheirRecord) {
  Add(1, "c");
  Add(2, "a");
  Add(3, "b");
  GoTo(3);
  const db::TBookmark mark = Set.GetBookmark();
  Set.SetIndexFieldNames("Name");
  // By name the order is 2, 3, 1, so First moves away from the marked record and the jump back has
  // to find it at its place in the new order.
  Set.First();
  Set.GotoBookmark(mark);
  EXPECT_EQ(CurrentId(), 3);
  Set.Delete();
  // The bookmark belongs to one record, not to a position. Once that record is gone it must raise
  // and not land on a neighbour.
  EXPECT_THROW(Set.GotoBookmark(mark), db::EDatabaseError);
}

// ---- long text

// Text longer than a slot lives in the arena, which is rewritten when replaced text outweighs
// the live; every value and the index over it must survive that.
TEST(LongText, SurvivesRepeatedEditsAndTheArenaRewrite) {
  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("ID", TFieldType::ftInteger);
  set.FieldDefs().Add("Text", TFieldType::ftMemo);
  set.CreateDataSet();
  set.SetIndexFieldNames("Text");
  // Puts the round first, so every edit changes the sort key, and the ID last. IDs 0 and 26 use
  // the same letter and share their first 401 bytes, so the index has to compare to the very end.
  // text(1234, 2) is "2", 400 times "m", then "1234", 405 bytes in all.
  auto text = [](int id, int round) {
    return std::to_string(round) + std::string(400, 'a' + id % 26) + std::to_string(id);
  };
  const int count = 3000;
  for (int id = 0; id < count; ++id)
    AppendRecord(set, {id, text(id, 0)});
  for (int round = 1; round <= 5; ++round) {
    // The edits must run in natural order. Under the Text index the first edited record would get
    // the highest round digit and move to the end, and Next would then reach Eof after a single
    // edit.
    set.SetIndexFieldNames("");
    for (set.First(); !set.Eof(); set.Next()) {
      const int id = set.Fields(0).AsInteger();
      set.Edit();
      set.Fields(1).SetValue(text(id, round));
      set.Post();
    }
    set.SetIndexFieldNames("Text");
    for (int id : {0, 1234, count - 1}) {
      set.SetKey();
      set.Fields(1).SetValue(text(id, round));
      ASSERT_TRUE(set.GotoKey()) << "round " << round << ", id " << id;
      EXPECT_EQ(set.Fields(0).AsInteger(), id);
    }
  }
  set.SetIndexFieldNames("");
  int id = 0;
  // Natural order is the order of addition, and the IDs were added counting up from 0, so the
  // counter doubles as the expected ID.
  for (set.First(); !set.Eof(); set.Next(), ++id)
    ASSERT_EQ(set.Fields(1).AsString(), text(id, 5));
  // Five rounds of replaced text would be six times the live text without the rewrite.
  EXPECT_LT(set.MemoryUsage(), size_t{count} * 420 * 4) << "replaced text was reclaimed";
}

} // namespace
