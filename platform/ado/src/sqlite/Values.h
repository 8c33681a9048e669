// Values between the engine and the platform: what a declared column type means as a field
// type, binding rtl::Variant values as statement parameters, reading columns as rtl::Variant,
// and TSqlValue, an exact copy of one engine value for keys that go back to the engine as they
// came (a cursor position).
#pragma once

#include <quorvel/db/FieldType.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace ado::sqlite {

class TStatement;

// The engine's column affinity: how it converts values stored in and compared with a column.
enum class TAffinity : uint8_t { Blob, Text, Numeric, Integer, Real };

// What a declared column type ("VARCHAR(40)", "DECIMAL(10,2)", "") means to the platform.
struct TColumnType {
  db::TFieldType FieldType = db::TFieldType::ftUnknown; // ftUnknown for no declared type
  int Size = 0;                         // characters for text (0: unlimited), scale for BCD
  TAffinity Affinity = TAffinity::Blob; // as the engine's own rules derive it
};

// The field type of a declared column type. The engine's affinity rules decide first (a name
// holding INT is an integer, CHAR, CLOB or TEXT text, BLOB or nothing a blob, REAL, FLOA or
// DOUB a float); within them the usual names choose the field type: BOOLEAN, DATE, TIME,
// DATETIME and TIMESTAMP, DECIMAL(p,s) and NUMERIC(p,s) as BCD with scale s, MONEY and
// CURRENCY, CHAR(n) fixed, NCHAR/NVARCHAR wide, CLOB memo, SMALLINT/TINYINT small, INTEGER
// and BIGINT 64-bit (the engine's integers are), INT/MEDIUMINT 32-bit.
TColumnType MapDeclaredType(std::string_view DeclaredType);

// Binds Value to parameter Param (from 1) of Statement, copying text: the engine value that
// AssignVariant makes of it, which it answers. Raises what AssignVariant raises (with the
// statement's context), and EADOError for a bind the engine refuses.
struct TSqlValue;
TSqlValue BindVariant(TStatement& Statement, int Param, const rtl::Variant& Value);

// The value of column Column of Statement's current row as a Variant for a field of type Hint.
// NULL reads as Null. A stored value that the field type holds is converted (integers to
// Integer or Int64 by size, numbers to Double, Decimal at the field's Scale, Boolean from a
// number, dates and times from ISO 8601 text, a Julian day number or Unix seconds); any other
// value reads as its storage class says (an integer as Int64, a float as Double, text and blobs
// as String), so that a value the declaration does not fit is never lost. Never raises.
rtl::Variant ColumnVariant(sqlite3_stmt* Statement, int Column,
                           db::TFieldType Hint = db::TFieldType::ftUnknown, int Scale = 0);

// ISO 8601 text for a date-time, by what the value holds: "2024-03-01" for a day at midnight,
// "13:45:00" for a time of day alone (on day 0, 1899-12-30), "2024-03-01 13:45:00" otherwise;
// ".250" follows the seconds when the milliseconds are not zero. A value's text depends on the
// value alone, never on the column it goes to, so that what a write stores a seek finds.
std::string FormatDateTime(rtl::TDateTime Value);

// The engine's storage classes.
enum class TStorageClass : uint8_t { Null, Integer, Float, Text, Blob };

// An exact copy of one engine value, kept to be bound again unchanged (the same storage class,
// the same bytes), which a round trip through a Variant cannot promise (a blob is no text, a
// float no decimal).
struct TSqlValue {
  TStorageClass Class = TStorageClass::Null; // which of the fields below holds the value
  int64_t Integer = 0;                       // for Integer
  double Float = 0;                          // for Float
  std::string Bytes;                         // for Text (UTF-8) and Blob

  // Copies column Column of Statement's current row, reusing Bytes' storage.
  void Capture(sqlite3_stmt* Statement, int Column);
  // Binds the value to parameter Param. Without Copy the engine keeps a pointer to Bytes: the
  // value must then stay unchanged until the statement is next bound (the engine reads a
  // parameter only while the statement runs). Raises EADOError for a bind the engine refuses.
  void Bind(TStatement& Statement, int Param, bool Copy = false) const;
  // The value as a Variant for a field of type Hint, by the rules of ColumnVariant.
  rtl::Variant ToVariant(db::TFieldType Hint = db::TFieldType::ftUnknown, int Scale = 0) const;

  friend bool operator==(const TSqlValue& A, const TSqlValue& B) noexcept;
};

// Makes Out the engine value that stands for Value in a parameter, reusing Out's storage. There
// is one encoding for every use (a value written, a key sought, a locator), so that a value
// written through the family is found by a key of the same value whatever the column's type:
// Empty and Null are NULL; Boolean is 0 or 1; Integer and Int64 an integer; Double a float;
// Decimal an integer at scale 0, a float when a float holds it exactly (at most 15 digits that
// come back the same), else its exact text ("12345678901234.5678"); DateTime the text of
// FormatDateTime; String text. Raises rtl::EConvertError naming Param (the parameter's
// position, for the message) for an array.
void AssignVariant(TSqlValue& Out, const rtl::Variant& Value, int Param);

} // namespace ado::sqlite
