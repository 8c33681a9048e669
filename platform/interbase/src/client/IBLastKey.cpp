// The far end of an index's keys by probes: integers by halves, text character by character.
#include "IBLastKey.h"

#include <algorithm>

namespace ib::client {

namespace {

// Characters are searched by their place among the Unicode scalar values (the code points less
// the surrogates, which no text holds): 1 for U+0001 up to MaxPlace for U+10FFFF; 0 stands for
// no character.
constexpr uint32_t SurrogateFirst = 0xD800;
constexpr uint32_t Surrogates = 0x800;
constexpr uint32_t MaxPlace = 0x10FFFF - Surrogates;

uint32_t PlaceOf(uint32_t CodePoint) noexcept {
  return CodePoint < SurrogateFirst ? CodePoint : CodePoint - Surrogates;
}

uint32_t CodePointAt(uint32_t Place) noexcept {
  return Place < SurrogateFirst ? Place : Place + Surrogates;
}

void AppendUtf8(std::string& Text, uint32_t CodePoint) {
  const auto byte = [&](uint32_t B) { Text.push_back(static_cast<char>(B)); };
  if (CodePoint < 0x80) {
    byte(CodePoint);
  } else if (CodePoint < 0x800) {
    byte(0xC0 | (CodePoint >> 6));
    byte(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    byte(0xE0 | (CodePoint >> 12));
    byte(0x80 | ((CodePoint >> 6) & 0x3F));
    byte(0x80 | (CodePoint & 0x3F));
  } else {
    byte(0xF0 | (CodePoint >> 18));
    byte(0x80 | ((CodePoint >> 12) & 0x3F));
    byte(0x80 | ((CodePoint >> 6) & 0x3F));
    byte(0x80 | (CodePoint & 0x3F));
  }
}

// The place of the character of Text that starts at byte At and its length in bytes; false
// where no character starts there (the text ends, or its bytes are not UTF-8).
bool CharacterAt(const std::string& Text, size_t At, uint32_t& Place, size_t& Length) noexcept {
  if (At >= Text.size())
    return false;
  const auto b = static_cast<unsigned char>(Text[At]);
  uint32_t code = 0;
  if (b < 0x80)
    code = b, Length = 1;
  else if ((b & 0xE0) == 0xC0)
    code = b & 0x1F, Length = 2;
  else if ((b & 0xF0) == 0xE0)
    code = b & 0x0F, Length = 3;
  else if ((b & 0xF8) == 0xF0)
    code = b & 0x07, Length = 4;
  else
    return false;
  if (At + Length > Text.size())
    return false;
  for (size_t i = 1; i < Length; ++i) {
    const auto c = static_cast<unsigned char>(Text[At + i]);
    if ((c & 0xC0) != 0x80)
      return false;
    code = (code << 6) | (c & 0x3F);
  }
  if (code == 0 || code > 0x10FFFF ||
      (code >= SurrogateFirst && code < SurrogateFirst + Surrogates))
    return false;
  Place = PlaceOf(code);
  return true;
}

// The longest prefix of A and B that ends between characters.
std::string CommonPrefix(const std::string& A, const std::string& B) {
  size_t at = 0;
  for (uint32_t place = 0; at < std::min(A.size(), B.size());) {
    size_t length = 0;
    if (!CharacterAt(A, at, place, length) || B.compare(at, length, A, at, length) != 0)
      break;
    at += length;
  }
  return A.substr(0, at);
}

} // namespace

int64_t FarIntegerKey(int64_t Best, int64_t Top,
                      const std::function<std::optional<int64_t>(int64_t Guess)>& AtOrBeyond) {
  // Best: a key held; no key held lies beyond Top.
  while (Best < Top) {
    const uint64_t span = static_cast<uint64_t>(Top) - static_cast<uint64_t>(Best);
    const auto mid = static_cast<int64_t>(static_cast<uint64_t>(Best) + (span - 1) / 2 + 1);
    if (const std::optional<int64_t> found = AtOrBeyond(mid))
      Best = std::max(*found, mid);
    else
      Top = mid - 1;
  }
  return Best;
}

std::optional<std::string>
LastTextKey(const std::function<std::optional<std::string>(const std::optional<std::string>& Best,
                                                           const std::string& Guess)>& After) {
  // Prefix: the characters of the last key known so far, as the code points order them; Best:
  // the greatest key found, which starts with Prefix. At each place the next character is
  // searched between Low (Best's there, 0 for none) and High: steps doubling from Low until a
  // probe finds nothing, then halves. A key found that does not continue Prefix (the
  // collation orders otherwise) starts the search again from what the two share. A probe that
  // asks only for a key after Best and finds none is the proof that Best is the last.
  std::optional<std::string> best;
  std::string prefix;
  size_t probes = 0;
  while (probes < LastTextKeyProbes) {
    if (best && best->compare(0, prefix.size(), prefix) != 0)
      prefix = CommonPrefix(prefix, *best);
    uint32_t low = 0, high = MaxPlace, step = 1;
    size_t length = 0;
    if (best && best->size() > prefix.size() && !CharacterAt(*best, prefix.size(), low, length))
      return std::nullopt; // not UTF-8: the search cannot guess on
    bool bounded = false, restart = false;
    while (low < high && !restart) {
      if (probes++ == LastTextKeyProbes)
        return std::nullopt;
      const uint32_t mid =
          bounded ? low + (high - low + 1) / 2 : std::min<uint64_t>(high, uint64_t{low} + step);
      step = step > MaxPlace ? step : step * 2;
      // Where Best is Prefix (and spaces, which the engine pads text with), only after Best:
      // its proof, or the next key.
      std::string guess = prefix;
      if (best && best->find_first_not_of(' ', prefix.size()) == std::string::npos)
        guess = *best;
      else
        AppendUtf8(guess, CodePointAt(mid));
      const std::optional<std::string> found = After(best, guess);
      if (!found) {
        if (best && guess == *best)
          return best;
        high = mid - 1;
        bounded = true;
        continue;
      }
      best = found;
      uint32_t place = 0;
      if (best->compare(0, prefix.size(), prefix) != 0 ||
          !CharacterAt(*best, prefix.size(), place, length)) {
        restart = true;
        continue;
      }
      low = std::max(place, mid);
    }
    if (restart)
      continue;
    if (low == 0) {
      if (!best)
        return std::nullopt; // no key at or after the least guess
      prefix = CommonPrefix(prefix, *best);
      continue;
    }
    AppendUtf8(prefix, CodePointAt(low));
  }
  return std::nullopt;
}

} // namespace ib::client
