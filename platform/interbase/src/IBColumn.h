// One field's values in the buffer of an InterBase-family data set. Text (and binary) values
// are kept back to back in one byte arena per column, so that buffering a row costs no
// allocation per value and a search over the column reads memory in order; other values are
// kept as variants.
#pragma once

#include <quorvel/db/Locate.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ib {

class TColumn {
public:
  explicit TColumn(bool Text) noexcept : Text_(Text) {}

  size_t Size() const noexcept { return Text_ ? Ends_.size() : Values_.size(); }
  // Appends a value of the column's type, or Null.
  void Push(rtl::Variant&& Value);
  // The value at Row as a variant (a new string variant for text).
  rtl::Variant Get(size_t Row) const;
  // True when the value at Row meets part I of Matcher.
  bool Matches(const db::TKeyMatcher& Matcher, size_t I, size_t Row) const {
    if (!Text_)
      return Matcher.Matches(I, Values_[Row]);
    if (Nulls_[Row])
      return Matcher.Matches(I, rtl::Null());
    return Matcher.MatchesText(I, TextAt(Row));
  }
  // The first row in [From, To) whose value meets part I of Matcher, or To. A part that wants
  // text equal byte for byte runs a loop of its own: lengths first (a Null is held as an empty
  // value, told apart only for the empty key), then the key's first and last eight bytes
  // compared as words, memcmp only for the bytes between them.
  size_t FindFirst(const db::TKeyMatcher& Matcher, size_t I, size_t From, size_t To) const;
  // The order of the values at rows A and B: Null first, text by bytes or case folding.
  int Compare(size_t A, size_t B, bool CaseInsensitive) const;
  // The order of the value at Row against Key (a value of the column's type, or Null): Null
  // first, text by bytes (only its first Prefix bytes when Prefix is not npos).
  int CompareTo(size_t Row, const rtl::Variant& Key, size_t Prefix = std::string_view::npos) const;
  // For a text column in ascending (or, Descending, descending) byte order over [From, To): the
  // first row whose value (its first Prefix bytes, unless npos) does not sort before Key; Null
  // sorts first.
  size_t LowerBoundText(std::string_view Key, size_t Prefix, bool Descending, size_t From,
                        size_t To) const noexcept;
  // For a text column: true when the value at Row is not Null and (its first Prefix bytes,
  // unless npos) equal Key byte for byte.
  bool TextEquals(size_t Row, std::string_view Key, size_t Prefix) const noexcept {
    // Equal text that is not empty cannot be a Null, which is held as an empty value.
    return TextAt(Row).substr(0, Prefix) == Key && (!Key.empty() || !Nulls_[Row]);
  }
  bool IsText() const noexcept { return Text_; }
  // For a text column: whether the value at Row is Null, and its text (empty for a Null).
  bool NullAt(size_t Row) const noexcept { return Nulls_[Row]; }
  std::string_view TextAt(size_t Row) const noexcept {
    const uint64_t begin = Row == 0 ? 0 : Ends_[Row - 1];
    const uint64_t end = Ends_[Row];
    return std::string_view(Bytes_.data() + begin, end - begin);
  }
  // Reorders the values: the value at Order[i] moves to row i.
  void Permute(const std::vector<uint32_t>& Order);
  void Clear() noexcept;

private:
  bool Text_;                        // values are text in the arena, not variants
  std::vector<rtl::Variant> Values_; // the values of a column that is not text
  std::vector<uint64_t> Ends_;       // text: where each value ends in Bytes_ (a Null is empty)
  std::vector<bool> Nulls_;          // text: which values are Null
  std::string Bytes_;                // text: the values back to back
};

} // namespace ib
