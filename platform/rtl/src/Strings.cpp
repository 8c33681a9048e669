// Case folding through ICU; the only place in the platform that speaks to ICU's string API.
#include "rtl/Strings.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace rtl {

std::string FoldCase(std::string_view Text) {
  // Pure ASCII without capitals is its own folded form: skip ICU's round trip.
  bool plain = true;
  for (unsigned char c : Text)
    if (c >= 0x80 || (c >= 'A' && c <= 'Z')) {
      plain = false;
      break;
    }
  if (plain)
    return std::string(Text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(Text.data(), static_cast<int32_t>(Text.size())));
  u.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool SameText(std::string_view A, std::string_view B) { return FoldCase(A) == FoldCase(B); }

int CompareText(std::string_view A, std::string_view B) {
  const int c = FoldCase(A).compare(FoldCase(B));
  return (c > 0) - (c < 0);
}

std::string AsciiUpperCase(std::string_view Text) {
  std::string out(Text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

} // namespace rtl
