// The lexemes of the engine's SQL text, as its own lexer splits them: blanks, comments, string
// literals (also q'{...}'), quoted identifiers, words, ":NAME" parameter places and single
// signs. Both readers of a statement's text (the parameter scan and the ORDER BY reader) walk
// these, so that they agree on where a literal, an identifier or a comment ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ib {

// One lexeme: its kind and where it lies in the text.
struct TSqlLexeme {
  enum class TKind : uint8_t {
    Blank,     // one space, tab, line feed, carriage return or form feed
    Comment,   // "--" to the end of the line (or the text), or "/*" to "*/"
    Literal,   // '...' with '' inside, or q'<...>' with its own closing sign
    Quoted,    // "..." with "" inside: an identifier
    Word,      // an unquoted identifier or keyword: a letter or '_', then those, digits or '$'
    Parameter, // ':' right before a word: a named parameter's place
    Sign,      // any other one character (a digit, a parenthesis, a comma, ...)
  };
  TKind Kind;
  size_t At;   // its first character
  size_t End;  // just past its last one
  bool Closed; // false for a literal, quoted identifier or block comment cut by the end of text
};

// Walks the lexemes of Sql from its start; the text must outlive the lexer.
class TSqlLexer {
public:
  explicit TSqlLexer(std::string_view Sql) noexcept : Sql_(Sql) {}
  // The next lexeme, or false at the end of the text.
  bool Next(TSqlLexeme& Out) noexcept;

private:
  std::string_view Sql_;
  size_t At_ = 0;
};

// Text in quotes (a Literal '...' or a Quoted "...") as it reads inside them: the quotes gone,
// each doubled quote made one. For a closed lexeme of one of those two kinds.
std::string Unquoted(std::string_view Sql, const TSqlLexeme& Lexeme);

// The word, in upper case as the engine stores it.
std::string UpperWord(std::string_view Sql, const TSqlLexeme& Lexeme);

} // namespace ib
