// The data types of fields, as every data-access family reports them, and what each type's
// values are held as in a Variant.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/rtl/Variant.h>

#include <cstdint>

namespace db {

enum class TFieldType : uint8_t {
  ftUnknown,
  ftString,     // variable-length text up to Size characters (VARCHAR)
  ftFixedChar,  // fixed-length text of Size characters (CHAR)
  ftWideString, // variable-length text, wide in the engine; UTF-8 here like every string
  ftMemo,       // text of any length (text BLOB)
  ftSmallint,   // 16-bit signed integer
  ftInteger,    // 32-bit signed integer
  ftLargeint,   // 64-bit signed integer
  ftWord,       // 16-bit unsigned integer
  ftBoolean,
  ftFloat,    // double-precision floating point
  ftCurrency, // exact decimal with four places
  ftBCD,      // exact decimal with Size places (NUMERIC, DECIMAL)
  ftDate,     // calendar date, no time of day
  ftTime,     // time of day, no date
  ftDateTime, // date and time (TIMESTAMP)
  ftBlob,     // binary data of any length, held as a byte string
};

// The type's name as messages show it: "ftInteger" -> "Integer".
QV_DB_EXPORT const char* FieldTypeName(TFieldType Type) noexcept;

// True for the types whose values are text.
QV_DB_EXPORT bool IsStringType(TFieldType Type) noexcept;

// The Variant type that holds a value of the field type (String, Integer, Int64, Double,
// Decimal, DateTime or Boolean).
QV_DB_EXPORT rtl::TVarType VarTypeOf(TFieldType Type) noexcept;

} // namespace db
