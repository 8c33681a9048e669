// Values between a driver and the platform: what a column's SQL type means as a field, the
// driver's copy of one value (TValue: what a result gave, what a parameter binds), a Variant as
// a value to bind, and a value read as a Variant.
//
// Every value travels in the C type that holds it exactly: integers as 64-bit integers, floats
// as doubles, dates and timestamps as ODBC's structures, times as text (ODBC's time structure
// has no fraction of a second), bytes as bytes, and everything else as text, decimals included
// (their digits, never a float), so that a value read binds back unchanged and a key of the same
// value finds it.
#pragma once

#include "provider/Provider.h"

#include <quorvel/rtl/Variant.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ado::odbc {

// An SQL type as a driver describes a column or parameter.
struct TSqlType {
  SQLSMALLINT Type = SQL_VARCHAR; // SQL_INTEGER, SQL_DECIMAL, SQL_TYPE_TIMESTAMP, ...
  SQLULEN Size = 0;               // the column size (characters, digits); 0: unknown
  SQLSMALLINT Digits = 0;         // the decimal digits (a decimal's scale)
};

// One value as the driver gives and takes it.
struct TValue {
  enum class TClass : uint8_t { Null, Integer, Float, Text, Binary, Date, Time, Timestamp };
  TClass Class = TClass::Null;
  TSqlType Sql; // the SQL type it is bound as
  int64_t Integer = 0;
  double Float = 0;
  std::string Bytes; // text (UTF-8) or bytes
  SQL_DATE_STRUCT Date{};
  SQL_TIME_STRUCT Time{};
  uint32_t TimeFraction = 0; // a time's milliseconds, in nanoseconds (ODBC's time has none)
  SQL_TIMESTAMP_STRUCT Stamp{};

  bool IsNull() const noexcept { return Class == TClass::Null; }
};

// What a column of Type is as a field, and its length in characters for text (0: unlimited).
// DECIMAL and NUMERIC with a scale of at most 18 are BCD at that scale, beyond it floats (the
// platform's decimals hold 18 places); types the provider does not know read as text.
struct TColumnType {
  provider::TFieldKind Kind;
  int Length = 0;
};
TColumnType MapType(const TSqlType& Type);

// The class a column of Type is read in (see above).
TValue::TClass ReadClass(SQLSMALLINT Type) noexcept;

// A time's text as a driver writes it ("13:45:07", "13:45:07.250") into Value's time and
// fraction; false for other text. The text a time binds as, the other way.
bool ParseTime(std::string_view Text, TValue& Value) noexcept;
std::string TimeText(const TValue& Value);

// The value a Variant binds as, for a column of type Hint (its SQL type when known, else the
// Variant's own: SQL_VARCHAR for text). Empty and Null are NULL; Boolean 1 or 0; decimals as
// their digits; a date-time as a date, time or timestamp as Hint says (a timestamp by default);
// text as bytes for a binary Hint. Raises rtl::EConvertError naming Param (its position) for an
// array.
TValue ValueOf(const rtl::Variant& Value, const TSqlType* Hint, int Param);

// The Variant a field of Kind holds for Value: Null for NULL; integers, floats, decimals at the
// field's scale, booleans, dates and times as those Variants; a value the kind cannot hold
// exactly (a decimal beyond 18 places, a date the platform cannot encode) as its text, so that
// nothing is lost. Never raises.
rtl::Variant VariantOf(const TValue& Value, const provider::TFieldKind& Kind);

} // namespace ado::odbc
