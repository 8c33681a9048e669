// The PostgreSQL provider's reading of the family's SQL, on its own (no server): named
// parameters become numbered ones outside quotes, dollar quotes and comments, and the text's
// statements are counted.
#include "postgres/Provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AdoPostgresSql, NamedParametersBecomeNumberedOnesOutsideQuotesAndComments) {
  struct TCase {
    const char* In;
    const char* Out;
    std::vector<std::string> Names;
    int Statements;
  };
  const TCase cases[] = {
      {"SELECT :a, :b, :a", "SELECT $1, $2, $1", {"a", "b"}, 1},
      {"SELECT x::int FROM t WHERE y = @Id", "SELECT x::int FROM t WHERE y = $1", {"Id"}, 1},
      {"SELECT ':a', \":b\", E'\\':c', $$ :d $$, $q$ ; $q$ -- :e\n",
       "SELECT ':a', \":b\", E'\\':c', $$ :d $$, $q$ ; $q$ -- :e\n",
       {},
       1},
      {"SELECT /* :a /* nested */ ; */ 1;", "SELECT /* :a /* nested */ ; */ 1;", {}, 1},
      {"SELECT $1, @ -2", "SELECT $1, @ -2", {}, 1},
      {"SELECT 1; DROP TABLE t", "SELECT 1; DROP TABLE t", {}, 2},
      {" ; -- nothing\n", " ; -- nothing\n", {}, 0},
  };
  for (const TCase& c : cases) {
    const ado::postgres::TTranslatedSql out = ado::postgres::TranslateSql(c.In);
    EXPECT_EQ(out.Sql, c.Out);
    EXPECT_EQ(out.Names, c.Names) << c.In;
    EXPECT_EQ(out.Statements, c.Statements) << c.In;
  }
}

} // namespace
