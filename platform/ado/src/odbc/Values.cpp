/*
 * Converts between Variants and the values an ODBC driver exchanges, with the SQL type choosing
 * the form in each direction. For reading, MapType turns a column's type into a field kind and
 * ReadClass into the class to fetch; VariantOf then builds a Variant from the fetched TValue and
 * that kind. For binding, ValueOf goes the other way, guided by the column's type when it is
 * known. ParseTime and TimeText convert times written as text. Dates and times the platform
 * refuses to encode fall back to text through DateTimeText. The functions share no state.
 */
#include "odbc/Values.h"

#include "provider/DateText.h"
#include "provider/FieldValues.h"

#include <quorvel/rtl/Exception.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ado::odbc {

namespace {

using db::TFieldType;
using TClass = TValue::TClass;

// SQL_BIT counts as an integer here, so ReadClass fetches it as a number; MapType's ftBoolean kind
// is what marks the field as a boolean.
bool IsIntegerType(SQLSMALLINT Type) noexcept {
  return Type == SQL_BIT || Type == SQL_TINYINT || Type == SQL_SMALLINT || Type == SQL_INTEGER ||
         Type == SQL_BIGINT;
}

bool IsDecimalType(SQLSMALLINT Type) noexcept {
  return Type == SQL_DECIMAL || Type == SQL_NUMERIC;
}

bool IsBinaryType(SQLSMALLINT Type) noexcept {
  return Type == SQL_BINARY || Type == SQL_VARBINARY || Type == SQL_LONGVARBINARY;
}

// A date-time's parts, or false for a value the platform cannot encode.
bool Encode(int Y, int Mo, int D, int H, int Mi, int S, unsigned Nanoseconds, rtl::Variant& Out) {
  try {
    // Rounds to the nearest millisecond but stops at 999, because 1000 would have to carry into
    // the seconds: 999700000 ns rounds to 1000 and is stored as 999.
    const int ms = static_cast<int>(std::lround(Nanoseconds / 1e6));
    Out = rtl::Variant::FromDateTime(rtl::EncodeDateTime(Y, Mo, D, H, Mi, S, ms < 1000 ? ms : 999));
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

std::string Two(int Value) {
  return (Value < 10 ? "0" : "") + std::to_string(Value);
}

// The ISO 8601 text of a date-time value the platform cannot encode.
std::string DateTimeText(const TValue& Value) {
  // Reads Stamp alone, whatever the class, so callers holding a Date or Time must copy its parts
  // into Stamp first. Class then decides which half is written.
  const std::string date =
      std::to_string(Value.Stamp.year) + "-" + Two(Value.Stamp.month) + "-" + Two(Value.Stamp.day);
  const std::string time =
      Two(Value.Stamp.hour) + ":" + Two(Value.Stamp.minute) + ":" + Two(Value.Stamp.second);
  return Value.Class == TClass::Date   ? date
         : Value.Class == TClass::Time ? time
                                       : date + " " + time;
}

} // namespace

bool ParseTime(std::string_view Text, TValue& Value) noexcept {
  rtl::TDateTime time = 0;
  if (!provider::ParseDateText(Text, TFieldType::ftTime, time))
    return false;
  const rtl::TDateTimeParts p = rtl::DecodeDateTime(time);
  // A plain time lies on 1899-12-30, the day TimeText and VariantOf also encode it on. Text that
  // decodes to another day is refused before Value is touched.
  if (p.Year != 1899 || p.Month != 12 || p.Day != 30)
    return false; // past the end of the day
  const auto u = [](int Part) { return static_cast<SQLUSMALLINT>(Part); };
  Value.Time = {u(p.Hour), u(p.Minute), u(p.Second)};
  // The fraction is kept in nanoseconds to match a timestamp's: 250 ms becomes 250000000.
  Value.TimeFraction = static_cast<uint32_t>(p.Millisecond) * 1000000u;
  return true;
}

std::string TimeText(const TValue& Value) {
  // Whole division drops anything below a millisecond, so 250999999 gives 250. The cap below
  // covers fractions of a second or more.
  const int ms = static_cast<int>(Value.TimeFraction / 1000000u);
  try {
    return provider::DateText(rtl::EncodeDateTime(1899, 12, 30, Value.Time.hour, Value.Time.minute,
                                                  Value.Time.second, ms < 1000 ? ms : 999),
                              TFieldType::ftTime);
  } catch (const rtl::Exception&) {
    // The platform refused the time, so its parts are written out as they stand. Value's class
    // must be Time, or DateTimeText would put the zero date in front.
    TValue stamp = Value;
    stamp.Stamp = {0, 0, 0, Value.Time.hour, Value.Time.minute, Value.Time.second, 0};
    return DateTimeText(stamp);
  }
}

TColumnType MapType(const TSqlType& Type) {
  // A size of 0 or from 2^30 up means no limit, as drivers report huge sizes for unbounded text:
  // 255 stays 255, 2147483647 becomes 0. The bound also keeps the cast within int.
  const int length = static_cast<int>(Type.Size > 0 && Type.Size < (1u << 30) ? Type.Size : 0);
  switch (Type.Type) {
  case SQL_BIT:
    return {{TFieldType::ftBoolean, 0}, 0};
  case SQL_TINYINT:
  case SQL_SMALLINT:
    return {{TFieldType::ftSmallint, 0}, 0};
  case SQL_INTEGER:
    return {{TFieldType::ftInteger, 0}, 0};
  case SQL_BIGINT:
    return {{TFieldType::ftLargeint, 0}, 0};
  case SQL_REAL:
  case SQL_FLOAT:
  case SQL_DOUBLE:
    return {{TFieldType::ftFloat, 0}, 0};
  case SQL_DECIMAL:
  case SQL_NUMERIC:
    // The scale becomes part of the field kind, so DECIMAL(10,2) is ftBCD with 2 places. A
    // negative scale takes the float path as well.
    if (Type.Digits >= 0 && Type.Digits <= rtl::TDecimal::MaxScale)
      return {{TFieldType::ftBCD, Type.Digits}, 0};
    return {{TFieldType::ftFloat, 0}, 0};
  case SQL_TYPE_DATE:
  case SQL_DATE:
    return {{TFieldType::ftDate, 0}, 0};
  case SQL_TYPE_TIME:
  case SQL_TIME:
    return {{TFieldType::ftTime, 0}, 0};
  case SQL_TYPE_TIMESTAMP:
  case SQL_TIMESTAMP:
    return {{TFieldType::ftDateTime, 0}, 0};
  case SQL_BINARY:
  case SQL_VARBINARY:
  case SQL_LONGVARBINARY:
    return {{TFieldType::ftBlob, 0}, 0};
  case SQL_CHAR:
  case SQL_WCHAR:
    return {{TFieldType::ftFixedChar, 0}, length};
  case SQL_VARCHAR:
  case SQL_WVARCHAR:
    return {{TFieldType::ftString, 0}, length};
  default: // long text, GUIDs, intervals and the drivers' own types: text of any length
    return {{TFieldType::ftString, 0}, 0};
  }
}

TClass ReadClass(SQLSMALLINT Type) noexcept {
  if (IsIntegerType(Type))
    return TClass::Integer;
  if (Type == SQL_REAL || Type == SQL_FLOAT || Type == SQL_DOUBLE)
    return TClass::Float;
  if (IsBinaryType(Type))
    return TClass::Binary;
  if (Type == SQL_TYPE_DATE || Type == SQL_DATE)
    return TClass::Date;
  if (Type == SQL_TYPE_TIME || Type == SQL_TIME)
    return TClass::Time;
  if (Type == SQL_TYPE_TIMESTAMP || Type == SQL_TIMESTAMP)
    return TClass::Timestamp;
  // Decimals, character types and whatever the tests above do not name end up here. ValueOf relies
  // on this but must then exclude decimals itself.
  return TClass::Text;
}

TValue ValueOf(const rtl::Variant& Value, const TSqlType* Hint, int Param) {
  TValue out;
  const SQLSMALLINT hint = Hint != nullptr ? Hint->Type : SQL_UNKNOWN_TYPE;
  switch (Value.VarType()) {
  case rtl::TVarType::Empty:
  case rtl::TVarType::Null:
    // Class stays Null, yet a NULL still binds with an SQL type: the column's own, or the VARCHAR
    // default without a hint.
    out.Sql = Hint != nullptr ? *Hint : TSqlType{};
    return out;
  case rtl::TVarType::Boolean:
  case rtl::TVarType::Integer:
  case rtl::TVarType::Int64:
    out.Class = TClass::Integer;
    out.Integer = Value.VarType() == rtl::TVarType::Boolean   ? (Value.RawBoolean() ? 1 : 0)
                  : Value.VarType() == rtl::TVarType::Integer ? Value.RawInteger()
                                                              : Value.RawInt64();
    // An integer hint is kept, so a value for an SQL_INTEGER column binds as SQL_INTEGER. With
    // other hints or none it binds as SQL_BIGINT, which holds every int64_t.
    out.Sql = {static_cast<SQLSMALLINT>(IsIntegerType(hint) ? hint : SQL_BIGINT), 0, 0};
    return out;
  case rtl::TVarType::Double:
    out.Class = TClass::Float;
    out.Float = Value.RawDouble();
    out.Sql = {SQL_DOUBLE, 0, 0};
    return out;
  case rtl::TVarType::Decimal:
    out.Class = TClass::Text;
    out.Bytes = Value.RawDecimal().ToString();
    out.Sql = {SQL_DECIMAL, 0, 0}; // the digits are counted when bound
    return out;
  case rtl::TVarType::DateTime: {
    const rtl::TDateTimeParts p = rtl::DecodeDateTime(Value.AsDateTime());
    const auto u = [](int Part) { return static_cast<SQLUSMALLINT>(Part); };
    // The hint picks which parts are sent. 2024-05-17 13:45:07 goes to a date column as 2024-05-17
    // and to a time column as 13:45:07.
    if (hint == SQL_TYPE_DATE || hint == SQL_DATE) {
      out.Class = TClass::Date;
      out.Date = {static_cast<SQLSMALLINT>(p.Year), u(p.Month), u(p.Day)};
      out.Sql = {SQL_TYPE_DATE, 10, 0};
    } else if (hint == SQL_TYPE_TIME || hint == SQL_TIME) {
      out.Class = TClass::Time;
      out.Time = {u(p.Hour), u(p.Minute), u(p.Second)};
      out.TimeFraction = static_cast<uint32_t>(p.Millisecond) * 1000000u;
      // The size counts the characters of the text form with 3 decimal digits: 13:45:07.250 has
      // 12. The timestamp's 23 adds a date and a space.
      out.Sql = {SQL_TYPE_TIME, 12, 3};
    } else {
      out.Class = TClass::Timestamp;
      out.Stamp = {static_cast<SQLSMALLINT>(p.Year),
                   u(p.Month),
                   u(p.Day),
                   u(p.Hour),
                   u(p.Minute),
                   u(p.Second),
                   static_cast<SQLUINTEGER>(p.Millisecond) * 1000000u};
      out.Sql = {SQL_TYPE_TIMESTAMP, 23, 3};
    }
    return out;
  }
  case rtl::TVarType::String:
    out.Bytes = std::string(Value.StringView());
    // Dereferencing Hint is valid inside this branch: without a hint, hint is SQL_UNKNOWN_TYPE,
    // which is not a binary type.
    if (IsBinaryType(hint)) {
      out.Class = TClass::Binary;
      out.Sql = *Hint;
    } else {
      // Text binds as the column's text type; into any other column the driver converts it.
      out.Class = TClass::Text;
      // ReadClass answers Text for decimals and unknown types too, so both are ruled out here.
      // Text for a DECIMAL column therefore binds as SQL_VARCHAR.
      const bool textColumn = Hint != nullptr && ReadClass(hint) == TClass::Text &&
                              !IsDecimalType(hint) && hint != SQL_UNKNOWN_TYPE;
      out.Sql = textColumn ? *Hint : TSqlType{SQL_VARCHAR, 0, 0};
    }
    return out;
  case rtl::TVarType::Array:
    break;
  }
  // Reached from the Array case. No return follows, so this call must raise.
  provider::RaiseArrayParam(Param);
}

rtl::Variant VariantOf(const TValue& Value, const provider::TFieldKind& Kind) {
  switch (Value.Class) {
  case TClass::Null:
    return rtl::Variant::Null();
  case TClass::Integer:
    return provider::IntegerVariant(Value.Integer, Kind);
  case TClass::Float:
    return rtl::Variant(Value.Float);
  case TClass::Text:
    // Kind matters for text because decimals are fetched as digits. When DecimalVariant declines,
    // control drops to the plain text return below.
    if (Kind.Type == TFieldType::ftBCD || Kind.Type == TFieldType::ftCurrency) {
      rtl::Variant value;
      if (provider::DecimalVariant(Value.Bytes, Kind, value))
        return value;
    } else if (Kind.Type == TFieldType::ftFloat) {
      char* end = nullptr;
      const double number = std::strtod(Value.Bytes.c_str(), &end);
      // The number counts only if strtod consumed the whole text: "12.5" becomes a double, while
      // "12.5x" and empty text stay text.
      if (!Value.Bytes.empty() && end == Value.Bytes.c_str() + Value.Bytes.size())
        return rtl::Variant(number);
    }
    return rtl::Variant(Value.Bytes);
  case TClass::Binary:
    return rtl::Variant(Value.Bytes);
  case TClass::Date: {
    rtl::Variant out;
    if (Encode(Value.Date.year, Value.Date.month, Value.Date.day, 0, 0, 0, 0, out))
      return out;
    // Class stays Date in the copy, so DateTimeText writes the date without the zero time.
    TValue stamp = Value;
    stamp.Stamp = {Value.Date.year, Value.Date.month, Value.Date.day, 0, 0, 0, 0};
    return rtl::Variant(DateTimeText(stamp));
  }
  case TClass::Time: {
    rtl::Variant out;
    // Uses the same day zero as ParseTime, so a time read from a column and one parsed from text
    // land on the same day.
    if (Encode(1899, 12, 30, Value.Time.hour, Value.Time.minute, Value.Time.second,
               Value.TimeFraction, out))
      return out;
    TValue stamp = Value;
    stamp.Stamp = {0, 0, 0, Value.Time.hour, Value.Time.minute, Value.Time.second, 0};
    return rtl::Variant(DateTimeText(stamp));
  }
  case TClass::Timestamp: {
    const SQL_TIMESTAMP_STRUCT& s = Value.Stamp;
    rtl::Variant out;
    // Encode rounds the fraction to milliseconds: 123600000 ns becomes 124 ms.
    if (Encode(s.year, s.month, s.day, s.hour, s.minute, s.second, s.fraction, out))
      return out;
    return rtl::Variant(DateTimeText(Value));
  }
  }
  return rtl::Variant::Null();
}

} // namespace ado::odbc
