// The connection string's reader on its own: the keys and values it reads, and what it says of
// a malformed part (the key, never a value, never a password-like key's name).
#include "ConnectionString.h"

#include <quorvel/ado/ADODB.h>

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

// Strings as people write them: spaces around '=', either quote, doubled quotes, ';' inside
// quotes, keys in any case. The display keeps every other key and hides each secret whole, as
// written and as read; an engine's message that echoes any form of it is cleared of it.
TEST(AdoConnectionString, NoSecretShowsInTheDisplayOrInAMessageHowEverItIsWritten) {
  struct TCase {
    std::string Text;
    std::string Shown;
    std::vector<std::string> Secrets;   // every form a message might echo
    std::vector<std::string> Fragments; // what a split at a quoted ';' would show
  } cases[] = {
      {"Provider=PostgreSQL;Host=h;Password=\"se;cret\"",
       "Provider=PostgreSQL;Host=h;Password=***",
       {"se;cret"},
       {"cret"}},
      {"Password = PgPw5519zk ;Database=d", "Password=***;Database=d", {"PgPw5519zk"}, {}},
      {"Host=h;Password=\"Ab;c\"\"d'e Zq81\";User ID=u",
       "Host=h;Password=***;User ID=u",
       {"Ab;c\"d'e Zq81", "\"Ab;c\"\"d'e Zq81\""},
       {"Zq81"}},
      {"Password='Ab;c''d\"e Zq81'",
       "Password=***",
       {"Ab;c'd\"e Zq81", "Ab;c''d\"e Zq81"},
       {"Zq81"}},
      {"Auth Token=tok123;User Secret=s3x;PWD=p9w;pAsSwOrD=q7q",
       "Auth Token=***;User Secret=***;PWD=***;pAsSwOrD=***",
       {"tok123", "s3x", "p9w", "q7q"},
       {}},
      {"Data Source=/x Password = hush", "Data Source=***", {"hush"}, {}},
      {"a=1;b=\"open Password=hush", "a=1;b=***", {"hush"}, {}},
      {"Password hush=x;Host=h", "Password=***;Host=h", {"hush"}, {}},
      {"Password hush;Host=h", "Password***;Host=h", {"hush"}, {}},
      {"Provider=SQLite;Data Source=/tmp/a.db", "Provider=SQLite;Data Source=/tmp/a.db", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string shown = ShownConnectionString(c.Text);
    EXPECT_EQ(shown, c.Shown);
    const std::vector<std::string> pieces = SecretPieces(c.Text);
    for (const std::string& fragment : c.Fragments)
      EXPECT_EQ(shown.find(fragment), std::string::npos) << fragment;
    for (const std::string& secret : c.Secrets) {
      EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
      const std::string message = WithoutSecrets("failed for [" + secret + "]", pieces);
      EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
  }
}

// Secrets that share letters with the mask, and many of them: each place is masked once, the
// mask itself is never searched again, and the message grows by at most the mask per place.
TEST(AdoConnectionString, MaskingEndsAndGrowsNoMoreThanTheMaskPerPlace) {
  for (const char* password : {"*", "**", "***", "*a*"}) {
    SCOPED_TRACE(password);
    std::string text;
    for (int key = 1; key <= 8; ++key)
      text += "Password" + std::to_string(key) + "=" + password + ";Token" + std::to_string(key) +
              "=" + password + ";";
    const std::string message = "user \"qv" + std::string(password) + "\" failed: *a**";
    const std::string cleared = WithoutSecrets(message, SecretPieces(text));
    EXPECT_LE(cleared.size(), 3 * message.size()) << cleared;
  }
  EXPECT_EQ(WithoutSecrets("a*b**c", {"*"}), "a***b***c");
  EXPECT_EQ(WithoutSecrets("qv*a* *a**", {"*a*"}), "qv*** ****");
  EXPECT_EQ(WithoutSecrets("xsecretx SECRET", {"secret", "cret"}), "x***x ***");
}

} // namespace
} // namespace ado::test
