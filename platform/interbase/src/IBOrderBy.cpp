// The ORDER BY reader: the tokens of a statement's text (over the engine's lexemes) and what
// they tell of its trailing ORDER BY, its top level and the relation it reads.
#include "IBOrderBy.h"

#include "IBSqlLexer.h"
#include <quorvel/interbase/IBQuery.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ib {

namespace {

// One token of SQL text for reading its trailing ORDER BY: a word (an unquoted identifier or
// keyword, in upper case, as the engine stores it), a quoted identifier (its name), or anything
// else (a literal, a number, a sign), at its depth of parentheses.
struct TSqlToken {
  enum class TKind : uint8_t { Word, Quoted, Other } Kind;
  std::string Text; // the word or the name; the sign for Other (literals: empty)
  int Depth;        // parentheses open around it
  size_t At;        // where it starts in the text
};

// The tokens of Sql, comments and blanks left out; false when a literal, quoted identifier or
// comment does not end, or a parenthesis does not match.
bool SqlTokens(std::string_view Sql, std::vector<TSqlToken>& Tokens) {
  using TKind = TSqlLexeme::TKind;
  TSqlLexer lexer(Sql);
  int depth = 0;
  for (TSqlLexeme l; lexer.Next(l);) {
    if (!l.Closed)
      return false;
    switch (l.Kind) {
    case TKind::Blank:
    case TKind::Comment:
      break;
    case TKind::Literal:
      Tokens.push_back({TSqlToken::TKind::Other, std::string(), depth, l.At});
      break;
    case TKind::Quoted:
      Tokens.push_back({TSqlToken::TKind::Quoted, Unquoted(Sql, l), depth, l.At});
      break;
    case TKind::Parameter:
      // The sign, then the name as a word.
      Tokens.push_back({TSqlToken::TKind::Other, ":", depth, l.At});
      Tokens.push_back({TSqlToken::TKind::Word,
                        UpperWord(Sql, {TKind::Word, l.At + 1, l.End, true}), depth, l.At + 1});
      break;
    case TKind::Word:
      Tokens.push_back({TSqlToken::TKind::Word, UpperWord(Sql, l), depth, l.At});
      break;
    case TKind::Sign: {
      const char c = Sql[l.At];
      if (c == ')' && --depth < 0)
        return false;
      Tokens.push_back(
          {TSqlToken::TKind::Other, std::string(1, c), c == ')' ? depth + 1 : depth, l.At});
      if (c == '(')
        ++depth;
      break;
    }
    }
  }
  return depth == 0;
}

bool IsWord(const TSqlToken& Token, std::string_view Word) {
  return Token.Kind == TSqlToken::TKind::Word && Token.Text == Word;
}

} // namespace

size_t KeyableOrderByAt(std::string_view Sql) {
  std::vector<TSqlToken> tokens;
  if (!SqlTokens(Sql, tokens) || tokens.empty() || !IsWord(tokens.front(), "SELECT"))
    return std::string_view::npos;
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (IsWord(t, "OVER"))
      return std::string_view::npos;
    if (t.Depth != 0)
      continue;
    for (const char* word : {"UNION", "FIRST", "SKIP", "ROWS", "OFFSET", "FETCH"})
      if (IsWord(t, word))
        return std::string_view::npos;
    if (i + 1 < tokens.size() && IsWord(t, "ORDER") && IsWord(tokens[i + 1], "BY"))
      at = t.At;
  }
  return at;
}

std::string SingleRelationOf(std::string_view Sql) {
  std::vector<TSqlToken> tokens;
  if (!SqlTokens(Sql, tokens))
    return std::string();
  size_t i = 0;
  while (i < tokens.size() && !(tokens[i].Depth == 0 && IsWord(tokens[i], "FROM")))
    ++i;
  if (++i >= tokens.size() || tokens[i].Kind == TSqlToken::TKind::Other)
    return std::string();
  const std::string relation = tokens[i++].Text;
  const auto ends = [&](size_t At) {
    if (At == tokens.size())
      return true;
    for (const char* word : {"WHERE", "GROUP", "HAVING", "PLAN", "ORDER"})
      if (IsWord(tokens[At], word))
        return true;
    return false;
  };
  if (i < tokens.size() && IsWord(tokens[i], "AS"))
    ++i;
  if (!ends(i) && tokens[i].Kind != TSqlToken::TKind::Other)
    ++i; // the alias
  return ends(i) ? relation : std::string();
}

std::vector<TIBOrderColumn> TrailingOrderBy(std::string_view Sql) {
  std::vector<TSqlToken> tokens;
  if (!SqlTokens(Sql, tokens))
    return {};
  // The last ORDER BY outside parentheses, in a statement that is one SELECT (no UNION).
  size_t at = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Depth != 0)
      continue;
    if (IsWord(tokens[i], "UNION"))
      return {};
    if (i + 1 < tokens.size() && IsWord(tokens[i], "ORDER") && IsWord(tokens[i + 1], "BY"))
      at = i + 2;
  }
  // NAME [ASC | ASCENDING | DESC | DESCENDING], ... up to the end (or a closing ';').
  std::vector<TIBOrderColumn> order;
  for (size_t i = at; i < tokens.size();) {
    const TSqlToken& name = tokens[i++];
    if (name.Kind == TSqlToken::TKind::Other || name.Text.empty())
      return {};
    TIBOrderColumn column{name.Text, false};
    if (i < tokens.size() && (IsWord(tokens[i], "ASC") || IsWord(tokens[i], "ASCENDING"))) {
      ++i;
    } else if (i < tokens.size() &&
               (IsWord(tokens[i], "DESC") || IsWord(tokens[i], "DESCENDING"))) {
      column.Descending = true;
      ++i;
    }
    order.push_back(std::move(column));
    if (i == tokens.size())
      break;
    if (tokens[i].Kind != TSqlToken::TKind::Other)
      return {};
    if (tokens[i].Text == ";" && i + 1 == tokens.size())
      break;
    if (tokens[i].Text != ",")
      return {};
    ++i;
    if (i == tokens.size())
      return {};
  }
  return order;
}

} // namespace ib
