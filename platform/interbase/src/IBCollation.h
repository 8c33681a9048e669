// Text compared as the engine compares it under one of its Unicode collations of UTF8:
// UNICODE, UNICODE_CI and UNICODE_CI_AI, which are the root collation of the Unicode collation
// algorithm at its third, second and first strength, trailing spaces ignored. Where the
// engine's collation data is not this library's (another version of the collator), there is
// no such collation here and the caller compares as the platform does.
#pragma once

#include <memory>
#include <string_view>

struct UCollator;

namespace ib {

class TIBCollation {
public:
  // The collation Name (as the engine's metadata names it) whose specific attributes are
  // Attributes (RDB$SPECIFIC_ATTRIBUTES); null for another name, for attributes other than the
  // collator's version, and for a version other than this library's collator's.
  static std::unique_ptr<TIBCollation> Open(std::string_view Name, std::string_view Attributes);
  TIBCollation(const TIBCollation&) = delete;
  TIBCollation& operator=(const TIBCollation&) = delete;
  ~TIBCollation();

  // The order of UTF-8 texts A and B under the collation: negative, 0 (equal as the collation
  // says) or positive.
  int Compare(std::string_view A, std::string_view B) const noexcept;
  // True for UNICODE_CI and UNICODE_CI_AI.
  bool IgnoresCase() const noexcept { return Strength_ != TStrength::Tertiary; }
  // The engine's STARTING WITH under the collation: Value begins with Key byte for byte
  // (UNICODE); character for character, each character's simple upper case compared
  // (UNICODE_CI); likewise over the texts' canonical decompositions without their combining
  // marks (UNICODE_CI_AI).
  bool StartsWith(std::string_view Value, std::string_view Key) const;

private:
  enum class TStrength { Primary, Secondary, Tertiary };
  TIBCollation(UCollator* Collator, TStrength Strength) noexcept
      : Collator_(Collator), Strength_(Strength) {}

  UCollator* Collator_; // owned
  TStrength Strength_;  // UNICODE_CI_AI, UNICODE_CI, UNICODE
};

} // namespace ib
