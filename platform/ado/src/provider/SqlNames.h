// The characters of a name in SQL text, for the providers that read a statement's text to find
// its parameters and statements: a name starts with a letter, '_' or a byte of a multi-byte
// UTF-8 character, and goes on with those and digits.
#pragma once

#include <cctype>

namespace ado::provider {

inline bool IdentStart(char C) noexcept {
  return std::isalpha(static_cast<unsigned char>(C)) || C == '_' ||
         static_cast<unsigned char>(C) >= 0x80;
}

inline bool IdentPart(char C) noexcept {
  return IdentStart(C) || std::isdigit(static_cast<unsigned char>(C));
}

} // namespace ado::provider
