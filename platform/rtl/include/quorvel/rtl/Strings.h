// Unicode-aware text operations on UTF-8 strings. Case-insensitive comparison follows Unicode
// full case folding (ICU), so "Straße" and "STRASSE" are the same text. ICU is loaded on the
// first text past ASCII that needs it; when it cannot be, that call raises rtl::Exception
// naming the library.
#pragma once

#include <quorvel/rtl/Export.h>

#include <cstddef>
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
// The width of UTF-8 Text in a terminal's columns: 2 for a wide or fullwidth character (East
// Asian Width), 0 for a combining mark, a format or control character and a Hangul vowel or
// final consonant, 1 for any other; a byte that is no valid UTF-8 counts as 1.
QV_RTL_EXPORT size_t TextWidth(std::string_view Text);
// The byte offset of the first sequence of Text that is not valid UTF-8, or npos when all of
// Text is.
QV_RTL_EXPORT size_t InvalidUtf8Offset(std::string_view Text) noexcept;
// Equal when equal with ASCII letters' case ignored, for identifiers and keywords.
QV_RTL_EXPORT bool SameAsciiText(std::string_view A, std::string_view B) noexcept;
// Text without the spaces and tabs around it.
QV_RTL_EXPORT std::string_view TrimSpaces(std::string_view Text) noexcept;
// Text in upper case by ASCII rules only, for identifiers such as resource names.
QV_RTL_EXPORT std::string AsciiUpperCase(std::string_view Text);

} // namespace rtl
