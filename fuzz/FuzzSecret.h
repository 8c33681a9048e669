// A marker secret planted among a fuzzer's bytes, and the check that no message shows it: the
// parsers' targets build their text as fuzzer bytes, a password-like key with the marker as its
// value, more fuzzer bytes; whatever the text around it does to the parsing, the marker never
// appears in any message (compared without case: a reader may fold a name to lower case).
#pragma once

#include "FuzzInput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qvfuzz {

inline constexpr std::string_view SecretMarker = "QvSecretMarker";

// Where Text holds the marker, without case, from At on; npos for nowhere.
inline size_t FindMarker(std::string_view Text, size_t At = 0) {
  const auto same = [](char A, char B) {
    return std::tolower(static_cast<unsigned char>(A)) ==
           std::tolower(static_cast<unsigned char>(B));
  };
  const auto found = std::search(Text.begin() + static_cast<std::ptrdiff_t>(At), Text.end(),
                                 SecretMarker.begin(), SecretMarker.end(), same);
  return found == Text.end() ? std::string_view::npos : static_cast<size_t>(found - Text.begin());
}

// The text: one byte picks the key among Keys, one the separator among Separators, one where
// in the rest of the input the planted piece goes. A copy of the marker the fuzzer's own bytes
// hold (it learns it soon) is defaced, so that the marker stands for the planted secret alone.
inline std::string PlantSecret(TInput& In, std::initializer_list<std::string_view> Keys,
                               std::initializer_list<std::string_view> Separators) {
  const std::string_view key = Keys.begin()[In.Byte() % Keys.size()];
  const std::string_view separator = Separators.begin()[In.Byte() % Separators.size()];
  const uint8_t where = In.Byte();
  std::string rest(In.Rest());
  for (size_t at = FindMarker(rest); at != std::string::npos; at = FindMarker(rest, at + 1))
    rest[at] = '#';
  const size_t at = rest.empty() ? 0 : where % (rest.size() + 1);
  std::string text = rest.substr(0, at);
  text.append(key).append(separator).append(SecretMarker).append(rest.substr(at));
  return text;
}

// Aborts when Text shows the marker, printing it.
inline void CheckHidden(std::string_view Text) {
  if (FindMarker(Text) != std::string_view::npos) {
    std::fprintf(stderr, "the marker shows in: %.*s\n", static_cast<int>(Text.size()), Text.data());
    std::abort();
  }
}

} // namespace qvfuzz
