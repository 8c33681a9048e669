// The connection string's reader on its own: the keys and values it reads, and what it says of
// a malformed part (the key, never a value, never a password-like key's name).
#include "ConnectionString.h"

#include <gtest/gtest.h>

namespace ado::test {
namespace {

using TItems = std::vector<std::pair<std::string, std::string>>;

TEST(AdoConnectionString, ReadsKeysAndValuesAndNamesOnlyTheKeyOfAMalformedPart) {
  struct TCase {
    const char* Text;
    TItems Items;
    const char* Malformed; // "" for none
  } cases[] = {
      {"", {}, ""},
      {" a = 1 ;b=' x ';c=\"q\"\"d\";;noequals;", {{"a", "1"}, {"b", " x "}, {"c", "q\"d"}}, ""},
      {"a=\"x;y\";b=2", {{"a", "x;y"}, {"b", "2"}}, ""},
      {"a=1;b=\"open",
       {{"a", "1"}},
       "the connection string's value of [b] opens a quote that is never closed"},
      {"a='x'y;b=2",
       {{"b", "2"}},
       "the connection string's value of [a] has text after its closing quote"},
      {"Data Source=/x Password = hush",
       {},
       "the connection string's value of [Data Source] runs into a password-like key; is a ';' "
       "missing?"},
      {"Password hush=\"x",
       {},
       "the connection string's value of a password-like key opens a quote that is never "
       "closed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string malformed;
    EXPECT_EQ(ParseConnectionString(c.Text, &malformed).Items(), c.Items);
    EXPECT_EQ(malformed, c.Malformed);
  }
}

TEST(AdoConnectionString, ClearsAMessageOfEveryPieceThatMayBeASecret) {
  const std::string text = "Data Source=/x/a.db;Password=hush;Token = 'tok'";
  EXPECT_EQ(WithoutSecrets("[/x/a.db] hush tok", SecretPieces(text)), "[/x/a.db] *** ***");
}

} // namespace
} // namespace ado::test
