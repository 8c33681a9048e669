// Unicode-aware text operations on UTF-8 strings. Case-insensitive comparison follows Unicode
// full case folding (ICU), so "Straße" and "STRASSE" are the same text.
#pragma once

#include <quorvel/rtl/Export.h>

#include <string>
#include <string_view>

namespace rtl {

// The case-folded form of Text; comparing folded forms bytewise is comparing without case.
// Ill-formed UTF-8 sequences fold to U+FFFD.
QV_RTL_EXPORT std::string FoldCase(std::string_view Text);
// Equal when their folded forms are equal.
QV_RTL_EXPORT bool SameText(std::string_view A, std::string_view B);
// Order of the folded forms: negative, zero or positive.
QV_RTL_EXPORT int CompareText(std::string_view A, std::string_view B);
// Equal when equal with ASCII letters' case ignored, for identifiers and keywords.
QV_RTL_EXPORT bool SameAsciiText(std::string_view A, std::string_view B) noexcept;
// Text without the spaces and tabs around it.
QV_RTL_EXPORT std::string_view TrimSpaces(std::string_view Text) noexcept;
// Text in upper case by ASCII rules only, for identifiers such as resource names.
QV_RTL_EXPORT std::string AsciiUpperCase(std::string_view Text);

} // namespace rtl
