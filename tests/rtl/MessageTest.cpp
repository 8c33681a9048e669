// The message formatter: short text in brackets as it is; long text cut to a bounded prefix
// that never splits a UTF-8 sequence, with the whole length; control bytes made visible.
#include <quorvel/rtl/Message.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, ShortTextIsBracketedAsItIs) {
  struct Case {
    std::string Text, Expected;
  } const cases[] = {
      {"", "[]"},
      {"CUSTNO", "[CUSTNO]"},
      {"Müller, Karl", "[Müller, Karl]"},
      {"it's \"x\"", "[it's \"x\"]"},
      {std::string(rtl::kQuotedPrefixBytes, 'a'),
       "[" + std::string(rtl::kQuotedPrefixBytes, 'a') + "]"},
      {std::string("T\0x", 3), "[T\\x00x]"},
      {"a\nb\tc\x7F", "[a\\x0Ab\\x09c\\x7F]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rtl::Quoted(c.Text), c.Expected) << c.Expected;
}

TEST(Quoted, LongTextShowsABoundedPrefixAndItsLength) {
  const std::string huge(64u << 20, 'x'); // 64 MiB
  const std::string message = rtl::Quoted(huge);
  EXPECT_EQ(message, "[" + std::string(rtl::kQuotedPrefixBytes, 'x') + "...] (67108864 bytes)");

  const std::string oneOver(rtl::kQuotedPrefixBytes + 1, 'y');
  EXPECT_EQ(rtl::Quoted(oneOver), "[" + std::string(rtl::kQuotedPrefixBytes, 'y') + "...] (" +
                                      std::to_string(oneOver.size()) + " bytes)");
}

TEST(Quoted, TheCutNeverSplitsAUtf8Sequence) {
  // Each multi-byte character placed so that the bound falls inside it, at every offset.
  const std::string characters[] = {"ß", "€", "😀"};
  for (const std::string& ch : characters)
    for (size_t offset = 1; offset < ch.size(); ++offset) {
      const size_t before = rtl::kQuotedPrefixBytes - offset;
      const std::string text = std::string(before, 'a') + ch + std::string(10, 'b');
      const std::string expected =
          "[" + std::string(before, 'a') + "...] (" + std::to_string(text.size()) + " bytes)";
      EXPECT_EQ(rtl::Quoted(text), expected) << ch << " offset " << offset;
    }
  // A character that ends exactly at the bound is kept whole.
  const std::string fits = std::string(rtl::kQuotedPrefixBytes - 2, 'a') + "ß" + "zz";
  EXPECT_EQ(rtl::Quoted(fits).substr(0, rtl::kQuotedPrefixBytes + 1),
            "[" + std::string(rtl::kQuotedPrefixBytes - 2, 'a') + "ß");
  // Stray continuation bytes are not text: the cut falls at the bound.
  const std::string stray(rtl::kQuotedPrefixBytes + 8, '\x80');
  EXPECT_EQ(rtl::Quoted(stray), "[" + stray.substr(0, rtl::kQuotedPrefixBytes) + "...] (" +
                                    std::to_string(stray.size()) + " bytes)");
}

} // namespace
