/*
 * Translates in both directions between server values and Variants, and maps result columns to
 * field types. MapType picks the field kind from a column's metadata, and VariantOf later uses
 * such a kind to decide how a value sent as text is parsed. ParamOf goes the other way and uses
 * the field type only as a hint for dates and blobs. The functions keep no state, and text that
 * does not parse as its field's kind is passed on as text.
 */
#include "mariadb/Values.h"

#include "mariadb/LibMariaDb.h"

#include "provider/DateText.h"
#include "provider/FieldValues.h"

#include <quorvel/rtl/Exception.h>

#include <charconv>
#include <string>

namespace ado::mariadb {

namespace {

using db::TFieldType;
using TKind = TValue::TKind;

// The server uses the same type codes for BLOB and TEXT, BINARY and CHAR, and VARBINARY and
// VARCHAR; only this character set number tells them apart.
constexpr unsigned BinaryCharset = 63;

// The characters a text column of Bytes bytes holds: results come in utf8mb4, four bytes each.
int Characters(unsigned long Bytes) {
  // A VARCHAR(10) column reports 40 bytes, which gives 10.
  return static_cast<int>(Bytes / 4);
}

TValue Text(std::string Bytes) {
  TValue value;
  value.Kind = TKind::Text;
  value.Bytes = std::move(Bytes);
  return value;
}

} // namespace

// Unsigned columns move to a wider type where their range needs it: SMALLINT UNSIGNED reaches
// 65535 and becomes ftInteger, and INT UNSIGNED reaches 4294967295 and becomes ftLargeint. In the
// result the inner number is the decimal scale and the outer one the text length.
TColumnType MapType(const TColumnMeta& Column) {
  const bool isUnsigned = (Column.Flags & UNSIGNED_FLAG) != 0;
  const bool binary = Column.Charset == BinaryCharset;
  switch (Column.Type) {
  case MYSQL_TYPE_TINY:
    if (Column.Length == 1)
      return {{TFieldType::ftBoolean, 0}, 0};
    // Signed or not, a TINYINT (at most 255) fits a Smallint, so the flag is not consulted.
    return {{TFieldType::ftSmallint, 0}, 0};
  case MYSQL_TYPE_SHORT:
    return {{isUnsigned ? TFieldType::ftInteger : TFieldType::ftSmallint, 0}, 0};
  case MYSQL_TYPE_YEAR:
    return {{TFieldType::ftSmallint, 0}, 0};
  case MYSQL_TYPE_INT24:
    return {{TFieldType::ftInteger, 0}, 0};
  case MYSQL_TYPE_LONG:
    return {{isUnsigned ? TFieldType::ftLargeint : TFieldType::ftInteger, 0}, 0};
  case MYSQL_TYPE_LONGLONG:
    // No wider integer field is used for BIGINT UNSIGNED; VariantOf returns values beyond the
    // signed range as digits.
    return {{TFieldType::ftLargeint, 0}, 0};
  case MYSQL_TYPE_FLOAT:
  case MYSQL_TYPE_DOUBLE:
    return {{TFieldType::ftFloat, 0}, 0};
  case MYSQL_TYPE_NEWDECIMAL:
  case MYSQL_TYPE_DECIMAL:
    if (Column.Decimals <= rtl::TDecimal::MaxScale)
      return {{TFieldType::ftBCD, static_cast<int>(Column.Decimals)}, 0};
    return {{TFieldType::ftFloat, 0}, 0};
  case MYSQL_TYPE_DATE:
  case MYSQL_TYPE_NEWDATE:
    return {{TFieldType::ftDate, 0}, 0};
  case MYSQL_TYPE_TIME:
    return {{TFieldType::ftTime, 0}, 0};
  case MYSQL_TYPE_DATETIME:
  case MYSQL_TYPE_TIMESTAMP:
    return {{TFieldType::ftDateTime, 0}, 0};
  case MYSQL_TYPE_TINY_BLOB:
  case MYSQL_TYPE_MEDIUM_BLOB:
  case MYSQL_TYPE_LONG_BLOB:
  case MYSQL_TYPE_BLOB:
    return {{binary ? TFieldType::ftBlob : TFieldType::ftString, 0}, 0};
  case MYSQL_TYPE_STRING:
    if (binary)
      return {{TFieldType::ftBlob, 0}, 0};
    return {{TFieldType::ftFixedChar, 0}, Characters(Column.Length)};
  case MYSQL_TYPE_VAR_STRING:
  case MYSQL_TYPE_VARCHAR:
    if (binary)
      return {{TFieldType::ftBlob, 0}, 0};
    return {{TFieldType::ftString, 0}, Characters(Column.Length)};
  default: // BIT, ENUM, SET, JSON, geometry, ...: text
    return {{TFieldType::ftString, 0}, 0};
  }
}

// Hint matters only for date-times, where it picks the form of the text, and for strings, where it
// separates bytes from text. Other values are bound by the Variant's own type.
TValue ParamOf(const rtl::Variant& Value, TFieldType Hint, int Param) {
  TValue out;
  switch (Value.VarType()) {
  case rtl::TVarType::Empty:
  case rtl::TVarType::Null:
    return out;
  case rtl::TVarType::Boolean:
    out.Kind = TKind::Integer;
    out.Int = Value.RawBoolean() ? 1 : 0;
    return out;
  case rtl::TVarType::Integer:
    out.Kind = TKind::Integer;
    out.Int = Value.RawInteger();
    return out;
  case rtl::TVarType::Int64:
    out.Kind = TKind::Integer;
    out.Int = Value.RawInt64();
    return out;
  case rtl::TVarType::Double:
    out.Kind = TKind::Float;
    out.Real = Value.RawDouble();
    return out;
  case rtl::TVarType::Decimal:
    // Sent as text because a double could round the digits.
    return Text(Value.RawDecimal().ToString());
  case rtl::TVarType::DateTime:
    return Text(provider::DateText(Value.AsDateTime(), Hint));
  case rtl::TVarType::String:
    out = Text(std::string(Value.StringView()));
    if (Hint == TFieldType::ftBlob)
      out.Kind = TKind::Binary;
    return out;
  case rtl::TVarType::Array:
    break;
  }
  // Only an array gets here. The function has no value to return after this call, so the call must
  // raise.
  provider::RaiseArrayParam(Param);
}

// The first switch settles every value that did not arrive as text. Text is then parsed by field
// kind, and each failed parse breaks out to the last line, which returns the text unchanged.
rtl::Variant VariantOf(const TValue& Value, const provider::TFieldKind& Kind) {
  switch (Value.Kind) {
  case TKind::Null:
    return rtl::Variant::Null();
  case TKind::Integer:
    // A text field gets the digits, so 42 reads as "42" and the Variant suits the field's type.
    switch (Kind.Type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
      return rtl::Variant(std::to_string(Value.Int));
    default:
      return provider::IntegerVariant(Value.Int, Kind);
    }
  case TKind::Unsigned: // beyond the signed range: only its digits hold it exactly
    // Int holds the 64 bits as a signed number, and the cast restores the value: -1 becomes
    // 18446744073709551615.
    return rtl::Variant(std::to_string(static_cast<uint64_t>(Value.Int)));
  case TKind::Float:
    return rtl::Variant(Value.Real);
  case TKind::Binary:
    return rtl::Variant(Value.Bytes);
  case TKind::Text:
    break;
  }
  const std::string_view text = Value.Bytes;
  switch (Kind.Type) {
  case TFieldType::ftBCD:
  case TFieldType::ftCurrency: {
    rtl::Variant value;
    if (provider::DecimalVariant(text, Kind, value))
      return value;
    break;
  }
  case TFieldType::ftFloat: {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "1.5x" parses as 1.5 but stops before the x, so it stays
    // text. Empty text and numbers out of range report an error and stay text too.
    if (error == std::errc() && end == text.data() + text.size())
      return rtl::Variant(value);
    break;
  }
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime: {
    rtl::TDateTime value = 0;
    if (provider::ParseDateText(text, Kind.Type, value))
      return rtl::Variant::FromDateTime(value);
    break;
  }
  default:
    break;
  }
  return rtl::Variant(text);
}

} // namespace ado::mariadb
