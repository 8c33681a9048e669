// The PostgreSQL provider's reading of the family's SQL, on its own (no server): named
// parameters become numbered ones outside quotes, dollar quotes and comments, and the text's
// statements are counted; for ODBC, each becomes "?" and the statements' places are kept.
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

TEST(AdoPostgresSql, PositionalParametersNameTheirUsesAndStatementsTheirSpans) {
  const std::string sql = "INSERT INTO t VALUES (:a, ':b;', @b, :a);\n -- ; :c\n ; SELECT 1";
  const ado::postgres::TTranslatedSql out = ado::postgres::TranslateSql(sql, true);
  EXPECT_EQ(out.Sql, "INSERT INTO t VALUES (?, ':b;', ?, ?);\n -- ; :c\n ; SELECT 1");
  EXPECT_EQ(out.Names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(out.Uses, (std::vector<size_t>{0, 1, 0}));
  ASSERT_EQ(out.Spans.size(), 2u) << "the part of only a comment is no statement";
  const auto text = [&](size_t I) {
    return sql.substr(out.Spans[I].first, out.Spans[I].second - out.Spans[I].first);
  };
  EXPECT_EQ(text(0), "INSERT INTO t VALUES (:a, ':b;', @b, :a)");
  EXPECT_EQ(text(1), " SELECT 1");
}

} // namespace
