// The engine's Unicode collations, through ICU's collator of the root locale.
#include "IBCollation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ib {
namespace {

// Text without its trailing spaces, which these collations ignore.
std::string_view Unpadded(std::string_view Text) noexcept {
  const size_t end = Text.find_last_not_of(' ');
  return Text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// Text's characters as STARTING WITH compares them: each one's simple upper case; ignoring
// accents, of its canonical decomposition without the combining marks. Bytes that are not
// UTF-8 stay themselves, set apart from every character.
std::vector<UChar32> StartingForm(std::string_view Text, bool IgnoresAccents) {
  std::vector<UChar32> form;
  form.reserve(Text.size());
  if (!IgnoresAccents) {
    const auto* s = reinterpret_cast<const uint8_t*>(Text.data());
    const int32_t length = static_cast<int32_t>(Text.size());
    for (int32_t i = 0; i < length;) {
      const int32_t at = i;
      UChar32 c;
      U8_NEXT(s, i, length, c);
      form.push_back(c < 0 ? -1 - s[at] : u_toupper(c));
    }
    return form;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::u16string wide(Text.size() + 1, u'\0');
  int32_t wideLength = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, Text.data(),
                       static_cast<int32_t>(Text.size()), 0xFFFD, nullptr, &status);
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  std::u16string decomposed(static_cast<size_t>(wideLength) * 4 + 1, u'\0');
  const int32_t length = U_SUCCESS(status)
                             ? unorm2_normalize(nfd, wide.data(), wideLength, decomposed.data(),
                                                static_cast<int32_t>(decomposed.size()), &status)
                             : 0;
  if (U_FAILURE(status))
    return StartingForm(Text, false);
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(decomposed.data(), i, length, c);
    if (u_getCombiningClass(c) == 0)
      form.push_back(u_toupper(c));
  }
  return form;
}

} // namespace

std::unique_ptr<TIBCollation> TIBCollation::Open(std::string_view Name,
                                                 std::string_view Attributes) {
  TStrength strength;
  if (Name == "UNICODE")
    strength = TStrength::Tertiary;
  else if (Name == "UNICODE_CI")
    strength = TStrength::Secondary;
  else if (Name == "UNICODE_CI_AI")
    strength = TStrength::Primary;
  else
    return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  if (U_FAILURE(status))
    return nullptr;
  std::unique_ptr<TIBCollation> collation(new TIBCollation(collator, strength));
  // The engine writes the version of the collator it built the collation with; another
  // version may order some characters otherwise.
  UVersionInfo version;
  ucol_getVersion(collator, version);
  char text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, text);
  if (Attributes != std::string("COLL-VERSION=") + text)
    return nullptr;
  ucol_setStrength(collator, strength == TStrength::Primary     ? UCOL_PRIMARY
                             : strength == TStrength::Secondary ? UCOL_SECONDARY
                                                                : UCOL_TERTIARY);
  return collation;
}

TIBCollation::~TIBCollation() {
  ucol_close(Collator_);
}

int TIBCollation::Compare(std::string_view A, std::string_view B) const noexcept {
  A = Unpadded(A);
  B = Unpadded(B);
  UErrorCode status = U_ZERO_ERROR;
  return ucol_strcollUTF8(Collator_, A.data(), static_cast<int32_t>(A.size()), B.data(),
                          static_cast<int32_t>(B.size()), &status);
}

bool TIBCollation::StartsWith(std::string_view Value, std::string_view Key) const {
  if (Strength_ == TStrength::Tertiary)
    return Value.starts_with(Key);
  const bool accents = Strength_ == TStrength::Primary;
  const std::vector<UChar32> value = StartingForm(Value, accents);
  const std::vector<UChar32> key = StartingForm(Key, accents);
  return key.size() <= value.size() && std::equal(key.begin(), key.end(), value.begin());
}

} // namespace ib
