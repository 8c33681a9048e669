// The connection string's reader, and what it knows of the string's secrets (see
// ConnectionString.h). One scanner walks the string; the reader keeps its well-formed parts,
// the secret pieces and the display are made from the places of every part.
#include "ConnectionString.h"

#include <quorvel/ado/ADODB.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <utility>

namespace ado {

namespace {

constexpr std::string_view Blanks = " \t\r\n";

std::string_view Trim(std::string_view Text) {
  const size_t first = Text.find_first_not_of(Blanks);
  if (first == std::string_view::npos)
    return {};
  const size_t last = Text.find_last_not_of(Blanks);
  return Text.substr(first, last - first + 1);
}

// One part of a connection string, by its places in the text.
struct TPart {
  std::string_view Key;        // trimmed; for a part without '=', the whole part trimmed
  std::string Value;           // unquoted; empty for a part without '='
  size_t Begin = 0;            // the part's first byte
  size_t ValueBegin = 0;       // the value as written, its quotes included, starts here...
  size_t ValueEnd = 0;         // ...and ends here, its trailing blanks left out
  size_t End = 0;              // the ';' that ends the part, or the text's end
  bool HasValue = false;       // false for a part without '='
  const char* Fault = nullptr; // what is wrong with the part; null when it is well formed
};

// How a key is named in a message: quoted, unless it is password-like, whose name may hold the
// password itself ("Password S3cret=x").
std::string KeyForMessage(std::string_view Key) {
  return provider::IsSecretKey(Key) ? std::string("a password-like key") : rtl::Quoted(Key);
}

// True when Value holds the start of a password-like key ("...;Password=" with the ';'
// missing, or swallowed by a quote; spaces before the '=' too, "... Password = "), so that the
// value is another key's text.
bool RunsIntoSecretKey(std::string_view Value) {
  for (size_t equals = Value.find('='); equals != std::string_view::npos;
       equals = Value.find('=', equals + 1)) {
    std::string_view before = Value.substr(0, equals);
    while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
      before.remove_suffix(1);
    const size_t start = before.find_last_of(";\"' \t");
    if (provider::IsSecretKey(before.substr(start == std::string_view::npos ? 0 : start + 1)))
      return true;
  }
  return false;
}

// Calls Visit(const TPart&) for every part of Text, in order. A quote never closed ends the
// walk: its part runs to the end of the text.
template <typename TVisit> void ScanParts(std::string_view Text, TVisit&& Visit) {
  size_t at = 0;
  while (at < Text.size()) {
    TPart part;
    part.Begin = at;
    const size_t equals = Text.find('=', at);
    const size_t semicolon = Text.find(';', at);
    if (equals == std::string_view::npos ||
        (semicolon != std::string_view::npos && semicolon < equals)) {
      part.End = semicolon == std::string_view::npos ? Text.size() : semicolon;
      part.Key = Trim(Text.substr(at, part.End - at));
      part.ValueBegin = part.ValueEnd = part.End;
      Visit(std::as_const(part));
      at = part.End + 1;
      continue;
    }
    part.HasValue = true;
    part.Key = Trim(Text.substr(at, equals - at));
    size_t pos = equals + 1;
    while (pos < Text.size() && (Text[pos] == ' ' || Text[pos] == '\t'))
      ++pos;
    part.ValueBegin = pos;
    if (pos < Text.size() && (Text[pos] == '"' || Text[pos] == '\'')) {
      const char quote = Text[pos++];
      bool closed = false;
      while (pos < Text.size()) {
        if (Text[pos] == quote) {
          if (pos + 1 < Text.size() && Text[pos + 1] == quote) {
            part.Value.push_back(quote);
            pos += 2;
            continue;
          }
          ++pos;
          closed = true;
          break;
        }
        part.Value.push_back(Text[pos++]);
      }
      if (!closed) {
        part.ValueEnd = part.End = Text.size();
        part.Fault = "opens a quote that is never closed";
        Visit(std::as_const(part));
        return;
      }
      const size_t end = Text.find(';', pos);
      part.End = end == std::string_view::npos ? Text.size() : end;
      if (!Trim(Text.substr(pos, part.End - pos)).empty())
        part.Fault = "has text after its closing quote";
    } else {
      const size_t end = Text.find(';', pos);
      part.End = end == std::string_view::npos ? Text.size() : end;
      part.Value = std::string(Trim(Text.substr(pos, part.End - pos)));
    }
    const std::string_view written = Text.substr(part.ValueBegin, part.End - part.ValueBegin);
    part.ValueEnd = part.ValueBegin + Trim(written).size();
    if (part.Fault == nullptr && RunsIntoSecretKey(part.Value))
      part.Fault = "runs into a password-like key; is a ';' missing?";
    Visit(std::as_const(part));
    at = part.End + 1;
  }
}

// What follows the secret word of a password-like key ("hush" of "Password hush"), trimmed.
std::string_view KeyRemainder(std::string_view Key) {
  return Trim(Key.substr(provider::SecretWordEnd(Key)));
}

} // namespace

provider::TConnectionParams ParseConnectionString(std::string_view Text, std::string* Malformed) {
  std::vector<std::pair<std::string, std::string>> items;
  ScanParts(Text, [&](const TPart& Part) {
    if (!Part.HasValue)
      return;
    if (Part.Fault != nullptr) {
      if (Malformed != nullptr && Malformed->empty())
        *Malformed =
            "the connection string's value of " + KeyForMessage(Part.Key) + " " + Part.Fault;
      return;
    }
    items.emplace_back(std::string(Part.Key), Part.Value);
  });
  return provider::TConnectionParams(std::move(items));
}

std::vector<std::string> SecretPieces(std::string_view Text) {
  std::vector<std::string> pieces;
  auto add = [&](std::string_view Piece) {
    Piece = Trim(Piece);
    if (!Piece.empty())
      pieces.emplace_back(Piece);
  };
  // A written value, and the same without the quotes around it.
  auto addWritten = [&](std::string_view Written) {
    add(Written);
    while (!Written.empty() && (Written.front() == '"' || Written.front() == '\''))
      Written.remove_prefix(1);
    while (!Written.empty() && (Written.back() == '"' || Written.back() == '\''))
      Written.remove_suffix(1);
    add(Written);
  };
  // Whatever follows a secret word anywhere, up to the next ';': the rest of its part, and the
  // part's value alone. A secret word inside a value ("Data Source=/x pwd hush") may be a key
  // whose ';' is missing.
  for (size_t at = 0; at < Text.size();) {
    const size_t wordEnd = provider::SecretWordEnd(Text.substr(at));
    if (wordEnd == std::string_view::npos)
      break;
    const size_t from = at + wordEnd;
    const std::string_view rest =
        Text.substr(from, std::min(Text.find(';', from), Text.size()) - from);
    for (std::string_view piece : {rest, rest.substr(std::min(rest.find('='), rest.size()))}) {
      while (!piece.empty() && piece.front() == '=')
        piece = Trim(piece.substr(1));
      addWritten(piece);
    }
    at = from;
  }
  ScanParts(Text, [&](const TPart& Part) {
    const std::string_view written = Text.substr(Part.ValueBegin, Part.End - Part.ValueBegin);
    if (provider::IsSecretKey(Part.Key)) {
      add(KeyRemainder(Part.Key));
      add(Part.Value);
      addWritten(written);
    } else if (Part.Fault != nullptr) {
      addWritten(written);
    }
  });
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  return pieces;
}

std::string WithoutSecrets(std::string_view Message, const std::vector<std::string>& Pieces) {
  return provider::WithoutSecrets(Message, Pieces);
}

std::string ShownConnectionString(std::string_view Text) {
  std::string shown;
  size_t copied = 0; // Text is written to the display up to here
  ScanParts(Text, [&](const TPart& Part) {
    const size_t wordEnd = provider::SecretWordEnd(Part.Key);
    if (wordEnd != std::string_view::npos) {
      const size_t keyBegin = static_cast<size_t>(Part.Key.data() - Text.data());
      shown.append(Text.substr(copied, keyBegin + wordEnd - copied));
      if (Part.HasValue || !KeyRemainder(Part.Key).empty())
        shown.append(Part.HasValue ? "=***" : "***");
      copied = Part.End;
    } else if (Part.Fault != nullptr) {
      shown.append(Text.substr(copied, Part.ValueBegin - copied)).append("***");
      copied = Part.End;
    }
  });
  shown.append(Text.substr(std::min(copied, Text.size())));
  // A secret word inside a value ("Data Source=/x pwd hush") may be a key whose ';' is missing.
  return WithoutSecrets(shown, SecretPieces(Text));
}

} // namespace ado
