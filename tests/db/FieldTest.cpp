// TField::Coerce as one table: what each field type makes of the values it is given, Null and
// Empty, the range of the small integer types, text length counted in characters, decimal
// places, and dates cut to the day. A refusal names the field and the value.
#include <quorvel/db/Field.h>

#include "VariantPrinter.h"
#include "support/MemoryDataSet.h"
#include <quorvel/rtl/Exception.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using db::TFieldType;
using rtl::TDecimal;
using rtl::Variant;

// A date-time variant of the calendar date and time given.
Variant Date(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0) {
  return Variant::FromDateTime(rtl::EncodeDateTime(Y, M, D, H, Mi, S));
}

struct TCoerceCase {
  TFieldType Type;
  int Size;
  Variant Input;
  std::optional<Variant> Expected; // none: Coerce raises EConvertError
};

// What each field type takes, converts to and refuses.
std::vector<TCoerceCase> CoerceCases() {
  const auto raises = std::nullopt;
  const int64_t maxInt64 = std::numeric_limits<int64_t>::max();
  using T = TFieldType;
  return {
      // text: the size is counted in characters, whatever their bytes
      {T::ftString, 5, Variant("abcde"), Variant("abcde")},
      {T::ftString, 5, Variant("abcdef"), raises},
      {T::ftString, 6, Variant("Straße"), Variant("Straße")}, // 7 bytes
      {T::ftString, 5, Variant("äöüäö"), Variant("äöüäö")},   // 10 bytes
      {T::ftString, 5, Variant("äöüäöü"), raises},
      {T::ftString, 2, Variant("😀😀"), Variant("😀😀")}, // 8 bytes
      // continuation bytes that continue nothing count one character each
      {T::ftString, 5, Variant(std::string(6, '\x85')), raises},
      {T::ftString, 5, Variant(std::string(5, '\x85')), Variant(std::string(5, '\x85'))},
      {T::ftString, 2, Variant("\xc3\xa4\x85\x85"), raises},
      {T::ftString, 0, Variant(std::string(1000, 'x')), Variant(std::string(1000, 'x'))},
      {T::ftString, 5, Variant(int32_t{12345}), Variant("12345")},
      {T::ftString, 5, Variant(int32_t{123456}), raises}, // the converted text is counted too
      {T::ftString, 10, Variant(2.5), Variant("2.5")},
      {T::ftString, 10, Variant(true), Variant("True")},
      {T::ftFixedChar, 3, Variant("abcd"), raises},
      {T::ftWideString, 2, Variant("日本"), Variant("日本")},
      {T::ftWideString, 2, Variant("日本語"), raises},
      {T::ftMemo, 5, Variant(std::string(10000, 'm')), Variant(std::string(10000, 'm'))},
      {T::ftMemo, 0, Variant(int32_t{5}), Variant("5")},
      {T::ftBlob, 0, Variant(std::string("\0\xff", 2)), Variant(std::string("\0\xff", 2))},
      // integers of each width
      {T::ftSmallint, 0, Variant(int32_t{32767}), Variant(int32_t{32767})},
      {T::ftSmallint, 0, Variant(int32_t{-32768}), Variant(int32_t{-32768})},
      {T::ftSmallint, 0, Variant(int32_t{32768}), raises},
      {T::ftSmallint, 0, Variant(int32_t{-32769}), raises},
      {T::ftSmallint, 0, Variant("123"), Variant(int32_t{123})},
      {T::ftSmallint, 0, Variant(int64_t{100}), Variant(int32_t{100})},
      {T::ftSmallint, 0, Variant("abc"), raises},
      {T::ftWord, 0, Variant(int32_t{0}), Variant(int32_t{0})},
      {T::ftWord, 0, Variant(int32_t{65535}), Variant(int32_t{65535})},
      {T::ftWord, 0, Variant(int32_t{-1}), raises},
      {T::ftWord, 0, Variant(int32_t{65536}), raises},
      {T::ftInteger, 0, Variant(int32_t{2147483647}), Variant(int32_t{2147483647})},
      {T::ftInteger, 0, Variant(int64_t{2147483648}), raises},
      {T::ftInteger, 0, Variant(int64_t{-2147483649}), raises},
      {T::ftInteger, 0, Variant("42"), Variant(int32_t{42})},
      {T::ftInteger, 0, Variant(TDecimal{4200, 2}), Variant(int32_t{42})},
      {T::ftInteger, 0, Variant(2.0), Variant(int32_t{2})},
      {T::ftInteger, 0, Variant(1e10), raises},
      {T::ftInteger, 0, Variant("4 2"), raises},
      {T::ftLargeint, 0, Variant(maxInt64), Variant(maxInt64)},
      {T::ftLargeint, 0, Variant(int32_t{5}), Variant(int64_t{5})},
      {T::ftLargeint, 0, Variant("9223372036854775808"), raises},
      {T::ftLargeint, 0, Variant(1e19), raises},
      // Booleans and floating point
      {T::ftBoolean, 0, Variant("True"), Variant(true)},
      {T::ftBoolean, 0, Variant(int32_t{1}), Variant(true)},
      {T::ftBoolean, 0, Variant("maybe"), raises},
      {T::ftBoolean, 0, Variant(false), Variant(false)},
      {T::ftFloat, 0, Variant(-0.5), Variant(-0.5)},
      {T::ftFloat, 0, Variant("2.5"), Variant(2.5)},
      {T::ftFloat, 0, Variant(int32_t{3}), Variant(3.0)},
      {T::ftFloat, 0, Variant(TDecimal{125, 2}), Variant(1.25)},
      {T::ftFloat, 0, Variant("x"), raises},
      // exact decimals: four places for currency, Size places for BCD, half away from zero
      {T::ftCurrency, 0, Variant(1.23456), Variant(TDecimal{12346, 4})},
      {T::ftCurrency, 0, Variant("12.3"), Variant(TDecimal{123000, 4})},
      {T::ftCurrency, 0, Variant(-0.00005), Variant(TDecimal{-1, 4})},
      {T::ftCurrency, 0, Variant(maxInt64), raises},
      {T::ftBCD, 2, Variant("1.005"), Variant(TDecimal{101, 2})},
      {T::ftBCD, 2, Variant(TDecimal{-1005, 3}), Variant(TDecimal{-101, 2})},
      {T::ftBCD, 2, Variant(2.675), Variant(TDecimal{268, 2})}, // as written, not as stored
      {T::ftBCD, 2, Variant(int32_t{3}), Variant(TDecimal{300, 2})},
      {T::ftBCD, 0, Variant(TDecimal{25, 1}), Variant(TDecimal{3, 0})},
      {T::ftBCD, 2, Variant(maxInt64), raises},
      {T::ftBCD, 2, Variant("1.2.3"), raises},
      {T::ftBCD, 19, Variant(int32_t{1}), raises},
      // dates lose the time of day, times lose the date
      {T::ftDate, 0, Date(2024, 3, 5, 13, 45), Date(2024, 3, 5)},
      {T::ftDate, 0, Variant("2024-03-05 23:59:59"), Date(2024, 3, 5)},
      {T::ftDate, 0, Date(1899, 12, 29, 18), Date(1899, 12, 29)},
      {T::ftDate, 0, Variant("2024-02-30"), raises},
      {T::ftDate, 0, Variant(true), raises},
      {T::ftTime, 0, Date(2024, 3, 5, 13, 45), Date(1899, 12, 30, 13, 45)},
      {T::ftTime, 0, Variant("13:45:30"), Date(1899, 12, 30, 13, 45, 30)},
      {T::ftTime, 0, Date(1899, 12, 29, 18), Date(1899, 12, 30, 18)},
      {T::ftDateTime, 0, Variant("2024-03-05 13:45:30"), Date(2024, 3, 5, 13, 45, 30)},
      {T::ftDateTime, 0, Variant(int32_t{2}), Date(1900, 1, 1)},
      {T::ftDateTime, 0, Variant("soon"), raises},
      // only the years 1 to 9999: a serial number of year 59723, or of year 0, is refused
      {T::ftDate, 0, Variant(int32_t{21119553}), raises},
      {T::ftDate, 0, Date(9999, 12, 31, 23, 59), Date(9999, 12, 31)},
      {T::ftDateTime, 0, Date(1, 1, 1), Date(1, 1, 1)},
      {T::ftDateTime, 0, Variant(Date(1, 1, 1).AsDateTime() - 1), raises},
      {T::ftDateTime, 0, Variant(std::numeric_limits<double>::quiet_NaN()), raises},
      {T::ftTime, 0, Variant(std::numeric_limits<double>::infinity()), raises},
      // arrays are no field values
      {T::ftString, 0, rtl::VarArrayOf({Variant("a")}), raises},
      {T::ftInteger, 0, rtl::VarArrayOf({Variant(int32_t{1})}), raises},
  };
}

class FieldCoerce : public ::testing::Test {
protected:
  // A field of the given type and size, named after its type ("F_Integer").
  db::TField Field(TFieldType Type, int Size) {
    const db::TFieldDef def{std::string("F_") + db::FieldTypeName(Type), Type, Size, false};
    return db::TField(DataSet_, 0, def);
  }

private:
  qvtest::TMemoryDataSet DataSet_{{}, {}}; // only lends the fields a data set
};

TEST_F(FieldCoerce, TableOfValuesPerFieldType) {
  for (const TCoerceCase& c : CoerceCases()) {
    const db::TField field = Field(c.Type, c.Size);
    SCOPED_TRACE(field.FieldName() + "(" + std::to_string(c.Size) + ") <- " + c.Input.ToDisplay());
    if (c.Expected) {
      try {
        const Variant result = field.Coerce(c.Input);
        EXPECT_EQ(result.VarType(), db::VarTypeOf(c.Type));
        EXPECT_EQ(result.ToDisplay(), c.Expected->ToDisplay()); // dates to the millisecond
        if (result.VarType() != rtl::TVarType::DateTime) {
          EXPECT_EQ(result, *c.Expected);
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised: " << e.what();
      }
      continue;
    }
    try {
      const Variant result = field.Coerce(c.Input);
      ADD_FAILURE() << "took it as " << result.ToDisplay();
    } catch (const rtl::EConvertError& e) {
      EXPECT_NE(e.Message().find("[" + field.FieldName() + "]"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.Input.ToDisplay()), std::string::npos) << e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "raised another error: " << e.what();
    }
  }
}

TEST_F(FieldCoerce, NullAndEmptyBecomeNullForEveryType) {
  for (int t = static_cast<int>(TFieldType::ftString); t <= static_cast<int>(TFieldType::ftBlob);
       ++t) {
    const db::TField field = Field(static_cast<TFieldType>(t), 2);
    SCOPED_TRACE(field.FieldName());
    EXPECT_TRUE(field.Coerce(rtl::Null()).IsNull());
    EXPECT_TRUE(field.Coerce(Variant()).IsNull());
  }
}

// The form that does not copy hands back the caller's own value when it fits (a key typed into
// a search then shares nothing), and a conversion in the caller's holder.
TEST_F(FieldCoerce, AFittingValueIsAnsweredItselfAConvertedOneInTheHolder) {
  const db::TField text = Field(TFieldType::ftString, 5);
  const Variant name("Nowak");
  Variant holder;
  EXPECT_EQ(&text.Coerce(name, holder), &name);
  EXPECT_TRUE(holder.IsEmpty());
  const Variant& converted = text.Coerce(Variant(int32_t{42}), holder);
  EXPECT_EQ(&converted, &holder);
  EXPECT_EQ(converted, Variant("42"));
  EXPECT_THROW(text.Coerce(Variant("Kowalski"), holder), rtl::EConvertError);
  const db::TField number = Field(TFieldType::ftInteger, 0);
  EXPECT_EQ(number.Coerce(Variant("7"), holder), Variant(int32_t{7}));
  EXPECT_TRUE(number.Coerce(rtl::Null(), holder).IsNull());
  // Text within the size in bytes, a value of the field's own wide type, and Null are answered
  // themselves; text over the size in bytes but not in characters is answered too.
  const std::tuple<TFieldType, int, Variant> asTheyCome[] = {
      {TFieldType::ftInteger, 0, Variant(int32_t{7})},
      {TFieldType::ftLargeint, 0, Variant(int64_t{1} << 40)},
      {TFieldType::ftFloat, 0, Variant(0.25)},
      {TFieldType::ftBoolean, 0, Variant(true)},
      {TFieldType::ftDate, 0, rtl::Null()},
      {TFieldType::ftString, 6, Variant("Straße")}};
  for (const auto& [type, size, value] : asTheyCome) {
    const db::TField field = Field(type, size);
    SCOPED_TRACE(field.FieldName());
    EXPECT_EQ(&field.Coerce(value, holder), &value);
  }
}

TEST_F(FieldCoerce, AHugeRefusedValueGivesAShortMessageWithItsLength) {
  const std::string huge(64u << 20, 'v'); // 64 MiB
  for (const auto& [type, size] :
       {std::pair{TFieldType::ftString, 30}, std::pair{TFieldType::ftInteger, 0},
        std::pair{TFieldType::ftDate, 0}}) {
    const db::TField field = Field(type, size);
    SCOPED_TRACE(field.FieldName());
    try {
      field.Coerce(Variant(huge));
      ADD_FAILURE() << "took the value";
    } catch (const rtl::EConvertError& e) {
      EXPECT_LT(e.Message().size(), 1024u);
      EXPECT_NE(e.Message().find("[" + field.FieldName() + "]"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("(67108864 bytes)"), std::string::npos) << e.Message();
    }
  }
}

TEST(FieldRead, AValueThatDoesNotConvertNamesTheField) {
  qvtest::TMemoryDataSet ds({{"BIG", TFieldType::ftLargeint}, {"NOTE", TFieldType::ftString, 9}},
                            {{Variant(int64_t{1} << 40), Variant("plenty")}});
  ds.Open();
  EXPECT_EQ(ds.FieldByName("BIG").AsLargeInt(), int64_t{1} << 40);
  for (auto read : {+[](db::TDataSet& d) { d.FieldByName("BIG").AsInteger(); },
                    +[](db::TDataSet& d) { d.FieldByName("NOTE").AsFloat(); }}) {
    try {
      read(ds);
      ADD_FAILURE() << "no conversion error";
    } catch (const rtl::EConvertError& e) {
      const bool named = e.Message().find("[BIG]") != std::string::npos ||
                         e.Message().find("[NOTE]") != std::string::npos;
      EXPECT_TRUE(named) << e.Message();
    }
  }
}

} // namespace
