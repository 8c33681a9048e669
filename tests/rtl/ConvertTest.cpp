// Variant conversions as one table: text to numbers, dates and Booleans and back, numbers
// between their types, Empty and Null. A conversion that cannot hold the value raises
// EConvertError whose message names the value and the type asked for.
#include <quorvel/rtl/Variant.h>

#include "VariantPrinter.h"
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Strings.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using rtl::TDecimal;
using rtl::Variant;

enum class TTarget { Boolean, Integer, Int64, Double, Decimal, DateTime, String };

// The target type's name as conversion messages spell it.
const char* TargetName(TTarget Target) {
  switch (Target) {
  case TTarget::Boolean:
    return "Boolean";
  case TTarget::Integer:
    return "Integer";
  case TTarget::Int64:
    return "Int64";
  case TTarget::Double:
    return "Double";
  case TTarget::Decimal:
    return "Decimal";
  case TTarget::DateTime:
    return "DateTime";
  case TTarget::String:
    return "String";
  }
  return "?";
}

// The value V converts to, as a variant of the target's type; raises what the conversion raises.
Variant Convert(const Variant& V, TTarget Target) {
  switch (Target) {
  case TTarget::Boolean:
    return Variant(V.AsBoolean());
  case TTarget::Integer:
    return Variant(V.AsInteger());
  case TTarget::Int64:
    return Variant(V.AsInt64());
  case TTarget::Double:
    return Variant(V.AsDouble());
  case TTarget::Decimal:
    return Variant(V.AsDecimal());
  case TTarget::DateTime:
    return Variant::FromDateTime(V.AsDateTime());
  case TTarget::String:
    return Variant(V.AsString());
  }
  return Variant();
}

// A date-time variant of the calendar date and time given.
Variant Date(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
  return Variant::FromDateTime(rtl::EncodeDateTime(Y, M, D, H, Mi, S, Ms));
}

struct TConvertCase {
  Variant Input;
  TTarget Target;
  std::optional<Variant> Expected; // none: the conversion raises EConvertError
};

// The conversions that work as they should, refusals included.
std::vector<TConvertCase> ConvertCases() {
  const auto raises = std::nullopt;
  const int64_t maxInt64 = std::numeric_limits<int64_t>::max();
  return {
      // text to integers: signs and spaces, the limits of each type, anything else refused
      {Variant("42"), TTarget::Integer, Variant(int32_t{42})},
      {Variant(" -7 "), TTarget::Integer, Variant(int32_t{-7})},
      {Variant("+5"), TTarget::Integer, Variant(int32_t{5})},
      {Variant("2147483647"), TTarget::Integer, Variant(int32_t{2147483647})},
      {Variant("2147483648"), TTarget::Integer, raises},
      {Variant("-2147483649"), TTarget::Integer, raises},
      {Variant("2147483648"), TTarget::Int64, Variant(int64_t{2147483648})},
      {Variant("9223372036854775807"), TTarget::Int64, Variant(maxInt64)},
      {Variant("9223372036854775808"), TTarget::Int64, raises},
      {Variant("abc"), TTarget::Integer, raises},
      {Variant(""), TTarget::Integer, raises},
      {Variant("12abc"), TTarget::Integer, raises},
      {Variant("1 2"), TTarget::Integer, raises},
      {Variant("0x10"), TTarget::Integer, raises},
      {Variant("--5"), TTarget::Int64, raises},
      // text to floating point and decimals
      {Variant("2.5"), TTarget::Double, Variant(2.5)},
      {Variant("-0.125"), TTarget::Double, Variant(-0.125)},
      {Variant("1e-3"), TTarget::Double, Variant(0.001)},
      {Variant("inf"), TTarget::Double, raises},
      {Variant("nan"), TTarget::Double, raises},
      {Variant("1e999"), TTarget::Double, raises},
      {Variant("2,5"), TTarget::Double, raises},
      {Variant("12.340"), TTarget::Decimal, Variant(TDecimal{12340, 3})},
      {Variant("abc"), TTarget::Decimal, raises},
      // numbers to text
      {Variant(int32_t{-12}), TTarget::String, Variant("-12")},
      {Variant(maxInt64), TTarget::String, Variant("9223372036854775807")},
      {Variant(2.5), TTarget::String, Variant("2.5")},
      {Variant(0.1), TTarget::String, Variant("0.1")},
      {Variant(TDecimal{-12340, 3}), TTarget::String, Variant("-12.340")},
      {Variant(TDecimal{5, 3}), TTarget::String, Variant("0.005")},
      {Variant(true), TTarget::String, Variant("True")},
      {Variant(false), TTarget::String, Variant("False")},
      // numbers between their types, out of range refused
      {Variant(2147483647.0), TTarget::Integer, Variant(int32_t{2147483647})},
      {Variant(3e9), TTarget::Integer, raises},
      {Variant(1e19), TTarget::Int64, raises},
      {Variant(std::nan("")), TTarget::Integer, raises},
      {Variant(int64_t{2147483648}), TTarget::Integer, raises},
      {Variant(int64_t{-2147483648}), TTarget::Integer, Variant(int32_t{-2147483647 - 1})},
      {Variant(TDecimal{maxInt64, 0}), TTarget::Integer, raises},
      {Variant(TDecimal{-1500, 2}), TTarget::Integer, Variant(int32_t{-15})},
      {Variant(int32_t{7}), TTarget::Decimal, Variant(TDecimal{7, 0})},
      {Variant(0.1), TTarget::Decimal, Variant(TDecimal{1, 1})},
      {Variant(int32_t{7}), TTarget::Double, Variant(7.0)},
      {Variant(TDecimal{-125, 2}), TTarget::Double, Variant(-1.25)},
      {Variant(true), TTarget::Integer, Variant(int32_t{1})},
      {Variant(true), TTarget::Double, Variant(1.0)},
      {Variant(false), TTarget::Decimal, Variant(TDecimal{0, 0})},
      {Variant(int64_t{-3}), TTarget::Double, Variant(-3.0)},
      {Variant(int64_t{1} << 40), TTarget::Decimal, Variant(TDecimal{int64_t{1} << 40, 0})},
      // Booleans
      {Variant("true"), TTarget::Boolean, Variant(true)},
      {Variant("FALSE"), TTarget::Boolean, Variant(false)},
      {Variant(" True "), TTarget::Boolean, Variant(true)},
      {Variant("1"), TTarget::Boolean, Variant(true)},
      {Variant("0"), TTarget::Boolean, Variant(false)},
      {Variant("yes"), TTarget::Boolean, raises},
      {Variant(""), TTarget::Boolean, raises},
      {Variant(int32_t{2}), TTarget::Boolean, Variant(true)},
      {Variant(int32_t{0}), TTarget::Boolean, Variant(false)},
      {Variant(int64_t{-1}), TTarget::Boolean, Variant(true)},
      {Variant(0.5), TTarget::Boolean, Variant(true)},
      // date-times to text and back; numbers are serial days
      {Date(2024, 2, 29), TTarget::String, Variant("2024-02-29")},
      {Date(2024, 2, 29, 13, 45, 30), TTarget::String, Variant("2024-02-29 13:45:30")},
      {Date(2024, 2, 29, 13, 45, 30, 250), TTarget::String, Variant("2024-02-29 13:45:30.250")},
      {Date(1850, 7, 1, 6), TTarget::String, Variant("1850-07-01 06:00:00")},
      {Variant("2024-02-29"), TTarget::DateTime, Date(2024, 2, 29)},
      {Variant("2024-02-29 13:45:30"), TTarget::DateTime, Date(2024, 2, 29, 13, 45, 30)},
      {Variant("2024-02-29T13:45:30.25"), TTarget::DateTime, Date(2024, 2, 29, 13, 45, 30, 250)},
      {Variant("13:45"), TTarget::DateTime, Date(1899, 12, 30, 13, 45)},
      {Variant("2023-02-29"), TTarget::DateTime, raises},
      {Variant("2024-13-01"), TTarget::DateTime, raises},
      {Variant("2024-04-31"), TTarget::DateTime, raises},
      {Variant("2024-02-29 13:45x"), TTarget::DateTime, raises},
      {Variant("24:00"), TTarget::DateTime, raises},
      {Variant("12:60"), TTarget::DateTime, raises},
      {Variant("yesterday"), TTarget::DateTime, raises},
      {Variant(int32_t{2}), TTarget::DateTime, Date(1900, 1, 1)},
      {Date(1900, 1, 1, 12), TTarget::Double, Variant(2.5)},
      {Variant(true), TTarget::DateTime, raises},
      // Empty reads as zero, nothing or false; Null and arrays convert to nothing
      {Variant(), TTarget::Boolean, Variant(false)},
      {Variant(), TTarget::Integer, Variant(int32_t{0})},
      {Variant(), TTarget::Int64, Variant(int64_t{0})},
      {Variant(), TTarget::Double, Variant(0.0)},
      {Variant(), TTarget::Decimal, Variant(TDecimal{0, 0})},
      {Variant(), TTarget::DateTime, Variant::FromDateTime(0)},
      {Variant(), TTarget::String, Variant("")},
      {rtl::Null(), TTarget::Boolean, raises},
      {rtl::Null(), TTarget::Integer, raises},
      {rtl::Null(), TTarget::Int64, raises},
      {rtl::Null(), TTarget::Double, raises},
      {rtl::Null(), TTarget::Decimal, raises},
      {rtl::Null(), TTarget::DateTime, raises},
      {rtl::Null(), TTarget::String, raises},
      {rtl::VarArrayOf({Variant(int32_t{1})}), TTarget::Integer, raises},
      {rtl::VarArrayOf({Variant(int32_t{1})}), TTarget::String, raises},
  };
}

// Signs where no sign belongs: a sign after a leading '+', a sign inside a time's two-digit
// fields; and a double too large for a decimal is named in its own spelling.
std::vector<TConvertCase> FaultyCases() {
  return {
      {Variant("+-5"), TTarget::Integer, std::nullopt},
      {Variant("+-2.5"), TTarget::Double, std::nullopt},
      {Variant("-1:30"), TTarget::DateTime, std::nullopt},
      {Variant("12:-5"), TTarget::DateTime, std::nullopt},
      {Variant("2024-02-29 -1:30"), TTarget::DateTime, std::nullopt},
      {Variant(1e20), TTarget::Decimal, std::nullopt},
  };
}

// Converts each case's input: the expected value and type, or EConvertError naming the value
// and the target type; any other outcome fails the case.
void CheckCases(const std::vector<TConvertCase>& Cases) {
  for (const TConvertCase& c : Cases) {
    SCOPED_TRACE(c.Input.ToDisplay() + " (" + rtl::VarTypeName(c.Input.VarType()) + ") to " +
                 TargetName(c.Target));
    if (c.Expected) {
      try {
        const Variant result = Convert(c.Input, c.Target);
        EXPECT_EQ(result, *c.Expected);
        EXPECT_EQ(result.ToDisplay(), c.Expected->ToDisplay()); // also the decimal's scale
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised: " << e.what();
      }
      continue;
    }
    try {
      const Variant result = Convert(c.Input, c.Target);
      ADD_FAILURE() << "converted to " << result.ToDisplay();
    } catch (const rtl::EConvertError& e) {
      EXPECT_NE(e.Message().find(c.Input.ToDisplay()), std::string::npos) << e.Message();
      EXPECT_NE(rtl::FoldCase(e.Message()).find(rtl::FoldCase(TargetName(c.Target))),
                std::string::npos)
          << e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "raised another error: " << e.what();
    }
  }
}

TEST(VariantConvert, TableOfConversions) {
  CheckCases(ConvertCases());
}

TEST(VariantConvert, MisreadSignsAndMisnamedValues) {
  CheckCases(FaultyCases());
}

TEST(VariantConvert, AHugeValueThatDoesNotConvertGivesAShortMessage) {
  const Variant huge(std::string(64u << 20, '9') + "x"); // 64 MiB and a byte
  const Variant many = rtl::VarArrayCreate({rtl::TVarArrayBound{1, 100000}});
  for (const Variant* v : {&huge, &many})
    for (TTarget target : {TTarget::Integer, TTarget::Decimal, TTarget::DateTime}) {
      SCOPED_TRACE(TargetName(target));
      try {
        Convert(*v, target);
        ADD_FAILURE() << "converted";
      } catch (const rtl::EConvertError& e) {
        EXPECT_LT(e.Message().size(), 1024u);
        if (v == &huge) {
          EXPECT_NE(e.Message().find("(67108865 bytes)"), std::string::npos) << e.Message();
        }
      }
    }
  EXPECT_LT(many.ToDisplay().size(), 256u);
  EXPECT_NE(many.ToDisplay().find("(100000 elements)"), std::string::npos) << many.ToDisplay();
}

TEST(VariantConvert, NestedArraysOfControlBytesDisplayBounded) {
  // Each NUL shows as four characters; eight such strings in arrays nested three deep must still
  // give a short text, not one that grows with the nesting.
  Variant v(std::string(1000, '\0'));
  for (int depth = 0; depth < 3; ++depth)
    v = rtl::VarArrayOf({v, v, v, v, v, v, v, v});
  const std::string text = v.ToDisplay();
  EXPECT_LE(text.size(), 2100u);
  EXPECT_NE(text.find("(8 elements)"), std::string::npos) << text.substr(0, 200);
}

TEST(VariantConvert, DoublesSurviveTheRoundTripThroughText) {
  for (double d : {0.1, 1.0 / 3, -2.5e10, 1e-300, 123456789.125, std::numeric_limits<double>::max(),
                   -std::numeric_limits<double>::denorm_min()}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(Variant(Variant(d).AsString()).AsDouble(), d);
  }
}

TEST(VariantConvert, DateTimesSurviveTheRoundTripThroughTextToTheMillisecond) {
  const Variant dates[] = {
      Date(2024, 2, 29, 23, 59, 59, 999), Date(1, 1, 1),          Date(9999, 12, 31, 12),
      Date(1899, 12, 30, 0, 0, 0, 1),     Date(1899, 12, 29, 18), Date(2000, 3, 1)};
  for (const Variant& d : dates) {
    SCOPED_TRACE(d.AsString());
    EXPECT_EQ(Variant(d.AsString()).AsDateTime(), d.AsDateTime());
  }
}

} // namespace
