// The family's secret words and the message cleaner (see Secrets.h).
#include "provider/Secrets.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ado::provider {

namespace {

constexpr std::array<std::string_view, 4> SecretWords = {"password", "pwd", "secret", "token"};

char Lower(char C) noexcept {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
}

std::string Lowered(std::string_view Text) {
  std::string lower(Text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

} // namespace

size_t SecretWordEnd(std::string_view Key) noexcept {
  size_t first = std::string_view::npos;
  size_t end = std::string_view::npos;
  for (std::string_view word : SecretWords) {
    const auto found = std::search(Key.begin(), Key.end(), word.begin(), word.end(),
                                   [](char A, char B) { return Lower(A) == B; });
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
  const std::string text = Lowered(Message);
  std::vector<bool> hidden(text.size(), false);
  for (const std::string& piece : Pieces) {
    if (piece.empty())
      continue;
    const std::string lower = Lowered(piece);
    size_t marked = 0; // the places of this piece are marked up to here
    for (size_t at = text.find(lower); at != std::string::npos; at = text.find(lower, at + 1)) {
      const size_t end = at + lower.size();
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
