// Exact decimals: reading and writing text, rescaling with rounding half away from zero,
// comparison across scales, and the limits of the 64-bit unscaled value.
#include <quorvel/rtl/Decimal.h>

#include <quorvel/rtl/Exception.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using rtl::TDecimal;

// Both limits have 19 digits, and the negative one lies one further from zero, so its magnitude
// has no positive int64_t counterpart.
constexpr int64_t MaxUnscaled = std::numeric_limits<int64_t>::max();
constexpr int64_t MinUnscaled = std::numeric_limits<int64_t>::min();

// Success when both the unscaled value and the scale agree (equal values of two scales differ).
::testing::AssertionResult SameDecimal(const TDecimal& Actual, const TDecimal& Expected) {
  if (Actual.Unscaled == Expected.Unscaled && Actual.Scale == Expected.Scale)
    return ::testing::AssertionSuccess();
  // The casts make the scales print as numbers; a byte-wide integer would be streamed as a
  // character.
  return ::testing::AssertionFailure()
         << "got {" << Actual.Unscaled << ", " << int(Actual.Scale) << "}, expected {"
         << Expected.Unscaled << ", " << int(Expected.Scale) << "}";
}

struct TParseCase {
  const char* Text;
  std::optional<TDecimal> Expected; // none: Parse raises EConvertError naming the text
};

// The scale is the count of decimals less the exponent, and a negative result is turned into
// zeros: "1.5E+2" is 15 with scale 1 - 2 = -1, hence {150, 0}. The size limit applies to the
// digits without the point, so "922337203685477580.7" just fits. Scales end at 18, which refuses
// "1e-19" although its unscaled value is only 1.
TEST(Decimal, ParseReadsTheScaleFromTheDigitsWritten) {
  const TParseCase cases[] = {
      {"12.340", TDecimal{12340, 3}},
      {"-0.5", TDecimal{-5, 1}},
      {"+0.5", TDecimal{5, 1}},
      {" 7 ", TDecimal{7, 0}},
      {".25", TDecimal{25, 2}},
      {"3.", TDecimal{3, 0}},
      {"-0", TDecimal{0, 0}},
      {"0.000000000000000001", TDecimal{1, 18}},
      {"9223372036854775807", TDecimal{MaxUnscaled, 0}},
      {"-9223372036854775807", TDecimal{-MaxUnscaled, 0}},
      {"922337203685477580.7", TDecimal{MaxUnscaled, 1}},
      {"9223372036854775808", std::nullopt},
      {"0.0000000000000000001", std::nullopt}, // 19 places
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1e3", TDecimal{1000, 0}},
      {"15e-1", TDecimal{15, 1}},
      {"1.5E+2", TDecimal{150, 0}},
      {"1e-19", std::nullopt}, // 19 places
      {"1e", std::nullopt},
      {"1,5", std::nullopt},
      {"--1", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.Text + "'");
    if (c.Expected) {
      EXPECT_TRUE(SameDecimal(TDecimal::Parse(c.Text), *c.Expected));
      continue;
    }
    // Caught by hand rather than with EXPECT_THROW, because the message must also quote the input
    // in brackets, "[]" for empty text.
    try {
      const TDecimal d = TDecimal::Parse(c.Text);
      ADD_FAILURE() << "parsed as " << d.ToString();
    } catch (const rtl::EConvertError& e) {
      EXPECT_NE(e.Message().find(std::string("[") + c.Text + "]"), std::string::npos)
          << e.Message();
    }
  }
}

// The most negative unscaled value reads back from its own text.
TEST(Decimal, TheMostNegativeValueReadsBackFromItsText) {
  const TDecimal lowest{MinUnscaled, 0};
  EXPECT_EQ(lowest.ToString(), "-9223372036854775808");
  EXPECT_TRUE(SameDecimal(TDecimal::Parse(lowest.ToString()), lowest));
  // The same digits with a point inside: the limit belongs to the unscaled value, whatever the
  // scale.
  EXPECT_TRUE(SameDecimal(TDecimal::Parse("-922337203685477.5808"), TDecimal{MinUnscaled, 4}));
}

// Trailing zeros are kept and missing leading ones filled in, so {5, 3} gives "0.005" and {0, 2}
// gives "0.00". That lets Parse recover the scale as well as the value.
TEST(Decimal, ToStringWritesEveryDigitOfTheScale) {
  const std::pair<TDecimal, const char*> cases[] = {
      {{-12340, 3}, "-12.340"},
      {{5, 3}, "0.005"},
      {{-5, 3}, "-0.005"},
      {{0, 2}, "0.00"},
      {{123, 0}, "123"},
      {{1, 18}, "0.000000000000000001"},
      {{MinUnscaled, 0}, "-9223372036854775808"},
      {{MaxUnscaled, 4}, "922337203685477.5807"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(value.ToString(), text);
    if (value.Unscaled != MinUnscaled) { // see the disabled case above
      EXPECT_TRUE(SameDecimal(TDecimal::Parse(text), value)) << text;
    }
  }
}

struct TRescaleCase {
  TDecimal From;
  uint8_t Scale;
  std::optional<TDecimal> Expected; // none: Rescaled raises EConvertError
};

// Lowering the scale must round once on the whole remainder: {4999, 4} to scale 0 is 0.4999 and
// gives 0, while rounding digit by digit would go 500, 50, 5 and end at 1. Raising it multiplies
// by a power of ten, which can overflow: 7 at scale 18 is 7000000000000000000 and fits, but 10
// would need 10^19.
TEST(Decimal, RescaledRoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  const TRescaleCase cases[] = {
      {{125, 2}, 1, TDecimal{13, 1}},
      {{-125, 2}, 1, TDecimal{-13, 1}},
      {{124, 2}, 1, TDecimal{12, 1}},
      {{-124, 2}, 1, TDecimal{-12, 1}},
      {{5, 1}, 0, TDecimal{1, 0}},
      {{-5, 1}, 0, TDecimal{-1, 0}},
      {{15, 1}, 0, TDecimal{2, 0}},
      {{25, 1}, 0, TDecimal{3, 0}}, // not to even
      {{-1, 1}, 0, TDecimal{0, 0}},
      {{4999, 4}, 0, TDecimal{0, 0}},
      {{5000, 4}, 0, TDecimal{1, 0}},
      {{12, 1}, 3, TDecimal{1200, 3}},
      {{7, 0}, 18, TDecimal{7000000000000000000, 18}},
      {{MaxUnscaled, 18}, 0, TDecimal{9, 0}},
      {{MinUnscaled, 0}, 0, TDecimal{MinUnscaled, 0}},
      {{MaxUnscaled, 0}, 1, std::nullopt},
      {{MinUnscaled, 2}, 3, std::nullopt},
      {{10, 0}, 18, std::nullopt},
      {{1, 0}, 19, std::nullopt},
  };
  for (const TRescaleCase& c : cases) {
    SCOPED_TRACE(c.From.ToString() + " to scale " + std::to_string(c.Scale));
    if (c.Expected) {
      EXPECT_TRUE(SameDecimal(c.From.Rescaled(c.Scale), *c.Expected));
      continue;
    }
    EXPECT_THROW(c.From.Rescaled(c.Scale), rtl::EConvertError);
  }
}

// The rows with MaxUnscaled or MinUnscaled against scale 18 can't be settled by bringing both
// sides to one scale in 64 bits, as that multiplies the limit by 10^18. Small values show the
// principle: {15, 1} against {149, 2} is 150 against 149, so the sign is 1.
TEST(Decimal, CompareOrdersByValueWhateverTheScales) {
  struct TCompareCase {
    TDecimal A, B;
    int Sign;
  };
  const TCompareCase cases[] = {
      {{1, 0}, {100, 2}, 0},
      {{-1, 1}, {0, 0}, -1},
      {{15, 1}, {149, 2}, 1},
      {{-15, 1}, {-149, 2}, -1},
      {{MaxUnscaled, 0}, {MaxUnscaled, 18}, 1},
      {{MinUnscaled, 0}, {MinUnscaled, 18}, -1},
      {{MaxUnscaled, 18}, {9, 0}, 1},
      {{0, 0}, {0, 18}, 0},
      {{1, 18}, {0, 0}, 1},
  };
  for (const TCompareCase& c : cases) {
    SCOPED_TRACE(c.A.ToString() + " vs " + c.B.ToString());
    EXPECT_EQ(rtl::Compare(c.A, c.B), c.Sign);
    // Swapping the operands must negate the result, which also holds Compare to exactly -1, 0 or 1
    // in both directions.
    EXPECT_EQ(rtl::Compare(c.B, c.A), -c.Sign);
  }
}

TEST(Decimal, FromDoubleRoundsToTheScaleAndRefusesWhatDoesNotFit) {
  // 1.25 and -1.5 are exact in binary, so these are true halves and show rounding away from zero.
  EXPECT_TRUE(SameDecimal(TDecimal::FromDouble(1.25, 1), TDecimal{13, 1}));
  EXPECT_TRUE(SameDecimal(TDecimal::FromDouble(-1.5, 0), TDecimal{-2, 0}));
  EXPECT_TRUE(SameDecimal(TDecimal::FromDouble(0.1, 4), TDecimal{1000, 4}));
  EXPECT_THROW(TDecimal::FromDouble(1e20, 0), rtl::EConvertError);
  // 1e15 alone would fit; four decimals make it 1e19, above the limit of about 9.22e18.
  EXPECT_THROW(TDecimal::FromDouble(1e15, 4), rtl::EConvertError);
  // NaN compares false with both limits, so a plain test for too small or too large wouldn't stop
  // it.
  EXPECT_THROW(TDecimal::FromDouble(std::nan(""), 2), rtl::EConvertError);
  EXPECT_THROW(TDecimal::FromDouble(-std::numeric_limits<double>::infinity(), 0),
               rtl::EConvertError);
  // -12.34 has no exact binary form, so the comparison allows a few units in the last place.
  EXPECT_DOUBLE_EQ(TDecimal({-12340, 3}).ToDouble(), -12.34);
}

} // namespace
