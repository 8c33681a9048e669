// The type mapping of the engine layer: every engine type written as a parameter and read back
// as exactly the Variant expected (type, value, decimal scale), Null included, and the values
// the engine converts or refuses on the way in.
#include "IBTestDatabase.h"

#include <quorvel/interbase/IBError.h>

#include <quorvel/rtl/Exception.h>

#include <ibase.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using ib::client::TSqlType;
using rtl::TDateTime;
using rtl::TDecimal;
using rtl::Variant;

// The columns of the round-trip table, one per engine type under test.
struct TColumn {
  const char* Name; // column name
  const char* Decl; // its type in the DDL
  TSqlType Type;    // the type the engine describes
  uint8_t Scale;    // digits after the point for NUMERIC and DECIMAL
};

constexpr TColumn Columns[] = {
    {"SI", "SMALLINT", TSqlType::SmallInt, 0},
    {"II", "INTEGER", TSqlType::Integer, 0},
    {"BI", "BIGINT", TSqlType::BigInt, 0},
    {"FL", "FLOAT", TSqlType::Float, 0},
    {"DP", "DOUBLE PRECISION", TSqlType::Double, 0},
    {"N42", "NUMERIC(4,2)", TSqlType::Numeric, 2},
    {"N93", "NUMERIC(9,3)", TSqlType::Numeric, 3},
    {"D184", "DECIMAL(18,4)", TSqlType::Numeric, 4},
    {"DT", "DATE", TSqlType::Date, 0},
    {"TM", "TIME", TSqlType::Time, 0},
    {"TS", "TIMESTAMP", TSqlType::Timestamp, 0},
    {"CH", "CHAR(3)", TSqlType::Char, 0},
    {"VC", "VARCHAR(40)", TSqlType::VarChar, 0},
    {"MEMO", "BLOB SUB_TYPE TEXT", TSqlType::Blob, 0},
    {"BO", "BOOLEAN", TSqlType::Boolean, 0},
    // Text stored in another character set travels as UTF-8 all the same.
    {"VCW", "VARCHAR(10) CHARACTER SET WIN1252", TSqlType::VarChar, 0},
    {"MEMOW", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1252", TSqlType::Blob, 0},
};

// A TIME of day or a TIMESTAMP fraction in the engine's 1/10000 second, as a TDateTime.
double Ticks(int Hour, int Minute, int Second, int TenThousandths) {
  return ((Hour * 3600.0 + Minute * 60.0 + Second) * 10000.0 + TenThousandths) / 864000000.0;
}

std::string LongText() {
  // Longer than two blob segments, with multi-byte characters across the segment borders.
  std::string text;
  for (int i = 0; text.size() < 100000; ++i)
    text += "Zeile " + std::to_string(i) + ": grüße, 世界; ";
  return text;
}

struct TRoundTrip {
  const char* Column; // where the value goes
  Variant Input;      // the parameter's value
  Variant Expected;   // what reading the column gives
};

class IBTypesTest : public ibtest::TIBDatabaseTest {
protected:
  void SetUp() override {
    TIBDatabaseTest::SetUp();
    std::string ddl = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY";
    for (const TColumn& column : Columns)
      ddl += std::string(", ") + column.Name + " " + column.Decl;
    Execute(ddl + ")");
    Work_.Start(Db);
  }
  void TearDown() override {
    if (Work_.Active())
      Work_.Rollback();
    TIBDatabaseTest::TearDown();
  }

  // Writes Value into Column of a new row and reads it back, in the fixture's transaction.
  Variant RoundTrip(const std::string& Column, const Variant& Value) {
    ++LastId_;
    ib::client::TStatement insert(Db, Work_);
    insert.Prepare("INSERT INTO T (ID, " + Column + ") VALUES (?, ?)");
    insert.SetParams(std::initializer_list<Variant>{Variant(LastId_), Value});
    insert.Execute();
    const ibtest::TRows rows =
        Query("SELECT " + Column + " FROM T WHERE ID = ?", {Variant(LastId_)}, &Work_);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? Variant() : rows[0][0];
  }

  ib::client::TTransaction Work_; // the transaction every round trip runs in
  int32_t LastId_ = 0;            // the id of the last row written
};
QV_IB_ON_EVERY_ENGINE(IBTypesTest);

TEST_P(IBTypesTest, EveryTypeReadsBackExactly) {
  const TDateTime leapDay = rtl::EncodeDateTime(2024, 2, 29);
  const TDateTime beforeEpoch = rtl::EncodeDateTime(1800, 6, 15);
  const std::string text = LongText();
  const TRoundTrip cases[] = {
      {"SI", Variant(int32_t{-32768}), Variant(int32_t{-32768})},
      {"SI", Variant(int32_t{32767}), Variant(int32_t{32767})},
      {"II", Variant(std::numeric_limits<int32_t>::min()),
       Variant(std::numeric_limits<int32_t>::min())},
      {"BI", Variant(std::numeric_limits<int64_t>::max()),
       Variant(std::numeric_limits<int64_t>::max())},
      {"BI", Variant(std::numeric_limits<int64_t>::min()),
       Variant(std::numeric_limits<int64_t>::min())},
      {"FL", Variant(-0.15625), Variant(-0.15625)},
      {"DP", Variant(0.1), Variant(0.1)},
      {"DP", Variant(DBL_MAX), Variant(DBL_MAX)},
      {"DP", Variant(-DBL_MIN), Variant(-DBL_MIN)},
      {"N42", Variant(TDecimal{-9999, 2}), Variant(TDecimal{-9999, 2})},
      {"N93", Variant(TDecimal{123456789, 3}), Variant(TDecimal{123456789, 3})},
      {"D184", Variant(TDecimal{std::numeric_limits<int64_t>::max(), 4}),
       Variant(TDecimal{std::numeric_limits<int64_t>::max(), 4})},
      {"D184", Variant(TDecimal{-1, 4}), Variant(TDecimal{-1, 4})},
      {"DT", Variant::FromDateTime(leapDay), Variant::FromDateTime(leapDay)},
      {"DT", Variant::FromDateTime(rtl::EncodeDateTime(1, 1, 1)),
       Variant::FromDateTime(rtl::EncodeDateTime(1, 1, 1))},
      {"DT", Variant::FromDateTime(rtl::EncodeDateTime(9999, 12, 31)),
       Variant::FromDateTime(rtl::EncodeDateTime(9999, 12, 31))},
      {"TM", Variant::FromDateTime(Ticks(23, 59, 59, 9999)),
       Variant::FromDateTime(Ticks(23, 59, 59, 9999))},
      {"TM", Variant::FromDateTime(0.0), Variant::FromDateTime(0.0)},
      {"TS", Variant::FromDateTime(leapDay + Ticks(13, 45, 12, 3456)),
       Variant::FromDateTime(leapDay + Ticks(13, 45, 12, 3456))},
      {"TS", Variant::FromDateTime(beforeEpoch + Ticks(6, 0, 0, 1)),
       Variant::FromDateTime(beforeEpoch + Ticks(6, 0, 0, 1))},
      // CHAR(3) of UTF-8 reserves 12 bytes; the engine pads to them.
      {"CH", Variant("äöü"), Variant("äöü      ")},
      {"VC", Variant("Grüße, 世界 \"quoted\""), Variant("Grüße, 世界 \"quoted\"")},
      {"VC", Variant(""), Variant("")},
      {"VC", Variant("trailing  "), Variant("trailing  ")},
      {"MEMO", Variant(text), Variant(text)},
      {"MEMO", Variant(""), Variant("")},
      {"BO", Variant(true), Variant(true)},
      {"BO", Variant(false), Variant(false)},
      {"VCW", Variant("Grüße €"), Variant("Grüße €")},
      {"MEMOW", Variant("Grüße € " + std::string(40000, 'x')),
       Variant("Grüße € " + std::string(40000, 'x'))},
  };
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " <- " + c.Input.ToDisplay().substr(0, 60));
    const Variant back = RoundTrip(c.Column, c.Input);
    EXPECT_EQ(back.VarType(), c.Expected.VarType());
    EXPECT_TRUE(back == c.Expected) << back.ToDisplay().substr(0, 60);
    if (c.Expected.VarType() == rtl::TVarType::Decimal) {
      EXPECT_EQ(back.RawDecimal().Scale, c.Expected.RawDecimal().Scale);
    }
  }
}

TEST_P(IBTypesTest, NullAndEmptyReadBackAsNullInEveryType) {
  for (const TColumn& column : Columns) {
    SCOPED_TRACE(column.Name);
    EXPECT_TRUE(RoundTrip(column.Name, rtl::Null()).IsNull());
    EXPECT_TRUE(RoundTrip(column.Name, Variant()).IsNull());
  }
}

TEST_P(IBTypesTest, ColumnsAreDescribedWithTypeScaleAndOrigin) {
  ib::client::TTransaction tr;
  tr.Start(Db);
  ib::client::TStatement st(Db, tr);
  st.Prepare("SELECT T.*, ID + 1 AS NEXT_ID FROM T");
  ASSERT_EQ(st.ColumnCount(), static_cast<int>(std::size(Columns)) + 2);
  for (size_t i = 0; i < std::size(Columns); ++i) {
    const ib::client::TSqlVarInfo& info = st.ColumnInfo(static_cast<int>(i) + 1);
    SCOPED_TRACE(Columns[i].Name);
    EXPECT_EQ(info.Name, Columns[i].Name);
    EXPECT_EQ(info.Relation, "T");
    EXPECT_EQ(info.Type, Columns[i].Type);
    EXPECT_EQ(info.Scale, Columns[i].Scale);
    EXPECT_TRUE(info.Nullable);
  }
  EXPECT_FALSE(st.ColumnInfo(0).Nullable);
  const ib::client::TSqlVarInfo& next = st.ColumnInfo(st.ColumnCount() - 1);
  EXPECT_EQ(next.Alias, "NEXT_ID");
  EXPECT_TRUE(next.Relation.empty());
  EXPECT_EQ(st.ColumnInfo(14).SubType, 1); // MEMO is a text blob
}

// A CHAR value comes back with the pad the engine gives it: blanks up to the column's length.
TEST_P(IBTypesTest, CharKeepsTheEnginesPad) {
  const Variant back = RoundTrip("CH", Variant("a"));
  ASSERT_EQ(back.VarType(), rtl::TVarType::String);
  const std::string value = back.AsString();
  EXPECT_EQ(value.substr(0, 1), "a");
  EXPECT_GE(value.size(), 3u);
  EXPECT_EQ(value.find_first_not_of(' ', 1), std::string::npos);
}

struct TConversion {
  const char* Column; // where the value goes
  Variant Input;      // a value of another type than the column's
  Variant Expected;   // what the column holds afterwards
};

TEST_P(IBTypesTest, ValuesOfOtherTypesAreConvertedOnTheWayIn) {
  const TConversion cases[] = {
      {"II", Variant("42"), Variant(int32_t{42})},
      {"BI", Variant(int32_t{-7}), Variant(int64_t{-7})},
      {"N42", Variant(int32_t{7}), Variant(TDecimal{700, 2})},
      {"N42", Variant(TDecimal{123, 1}), Variant(TDecimal{1230, 2})},
      {"N93", Variant("-1.5"), Variant(TDecimal{-1500, 3})},
      {"DP", Variant(TDecimal{25, 1}), Variant(2.5)},
      {"VC", Variant(int32_t{12}), Variant("12")},
      {"MEMO", Variant(int64_t{5}), Variant("5")},
      {"DT", Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29) + Ticks(12, 0, 0, 0)),
       Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29))},
      {"TM", Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29) + Ticks(12, 30, 0, 0)),
       Variant::FromDateTime(Ticks(12, 30, 0, 0))},
      {"BO", Variant(int32_t{1}), Variant(true)},
  };
  for (const TConversion& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " <- " + c.Input.ToDisplay());
    const Variant back = RoundTrip(c.Column, c.Input);
    EXPECT_TRUE(back == c.Expected) << back.ToDisplay();
    if (c.Expected.VarType() == rtl::TVarType::Decimal) {
      EXPECT_EQ(back.RawDecimal().Scale, c.Expected.RawDecimal().Scale);
    }
  }
}

// Out of range and unconvertible values are refused by the engine with its own codes, or by the
// conversion before anything reaches the engine.
TEST_P(IBTypesTest, ValuesThatDoNotFitAreRefused) {
  struct TRefusal {
    const char* Column;
    Variant Input;
    const char* EngineSays; // part of the engine's message; null: refused by the conversion
  };
  const TRefusal cases[] = {
      {"SI", Variant(int32_t{70000}), "numeric value is out of range"},
      {"N42", Variant(TDecimal{100000, 2}), "numeric value is out of range"},
      {"II", Variant("forty-two"), "conversion error from string \"forty-two\""},
      {"CH", Variant("four"), "string right truncation"},
      {"DT", Variant("no date"), nullptr},
  };
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " <- " + c.Input.ToDisplay());
    try {
      RoundTrip(c.Column, c.Input);
      ADD_FAILURE() << "accepted";
    } catch (const ib::EIBInterBaseError& e) {
      ASSERT_NE(c.EngineSays, nullptr) << e.Message();
      EXPECT_EQ(e.SQLCode(), -303) << e.Message();
      EXPECT_EQ(e.IBErrorCode(), isc_dsql_error) << e.Message();
      EXPECT_NE(e.Message().find(c.EngineSays), std::string::npos) << e.Message();
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(c.EngineSays, nullptr) << e.Message();
    }
  }
  // A refused statement leaves its transaction usable.
  EXPECT_TRUE(RoundTrip("SI", Variant(int32_t{1})) == Variant(int32_t{1}));
}

// The engine stores a tenth of a millisecond; dates decode to the millisecond. On the last day
// of the range that rounding must not carry into year 10000.
TEST_P(IBTypesTest, TheLastInstantOfTheRangeDecodesInsideIt) {
  const char* const literals[] = {"9999-12-31 23:59:59.9999", "9999-12-31 23:59:59.9995",
                                  "9999-12-31 23:59:59.9990"};
  for (const char* literal : literals) {
    SCOPED_TRACE(literal);
    ++LastId_;
    Execute("INSERT INTO T (ID, TS) VALUES (?, TIMESTAMP '" + std::string(literal) + "')",
            {Variant(LastId_)});
    const ibtest::TRows rows = Query("SELECT TS FROM T WHERE ID = ?", {Variant(LastId_)});
    ASSERT_EQ(rows.size(), 1u);
    const rtl::TDateTimeParts p = rtl::DecodeDateTime(rows[0][0].AsDateTime());
    EXPECT_EQ(p.Year, 9999);
    EXPECT_EQ(rows[0][0].AsString(), "9999-12-31 23:59:59.999");
  }
  // Elsewhere the engine's tenths of a millisecond stay as they were.
  EXPECT_EQ(ib::client::DateTimeFromEngine(2973483, 863999994),
            rtl::EncodeDateTime(9999, 12, 31) + Ticks(23, 59, 59, 9994));
  EXPECT_EQ(ib::client::DateTimeFromEngine(2973482, 863999999),
            rtl::EncodeDateTime(9999, 12, 30) + Ticks(23, 59, 59, 9999));
}

} // namespace
