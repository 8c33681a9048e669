// The buffer's columns: text in one arena per column, other values as variants.
#include "IBColumn.h"

#include <quorvel/db/Compare.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <bit>

namespace ib {
namespace {

// The eight bytes at P as one word, read without alignment.
inline uint64_t Word(const char* P) noexcept {
  uint64_t w;
  std::memcpy(&w, P, sizeof w);
  return w;
}

// The eight bytes at P as one word whose order as a number is their order as bytes.
inline uint64_t OrderedWord(const char* P) noexcept {
  const uint64_t w = Word(P);
  if constexpr (std::endian::native == std::endian::little)
    return __builtin_bswap64(w);
  return w;
}

// The order of A against B by unsigned bytes, then by length: -1, 0 or 1, as memcmp and a
// length compare answer. Up to 24 common bytes are compared inline a word at a time, the last
// word overlapping the one before it (their shared bytes are equal by then, so the overlap
// cannot decide wrongly); a search by halves does this once per step, and keys rarely share
// more. Longer common prefixes go to memcmp past the first two words.
inline int CompareBytes(std::string_view A, std::string_view B) noexcept {
  constexpr size_t W = sizeof(uint64_t);
  const size_t common = std::min(A.size(), B.size());
  const char* a = A.data();
  const char* b = B.data();
  int c = 0;
  if (common >= W) {
    const size_t inlineEnd = common < 3 * W ? common - W : 2 * W;
    size_t at = 0;
    for (; at < inlineEnd; at += W) {
      const uint64_t x = OrderedWord(a + at), y = OrderedWord(b + at);
      if (x != y)
        return x < y ? -1 : 1;
    }
    if (common < 3 * W) {
      const uint64_t x = OrderedWord(a + common - W), y = OrderedWord(b + common - W);
      if (x != y)
        return x < y ? -1 : 1;
    } else {
      c = std::memcmp(a + at, b + at, common - at);
    }
  } else {
    for (size_t at = 0; at < common && c == 0; ++at)
      c = static_cast<int>(static_cast<unsigned char>(a[at])) -
          static_cast<int>(static_cast<unsigned char>(b[at]));
  }
  if (c != 0)
    return c < 0 ? -1 : 1;
  return (A.size() > B.size()) - (A.size() < B.size());
}

// The first row in [From, To) whose text (Ends, Bytes: a column's arena) equals Key byte for
// byte, or To.
size_t FindBytes(const uint64_t* Ends, const char* Bytes, std::string_view Key, size_t From,
                 size_t To, const std::vector<bool>& Nulls) noexcept {
  const uint64_t length = Key.size();
  const char* key = Key.data();
  uint64_t begin = From == 0 ? 0 : Ends[From - 1];
  if (length >= sizeof(uint64_t)) {
    // The first and the last word overlap for keys shorter than sixteen bytes; together they
    // cover any key of up to sixteen, and memcmp sees only the middle of longer ones.
    const uint64_t head = Word(key), tail = Word(key + length - sizeof(uint64_t));
    const size_t middle = length > 2 * sizeof(uint64_t) ? length - 2 * sizeof(uint64_t) : 0;
#pragma GCC unroll 4
    for (size_t row = From; row < To; ++row) {
      const uint64_t end = Ends[row];
      const char* text = Bytes + begin;
      if (end - begin == length && Word(text) == head &&
          Word(text + length - sizeof(uint64_t)) == tail &&
          (middle == 0 ||
           std::memcmp(text + sizeof(uint64_t), key + sizeof(uint64_t), middle) == 0))
        return row;
      begin = end;
    }
    return To;
  }
  for (size_t row = From; row < To; ++row) {
    const uint64_t end = Ends[row];
    // A Null is held as an empty value: only the empty key can mistake one for it.
    if (end - begin == length && !(length == 0 && Nulls[row])) {
      size_t k = 0;
      while (k < length && Bytes[begin + k] == key[k])
        ++k;
      if (k == length)
        return row;
    }
    begin = end;
  }
  return To;
}

} // namespace

void TColumn::Push(rtl::Variant&& Value) {
  if (!Text_) {
    Values_.push_back(std::move(Value));
    return;
  }
  if (Value.IsNull() || Value.IsEmpty()) {
    Ends_.push_back(Bytes_.size());
    Nulls_.push_back(true);
    return;
  }
  if (Value.VarType() == rtl::TVarType::String)
    Bytes_.append(Value.StringView());
  else
    Bytes_.append(Value.AsString());
  Ends_.push_back(Bytes_.size());
  Nulls_.push_back(false);
}

rtl::Variant TColumn::Get(size_t Row) const {
  if (!Text_)
    return Values_[Row];
  if (Nulls_[Row])
    return rtl::Null();
  return rtl::Variant(TextAt(Row));
}

size_t TColumn::FindFirst(const db::TKeyMatcher& Matcher, size_t I, size_t From, size_t To) const {
  const db::TKeyMatcher::Part& part = Matcher.Parts()[I];
  if (Text_ && part.Match == db::TKeyMatcher::TMatch::Bytes)
    return FindBytes(Ends_.data(), Bytes_.data(), part.Key.StringView(), From, To, Nulls_);
  for (size_t row = From; row < To; ++row)
    if (Matches(Matcher, I, row))
      return row;
  return To;
}

int TColumn::Compare(size_t A, size_t B, bool CaseInsensitive) const {
  if (!Text_)
    return db::CompareValues(Values_[A], Values_[B], CaseInsensitive);
  const bool nullA = Nulls_[A], nullB = Nulls_[B];
  if (nullA || nullB)
    return nullB - nullA;
  if (CaseInsensitive)
    return rtl::CompareText(TextAt(A), TextAt(B));
  return CompareBytes(TextAt(A), TextAt(B));
}

int TColumn::CompareTo(size_t Row, const rtl::Variant& Key, size_t Prefix) const {
  if (!Text_)
    return db::CompareValues(Values_[Row], Key);
  const bool nullRow = Nulls_[Row], nullKey = Key.IsNull() || Key.IsEmpty();
  if (nullRow || nullKey)
    return nullKey - nullRow;
  if (Key.VarType() != rtl::TVarType::String)
    return db::CompareValues(Get(Row), Key);
  return CompareBytes(TextAt(Row).substr(0, Prefix), Key.StringView());
}

size_t TColumn::LowerBoundText(std::string_view Key, size_t Prefix, bool Descending, size_t From,
                               size_t To) const noexcept {
  // True when the value at Row sorts before Key in the column's direction (a Null sorts
  // before any key ascending, after every one descending).
  auto before = [&](size_t Row) {
    // A Null is held as an empty value: the list is read only for one of those.
    const std::string_view text = TextAt(Row).substr(0, Prefix);
    const int c = text.empty() && Nulls_[Row] ? -1 : CompareBytes(text, Key);
    return Descending ? c > 0 : c < 0;
  };
  while (From < To) {
    const size_t mid = From + (To - From) / 2;
    if (before(mid))
      From = mid + 1;
    else
      To = mid;
  }
  return From;
}

void TColumn::Permute(const std::vector<uint32_t>& Order) {
  if (!Text_) {
    std::vector<rtl::Variant> sorted;
    sorted.reserve(Order.size());
    for (uint32_t row : Order)
      sorted.push_back(std::move(Values_[row]));
    Values_ = std::move(sorted);
    return;
  }
  std::vector<uint64_t> ends;
  std::vector<bool> nulls;
  std::string bytes;
  ends.reserve(Order.size());
  nulls.reserve(Order.size());
  bytes.reserve(Bytes_.size());
  for (uint32_t row : Order) {
    bytes.append(TextAt(row)); // empty for a Null
    ends.push_back(bytes.size());
    nulls.push_back(Nulls_[row]);
  }
  Ends_ = std::move(ends);
  Nulls_ = std::move(nulls);
  Bytes_ = std::move(bytes);
}

void TColumn::Clear() noexcept {
  Values_.clear();
  Ends_.clear();
  Nulls_.clear();
  Bytes_.clear();
}

} // namespace ib
