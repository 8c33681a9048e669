// Dates and times as the text a server reads and writes ("2024-03-01", "13:45:00.250",
// "2024-03-01 13:45:00.250"), for the providers that exchange them as text. One reading and
// one writing for every such provider.
#pragma once

#include <quorvel/db/FieldType.h>
#include <quorvel/rtl/Variant.h>

#include <string>
#include <string_view>

namespace ado::provider {

// Reads Text as a value of a field of Type (ftDate: "YYYY-MM-DD"; ftTime: "HH:MM:SS[.ffffff]";
// otherwise the date, a space and the time), the fraction rounded to milliseconds, into Out.
// False, with Out unchanged, for any other text or a date the platform cannot encode.
bool ParseDateText(std::string_view Text, db::TFieldType Type, rtl::TDateTime& Out);

// Value as that text for a field of Kind: the date for ftDate, the time for ftTime, both
// otherwise; the milliseconds only when not zero.
std::string DateText(rtl::TDateTime Value, db::TFieldType Kind);

} // namespace ado::provider
