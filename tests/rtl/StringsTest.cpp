// Text without case by Unicode full case folding: the German sharp s, the Turkish dotless and
// dotted i (which default folding keeps apart from i), Greek final sigma, and the order of
// folded text.
#include <quorvel/rtl/Strings.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct TSameTextCase {
  const char* A;
  const char* B;
  bool Same;
};

TEST(Strings, SameTextFollowsFullCaseFolding) {
  const TSameTextCase cases[] = {
      {"abc", "ABC", true},
      {"a-b_1", "A-B_1", true},
      {"abc", "abd", false},
      {"abc", "abc ", false},
      {"", "", true},
      {"Straße", "STRASSE", true}, // ß folds to ss
      {"straße", "strasse", true},
      {"ẞ", "ss", true}, // capital sharp s
      {"Straße", "STRASE", false},
      {"ı", "i", false}, // dotless i stays its own letter
      {"ı", "I", false},
      {"İ", "i", false}, // dotted capital I folds to i + combining dot
      {"İ", "i\u0307", true},
      {"ISTANBUL", "ıstanbul", false},
      {"ς", "σ", true}, // final sigma folds to sigma
      {"Σ", "ς", true},
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευς", true},
      {"Ǆ", "ǆ", true}, // the title-case digraph family
      {"ǅ", "ǆ", true},
      {"Ä", "ä", true},
      {"Ä", "a", false},
      {"ﬁ", "FI", true}, // the ligature folds to its letters
      {"Ω", "ω", true},
      {"ДОМ", "дом", true},
  };
  for (const TSameTextCase& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
    EXPECT_EQ(rtl::SameText(c.A, c.B), c.Same);
    EXPECT_EQ(rtl::SameText(c.B, c.A), c.Same);
    EXPECT_EQ(rtl::CompareText(c.A, c.B) == 0, c.Same);
  }
}

TEST(Strings, FoldCaseGivesTheFoldedForm) {
  EXPECT_EQ(rtl::FoldCase("Straße"), "strasse");
  EXPECT_EQ(rtl::FoldCase("ΣΊΣΥΦΟΣ"), "σίσυφοσ");
  EXPECT_EQ(rtl::FoldCase("ı"), "ı");
  EXPECT_EQ(rtl::FoldCase("MiXeD 42"), "mixed 42");
  EXPECT_EQ(rtl::FoldCase("already folded"), "already folded");
  EXPECT_EQ(rtl::FoldCase("\xff"), "\xEF\xBF\xBD"); // ill-formed bytes become U+FFFD
  EXPECT_EQ(rtl::FoldCase(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(rtl::FoldCase(std::string("Ä\0B", 4)), std::string("ä\0b", 4));
}

TEST(Strings, FoldCaseGrowsPastTheTextItFolds) {
  std::string ligatures;
  std::string letters;
  for (int i = 0; i < 200; ++i) {
    ligatures += "ﬃΐ"; // each folds to three code points
    letters += "ffi\u03B9\u0308\u0301";
  }
  EXPECT_EQ(rtl::FoldCase(ligatures), letters);
}

TEST(Strings, CompareTextOrdersTheFoldedForms) {
  EXPECT_LT(rtl::CompareText("apple", "Banana"), 0); // bytewise "B" < "a", folded a < b
  EXPECT_GT(rtl::CompareText("Banana", "apple"), 0);
  EXPECT_LT(rtl::CompareText("STRASSE", "straßen"), 0);
  EXPECT_EQ(rtl::CompareText("STRASSE", "straße"), 0);
  EXPECT_LT(rtl::CompareText("a", "ab"), 0);
  EXPECT_GT(rtl::CompareText("é", "Z"), 0); // by code point after folding
  for (int c : {rtl::CompareText("b", "a"), rtl::CompareText("zz", "a")})
    EXPECT_EQ(c, 1); // a sign, not a distance
}

struct TWidthCase {
  const char* Text;
  size_t Width;
};

TEST(Strings, TextWidthCountsTerminalColumns) {
  const TWidthCase cases[] = {
      {"", 0},
      {"LAST_NAME", 9},
      {"a\tb\x7f", 2},           // ASCII's controls take no column
      {"Müller", 6},             // precomposed
      {"Mu\u0308ller", 6},       // a combining mark takes none
      {"東京", 4},               // wide
      {"ＡＢ", 4},               // fullwidth
      {"\u1100\u1161\u11A8", 2}, // a Hangul syllable of jamo: the vowel and final join
      {"a\u200Bb", 2},           // a format character
      {"\xff\xfe", 2},           // each byte that is no UTF-8 counts as one
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(rtl::TextWidth(c.Text), c.Width);
  }
}

TEST(Strings, InvalidUtf8OffsetFindsTheFirstBadSequence) {
  EXPECT_EQ(rtl::InvalidUtf8Offset(""), std::string_view::npos);
  EXPECT_EQ(rtl::InvalidUtf8Offset("Müller 東京"), std::string_view::npos);
  EXPECT_EQ(rtl::InvalidUtf8Offset("ab\xff"
                                   "c"),
            2u);
  EXPECT_EQ(rtl::InvalidUtf8Offset("Mü\xc3"), 3u);        // cut short
  EXPECT_EQ(rtl::InvalidUtf8Offset("a\xc0\xaf"), 1u);     // overlong
  EXPECT_EQ(rtl::InvalidUtf8Offset("a\xed\xa0\x80"), 1u); // a surrogate
}

TEST(Strings, AsciiUpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(rtl::AsciiUpperCase("qvibfindpanel_1"), "QVIBFINDPANEL_1");
  EXPECT_EQ(rtl::AsciiUpperCase("straße ä"), "STRAßE ä");
}

} // namespace
