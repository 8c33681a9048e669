// The order of field values that Locate, the find search and in-memory indexes share: Null
// first, numbers by value whatever their Variant types, text by bytes or by case folding, and
// an order that stays total (antisymmetric and transitive) over values of mixed kinds.
#include <quorvel/db/Compare.h>

#include "VariantPrinter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using rtl::TDecimal;
using rtl::Variant;

// -1, 0 or 1 as V is negative, zero or positive.
int Sign(int V) {
  return (V > 0) - (V < 0);
}

struct TCompareCase {
  Variant A;
  Variant B;
  bool CaseInsensitive;
  int Sign; // of CompareValues(A, B)
};

// Pairs whose order is known, each checked both ways round.
std::vector<TCompareCase> CompareCases() {
  const Variant null = rtl::Null();
  return {
      // Null sorts before every value and equals only Null
      {null, null, false, 0},
      {null, Variant(int32_t{-5}), false, -1},
      {null, Variant(""), false, -1},
      {null, Variant::FromDateTime(-1000.0), false, -1},
      {null, Variant(false), false, -1},
      // numbers by value across their types
      {Variant(int32_t{1}), Variant(1.0), false, 0},
      {Variant(int32_t{2}), Variant(1.5), false, 1},
      {Variant(int64_t{-3}), Variant(int32_t{-2}), false, -1},
      {Variant(int64_t{5000000000}), Variant(int32_t{2147483647}), false, 1},
      {Variant(TDecimal{150, 2}), Variant(1.5), false, 0},
      {Variant(TDecimal{15, 1}), Variant(int32_t{1}), false, 1},
      {Variant(TDecimal{100, 2}), Variant(int64_t{1}), false, 0},
      {Variant(TDecimal{-1, 18}), Variant(int32_t{0}), false, -1},
      {Variant(TDecimal{1, 1}), Variant(TDecimal{99, 3}), false, 1},
      {Variant(-0.0), Variant(0.0), false, 0},
      // dates as date-times
      {Variant::FromDateTime(1.5), Variant::FromDateTime(1.25), false, 1},
      {Variant::FromDateTime(-1.0), Variant::FromDateTime(0.0), false, -1},
      // text: bytes, that is code points; or folded
      {Variant("B"), Variant("a"), false, -1},
      {Variant("B"), Variant("a"), true, 1},
      {Variant("Straße"), Variant("STRASSE"), false, 1},
      {Variant("Straße"), Variant("STRASSE"), true, 0},
      {Variant("a"), Variant("ab"), false, -1},
      {Variant("é"), Variant("z"), false, 1},
      {Variant("z"), Variant("\xF0\x9F\x98\x80"), false, -1}, // U+1F600 after every BMP letter
      {Variant(std::string("a\0b", 3)), Variant("a"), false, 1},
      {Variant(""), Variant(""), true, 0},
  };
}

TEST(CompareValues, TableOfOrders) {
  for (const TCompareCase& c : CompareCases()) {
    SCOPED_TRACE(c.A.ToDisplay() + " (" + rtl::VarTypeName(c.A.VarType()) + ") vs " +
                 c.B.ToDisplay() + " (" + rtl::VarTypeName(c.B.VarType()) + ")" +
                 (c.CaseInsensitive ? " without case" : ""));
    EXPECT_EQ(Sign(db::CompareValues(c.A, c.B, c.CaseInsensitive)), c.Sign);
    EXPECT_EQ(Sign(db::CompareValues(c.B, c.A, c.CaseInsensitive)), -c.Sign);
  }
}

// Every pair of Pool answers opposite signs both ways round, and every triple is transitive.
void CheckTotalOrder(const std::vector<Variant>& Pool) {
  const size_t n = Pool.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const int ij = Sign(db::CompareValues(Pool[i], Pool[j]));
      const int ji = Sign(db::CompareValues(Pool[j], Pool[i]));
      EXPECT_EQ(ij, -ji) << Pool[i].ToDisplay() << " vs " << Pool[j].ToDisplay();
      for (size_t k = 0; k < n; ++k) {
        const int jk = Sign(db::CompareValues(Pool[j], Pool[k]));
        const int ik = Sign(db::CompareValues(Pool[i], Pool[k]));
        if (ij <= 0 && jk <= 0) {
          EXPECT_LE(ik, 0) << Pool[i].ToDisplay() << " <= " << Pool[j].ToDisplay()
                           << " <= " << Pool[k].ToDisplay();
        }
        if (ij == 0 && jk == 0) {
          EXPECT_EQ(ik, 0) << Pool[i].ToDisplay() << " == " << Pool[j].ToDisplay()
                           << " == " << Pool[k].ToDisplay();
        }
      }
    }
}

TEST(CompareValues, TheOrderIsTotalOverValuesOfMixedKinds) {
  CheckTotalOrder({rtl::Null(), Variant(), Variant(false), Variant(true), Variant(int32_t{-1}),
                   Variant(int32_t{1}), Variant(int64_t{1}), Variant(1.0), Variant(1.5),
                   Variant(TDecimal{15, 1}), Variant(TDecimal{-100, 2}), Variant::FromDateTime(1.0),
                   Variant::FromDateTime(2.0), Variant(""), Variant("1"), Variant("A"),
                   Variant("a")});
}

// Integers beyond 2^53 compare exactly with doubles: through doubles a 64-bit value would equal
// a double it differs from, and equality would stop being transitive.
TEST(CompareValues, LargeIntegersCompareExactlyWithDoubles) {
  const int64_t big = int64_t{1} << 53;
  EXPECT_GT(db::CompareValues(Variant(big + 1), Variant(static_cast<double>(big))), 0);
  EXPECT_LT(db::CompareValues(Variant(std::numeric_limits<int64_t>::max()),
                              Variant(9223372036854775808.0)),
            0);
  CheckTotalOrder({Variant(big), Variant(big + 1), Variant(static_cast<double>(big))});
}

} // namespace
