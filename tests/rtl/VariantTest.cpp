// Variants as values: copies of strings and arrays stay independent of the original (the shared
// block is detached on write), array bounds and element access in one or more dimensions, and
// the variant errors raised for arrays used as what they are not.
#include <quorvel/rtl/Variant.h>

#include <quorvel/rtl/Exception.h>

#include "support/Raises.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using rtl::TVarArrayBound;
using rtl::Variant;

// The C++ type of the argument picks the type tag, so the fixed-width casts matter. A date-time
// also goes in as 7.0 and would come out as Double, which is why it has a named factory of its
// own.
TEST(VariantValue, ScalarsKeepTypeAndValue) {
  EXPECT_EQ(Variant().VarType(), rtl::TVarType::Empty);
  EXPECT_EQ(rtl::Null().VarType(), rtl::TVarType::Null);
  EXPECT_EQ(Variant(true).VarType(), rtl::TVarType::Boolean);
  EXPECT_EQ(Variant(int32_t{7}).VarType(), rtl::TVarType::Integer);
  EXPECT_EQ(Variant(int64_t{7}).VarType(), rtl::TVarType::Int64);
  EXPECT_EQ(Variant(7.0).VarType(), rtl::TVarType::Double);
  EXPECT_EQ(Variant(rtl::TDecimal{7, 0}).VarType(), rtl::TVarType::Decimal);
  EXPECT_EQ(Variant::FromDateTime(7.0).VarType(), rtl::TVarType::DateTime);
  EXPECT_EQ(Variant("7").VarType(), rtl::TVarType::String);

  // Equality is by type and value: the same number in two types is not the same variant.
  EXPECT_EQ(Variant(int32_t{7}), Variant(int32_t{7}));
  EXPECT_NE(Variant(int32_t{7}), Variant(int64_t{7}));
  EXPECT_NE(Variant(7.0), Variant::FromDateTime(7.0));
  EXPECT_NE(Variant(), rtl::Null());
  // The second member of TDecimal is the number of decimal places, so {100, 2} is 1.00 and equals
  // {1, 0}. Decimals compare by the number they stand for, not by how it is written.
  EXPECT_EQ(Variant(rtl::TDecimal{1, 0}), Variant(rtl::TDecimal{100, 2}));
}

TEST(VariantValue, StringsKeepEmbeddedZerosAndSurviveTheirSource) {
  // Declared outside the block so that it outlives both the source string and the variant it was
  // copied from; a variant that merely pointed at either would be read here after their end.
  Variant copy;
  {
    // The length is passed because a plain literal would end at the embedded zero and leave just
    // "a".
    const std::string text("a\0b", 3);
    Variant original(text);
    copy = original;
    original = Variant(int32_t{1}); // releases the original's reference only
  }
  EXPECT_EQ(copy.StringView(), std::string_view("a\0b", 3));
  EXPECT_EQ(copy.AsString().size(), 3u);
}

TEST(VariantValue, SelfAssignmentAndMoveLeaveValidVariants) {
  Variant text("shared text");
  Variant array = rtl::VarArrayOf({Variant("x"), Variant(int32_t{1})});
  // A const reference to the same object makes the assignments below run with source and target
  // identical. An assignment that released its old block before taking the new one could free the
  // very text it is about to keep.
  const Variant& textAlias = text;
  const Variant& arrayAlias = array;
  text = textAlias;
  array = arrayAlias;
  EXPECT_EQ(text.StringView(), "shared text");
  EXPECT_EQ(rtl::VarArrayGet(array, {0}), Variant("x"));

  // Reading the source after the move is intended here: the class promises a definite state for
  // it, not merely some valid one.
  Variant moved = std::move(array);
  EXPECT_TRUE(moved.IsArray());
  EXPECT_TRUE(array.IsEmpty()); // a moved-from variant is left Empty
}

// ---- copy-on-write of arrays ---------------------------------------------------------------

TEST(VariantArray, ACopyIsUnaffectedByWritesToTheOriginalAndBack) {
  Variant original = rtl::VarArrayOf({Variant(int32_t{1}), Variant("two"), Variant(3.0)});
  Variant copy = original;

  // At this point both variants share one block, so the write has to give the original its own
  // block first. Writing in place would change element 1 of the copy as well.
  rtl::VarArrayPut(original, Variant("changed"), {1});
  EXPECT_EQ(rtl::VarArrayGet(original, {1}), Variant("changed"));
  EXPECT_EQ(rtl::VarArrayGet(copy, {1}), Variant("two"));

  // The other direction: the copy must be as writable as the original, and its change must not
  // travel back.
  rtl::VarArrayPut(copy, Variant(int32_t{99}), {0});
  EXPECT_EQ(rtl::VarArrayGet(copy, {0}), Variant(int32_t{99}));
  EXPECT_EQ(rtl::VarArrayGet(original, {0}), Variant(int32_t{1}));

  // Assignment shares like a copy does.
  Variant assigned;
  // The original already holds "changed" at index 1, but index 2 is still 3.0, which is what the
  // assigned variant must keep when the original's element becomes Null.
  assigned = original;
  rtl::VarArrayPut(original, rtl::Null(), {2});
  EXPECT_EQ(rtl::VarArrayGet(assigned, {2}), Variant(3.0));
}

TEST(VariantArray, ANestedArrayCopiedOutIsIndependentOfTheOuterArray) {
  Variant inner = rtl::VarArrayOf({Variant(int32_t{1}), Variant(int32_t{2})});
  Variant outer = rtl::VarArrayOf({inner, Variant("tail")});
  Variant outerCopy = outer;

  // The outer array holds the inner one as an element, so this write must detach inner from what
  // outer refers to; outer's element 0 stays [1, 2].
  rtl::VarArrayPut(inner, Variant(int32_t{100}), {0});
  Variant innerOut = rtl::VarArrayGet(outer, {0});
  EXPECT_EQ(rtl::VarArrayGet(innerOut, {0}), Variant(int32_t{1}));

  // An array read out of another is a value, not a way into it. The change to innerOut reaches
  // outer only through the put on the next line, and outerCopy, taken before, still shows 2.
  rtl::VarArrayPut(innerOut, Variant(int32_t{200}), {1});
  rtl::VarArrayPut(outer, innerOut, {0});
  EXPECT_EQ(rtl::VarArrayGet(rtl::VarArrayGet(outer, {0}), {1}), Variant(int32_t{200}));
  EXPECT_EQ(rtl::VarArrayGet(rtl::VarArrayGet(outerCopy, {0}), {1}), Variant(int32_t{2}));
}

TEST(VariantArray, PuttingAnArrayOrItsOwnElementIntoItselfIsSafe) {
  Variant array = rtl::VarArrayOf({Variant("first"), Variant("second")});
  Variant shared = array;
  // The elements are exposed in place, so this reference points into the block that array and
  // shared both hold, and the put reads its value from the block that array is leaving.
  const Variant& element = rtl::VarArrayElements(array)[1];
  rtl::VarArrayPut(array, element, {0}); // element lives in the block being detached
  EXPECT_EQ(rtl::VarArrayGet(array, {0}), Variant("second"));
  EXPECT_EQ(rtl::VarArrayGet(shared, {0}), Variant("first"));

  Variant self = rtl::VarArrayOf({Variant(int32_t{1}), Variant(int32_t{2})});
  const Variant& selfAlias = self;
  // The stored element has to be the array as it was before the write, [1, 2]. Storing a reference
  // to the block being written would make the array contain itself, and its count of references
  // could never fall to zero.
  rtl::VarArrayPut(self, selfAlias, {1});
  // After the put, self is [1, [1, 2]], so index 1 of the inner array gives 2. The assertion that
  // follows comes first because reading an element of a scalar raises.
  const Variant inner = rtl::VarArrayGet(self, {1});
  ASSERT_TRUE(inner.IsArray());
  EXPECT_EQ(rtl::VarArrayGet(inner, {1}), Variant(int32_t{2}));
}

TEST(VariantArray, EqualityComparesBoundsAndElements) {
  EXPECT_EQ(rtl::VarArrayOf({Variant(int32_t{1}), Variant("a")}),
            rtl::VarArrayOf({Variant(int32_t{1}), Variant("a")}));
  EXPECT_NE(rtl::VarArrayOf({Variant(int32_t{1}), Variant("a")}),
            rtl::VarArrayOf({Variant(int32_t{1}), Variant("b")}));
  // Same elements in the same order, but numbered 1..2 where VarArrayOf gives 0..1; the bounds
  // alone make the two unequal.
  Variant shifted = rtl::VarArrayCreate({TVarArrayBound{1, 2}});
  rtl::VarArrayPut(shifted, Variant(int32_t{1}), {1});
  rtl::VarArrayPut(shifted, Variant("a"), {2});
  EXPECT_NE(shifted, rtl::VarArrayOf({Variant(int32_t{1}), Variant("a")}));
}

// ---- bounds and element access ---------------------------------------------------------------

TEST(VariantArray, VarArrayOfHasLowBoundZeroAndOneElementPerValue) {
  // Dimensions are numbered from 1 while the elements here are numbered from 0, so three values
  // give dimension 1 the bounds 0..2.
  const Variant three =
      rtl::VarArrayOf({Variant(int32_t{10}), Variant(int32_t{20}), Variant(int32_t{30})});
  EXPECT_TRUE(rtl::VarIsArray(three));
  EXPECT_EQ(rtl::VarArrayDimCount(three), 1);
  EXPECT_EQ(rtl::VarArrayLowBound(three, 1), 0);
  EXPECT_EQ(rtl::VarArrayHighBound(three, 1), 2);
  EXPECT_EQ(rtl::VarArrayGet(three, {2}), Variant(int32_t{30}));

  // No values still make an array of one dimension, with bounds 0..-1, so a loop from the low to
  // the high bound runs zero times without a special case.
  const Variant none = rtl::VarArrayOf({});
  EXPECT_TRUE(rtl::VarIsArray(none));
  EXPECT_EQ(rtl::VarArrayLowBound(none, 1), 0);
  EXPECT_EQ(rtl::VarArrayHighBound(none, 1), -1);
  EXPECT_TRUE(rtl::VarArrayElements(none).empty());
}

TEST(VariantArray, VarArrayCreateKeepsEachDimensionsBoundsAndStartsEmpty) {
  // Each bound pair is low then high, both included: 1..3 by -2..2 is 3 x 5 = 15 cells. Cell {3,
  // -2} pairs the last index of one dimension with the first of the other, so mixed-up bounds
  // would show.
  const Variant grid = rtl::VarArrayCreate({TVarArrayBound{1, 3}, TVarArrayBound{-2, 2}});
  EXPECT_EQ(rtl::VarArrayDimCount(grid), 2);
  EXPECT_EQ(rtl::VarArrayLowBound(grid, 1), 1);
  EXPECT_EQ(rtl::VarArrayHighBound(grid, 1), 3);
  EXPECT_EQ(rtl::VarArrayLowBound(grid, 2), -2);
  EXPECT_EQ(rtl::VarArrayHighBound(grid, 2), 2);
  EXPECT_TRUE(rtl::VarArrayGet(grid, {3, -2}).IsEmpty());

  // A high bound one below the low one means an empty dimension (4 - 5 + 1 = 0 elements), so even
  // the low bound itself is no valid index.
  const Variant empty = rtl::VarArrayCreate({TVarArrayBound{5, 4}});
  EXPECT_EQ(rtl::VarArrayHighBound(empty, 1), 4);
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayGet(empty, {5}); }, {"5"}));
}

TEST(VariantArray, VarArrayCreateRefusesNoDimensionAndReversedBounds) {
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([] { rtl::VarArrayCreate({}); }, {}));
  // Only high = low - 1 counts as empty; 3..1 would have -1 elements and is refused.
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>(
      [] {
        rtl::VarArrayCreate({TVarArrayBound{3, 1}});
      },
      {"3", "1"}));
  // The first dimension is fine, so this shows that later ones are checked too: 0..-2 lies one
  // past the empty 0..-1.
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>(
      [] {
        rtl::VarArrayCreate({TVarArrayBound{0, 1}, TVarArrayBound{0, -2}});
      },
      {"-2"}));
}

TEST(VariantArray, VarArrayCreateRefusesMoreElementsThanTheLimitNamingTheBounds) {
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  const auto limit = static_cast<int32_t>(rtl::kVarArrayMaxElements);
  // Each row is over the limit in its own way: 0..limit has one element too many, 4096 x 4096 x 2
  // is twice the limit, and 65536 to the fourth power is 2^64, which wraps to 0 in 64 bits and
  // would look like an empty array.
  struct Case {
    std::vector<TVarArrayBound> Bounds;
    const char* Named; // the bounds as the message shows them
  } const cases[] = {
      // 2^32 x 2^32 elements wrap to 0 in 64 bits.
      {{{lo, hi}, {lo, hi}}, "[-2147483648..2147483647] x [-2147483648..2147483647]"},
      {{{lo, hi}}, "[-2147483648..2147483647]"},
      {{{0, limit}}, "[0..16777216]"},
      {{{1, 4096}, {1, 4096}, {1, 2}}, "[1..4096] x [1..4096] x [1..2]"},
      {{{0, 65535}, {0, 65535}, {0, 65535}, {0, 65535}}, "[0..65535] x [0..65535]"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayCreate(c.Bounds); },
                                                   {c.Named, "16777216"}))
        << c.Named;

  // Right at the limit, and a huge array with an empty dimension, which holds nothing.
  EXPECT_EQ(rtl::VarArrayHighBound(rtl::VarArrayCreate({TVarArrayBound{1, limit}}), 1), limit);
  // One empty dimension makes the whole product 0, so the array is allowed although its other
  // dimension spans 2^32 indexes. No index fits the second dimension, so a put must raise rather
  // than touch storage that holds nothing.
  Variant none = rtl::VarArrayCreate({TVarArrayBound{lo, hi}, TVarArrayBound{0, -1}});
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>(
      [&] {
        rtl::VarArrayPut(none, Variant(int32_t{1}), {0, 0});
      },
      {"[0..-1]"}));
}

TEST(VariantArray, EveryCellOfAThreeDimensionalArrayIsItsOwn) {
  Variant cube =
      rtl::VarArrayCreate({TVarArrayBound{0, 1}, TVarArrayBound{1, 3}, TVarArrayBound{-1, 0}});
  // The whole cube is filled before any of it is read, so two index triples that landed on one
  // cell would show as a wrong value. The values are distinct: cell [1,2,-1] holds 100 + 20 - 1 =
  // 119 and cell [0,3,0] holds 30.
  for (int32_t i = 0; i <= 1; ++i)
    for (int32_t j = 1; j <= 3; ++j)
      for (int32_t k = -1; k <= 0; ++k)
        rtl::VarArrayPut(cube, Variant(i * 100 + j * 10 + k), {i, j, k});
  for (int32_t i = 0; i <= 1; ++i)
    for (int32_t j = 1; j <= 3; ++j)
      for (int32_t k = -1; k <= 0; ++k)
        EXPECT_EQ(rtl::VarArrayGet(cube, {i, j, k}), Variant(i * 100 + j * 10 + k))
            << "cell [" << i << "," << j << "," << k << "]";
}

TEST(VariantArray, BoundsOfANonArrayOrAMissingDimensionRaiseAVariantError) {
  // The string "[0..2]" looks like bounds but is still a scalar; nothing may parse it as an array.
  const Variant scalars[] = {Variant(), rtl::Null(), Variant(int32_t{3}), Variant("[0..2]"),
                             Variant(2.0)};
  for (const Variant& v : scalars) {
    SCOPED_TRACE(rtl::VarTypeName(v.VarType()));
    EXPECT_FALSE(rtl::VarIsArray(v));
    EXPECT_TRUE(
        qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayHighBound(v, 1); },
                                           {"VarArrayHighBound", rtl::VarTypeName(v.VarType())}));
    EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayLowBound(v, 1); }, {}));
    EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayDimCount(v); }, {}));
    EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayGet(v, {0}); }, {}));
  }

  const Variant one = rtl::VarArrayOf({Variant(int32_t{1})});
  // Dimensions run from 1 to the count, so for a one-dimensional array 0 lies just below the range
  // and 2 just above it.
  for (int dim : {0, 2, -1}) {
    SCOPED_TRACE(dim);
    EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayHighBound(one, dim); },
                                                   {("[" + std::to_string(dim) + "]").c_str()}));
    EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayLowBound(one, dim); }, {}));
  }
}

TEST(VariantArray, IndexesOutOfBoundsOrOfTheWrongCountRaiseAndChangeNothing) {
  Variant grid = rtl::VarArrayCreate({TVarArrayBound{1, 2}, TVarArrayBound{0, 1}});
  rtl::VarArrayPut(grid, Variant("kept"), {1, 0});
  // A copy keeps the state before the refused calls; the comparison at the end covers bounds and
  // all cells at once.
  const Variant before = grid;

  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>(
      [&] {
        rtl::VarArrayGet(grid, {0, 0});
      },
      {"[0]", "[1..2]"}));
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayGet(grid, {3, 0}); }, {"[3]"}));
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>(
      [&] {
        rtl::VarArrayGet(grid, {1, 2});
      },
      {"[2]", "[0..1]"}));
  // One index for two dimensions, then three: the count must match exactly, with no default for a
  // missing index and no surplus ignored.
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayGet(grid, {1}); }, {}));
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayGet(grid, {1, 0, 0}); }, {}));
  // The first index, 2, is valid and only the second is wrong, so all indexes have to be checked
  // before anything is written.
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>(
      [&] {
        rtl::VarArrayPut(grid, Variant("x"), {2, -1});
      },
      {"[-1]"}));
  EXPECT_TRUE(
      qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayPut(grid, Variant("x"), {2}); }, {}));
  EXPECT_EQ(grid, before);

  Variant scalar(int32_t{5});
  EXPECT_TRUE(
      qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayPut(scalar, Variant("x"), {0}); }, {}));
  EXPECT_EQ(scalar, Variant(int32_t{5}));
}

TEST(VariantArray, ElementsAreReadableOnlyForOneDimension) {
  // Four cells exist, yet a flat view would hide how the two dimensions map onto it, so the call
  // raises instead.
  const Variant grid = rtl::VarArrayCreate({TVarArrayBound{0, 1}, TVarArrayBound{0, 1}});
  EXPECT_TRUE(qvtest::Raises<rtl::EVariantError>([&] { rtl::VarArrayElements(grid); }, {}));
  EXPECT_TRUE(
      qvtest::Raises<rtl::EVariantError>([] { rtl::VarArrayElements(Variant("abc")); }, {}));
}

TEST(VariantArray, ListElementsAreThoseOfAOneDimensionalArrayFromZeroElseNone) {
  // Holds elements, but numbered from 1; the list view gives none for it, since a position in the
  // list would not be the element's index.
  Variant fromOne = rtl::VarArrayCreate({TVarArrayBound{1, 2}});
  rtl::VarArrayPut(fromOne, Variant(int32_t{7}), {1});
  const struct {
    const char* What;
    Variant Value;
    size_t Elements;
  } cases[] = {
      {"a list", rtl::VarArrayOf({Variant("a"), Variant(int32_t{2})}), 2},
      {"a list of one", rtl::VarArrayOf({Variant("a")}), 1},
      {"no elements", rtl::VarArrayCreate({TVarArrayBound{0, -1}}), 0},
      {"from one", fromOne, 0},
      {"two dimensions", rtl::VarArrayCreate({TVarArrayBound{0, 1}, TVarArrayBound{0, 1}}), 0},
      {"a string", Variant("abc"), 0},
      {"Null", rtl::Null(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Unlike VarArrayElements, this call answers an unsuitable value with an empty span instead of
    // raising. The span borrows from c.Value and is valid only while that array lives unchanged.
    const std::span<const Variant> list = rtl::VarArrayListElements(c.Value);
    ASSERT_EQ(list.size(), c.Elements);
    if (c.Elements > 0) { // in place: the array's own elements, not copies
      EXPECT_EQ(list.data(), rtl::VarArrayElements(c.Value).data());
    }
  }
}

} // namespace
