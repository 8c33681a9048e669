// Date-time serials: the fixed points of the day count, and calendar dates and times of day
// that come back unchanged from their serial, leap days and dates before day 0 included.
#include <quorvel/rtl/Variant.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected serials are compared exactly because whole days and 18:00 (18/24 = 0.75) have exact
// binary values. For 1 March 1900: 31 December is 1, 31 January is 32, 28 February is 60, so 1
// March is 61; counting a 29 February would give 62.
TEST(DateTime, DayZeroIsTheThirtiethOfDecember1899) {
  EXPECT_EQ(rtl::EncodeDateTime(1899, 12, 30), 0.0);
  EXPECT_EQ(rtl::EncodeDateTime(1899, 12, 31), 1.0);
  EXPECT_EQ(rtl::EncodeDateTime(1900, 3, 1), 61.0); // 1900 is no leap year
  EXPECT_EQ(rtl::EncodeDateTime(2000, 1, 1), 36526.0);
  EXPECT_EQ(rtl::EncodeDateTime(1899, 12, 29), -1.0);
  EXPECT_EQ(rtl::EncodeDateTime(2000, 1, 1, 18), 36526.75);
}

TEST(DateTime, EncodeAndDecodeAreInverse) {
  // The rows sit where day counting tends to slip: leap days of the century years 1600 and 2000,
  // dates beside the missing ones of 1900 and 2100, years 1 and 9999, and a time of day before day
  // 0.
  const rtl::TDateTimeParts cases[] = {
      {2024, 2, 29, 0, 0, 0, 0},     {2023, 2, 28, 23, 59, 59, 999}, {2000, 2, 29, 12, 0, 0, 0},
      {1900, 2, 28, 6, 30, 0, 0},    {2100, 3, 1, 0, 0, 0, 1},       {1, 1, 1, 0, 0, 0, 0},
      {9999, 12, 31, 23, 59, 59, 0}, {1899, 12, 29, 18, 0, 0, 0},    {1600, 2, 29, 7, 8, 9, 10},
      {1970, 1, 1, 0, 0, 0, 0},      {2038, 1, 19, 3, 14, 7, 500},
  };
  for (const rtl::TDateTimeParts& p : cases) {
    SCOPED_TRACE(std::to_string(p.Year) + "-" + std::to_string(p.Month) + "-" +
                 std::to_string(p.Day) + " " + std::to_string(p.Hour) + ":" +
                 std::to_string(p.Minute) + ":" + std::to_string(p.Second) + "." +
                 std::to_string(p.Millisecond));
    // Most milliseconds are no exact fraction of a day in binary, so decoding must land on the
    // nearest one; cutting off instead could turn 500 into 499.
    const rtl::TDateTimeParts back = rtl::DecodeDateTime(
        rtl::EncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond));
    EXPECT_EQ(back.Year, p.Year);
    EXPECT_EQ(back.Month, p.Month);
    EXPECT_EQ(back.Day, p.Day);
    EXPECT_EQ(back.Hour, p.Hour);
    EXPECT_EQ(back.Minute, p.Minute);
    EXPECT_EQ(back.Second, p.Second);
    EXPECT_EQ(back.Millisecond, p.Millisecond);
  }
}

TEST(DateTime, EveryDayOfFourCenturiesDecodesToTheNextCalendarDay) {
  // Walking day by day from 1800 to 2200 must visit every calendar date once, with a 29th of
  // February in the 97 leap years of that span and in no other.
  rtl::TDateTimeParts previous = rtl::DecodeDateTime(rtl::EncodeDateTime(1800, 1, 1));
  const double last = rtl::EncodeDateTime(2200, 1, 1);
  int leapDays = 0;
  // Adding 1 to a whole serial is exact in a double, so the walk doesn't drift and reaches `last`
  // itself.
  for (double serial = rtl::EncodeDateTime(1800, 1, 2); serial <= last; serial += 1) {
    const rtl::TDateTimeParts p = rtl::DecodeDateTime(serial);
    const bool sameMonth = p.Year == previous.Year && p.Month == previous.Month;
    const bool nextDay = sameMonth && p.Day == previous.Day + 1;
    // This accepts 1 March after 28 February in leap years too; a skipped 29 February is caught by
    // the count after the loop.
    const bool nextMonth = p.Year == previous.Year && p.Month == previous.Month + 1 && p.Day == 1 &&
                           previous.Day >= 28;
    const bool nextYear = p.Year == previous.Year + 1 && p.Month == 1 && p.Day == 1 &&
                          previous.Month == 12 && previous.Day == 31;
    // A fatal assertion, since one wrong day would otherwise be followed by failures for much of
    // the 146097-day walk.
    ASSERT_TRUE(nextDay || nextMonth || nextYear)
        << p.Year << "-" << p.Month << "-" << p.Day << " after " << previous.Year << "-"
        << previous.Month << "-" << previous.Day;
    ASSERT_EQ(rtl::EncodeDateTime(p.Year, p.Month, p.Day), serial);
    if (p.Month == 2 && p.Day == 29) {
      ++leapDays;
      EXPECT_TRUE(p.Year % 4 == 0 && (p.Year % 100 != 0 || p.Year % 400 == 0)) << p.Year;
    }
    previous = p;
  }
  // 1800 to 2199 holds 100 multiples of four, less 1800, 1900 and 2100.
  EXPECT_EQ(leapDays, 97);
}

// One millisecond before midnight, rounding to a coarser unit would carry into 1 January 2025.
TEST(DateTime, TheLastMillisecondOfADayStaysInThatDay) {
  const rtl::TDateTimeParts p =
      rtl::DecodeDateTime(rtl::EncodeDateTime(2024, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Day, 31);
  EXPECT_EQ(p.Millisecond, 999);
}

TEST(DateTime, IsoTextHoldsTheFormsPartsAndMillisecondsOnlyWhenThereAreSome) {
  const rtl::TDateTime noon = rtl::EncodeDateTime(2024, 2, 29, 12, 5, 9);
  // Year 1 checks the zero padding to four digits, and 7 ms the padding to three.
  const rtl::TDateTime precise = rtl::EncodeDateTime(1, 1, 1, 23, 59, 59, 7);
  struct TCase {
    rtl::TDateTime Value;
    rtl::TIsoForm Form;
    char Separator;
    const char* Text;
  } cases[] = {
      {noon, rtl::TIsoForm::Date, ' ', "2024-02-29"},
      {noon, rtl::TIsoForm::Time, ' ', "12:05:09"},
      {noon, rtl::TIsoForm::DateTime, ' ', "2024-02-29 12:05:09"},
      {noon, rtl::TIsoForm::DateTime, 'T', "2024-02-29T12:05:09"},
      {precise, rtl::TIsoForm::Time, ' ', "23:59:59.007"},
      {precise, rtl::TIsoForm::DateTime, 'T', "0001-01-01T23:59:59.007"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(rtl::FormatIsoDateTime(c.Value, c.Form, c.Separator), c.Text);
}

} // namespace
