// Values between the server and the platform: what a result column (its type, flags, character
// set and scale) means as a field, a Variant as a bound value, and a value of a row as a
// Variant. Integers and floats travel in their binary form, bytes as bytes, the rest as the
// server's text: exact for every type (decimals keep their digits, times their fractions), and
// the server converts a text parameter to the type of the column it meets.
#pragma once

#include "mariadb/Handles.h"

#include "provider/Provider.h"

#include <quorvel/rtl/Variant.h>

namespace ado::mariadb {

// What a column is as a field, and its length in characters for text (0: unlimited). TINYINT(1)
// is Boolean; DECIMAL(p,s) with s <= 18 is BCD with scale s (wider ones read as floats, as the
// platform's decimals hold 18 places); DATE, TIME, DATETIME and TIMESTAMP are dates and times;
// BLOB, BINARY and VARBINARY are blobs; text of any length is a string. Types the provider
// does not know read as text.
struct TColumnType {
  provider::TFieldKind Kind;
  int Length = 0;
};
TColumnType MapType(const TColumnMeta& Column);

// The value a Variant is bound as, for a field of type Hint (ftUnknown: none). Empty and Null
// are NULL; Boolean 1 or 0; integers as integers; floats as doubles; decimals exactly, as text;
// a date-time as ISO 8601 text ("2024-03-01" for ftDate, "13:45:00" for ftTime,
// "2024-03-01 13:45:00.250" otherwise); a string as bytes for a blob, else as text. Raises
// rtl::EConvertError naming Param (its position) for an array.
TValue ParamOf(const rtl::Variant& Value, db::TFieldType Hint, int Param);

// The Variant for Value (Null for NULL) in a field of Kind. A value the kind cannot hold
// exactly (a zero date, a time beyond a day, a decimal beyond 18 places) reads as its text, so
// that nothing is lost. Never raises.
rtl::Variant VariantOf(const TValue& Value, const provider::TFieldKind& Kind);

} // namespace ado::mariadb
