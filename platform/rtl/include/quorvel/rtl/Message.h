// How a name or a value goes into a message: rtl::Quoted, the one formatter, so that every
// message of the platform reads the same ("field [Name] not found") and no message grows with
// the value it reports. A value can be anything a user typed or a file held: 64 MiB of text,
// invalid UTF-8, control bytes. The message shows a bounded prefix, cut on a character
// boundary, with the value's length in bytes, and control bytes escaped, so that the message
// stays one readable line and a NUL cannot end it early.
#pragma once

#include <quorvel/rtl/Export.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// The longest prefix of a value, in bytes of the value, that a message shows: room for any
// name and most paths whole, while a message stays a few hundred bytes for any value.
inline constexpr size_t kQuotedPrefixBytes = 256;

// Text in brackets: "[Text]". A value longer than kQuotedPrefixBytes is cut to at most that
// many bytes, backed off so that no UTF-8 sequence is split, then "...]" and its length follow:
// "[abc...] (67108864 bytes)". Bytes below 0x20 and 0x7F show as "\xNN". Cost: linear in the
// shown prefix only, never in the value's length.
QV_RTL_EXPORT std::string Quoted(std::string_view Text);

} // namespace rtl
