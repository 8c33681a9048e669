// Names and Variant types of the field types.
#include <quorvel/db/FieldType.h>

namespace db {

// Gives each field type its display name and the variant type its values are stored as, and tells
// which types count as text. Field conversion and key matching build on these answers.
const char* FieldTypeName(TFieldType Type) noexcept {
  switch (Type) {
  case TFieldType::ftUnknown:
    return "Unknown";
  case TFieldType::ftString:
    return "String";
  case TFieldType::ftFixedChar:
    return "FixedChar";
  case TFieldType::ftWideString:
    return "WideString";
  case TFieldType::ftMemo:
    return "Memo";
  case TFieldType::ftSmallint:
    return "Smallint";
  case TFieldType::ftInteger:
    return "Integer";
  case TFieldType::ftLargeint:
    return "Largeint";
  case TFieldType::ftWord:
    return "Word";
  case TFieldType::ftBoolean:
    return "Boolean";
  case TFieldType::ftFloat:
    return "Float";
  case TFieldType::ftCurrency:
    return "Currency";
  case TFieldType::ftBCD:
    return "BCD";
  case TFieldType::ftDate:
    return "Date";
  case TFieldType::ftTime:
    return "Time";
  case TFieldType::ftDateTime:
    return "DateTime";
  case TFieldType::ftBlob:
    return "Blob";
  }
  return "Unknown";
}

// A memo is text but a blob is not, although VarTypeOf stores both as String. TKeyMatcher
// therefore ignores its case and prefix options on a blob.
bool IsStringType(TFieldType Type) noexcept {
  return Type == TFieldType::ftString || Type == TFieldType::ftFixedChar ||
         Type == TFieldType::ftWideString || Type == TFieldType::ftMemo;
}

// Smallint and Word share Integer with the full-width type; TField::Coerce enforces their narrower
// ranges.
rtl::TVarType VarTypeOf(TFieldType Type) noexcept {
  switch (Type) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftWord:
    return rtl::TVarType::Integer;
  case TFieldType::ftLargeint:
    return rtl::TVarType::Int64;
  case TFieldType::ftBoolean:
    return rtl::TVarType::Boolean;
  case TFieldType::ftFloat:
    return rtl::TVarType::Double;
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
    return rtl::TVarType::Decimal;
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime:
    return rtl::TVarType::DateTime;
  case TFieldType::ftUnknown:
    return rtl::TVarType::Empty;
  // Takes the text types, memo and blob. A type added to the enumeration without its own case
  // would also become String.
  default:
    return rtl::TVarType::String;
  }
}

} // namespace db
