// Field and index definitions: names unique without ASCII case, refusals that name what was
// wrong, field lists split as Locate and the find indexes read them, and index lookup by fields.
#include <quorvel/db/DataSet.h>
#include <quorvel/db/ObjectName.h>
#include <quorvel/db/Sql.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using db::TFieldType;

TEST(FieldDefs, NamesAreUniqueWithoutAsciiCaseAndEveryRefusalNamesTheField) {
  db::TFieldDefs defs;
  defs.Add("Id", TFieldType::ftInteger);
  defs.Add("Name", TFieldType::ftString, 20, true);
  // IndexOf answers the place in order of adding, counted from 0, and matches whole names only, so
  // the beginning of a name finds nothing.
  EXPECT_EQ(defs.IndexOf("NAME"), 1);
  EXPECT_EQ(defs.IndexOf("Nam"), -1);
  EXPECT_EQ(defs.Items(1).Size, 20);
  EXPECT_TRUE(defs.Items(1).Required);
  EXPECT_THROW(defs.Items(2), rtl::EListError);

  // Each name is looked for in the message in brackets and as the caller wrote it: [ID], not the
  // stored Id it clashes with.
  const std::pair<const char*, TFieldType> refused[] = {
      {"ID", TFieldType::ftString},    // duplicate in other letters
      {"Kind", TFieldType::ftUnknown}, // no type
  };
  for (const auto& [name, type] : refused) {
    SCOPED_TRACE(name);
    try {
      defs.Add(name, type);
      ADD_FAILURE() << "added";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string("[") + name + "]"), std::string::npos) << e.Message();
    }
  }
  // Checked apart from the table because an empty name leaves nothing to look for in the message.
  // The count that follows shows that no refused definition was kept.
  EXPECT_THROW(defs.Add("", TFieldType::ftInteger), db::EDatabaseError);
  EXPECT_EQ(defs.Count(), 2);
}

TEST(ObjectNames, ANameHoldingNulIsRefusedShowingTheNul) {
  using namespace std::string_literals;
  // Both lists are shared by all the cases, so the counts after the loop catch a name that was
  // kept despite its refusal.
  db::TFieldDefs fields;
  db::TIndexDefs indexes;
  // The s suffix keeps what follows the NUL: "T\0x"s has three characters, where a plain literal
  // passed as a C string would end after T. In the third case the index name is fine and its field
  // list is not, so the error speaks of a field.
  const std::pair<const char*, void (*)(db::TFieldDefs&, db::TIndexDefs&)> cases[] = {
      {"field", [](db::TFieldDefs& f, db::TIndexDefs&) { f.Add("T\0x"s, TFieldType::ftInteger); }},
      {"index", [](db::TFieldDefs&, db::TIndexDefs& i) { i.Add("I\0x"s, "A"); }},
      {"field", [](db::TFieldDefs&, db::TIndexDefs& i) { i.Add("I", "A\0;B"s); }},
      {"table",
       [](db::TFieldDefs&, db::TIndexDefs&) { db::CheckObjectName("Orders", "table", "T\0;"s); }},
  };
  for (const auto& [kind, add] : cases) {
    SCOPED_TRACE(kind);
    try {
      add(fields, indexes);
      ADD_FAILURE() << "taken";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(std::string(kind) + " name ["), std::string::npos) << e.Message();
      // The message must spell the NUL as the four visible characters \x00, not carry the raw
      // byte.
      EXPECT_NE(e.Message().find("\\x00"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("NUL"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(fields.Count(), 0);
  EXPECT_EQ(indexes.Count(), 0);
  // Quotes, semicolons, spaces and dashes are allowed in a name; QuoteIdentifier deals with them
  // when the name is written into SQL.
  EXPECT_NO_THROW(db::CheckObjectName("Orders", "table", "order \"lines\"; --"));
}

// Only spaces around a name go, so "First Name" keeps its inner one. A list of nothing but
// separators gives no names rather than an error.
TEST(FieldDefs, FieldListsDropEmptyNamesAndSurroundingSpaces) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"A;B;", {"A", "B"}},
      {"A", {"A"}},
      {"", {}},
      {";", {}},
      {"A;;B", {"A", "B"}},
      {" A ; B ", {"A", "B"}},
      {";A", {"A"}},
      {"First Name;B", {"First Name", "B"}},
  };
  for (const auto& [text, names] : cases) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    EXPECT_EQ(db::SplitFieldNames(text), names);
  }
}

TEST(IndexDefs, IndexesAreFoundByNameOrByTheirExactFieldList) {
  db::TIndexDefs defs;
  defs.Add("PK_CUSTOMER", "ID", {db::TIndexOption::ixPrimary, db::TIndexOption::ixUnique});
  defs.Add("BY_NAME", "LAST;FIRST;");
  defs.Add("BY_LAST", "LAST");
  EXPECT_THROW(defs.Add("by_name", "X"), db::EDatabaseError);
  EXPECT_THROW(defs.Add("", "X"), db::EDatabaseError);

  // The pointers must lead to the definitions in the list itself, not to copies. They are taken
  // after the last Add, so nothing here relies on them outliving a growing list.
  EXPECT_EQ(defs.FindIndex("pk_customer"), &defs.Items(0));
  EXPECT_TRUE(defs.Items(0).Options.Contains(db::TIndexOption::ixUnique));
  EXPECT_EQ(defs.FindIndex("NONE"), nullptr);
  // The index was added as "LAST;FIRST;", so the match is on the split names without case, not on
  // the text of the list.
  EXPECT_EQ(defs.FindIndexForFields("last; first"), &defs.Items(1));
  EXPECT_EQ(defs.FindIndexForFields("LAST"), &defs.Items(2)); // not the longer BY_NAME
  EXPECT_EQ(defs.FindIndexForFields("FIRST;LAST"), nullptr);  // the order of fields counts
  // Three definitions were taken, so index 3 is out of range; the two refused above added none.
  EXPECT_THROW(defs.Items(3), rtl::EListError);
}

} // namespace

namespace {

// The name is wrapped in double quotes and each quote inside is doubled, so a"b becomes "a""b". A
// quote at the start therefore gives three in a row: the opening one and the doubled pair. An
// empty name is quoted too, not refused as in the definition lists.
TEST(QuoteIdentifier, EveryNameStaysOneIdentifier) {
  const std::pair<const char*, const char*> cases[] = {
      {"NAME", "\"NAME\""},
      {"", "\"\""},
      {"last name", "\"last name\""},
      {"a\"b", "\"a\"\"b\""},
      {"\"; DROP TABLE T; --", "\"\"\"; DROP TABLE T; --\""},
      {"Straße", "\"Straße\""},
  };
  for (const auto& [name, quoted] : cases)
    EXPECT_EQ(db::QuoteIdentifier(name), quoted) << name;
}

} // namespace
