// The message formatter: brackets, a bounded prefix on a UTF-8 boundary, escaped control bytes.
#include <quorvel/rtl/Message.h>

namespace rtl {

namespace {

bool IsContinuationByte(unsigned char Byte) noexcept {
  return (Byte & 0xC0) == 0x80;
}

// The length of the prefix of Text to show: all of it when short, else at most
// kQuotedPrefixBytes bytes ending before a continuation byte. A run of continuation bytes
// longer than a UTF-8 sequence is not text anyway and is cut where the bound falls.
size_t ShownLength(std::string_view Text) noexcept {
  if (Text.size() <= kQuotedPrefixBytes)
    return Text.size();
  // A UTF-8 sequence has at most three continuation bytes: look back that far for its start.
  for (size_t cut = kQuotedPrefixBytes; cut + 3 >= kQuotedPrefixBytes && cut > 0; --cut)
    if (!IsContinuationByte(static_cast<unsigned char>(Text[cut])))
      return cut;
  return kQuotedPrefixBytes;
}

} // namespace

std::string Quoted(std::string_view Text) {
  const size_t shown = ShownLength(Text);
  std::string result;
  result.reserve(shown + 32);
  result += '[';
  for (size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(Text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      result += "\\x";
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    } else {
      result += static_cast<char>(byte);
    }
  }
  if (shown == Text.size()) {
    result += ']';
    return result;
  }
  result += "...] (";
  result += std::to_string(Text.size());
  result += " bytes)";
  return result;
}

} // namespace rtl
