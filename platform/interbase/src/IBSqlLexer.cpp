// The engine's SQL lexemes (see IBSqlLexer.h).
#include "IBSqlLexer.h"

#include <quorvel/rtl/Strings.h>

namespace ib {

namespace {

bool IsIdentifierStart(char C) noexcept {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

bool IsIdentifierChar(char C) noexcept {
  return IsIdentifierStart(C) || (C >= '0' && C <= '9') || C == '$';
}

bool IsBlank(char C) noexcept {
  return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f';
}

// The closing delimiter of a q'<...>' literal opened with Open.
char QuoteCloser(char Open) noexcept {
  switch (Open) {
  case '(':
    return ')';
  case '[':
    return ']';
  case '{':
    return '}';
  case '<':
    return '>';
  default:
    return Open;
  }
}

} // namespace

bool TSqlLexer::Next(TSqlLexeme& Out) noexcept {
  const std::string_view sql = Sql_;
  const size_t n = sql.size();
  const size_t i = At_;
  if (i >= n)
    return false;
  const char c = sql[i];
  const char next = i + 1 < n ? sql[i + 1] : '\0';
  using TKind = TSqlLexeme::TKind;
  Out = {TKind::Sign, i, i + 1, true};
  // Runs the lexeme through the first End found from From on, or to the end of the text.
  const auto through = [&](size_t From, std::string_view End) {
    const size_t found = sql.find(End, From);
    Out.Closed = found != std::string_view::npos;
    Out.End = Out.Closed ? found + End.size() : n;
  };
  if (IsBlank(c)) {
    Out.Kind = TKind::Blank;
  } else if (c == '-' && next == '-') {
    Out.Kind = TKind::Comment;
    through(i + 2, "\n");
    Out.Closed = true; // a line comment may end with the text
  } else if (c == '/' && next == '*') {
    Out.Kind = TKind::Comment;
    through(i + 2, "*/");
  } else if (c == '\'' || c == '"') {
    // A doubled quote inside is part of the text: the scan goes on after it.
    Out.Kind = c == '"' ? TKind::Quoted : TKind::Literal;
    size_t j = i + 1;
    while (j < n && !(sql[j] == c && (j + 1 >= n || sql[j + 1] != c)))
      j += sql[j] == c ? 2 : 1;
    Out.Closed = j < n;
    Out.End = Out.Closed ? j + 1 : n;
  } else if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < n &&
             (i == 0 || !IsIdentifierChar(sql[i - 1]))) {
    Out.Kind = TKind::Literal;
    const char closer[] = {QuoteCloser(sql[i + 2]), '\'', '\0'};
    through(i + 3, closer);
  } else if (IsIdentifierStart(c) || (c == ':' && IsIdentifierStart(next))) {
    Out.Kind = c == ':' ? TKind::Parameter : TKind::Word;
    size_t j = i + 1;
    while (j < n && IsIdentifierChar(sql[j]))
      ++j;
    Out.End = j;
  }
  At_ = Out.End;
  return true;
}

std::string Unquoted(std::string_view Sql, const TSqlLexeme& Lexeme) {
  const char quote = Sql[Lexeme.At];
  std::string text;
  for (size_t j = Lexeme.At + 1; j + 1 < Lexeme.End; ++j) {
    text += Sql[j];
    j += Sql[j] == quote ? 1 : 0;
  }
  return text;
}

std::string UpperWord(std::string_view Sql, const TSqlLexeme& Lexeme) {
  return rtl::AsciiUpperCase(Sql.substr(Lexeme.At, Lexeme.End - Lexeme.At));
}

} // namespace ib
