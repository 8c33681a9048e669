/*
 * Translates between the server's text and Variants by way of field kinds. MapType turns a
 * column's type into a kind; ParamOf takes the kind's type as a hint for writing dates and bytes,
 * and VariantOf parses result text by the whole kind. Number, date or byte text that fails to
 * parse comes back as a text Variant rather than an error.
 */
#include "postgres/Values.h"

#include "provider/DateText.h"
#include "provider/FieldValues.h"

#include <quorvel/rtl/Exception.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace ado::postgres {

namespace {

using db::TFieldType;

// The bytes of bytea's hex form "\x4142".
bool DecodeHex(std::string_view Text, std::string& Out) {
  // The length must be even because each byte takes two digits; "\x" alone is valid and means no
  // bytes.
  if (Text.size() < 2 || Text[0] != '\\' || Text[1] != 'x' || Text.size() % 2 != 0)
    return false;
  Out.clear();
  for (size_t i = 2; i < Text.size(); i += 2) {
    unsigned byte = 0;
    const auto [end, error] = std::from_chars(Text.data() + i, Text.data() + i + 2, byte, 16);
    // from_chars stops at a bad digit without an error if a good one came before: "4g" gives 4 and
    // an end one character short, which only the second test catches.
    if (error != std::errc() || end != Text.data() + i + 2)
      return false;
    Out.push_back(static_cast<char>(byte));
  }
  return true;
}

std::string ShortestDouble(double Value) {
  // to_chars would write nan and inf; these are the spellings PostgreSQL uses.
  if (std::isnan(Value))
    return "NaN";
  if (std::isinf(Value))
    return Value > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  // Without a precision this writes the shortest text that reads back as the same double, 0.1 as
  // "0.1"; that takes at most 24 characters, so the buffer suffices.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

} // namespace

TColumnType MapType(uint32_t Oid, int Modifier) {
  switch (Oid) {
  case BoolOid:
    return {{TFieldType::ftBoolean, 0}, 0};
  case Int2Oid:
    return {{TFieldType::ftSmallint, 0}, 0};
  case Int4Oid:
  case OidOid:
    // An oid is unsigned and reaches 4294967295, beyond a signed 32-bit integer.
    return {{Oid == OidOid ? TFieldType::ftLargeint : TFieldType::ftInteger, 0}, 0};
  case Int8Oid:
    return {{TFieldType::ftLargeint, 0}, 0};
  case Float4Oid:
  case Float8Oid:
    return {{TFieldType::ftFloat, 0}, 0};
  case NumericOid: {
    // The modifier holds ((precision << 16) | scale) + 4; -1 for an unconstrained numeric.
    const int scale = Modifier >= 4 ? ((Modifier - 4) & 0xffff) : -1;
    // numeric(10,2) has the modifier 655366: less 4, its low 16 bits give scale 2 and so BCD.
    // Without a modifier the scale is -1 and the column becomes a float.
    if (scale >= 0 && scale <= rtl::TDecimal::MaxScale)
      return {{TFieldType::ftBCD, scale}, 0};
    return {{TFieldType::ftFloat, 0}, 0};
  }
  case MoneyOid:
    return {{TFieldType::ftString, 0}, 0}; // its text carries the currency sign of the locale
  case DateOid:
    return {{TFieldType::ftDate, 0}, 0};
  case TimeOid:
    return {{TFieldType::ftTime, 0}, 0};
  case TimestampOid:
    return {{TFieldType::ftDateTime, 0}, 0};
  case ByteaOid:
    return {{TFieldType::ftBlob, 0}, 0};
  case BpcharOid:
    // The modifier is the declared length plus 4, so 14 means 10 characters; -1 gives 0,
    // unlimited.
    return {{TFieldType::ftFixedChar, 0}, Modifier > 4 ? Modifier - 4 : 0};
  case VarcharOid:
    return {{TFieldType::ftString, 0}, Modifier > 4 ? Modifier - 4 : 0};
  case CharOid:
    return {{TFieldType::ftFixedChar, 0}, 1};
  default: // text, name, timestamptz (its text holds the zone), uuid, json, ...: text
    return {{TFieldType::ftString, 0}, 0};
  }
}

TParam ParamOf(const rtl::Variant& Value, TFieldType Hint, int Param) {
  switch (Value.VarType()) {
  case rtl::TVarType::Empty:
  case rtl::TVarType::Null:
    return {};
  case rtl::TVarType::Boolean:
    return {Value.RawBoolean() ? "true" : "false", false};
  case rtl::TVarType::Integer:
    return {std::to_string(Value.RawInteger()), false};
  case rtl::TVarType::Int64:
    return {std::to_string(Value.RawInt64()), false};
  case rtl::TVarType::Double:
    return {ShortestDouble(Value.RawDouble()), false};
  case rtl::TVarType::Decimal:
    return {Value.RawDecimal().ToString(), false};
  case rtl::TVarType::DateTime:
    return {provider::DateText(Value.AsDateTime(), Hint), false};
  case rtl::TVarType::String:
    if (Hint == TFieldType::ftBlob) { // bytea's hex form: the bytes may hold NUL
      static constexpr char Hex[] = "0123456789abcdef";
      std::string text = "\\x";
      for (const char c : Value.StringView()) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed;
        // the byte 0xE9 becomes "e9".
        text.push_back(Hex[static_cast<unsigned char>(c) >> 4]);
        text.push_back(Hex[static_cast<unsigned char>(c) & 15]);
      }
      return {std::move(text), false};
    }
    return {std::string(Value.StringView()), false};
  case rtl::TVarType::Array:
    break;
  }
  provider::RaiseArrayParam(Param);
}

rtl::Variant VariantOf(std::string_view Text, const provider::TFieldKind& Kind) {
  const std::string_view text = Text;
  switch (Kind.Type) {
  case TFieldType::ftBoolean:
    return rtl::Variant(text == "t");
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftWord: {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error reports overflow and missing digits, the end rejects text
    // such as "12abc", which would otherwise read as 12.
    if (error == std::errc() && end == text.data() + text.size())
      return rtl::Variant(value);
    break;
  }
  case TFieldType::ftLargeint: {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
      return rtl::Variant(value);
    break;
  }
  case TFieldType::ftFloat: {
    // strtod needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end); // also NaN, Infinity
    if (end == copy.c_str() + copy.size())
      return rtl::Variant(value);
    break;
  }
  case TFieldType::ftBCD:
  case TFieldType::ftCurrency: {
    rtl::Variant value;
    if (provider::DecimalVariant(text, Kind, value))
      return value;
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
  case TFieldType::ftBlob: {
    std::string bytes;
    if (DecodeHex(text, bytes))
      return rtl::Variant(bytes);
    break;
  }
  default:
    break;
  }
  // Reached by the plain text kinds and by the parses above that failed.
  return rtl::Variant(text);
}

} // namespace ado::postgres
