// The far end of an index's keys by probes: integers by halves, text character by character.
#include "IBLastKey.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>
#include <utility>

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
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, CodePoint);
  Text.append(bytes, static_cast<size_t>(length));
}

// The place of the character of Text that starts at byte At and its length in bytes; false
// where no character starts there (the text ends, or its bytes are not UTF-8) or it is NUL.
bool CharacterAt(const std::string& Text, size_t At, uint32_t& Place, size_t& Length) noexcept {
  if (At >= Text.size())
    return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Text.data());
  auto next = static_cast<int32_t>(At);
  UChar32 code = 0;
  U8_NEXT(bytes, next, static_cast<int32_t>(Text.size()), code);
  if (code <= 0)
    return false;
  Place = PlaceOf(static_cast<uint32_t>(code));
  Length = static_cast<size_t>(next) - At;
  return true;
}

// The characters of the letters' alphabet (TTextOrder::Letters): digits, then the Latin
// letters without case, then the code points from the Greek letters on.
constexpr uint32_t Digits = 10, Letters = 26, FirstAbove = 0x370;
constexpr uint32_t MaxLetterPlace = Digits + Letters + (MaxPlace - FirstAbove + 1);

// Text of the character at Place of the alphabet of Order.
std::string CharacterOf(uint32_t Place, TTextOrder Order) {
  uint32_t code = 0;
  if (Order == TTextOrder::CodePoints)
    code = CodePointAt(Place);
  else if (Place <= Digits)
    code = '0' + Place - 1;
  else if (Place <= Digits + Letters)
    code = 'a' + Place - Digits - 1;
  else
    code = CodePointAt(FirstAbove + Place - Digits - Letters - 1);
  std::string text;
  AppendUtf8(text, code);
  return text;
}

// The place in the alphabet of Order from which the next character's search may start, for the
// character of Key at byte At: its own (the letters': a digit's, a Latin letter's of either
// case), which a key that holds it reaches; 0 where there is none.
uint32_t SearchPlace(const std::string& Key, size_t At, TTextOrder Order) noexcept {
  uint32_t place = 0;
  size_t length = 0;
  if (!CharacterAt(Key, At, place, length))
    return 0;
  if (Order == TTextOrder::CodePoints)
    return place;
  if (place >= '0' && place <= '9')
    return place - '0' + 1;
  if (place >= 'a' && place <= 'z')
    return place - 'a' + Digits + 1;
  if (place >= 'A' && place <= 'Z')
    return place - 'A' + Digits + 1;
  return 0;
}

// The last place of the class of characters (digits, letters of one case; the letters' of
// either case) of Place in the alphabet of Order; 0 for none.
uint32_t ClassEnd(uint32_t Place, TTextOrder Order) noexcept {
  if (Order == TTextOrder::Letters)
    return Place == 0                  ? 0
           : Place <= Digits           ? Digits
           : Place <= Digits + Letters ? Digits + Letters
                                       : 0;
  for (const auto& [first, last] :
       {std::pair<uint32_t, uint32_t>{'0', '9'}, {'A', 'Z'}, {'a', 'z'}})
    if (Place >= first && Place <= last)
      return last;
  return 0;
}

// The characters of Text, counted.
size_t Characters(const std::string& Text) noexcept {
  size_t n = 0;
  for (const char c : Text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The first Count characters of Text, in Prefix; false where it has fewer or is not UTF-8.
bool CharactersOf(const std::string& Text, size_t Count, std::string& Prefix) {
  size_t at = 0;
  for (size_t n = 0; n < Count; ++n) {
    uint32_t place = 0;
    size_t length = 0;
    if (!CharacterAt(Text, at, place, length))
      return false;
    at += length;
  }
  Prefix = Text.substr(0, at);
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

std::optional<std::string> LastTextKey(
    const std::function<std::optional<std::string>(const std::string& Key, bool After)>& Probe,
    TTextOrder Order) {
  // Best: the last key found; Prefix: its first Count characters, those of the last key as far
  // as the search has come. At each place the next character is searched between Low and High
  // (places in the order's alphabet): steps doubling from Low until a probe finds nothing, then
  // halves; the key a probe finds is the new Best, and the place's character is then Best's.
  // Where Best holds nothing past Prefix but spaces (which the engine pads text with), the
  // probe asks for a key after Best: none is the proof that Best is the last.
  const bool codePoints = Order == TTextOrder::CodePoints;
  const uint32_t top = codePoints ? MaxPlace : MaxLetterPlace;
  std::optional<std::string> best;
  std::string prefix;
  size_t count = 0, probes = 0;
  // Starts the search over at the characters Best shares with Prefix.
  const auto share = [&] {
    prefix = CommonPrefix(prefix, *best);
    count = Characters(prefix);
  };
  while (probes < LastTextKeyProbes) {
    uint32_t low = 0, high = top, step = 1;
    bool bounded = false, restart = false;
    if (best)
      low = SearchPlace(*best, prefix.size(), Order);
    // Where Best's character is a digit or a letter, the first guesses are past its class, its
    // class's last and the next one: in a key of numbers or words the last characters are
    // mostly the first or the last of their class.
    const uint32_t edge = ClassEnd(low, Order);
    const uint32_t planned[] = {edge + 1, edge, low + 1};
    size_t plan = edge > 0 ? 0 : std::size(planned);
    while (low < high && !restart) {
      if (probes++ == LastTextKeyProbes)
        return std::nullopt;
      while (plan < std::size(planned) && (planned[plan] <= low || planned[plan] > high))
        ++plan;
      uint32_t mid = 0;
      if (plan < std::size(planned)) {
        mid = planned[plan++];
      } else {
        mid = bounded ? low + (high - low + 1) / 2 : std::min<uint64_t>(high, uint64_t{low} + step);
        step = step > top ? step : step * 2;
      }
      const bool proof = best && best->compare(0, prefix.size(), prefix) == 0 &&
                         best->find_first_not_of(' ', prefix.size()) == std::string::npos;
      const std::optional<std::string> found =
          proof ? Probe(*best, true) : Probe(prefix + CharacterOf(mid, Order), false);
      if (!found && proof)
        return best;
      if (!found) {
        high = mid - 1;
        bounded = true;
        continue;
      }
      best = found;
      if (!codePoints) {
        low = proof ? low : mid;
      } else if (best->compare(0, prefix.size(), prefix) != 0) {
        restart = true; // the collation orders otherwise than the code points
      } else {
        low = std::max(SearchPlace(*best, prefix.size(), Order), proof ? low : mid);
      }
    }
    if (restart) {
      share();
      continue;
    }
    std::string longer;
    if (low > 0 && CharactersOf(*best, count + 1, longer)) {
      prefix = std::move(longer);
      ++count;
      continue;
    }
    // No character past Prefix reached a guess: Best is the last, unless a key follows it.
    if (!best || probes++ == LastTextKeyProbes)
      return std::nullopt;
    const std::optional<std::string> after = Probe(*best, true);
    if (!after)
      return best;
    best = after;
    if (codePoints || !CharactersOf(*best, count, prefix))
      share();
  }
  return std::nullopt;
}

} // namespace ib::client
