// The family's secret words and the message cleaner (see Secrets.h).
#include "provider/Secrets.h"

#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <array>

namespace ado::provider {

namespace {

// The secret words, in the upper case that keys and messages are compared in.
constexpr std::array<std::string_view, 4> SecretWords = {"PASSWORD", "PWD", "SECRET", "TOKEN"};

} // namespace

size_t SecretWordEnd(std::string_view Key) noexcept {
  const auto same = [](char A, char B) noexcept {
    return rtl::SameAsciiText(std::string_view(&A, 1), std::string_view(&B, 1));
  };
  size_t first = std::string_view::npos;
  size_t end = std::string_view::npos;
  for (std::string_view word : SecretWords) {
    const auto found = std::search(Key.begin(), Key.end(), word.begin(), word.end(), same);
    const auto at = static_cast<size_t>(found - Key.begin());
    if (found != Key.end() && at < first) {
      first = at;
      end = at + word.size();
    }
  }
  return end;
}

std::string WithoutSecrets(std::string_view Message, const std::vector<std::string>& Pieces) {
  if (Pieces.empty())
    return std::string(Message);
  // Mark every byte that belongs to a place of a piece, then write the message once.
  const std::string text = rtl::AsciiUpperCase(Message);
  std::vector<bool> hidden(text.size(), false);
  for (const std::string& piece : Pieces) {
    if (piece.empty())
      continue;
    const std::string upper = rtl::AsciiUpperCase(piece);
    size_t marked = 0; // the places of this piece are marked up to here
    for (size_t at = text.find(upper); at != std::string::npos; at = text.find(upper, at + 1)) {
      const size_t end = at + upper.size();
      std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(std::max(at, marked)),
                hidden.begin() + static_cast<std::ptrdiff_t>(end), true);
      marked = end;
    }
  }
  std::string shown;
  shown.reserve(Message.size());
  for (size_t i = 0; i < Message.size(); ++i) {
    if (!hidden[i]) {
      shown.push_back(Message[i]);
      continue;
    }
    shown.append("***");
    while (i + 1 < Message.size() && hidden[i + 1])
      ++i;
  }
  return shown;
}

} // namespace ado::provider
