// Values between the server and the platform: what a column's type (its OID and modifier)
// means as a field, a Variant as the text of a bound parameter, and the text of a result value
// as a Variant. Everything travels in the server's text format: it is exact for every type
// (numerics keep their digits, timestamps their microseconds), and the server converts a
// parameter to the type of the column it is compared with or stored in.
#pragma once

#include "postgres/Handles.h"

#include "provider/Provider.h"

#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <string_view>

namespace ado::postgres {

// The server's type OIDs the provider knows (fixed by the server's catalog).
enum TTypeOid : uint32_t {
  BoolOid = 16,
  ByteaOid = 17,
  CharOid = 18,
  NameOid = 19,
  Int8Oid = 20,
  Int2Oid = 21,
  Int4Oid = 23,
  TextOid = 25,
  OidOid = 26,
  Float4Oid = 700,
  Float8Oid = 701,
  MoneyOid = 790,
  BpcharOid = 1042,
  VarcharOid = 1043,
  DateOid = 1082,
  TimeOid = 1083,
  TimestampOid = 1114,
  TimestampTzOid = 1184,
  NumericOid = 1700,
};

// What a column of type Oid with modifier Modifier (-1: none) is as a field, and its length in
// characters for text (0: unlimited). Types the provider does not know read as text.
// numeric(p,s) with s <= 18 is BCD with scale s; numeric without a scale or with more is a
// float (the platform's decimals hold 18 places).
struct TColumnType {
  provider::TFieldKind Kind;
  int Length = 0;
};
TColumnType MapType(uint32_t Oid, int Modifier);

// The text a Variant is bound as, for a field of type Hint (ftUnknown: none). Empty and Null
// are NULL; Boolean "true"/"false"; numbers and decimals exactly; a date-time as ISO 8601
// ("2024-03-01" for ftDate, "13:45:00" for ftTime, "2024-03-01 13:45:00.250" otherwise, the
// milliseconds only when not zero); text as it is. Raises rtl::EConvertError naming Param (its
// position) for an array.
TParam ParamOf(const rtl::Variant& Value, db::TFieldType Hint, int Param);

// The Variant for Text, the server's text of a value (not NULL) of a field of Kind. Booleans,
// integers, floats (also NaN and the infinities), decimals at the field's scale, dates and times
// become those Variants; a value the kind cannot hold exactly (a date the platform cannot
// encode, a numeric beyond 18 places) reads as its text, so that nothing is lost. Never raises.
rtl::Variant VariantOf(std::string_view Text, const provider::TFieldKind& Kind);

// The same for a value of a result, Null for NULL.
inline rtl::Variant VariantOf(const TResult& Result, int Row, int Column,
                              const provider::TFieldKind& Kind) {
  return Result.IsNull(Row, Column) ? rtl::Variant::Null()
                                    : VariantOf(Result.Text(Row, Column), Kind);
}

// The same for a value a cursor keeps (its text as it came), Null for NULL.
inline rtl::Variant VariantOf(const TParam& Value, const provider::TFieldKind& Kind) {
  return Value.Null ? rtl::Variant::Null() : VariantOf(Value.Text, Kind);
}

} // namespace ado::postgres
