// Case folding through ICU; the only place in the platform that speaks to ICU's string API.
#include <quorvel/rtl/Strings.h>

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

bool SameText(std::string_view A, std::string_view B) {
  return FoldCase(A) == FoldCase(B);
}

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

std::string_view TrimSpaces(std::string_view Text) noexcept {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
    Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
    Text.remove_suffix(1);
  return Text;
}

std::string AsciiUpperCase(std::string_view Text) {
  std::string out(Text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

} // namespace rtl
