// Values between the engine and the platform: declared types as field types, Variants as
// parameters, columns as Variants, and exact copies of engine values for cursor positions.
#include "sqlite/Values.h"

#include "sqlite/Error.h"
#include "sqlite/Handles.h"

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Strings.h>

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

namespace ado::sqlite {

using db::TFieldType;

namespace {

// A plain substring test that minds case, so the caller must pass upper-cased text. It also
// matches inside longer words: "FLOATING POINT" holds INT through POINT and so maps to an integer
// column, never reaching the float test.
bool ContainsWord(std::string_view UpperText, std::string_view Word) {
  return UpperText.find(Word) != std::string_view::npos;
}

// substr cuts the length to what is there, so a text shorter than Word simply compares unequal.
bool StartsWith(std::string_view UpperText, std::string_view Word) {
  return UpperText.substr(0, Word.size()) == Word;
}

// The numbers in parentheses of "DECIMAL(10, 2)": First 10, Second 2; -1 where absent.
void ReadTypeArguments(std::string_view Text, int& First, int& Second) {
  // Both results are set before any return, so a type without parentheses leaves -1 in each
  // instead of an unset value.
  First = Second = -1;
  const size_t open = Text.find('(');
  if (open == std::string_view::npos)
    return;
  std::string_view rest = Text.substr(open + 1);
  // Takes one number off the front of rest. On failure from_chars leaves Out as it was, so the -1
  // stays. For "DECIMAL(10, 2)" rest goes from "10, 2)" to ", 2)" after First, then to ")" after
  // Second.
  auto readNumber = [&rest](int& Out) {
    // from_chars skips no leading blanks itself. The cast matters because isspace is undefined for
    // negative char values.
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
      rest.remove_prefix(1);
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), Out);
    if (ec != std::errc())
      return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    // Blanks after the number go too, so that "(10 , 2)" still shows its comma to the test below.
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
      rest.remove_prefix(1);
    return true;
  };
  if (!readNumber(First))
    return;
  if (!rest.empty() && rest.front() == ',') {
    rest.remove_prefix(1);
    readNumber(Second);
  }
}

// A Variant from the parts of an engine value, converted for a field of type Hint where the
// type holds the value (see ColumnVariant).
rtl::Variant Convert(TStorageClass Class, int64_t Integer, double Float, std::string_view Bytes,
                     TFieldType Hint, int Scale) {
  switch (Class) {
  case TStorageClass::Null:
    return rtl::Null();
  case TStorageClass::Integer:
    switch (Hint) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
      // The range is checked rather than the value cut: 3000000000 in an INT column comes back as
      // an Int64.
      if (Integer >= std::numeric_limits<int32_t>::min() &&
          Integer <= std::numeric_limits<int32_t>::max())
        return rtl::Variant(static_cast<int32_t>(Integer));
      return rtl::Variant(Integer);
    case TFieldType::ftBoolean:
      return rtl::Variant(Integer != 0);
    case TFieldType::ftFloat:
      return rtl::Variant(static_cast<double>(Integer));
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      // A failed conversion is caught here, so one value too large for the scale does not stop the
      // row from being read.
      try {
        return rtl::Variant(rtl::TDecimal{Integer, 0}.Rescaled(static_cast<uint8_t>(Scale)));
      } catch (const rtl::EConvertError&) {
        return rtl::Variant(Integer); // too big for the scale: keep the number itself
      }
    // Day 25569 is 1970-01-01 counted from day 0, 1899-12-30. For example, 86400 seconds give
    // 25570.0, which is 1970-01-02.
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      // Unix seconds, as the engine's unixepoch() writes them.
      return rtl::Variant::FromDateTime(25569.0 + static_cast<double>(Integer) / 86400.0);
    default:
      return rtl::Variant(Integer);
    }
  case TStorageClass::Float:
    switch (Hint) {
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      try {
        return rtl::Variant(rtl::TDecimal::FromDouble(Float, static_cast<uint8_t>(Scale)));
      } catch (const rtl::EConvertError&) {
        return rtl::Variant(Float);
      }
    // Julian days begin at noon, hence the half: 2415018.5 is midnight of 1899-12-30. The Julian
    // day 2440587.5 gives 25569.0, the same 1970-01-01 as the Unix branch above.
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      // A Julian day number, as the engine's julianday() writes it.
      return rtl::Variant::FromDateTime(Float - 2415018.5);
    case TFieldType::ftBoolean:
      return rtl::Variant(Float != 0.0);
    default:
      return rtl::Variant(Float);
    }
  case TStorageClass::Text:
  case TStorageClass::Blob:
    break;
  }
  // Built before the try block so that the handler can still return it. Blobs leave right after,
  // since their bytes are not to be read as dates or numbers whatever Hint says.
  rtl::Variant text(Bytes);
  if (Class == TStorageClass::Blob)
    return text;
  try {
    switch (Hint) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return rtl::Variant::FromDateTime(text.AsDateTime());
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      return rtl::Variant(rtl::TDecimal::Parse(Bytes).Rescaled(static_cast<uint8_t>(Scale)));
    default:
      return text;
    }
  } catch (const rtl::EConvertError&) {
    return text; // text that is no date or number of the field's kind stays text
  }
}

} // namespace

// The first matching test returns, so the order of the tests is part of the result: "CHARINT" is
// an integer because INT is looked for before CHAR. Moving a block changes the affinity of such
// names.
TColumnType MapDeclaredType(std::string_view DeclaredType) {
  const std::string upper = rtl::AsciiUpperCase(DeclaredType);
  size_t first = upper.find_first_not_of(" \t\r\n");
  // type is a view into upper, which must therefore live, unchanged, to the end of the function. A
  // declaration of blanks alone counts as no type.
  std::string_view type = first == std::string::npos ? std::string_view() : upper;
  if (!type.empty())
    type.remove_prefix(first);
  int arg1, arg2;
  ReadTypeArguments(type, arg1, arg2);
  TColumnType result;

  // The engine's affinity rules, in the engine's order.
  if (ContainsWord(type, "INT")) {
    result.Affinity = TAffinity::Integer;
    // Only the width is chosen here. "INT" and "MEDIUMINT" match neither list and become
    // ftInteger, which Convert still widens to Int64 for a large value.
    if (StartsWith(type, "SMALLINT") || StartsWith(type, "TINYINT") || StartsWith(type, "INT2"))
      result.FieldType = TFieldType::ftSmallint;
    else if (StartsWith(type, "INTEGER") || StartsWith(type, "BIGINT") ||
             StartsWith(type, "INT8") || StartsWith(type, "UNSIGNED BIG INT"))
      result.FieldType = TFieldType::ftLargeint;
    else
      result.FieldType = TFieldType::ftInteger;
    return result;
  }
  if (ContainsWord(type, "CHAR") || ContainsWord(type, "CLOB") || ContainsWord(type, "TEXT")) {
    result.Affinity = TAffinity::Text;
    // An absent length arrives as -1 and becomes 0, which means unlimited.
    result.Size = arg1 > 0 ? arg1 : 0;
    // CHAR(10) becomes fixed text, while CHAR without a length and CHARACTER VARYING(20) become
    // ftString: the first has Size 0, the second contains VAR.
    if (ContainsWord(type, "CLOB"))
      result.FieldType = TFieldType::ftMemo;
    else if (StartsWith(type, "NCHAR") || StartsWith(type, "NVARCHAR") ||
             StartsWith(type, "NATIVE CHARACTER") || StartsWith(type, "VARYING CHARACTER") ||
             StartsWith(type, "NATIONAL"))
      result.FieldType = TFieldType::ftWideString;
    else if ((StartsWith(type, "CHAR") || StartsWith(type, "CHARACTER")) &&
             !ContainsWord(type, "VAR") && result.Size > 0)
      result.FieldType = TFieldType::ftFixedChar;
    else
      result.FieldType = TFieldType::ftString;
    return result;
  }
  // No type and BLOB share an affinity but not a field type: ftUnknown records that nothing was
  // declared.
  if (type.empty() || ContainsWord(type, "BLOB")) {
    result.Affinity = TAffinity::Blob;
    result.FieldType = type.empty() ? TFieldType::ftUnknown : TFieldType::ftBlob;
    return result;
  }
  if (ContainsWord(type, "REAL") || ContainsWord(type, "FLOA") || ContainsWord(type, "DOUB")) {
    result.Affinity = TAffinity::Real;
    result.FieldType = TFieldType::ftFloat;
    return result;
  }
  result.Affinity = TAffinity::Numeric;
  // Longer names must come before their own prefixes: "DATETIME" also starts with DATE and
  // "TIMESTAMP" with TIME, so testing those first would lose the other half of the value.
  if (StartsWith(type, "BOOL"))
    result.FieldType = TFieldType::ftBoolean;
  else if (StartsWith(type, "DATETIME") || StartsWith(type, "TIMESTAMP"))
    result.FieldType = TFieldType::ftDateTime;
  else if (StartsWith(type, "DATE"))
    result.FieldType = TFieldType::ftDate;
  else if (StartsWith(type, "TIME"))
    result.FieldType = TFieldType::ftTime;
  else if (StartsWith(type, "MONEY") || StartsWith(type, "CURRENCY")) {
    // Size carries the scale here, as it does for ftBCD: four decimals.
    result.FieldType = TFieldType::ftCurrency;
    result.Size = 4;
  } else if ((StartsWith(type, "DECIMAL") || StartsWith(type, "NUMERIC")) && arg2 >= 0 &&
             arg2 <= rtl::TDecimal::MaxScale) {
    // DECIMAL(10,2) arrives with arg2 = 2 and gets scale 2. DECIMAL(10) has arg2 = -1, fails this
    // test and is taken by the next one.
    result.FieldType = TFieldType::ftBCD;
    result.Size = arg2;
  } else if ((StartsWith(type, "DECIMAL") || StartsWith(type, "NUMERIC")) && arg1 >= 0)
    result.FieldType = TFieldType::ftLargeint; // DECIMAL(p): whole numbers
  else
    result.FieldType = TFieldType::ftFloat; // NUMERIC alone holds integers and floats alike
  return result;
}

std::string FormatDateTime(rtl::TDateTime Value) {
  const rtl::TDateTimeParts p = rtl::DecodeDateTime(Value);
  const bool midnight = p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Millisecond == 0;
  const bool dayZero = p.Year == 1899 && p.Month == 12 && p.Day == 30;
  // Midnight is tested before day 0, so the value 0.0 is written as the date "1899-12-30" and not
  // as the time "00:00:00".
  if (midnight)
    return rtl::FormatIsoDateTime(Value, rtl::TIsoForm::Date);
  return rtl::FormatIsoDateTime(Value, dayZero ? rtl::TIsoForm::Time : rtl::TIsoForm::DateTime);
}

namespace {

// True when a float holds Value exactly: at most 15 digits, which come back the same.
bool FloatHolds(const rtl::TDecimal& Value) noexcept {
  // A double keeps any decimal of up to 15 significant digits. 1234.56 (unscaled 123456) passes,
  // while 12345678901234.5678 has 18 digits and is refused before any conversion.
  constexpr int64_t FifteenDigits = 999'999'999'999'999;
  if (Value.Unscaled > FifteenDigits || Value.Unscaled < -FifteenDigits)
    return false;
  // The function is noexcept, so a conversion error that left it would end the program; it counts
  // as "does not fit" instead.
  try {
    const rtl::TDecimal back = rtl::TDecimal::FromDouble(Value.ToDouble(), Value.Scale);
    return back.Unscaled == Value.Unscaled;
  } catch (const rtl::EConvertError&) {
    return false;
  }
}

} // namespace

// Sets Class and the one field that goes with it; the other fields may keep old contents, which is
// harmless because Bind, ToVariant and the comparison go by Class. An array raises before Out is
// touched.
void AssignVariant(TSqlValue& Out, const rtl::Variant& Value, int Param) {
  switch (Value.VarType()) {
  case rtl::TVarType::Empty:
  case rtl::TVarType::Null:
    Out.Class = TStorageClass::Null;
    return;
  case rtl::TVarType::Boolean:
    Out.Class = TStorageClass::Integer;
    Out.Integer = Value.RawBoolean() ? 1 : 0;
    return;
  case rtl::TVarType::Integer:
    Out.Class = TStorageClass::Integer;
    Out.Integer = Value.RawInteger();
    return;
  case rtl::TVarType::Int64:
    Out.Class = TStorageClass::Integer;
    Out.Integer = Value.RawInt64();
    return;
  case rtl::TVarType::Double:
    Out.Class = TStorageClass::Float;
    Out.Float = Value.RawDouble();
    return;
  // The scale decides first, then exactness: 42 at scale 0 is bound as an integer, 12.5 as a
  // float, and a value that a float would round as text.
  case rtl::TVarType::Decimal: {
    const rtl::TDecimal d = Value.RawDecimal();
    if (d.Scale == 0) {
      Out.Class = TStorageClass::Integer;
      Out.Integer = d.Unscaled;
    } else if (FloatHolds(d)) {
      Out.Class = TStorageClass::Float;
      Out.Float = d.ToDouble();
    } else {
      Out.Class = TStorageClass::Text;
      Out.Bytes = d.ToString();
    }
    return;
  }
  case rtl::TVarType::DateTime:
    Out.Class = TStorageClass::Text;
    Out.Bytes = FormatDateTime(Value.AsDateTime());
    return;
  case rtl::TVarType::String:
    Out.Class = TStorageClass::Text;
    Out.Bytes.assign(Value.StringView());
    return;
  case rtl::TVarType::Array:
    break;
  }
  throw rtl::EConvertError("Cannot bind an array as the value of parameter " +
                           std::to_string(Param));
}

// AssignVariant knows only the parameter's number, so its error is raised again here with the
// statement's context added.
TSqlValue BindVariant(TStatement& Statement, int Param, const rtl::Variant& Value) {
  TSqlValue value;
  try {
    AssignVariant(value, Value, Param);
  } catch (const rtl::EConvertError& e) {
    throw rtl::EConvertError(e.Message() + " (" + Statement.Context() + ")");
  }
  // The engine must take its own copy: value is a local that is handed back to the caller, so a
  // pointer into its Bytes would not stay valid.
  value.Bind(Statement, Param, true);
  return value;
}

// Goes by the storage class of the value in this row, not by the declared type, since the engine
// lets the rows of one column differ. The type is asked for before the value is read, because
// reading may convert it.
rtl::Variant ColumnVariant(sqlite3_stmt* Statement, int Column, TFieldType Hint, int Scale) {
  switch (sqlite3_column_type(Statement, Column)) {
  case SQLITE_INTEGER:
    return Convert(TStorageClass::Integer, sqlite3_column_int64(Statement, Column), 0, {}, Hint,
                   Scale);
  case SQLITE_FLOAT:
    return Convert(TStorageClass::Float, 0, sqlite3_column_double(Statement, Column), {}, Hint,
                   Scale);
  case SQLITE_TEXT: {
    // The text is fetched before its size, so that the byte count is that of the UTF-8 form just
    // returned.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(Statement, Column));
    return Convert(TStorageClass::Text, 0, 0, std::string_view(text, size), Hint, Scale);
  }
  case SQLITE_BLOB: {
    // The engine returns a null pointer for a blob of length zero, so the size is forced to 0
    // along with it.
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(Statement, Column));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(Statement, Column));
    return Convert(TStorageClass::Blob, 0, 0, std::string_view(blob, blob ? size : 0), Hint, Scale);
  }
  default:
    return rtl::Null();
  }
}

// ---- TSqlValue

void TSqlValue::Capture(sqlite3_stmt* Statement, int Column) {
  switch (sqlite3_column_type(Statement, Column)) {
  case SQLITE_INTEGER:
    Class = TStorageClass::Integer;
    Integer = sqlite3_column_int64(Statement, Column);
    return;
  case SQLITE_FLOAT:
    Class = TStorageClass::Float;
    Float = sqlite3_column_double(Statement, Column);
    return;
  case SQLITE_TEXT: {
    Class = TStorageClass::Text;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    // The length is given explicitly, so zero bytes inside the text are kept.
    Bytes.assign(text, static_cast<size_t>(sqlite3_column_bytes(Statement, Column)));
    return;
  }
  case SQLITE_BLOB: {
    Class = TStorageClass::Blob;
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(Statement, Column));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(Statement, Column));
    // An empty blob stays a Blob with no bytes, distinct from Null; only Bytes needs clearing.
    if (blob == nullptr)
      Bytes.clear();
    else
      Bytes.assign(blob, size);
    return;
  }
  default:
    Class = TStorageClass::Null;
    return;
  }
}

void TSqlValue::Bind(TStatement& Statement, int Param, bool Copy) const {
  sqlite3_stmt* stmt = Statement.Handle();
  // SQLITE_TRANSIENT makes the engine copy the bytes during the call. SQLITE_STATIC leaves it
  // pointing into Bytes, so changing, moving or destroying this value before the parameter is
  // bound again would break the statement.
  const sqlite3_destructor_type keep = Copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  int code = SQLITE_OK;
  switch (Class) {
  case TStorageClass::Null:
    code = sqlite3_bind_null(stmt, Param);
    break;
  case TStorageClass::Integer:
    code = sqlite3_bind_int64(stmt, Param, Integer);
    break;
  case TStorageClass::Float:
    code = sqlite3_bind_double(stmt, Param, Float);
    break;
  case TStorageClass::Text:
    // data() of an empty string is not null, so empty text is bound as empty text; a null pointer
    // would have bound NULL. The same holds for blobs below.
    code = sqlite3_bind_text64(stmt, Param, Bytes.data(), Bytes.size(), keep, SQLITE_UTF8);
    break;
  case TStorageClass::Blob:
    code = sqlite3_bind_blob64(stmt, Param, Bytes.data(), Bytes.size(), keep);
    break;
  }
  Statement.CheckBind(code);
}

// Shares Convert with ColumnVariant, so a captured value and a direct read of the same column give
// the same Variant.
rtl::Variant TSqlValue::ToVariant(TFieldType Hint, int Scale) const {
  return Convert(Class, Integer, Float, Bytes, Hint, Scale);
}

// Tells whether two copies are identical, not whether SQL calls them equal: Null equals Null,
// integer 1 differs from float 1.0, and text is compared byte by byte without any collation.
bool operator==(const TSqlValue& A, const TSqlValue& B) noexcept {
  if (A.Class != B.Class)
    return false;
  switch (A.Class) {
  case TStorageClass::Null:
    return true;
  case TStorageClass::Integer:
    return A.Integer == B.Integer;
  case TStorageClass::Float:
    return A.Float == B.Float;
  default:
    return A.Bytes == B.Bytes;
  }
}

} // namespace ado::sqlite
