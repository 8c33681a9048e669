// Case folding and character widths through ICU, which Icu() loads on the first text past
// ASCII; the only place in the platform that speaks to ICU's string API.
#include <quorvel/rtl/Strings.h>

#include "Icu.h"

#include <quorvel/rtl/Exception.h>

#include <unicode/utf8.h>

#include <cstdint>
#include <string>

namespace rtl {

namespace {

// Raises rtl::Exception naming What when Status is a failure of ICU's.
void CheckIcu(UErrorCode Status, const char* What) {
  if (U_FAILURE(Status))
    throw Exception(std::string("case folding failed in ") + What + " (ICU error [" +
                    std::to_string(static_cast<int>(Status)) + "])");
}

// Calls Convert(Buffer, Capacity, Status) with a buffer of Guess units, and once more with one
// as large as it asked for when that was too small; answers what it wrote.
template <class TText, class TConvert>
TText IntoBuffer(int32_t Guess, TConvert&& Convert, const char* What) {
  TText out(static_cast<size_t>(Guess), typename TText::value_type{});
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = Convert(out.data(), Guess, status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(length), typename TText::value_type{});
    status = U_ZERO_ERROR;
    length = Convert(out.data(), length, status);
  }
  CheckIcu(status, What);
  out.resize(static_cast<size_t>(length));
  return out;
}

// Text with each ASCII letter of the case that starts at From ('A' or 'a') in the case that
// starts at To.
std::string MapAsciiLetters(std::string_view Text, char From, char To) {
  std::string out(Text);
  for (char& c : out)
    if (c >= From && c <= From + ('z' - 'a'))
      c = static_cast<char>(c - From + To);
  return out;
}

} // namespace

std::string FoldCase(std::string_view Text) {
  // ASCII folds to its lower case (full folding maps only A-Z there): no ICU round trip.
  bool ascii = true;
  for (unsigned char c : Text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii)
    return MapAsciiLetters(Text, 'A', 'a');
  const TIcu& icu = Icu();
  const auto length = static_cast<int32_t>(Text.size());
  // UTF-16 never takes more units than UTF-8 takes bytes; an ill-formed sequence is U+FFFD.
  const std::u16string wide = IntoBuffer<std::u16string>(
      length,
      [&](char16_t* Out, int32_t Capacity, UErrorCode& Status) {
        int32_t written = 0;
        icu.u_strFromUTF8WithSub(Out, Capacity, &written, Text.data(), length, 0xFFFD, nullptr,
                                 &Status);
        return written;
      },
      "reading UTF-8");
  const std::u16string folded = IntoBuffer<std::u16string>(
      static_cast<int32_t>(wide.size()),
      [&](char16_t* Out, int32_t Capacity, UErrorCode& Status) {
        return icu.u_strFoldCase(Out, Capacity, wide.data(), static_cast<int32_t>(wide.size()),
                                 U_FOLD_CASE_DEFAULT, &Status);
      },
      "folding");
  return IntoBuffer<std::string>(
      static_cast<int32_t>(folded.size() * 3),
      [&](char* Out, int32_t Capacity, UErrorCode& Status) {
        int32_t written = 0;
        icu.u_strToUTF8(Out, Capacity, &written, folded.data(), static_cast<int32_t>(folded.size()),
                        &Status);
        return written;
      },
      "writing UTF-8");
}

bool SameText(std::string_view A, std::string_view B) {
  return FoldCase(A) == FoldCase(B);
}

// Orders by the bytes of the folded UTF-8, which is code point order and not a language's
// collation.
int CompareText(std::string_view A, std::string_view B) {
  const int c = FoldCase(A).compare(FoldCase(B));
  return (c > 0) - (c < 0);
}

bool SameAsciiText(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size())
    return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < A.size(); ++i)
    if (lower(A[i]) != lower(B[i]))
      return false;
  return true;
}

// The result is a view into the caller's storage; only spaces and tabs go, so a line break at
// either end stays.
std::string_view TrimSpaces(std::string_view Text) noexcept {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
    Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
    Text.remove_suffix(1);
  return Text;
}

std::string AsciiUpperCase(std::string_view Text) {
  return MapAsciiLetters(Text, 'a', 'A');
}

namespace {

// The columns that the code point C, past ASCII, takes on a terminal.
size_t CharacterWidth(const TIcu& Icu, UChar32 C) {
  switch (Icu.u_charType(C)) {
  case U_NON_SPACING_MARK:
  case U_ENCLOSING_MARK:
  case U_FORMAT_CHAR:
  case U_CONTROL_CHAR:
    return 0;
  default:
    break;
  }
  const int jamo = Icu.u_getIntPropertyValue(C, UCHAR_HANGUL_SYLLABLE_TYPE);
  if (jamo == U_HST_VOWEL_JAMO || jamo == U_HST_TRAILING_JAMO)
    return 0; // joined to the leading consonant before it
  const int eastAsian = Icu.u_getIntPropertyValue(C, UCHAR_EAST_ASIAN_WIDTH);
  return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

} // namespace

size_t TextWidth(std::string_view Text) {
  size_t width = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Text.data());
  const auto length = static_cast<int32_t>(Text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0)
      ++width;
    else if (c < 0x80)
      width += c >= 0x20 && c < 0x7F ? 1 : 0; // ASCII's controls take no column
    else
      width += CharacterWidth(Icu(), c);
  }
  return width;
}

size_t InvalidUtf8Offset(std::string_view Text) noexcept {
  const auto* bytes = reinterpret_cast<const uint8_t*>(Text.data());
  const auto length = static_cast<int32_t>(Text.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0)
      return static_cast<size_t>(start);
  }
  return std::string_view::npos;
}

} // namespace rtl
