// The data set's state machine and cursor over rows held in memory: opening and closing, the
// fields made on open, First/Next/Prior/Last with Bof and Eof, RecNo, bookmarks, and field
// values refused outside the edit states.
#include <quorvel/db/DataSet.h>

#include "VariantPrinter.h"
#include "support/MemoryDataSet.h"
#include "support/Raises.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using db::TDataSetState;
using db::TFieldType;
using qvtest::TMemoryDataSet;
using rtl::Variant;

// A named data set of three customers: ID 1..3 with names.
class DataSetFixture : public ::testing::Test {
protected:
  // Each test starts with the data set closed and calls Open itself, since building it only hands
  // over the field definitions and rows. NAME takes at most 10 characters, a limit the edit test
  // relies on for its refused value.
  DataSetFixture()
      : DataSet_({{"ID", TFieldType::ftInteger}, {"NAME", TFieldType::ftString, 10}},
                 {{Variant(int32_t{1}), Variant("Ann")},
                  {Variant(int32_t{2}), Variant("Bob")},
                  {Variant(int32_t{3}), Variant("Cyd")}}) {
    // The refusal tests expect this name in the error text, so it has to be set before any of them
    // runs.
    DataSet_.Rename("Customers");
  }

  // The current record's ID.
  int32_t Id() { return DataSet_.FieldByName("ID").AsInteger(); }

  // Besides the cursor calls, the tests use its Rows, Closes and FailFirst members directly, to
  // see what reached storage, to count how often the cursor was closed, and to make an open fail.
  TMemoryDataSet DataSet_;
};

// Closed is not the same as empty: here RecNo, RecordCount and GetBookmark raise, while an open
// data set without rows answers 0, 0 and an empty bookmark. Likewise FindField answers nullptr for
// a field that is not there, where FieldByName raises.
TEST_F(DataSetFixture, AClosedDataSetHasNoFieldsAndRefusesToMoveNamingItself) {
  EXPECT_FALSE(DataSet_.Active());
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsInactive);
  EXPECT_EQ(DataSet_.FieldCount(), 0);
  EXPECT_EQ(DataSet_.FindField("ID"), nullptr);
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.First(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.Next(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.Last(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.Prior(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.RecNo(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.RecordCount(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.GetBookmark(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.FieldByName("ID"); },
                                                 {"Customers", "[ID]"}));
}

TEST_F(DataSetFixture, OpenMakesTheFieldsAndStandsOnTheFirstRecord) {
  DataSet_.Open();
  EXPECT_TRUE(DataSet_.Active());
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsBrowse);
  ASSERT_EQ(DataSet_.FieldCount(), 2);
  EXPECT_EQ(DataSet_.Fields(1).FieldName(), "NAME");
  EXPECT_EQ(DataSet_.Fields(1).DataType(), TFieldType::ftString);
  EXPECT_EQ(DataSet_.Fields(1).Index(), 1);
  // Comparing addresses shows that both lookups answer the same field object, not merely an equal
  // one.
  EXPECT_EQ(&DataSet_.FieldByName("name"), &DataSet_.Fields(1)); // ASCII case ignored
  EXPECT_EQ(DataSet_.FindField("nosuch"), nullptr);
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.FieldByName("Nmae"); },
                                                 {"Customers", "[Nmae]"}));
  // Fields count from 0, so with two of them 2 is the first index out of range. Record numbers,
  // checked next, count from 1.
  EXPECT_THROW(DataSet_.Fields(2), rtl::EListError);

  EXPECT_TRUE(DataSet_.Bof());
  EXPECT_FALSE(DataSet_.Eof());
  EXPECT_EQ(DataSet_.RecNo(), 1);
  EXPECT_EQ(DataSet_.RecordCount(), 3);
  EXPECT_EQ(DataSet_.FieldByName("NAME").AsString(), "Ann");

  // Opening again does nothing: the cursor stays.
  DataSet_.Next();
  // The cursor has to leave record 1 first, because an Open that wrongly started again would also
  // end with RecNo 1.
  DataSet_.Open();
  EXPECT_EQ(DataSet_.RecNo(), 2);
}

TEST_F(DataSetFixture, CloseDestroysTheFieldsAndReopeningStartsAgain) {
  DataSet_.Open();
  DataSet_.Last();
  // Taken before Close so that the two versions can be compared. Only a difference is checked, not
  // by how much the number moves.
  const uint64_t openVersion = DataSet_.LayoutVersion();
  DataSet_.Close();
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsInactive);
  EXPECT_EQ(DataSet_.FieldCount(), 0);
  EXPECT_NE(DataSet_.LayoutVersion(), openVersion); // holders of field pointers must rebuild
  EXPECT_TRUE(DataSet_.Bof());
  EXPECT_TRUE(DataSet_.Eof());
  DataSet_.Close(); // closing a closed data set does nothing
  // Two calls to Close count as one, so the second never got as far as closing the cursor.
  EXPECT_EQ(DataSet_.Closes, 1);

  // Last had left the cursor on record 3, so RecNo 1 shows that a position does not survive
  // closing and that SetActive(true) opens as Open does.
  DataSet_.SetActive(true);
  EXPECT_EQ(DataSet_.RecNo(), 1);
  EXPECT_EQ(DataSet_.FieldCount(), 2);
}

TEST_F(DataSetFixture, AFailedOpenLeavesTheDataSetClosed) {
  // The failure strikes during Open but after the cursor is open, so Open has something to undo
  // before it passes the error on.
  DataSet_.FailFirst = true;
  EXPECT_THROW(DataSet_.Open(), db::EDatabaseError);
  EXPECT_FALSE(DataSet_.Active());
  EXPECT_EQ(DataSet_.FieldCount(), 0);
  EXPECT_EQ(DataSet_.Closes, 1); // the cursor opened by InternalOpen was closed again
  // The same object is opened again, which shows that the failed attempt left nothing behind to
  // block a later one.
  DataSet_.FailFirst = false;
  DataSet_.Open();
  EXPECT_EQ(Id(), 1);
}

// Arriving on an end record by Next or Prior does not set Eof or Bof; only the step that finds no
// further record does. From record 1, two calls of Next reach record 3 with Eof still false, and
// the third sets Eof while RecNo stays 3.
TEST_F(DataSetFixture, NextAndPriorStopAtTheEndsSettingEofAndBof) {
  DataSet_.Open();
  DataSet_.Next();
  EXPECT_FALSE(DataSet_.Bof());
  EXPECT_EQ(DataSet_.RecNo(), 2);
  DataSet_.Next();
  EXPECT_FALSE(DataSet_.Eof());
  EXPECT_EQ(DataSet_.RecNo(), 3);
  DataSet_.Next(); // past the last: Eof, and the record stays
  EXPECT_TRUE(DataSet_.Eof());
  EXPECT_EQ(DataSet_.RecNo(), 3);
  EXPECT_EQ(Id(), 3);
  DataSet_.Next();
  EXPECT_EQ(DataSet_.RecNo(), 3);

  // Eof is a flag on record 3, not a place behind it, so Prior clears it and goes straight to
  // record 2.
  DataSet_.Prior();
  EXPECT_FALSE(DataSet_.Eof());
  EXPECT_EQ(DataSet_.RecNo(), 2);
  DataSet_.Prior();
  EXPECT_FALSE(DataSet_.Bof()); // moved onto the first record, not past it
  EXPECT_EQ(DataSet_.RecNo(), 1);
  DataSet_.Prior();
  EXPECT_TRUE(DataSet_.Bof());
  EXPECT_EQ(Id(), 1);

  // Unlike Next arriving on record 3, Last sets Eof at once, and First sets Bof in the same way.
  DataSet_.Last();
  EXPECT_TRUE(DataSet_.Eof());
  EXPECT_FALSE(DataSet_.Bof());
  EXPECT_EQ(Id(), 3);
  DataSet_.First();
  EXPECT_TRUE(DataSet_.Bof());
  EXPECT_FALSE(DataSet_.Eof());
}

TEST_F(DataSetFixture, TheUsualLoopsVisitEveryRecordOnce) {
  DataSet_.Open();
  std::string forward, backward;
  // The loop depends on Eof staying false on arrival at the last record: Next reaches Bob, then
  // Cyd, whose name is still added, and only the third Next ends the loop. The backward loop needs
  // the same of Bof at Ann.
  for (DataSet_.First(); !DataSet_.Eof(); DataSet_.Next())
    forward += DataSet_.FieldByName("NAME").AsString() + " ";
  for (DataSet_.Last(); !DataSet_.Bof(); DataSet_.Prior())
    backward += DataSet_.FieldByName("NAME").AsString() + " ";
  EXPECT_EQ(forward, "Ann Bob Cyd ");
  EXPECT_EQ(backward, "Cyd Bob Ann ");
}

TEST(DataSetEmpty, AnEmptyDataSetIsAtBothEndsWithNullValues) {
  TMemoryDataSet empty({{"ID", TFieldType::ftInteger}}, {});
  empty.Open();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(empty.RecNo(), 0);
  EXPECT_EQ(empty.RecordCount(), 0);
  EXPECT_TRUE(empty.FieldByName("ID").IsNull());
  // The typed reads turn Null into 0 and an empty string, so only IsNull tells a missing value
  // from a real zero.
  EXPECT_EQ(empty.FieldByName("ID").AsInteger(), 0);
  EXPECT_EQ(empty.FieldByName("ID").AsString(), "");
  EXPECT_TRUE(empty.GetBookmark().IsEmpty());
  // Moves on an open data set without rows raise nothing and leave both flags set.
  empty.Next();
  empty.Prior();
  empty.Last();
  EXPECT_TRUE(empty.Bof() && empty.Eof());
  EXPECT_FALSE(empty.Locate("", rtl::Null(), {})); // no first record to match
  EXPECT_FALSE(empty.Locate("ID", Variant(int32_t{1}), {}));
}

TEST_F(DataSetFixture, ABookmarkLeadsBackToItsRecord) {
  DataSet_.Open();
  DataSet_.Next();
  const db::TBookmark mark = DataSet_.GetBookmark();
  // Last and Next set Eof on purpose, so that the checks below show GotoBookmark clearing it as
  // well as moving.
  DataSet_.Last();
  DataSet_.Next();
  ASSERT_TRUE(DataSet_.Eof());
  DataSet_.GotoBookmark(mark);
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(DataSet_.RecNo(), 2);
  EXPECT_FALSE(DataSet_.Eof());
  EXPECT_FALSE(DataSet_.Bof());

  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.GotoBookmark(db::TBookmark()); },
                                                 {"Customers"}));
  // No row answers to 99, and the error must show that value beside the data set's name.
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>(
      [&] { DataSet_.GotoBookmark(Variant(int64_t{99})); }, {"Customers", "99"}));
  EXPECT_EQ(Id(), 2); // a refused bookmark moves nothing
}

TEST_F(DataSetFixture, FieldValuesAreRefusedInBrowseAndTakenInEdit) {
  DataSet_.Open();
  // The reference stays in use through Edit, Cancel, Post and Next, as the fields last from Open
  // to Close. After the Close at the end it must not be touched, so the last check reads Rows
  // instead.
  db::TField& name = DataSet_.FieldByName("NAME");
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { name.SetValue(Variant("Zed")); },
                                                 {"Customers", "[NAME]"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { name.SetAsString("Zed"); }, {"NAME"}));
  EXPECT_EQ(name.AsString(), "Ann");
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsBrowse);

  DataSet_.Edit();
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsEdit);
  name.SetValue(Variant("Zed"));
  EXPECT_EQ(name.AsString(), "Zed");
  DataSet_.Cancel();
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(name.AsString(), "Ann");

  // A value the field cannot hold is refused before it reaches the record.
  DataSet_.Edit();
  // The text has 19 characters against a size of 10. The refusal does not end the edit, so ID can
  // still be set and posted below.
  EXPECT_THROW(name.SetValue(Variant("far too long a name")), rtl::EConvertError);
  DataSet_.FieldByName("ID").SetValue(Variant("10")); // converted to the field's type
  DataSet_.Post();
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(DataSet_.FieldByName("ID").Value(), Variant(int32_t{10}));

  // Moving while editing posts the edit first.
  DataSet_.Edit();
  name.SetValue(Variant("Amy"));
  DataSet_.Next();
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsBrowse);
  // The cursor is already on the second record, so the posted name is read from the first row
  // directly.
  EXPECT_EQ(DataSet_.Rows[0][1], Variant("Amy"));

  // Closing while editing drops the edit.
  DataSet_.Edit();
  name.SetValue(Variant("Bea"));
  DataSet_.Close();
  // The edit was on the second record, which Next had reached, so its row must still hold the old
  // name.
  EXPECT_EQ(DataSet_.Rows[1][1], Variant("Bob"));
}

// Edit needs an open data set and Post an edit under way. The refused calls leave the state at
// dsBrowse.
TEST_F(DataSetFixture, PostAndEditOutsideTheirStatesAreRefused) {
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.Edit(); }, {"Customers"}));
  DataSet_.Open();
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.Post(); }, {"Customers"}));
  EXPECT_TRUE(qvtest::Raises<db::EDatabaseError>([&] { DataSet_.Insert(); },
                                                 {"Customers"})); // no inserts here
  EXPECT_EQ(DataSet_.State(), TDataSetState::dsBrowse);
}

} // namespace
