// Fields: reading and writing through the data set, and the conversion of any value to the
// field's type.
#include <quorvel/db/Field.h>

#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>

#include <cmath>
#include <limits>

namespace db {
namespace {

// Characters (code points) of UTF-8 text: every byte that does not continue a sequence its
// lead byte opened. A continuation byte no lead byte asked for (invalid UTF-8) counts as a
// character of its own, so that a megabyte of them is no text of zero characters.
size_t CharCount(std::string_view Text) noexcept {
  size_t n = 0;
  int pending = 0; // continuation bytes the last lead byte asks for
  for (unsigned char c : Text) {
    if ((c & 0xC0) == 0x80 && pending > 0) {
      --pending;
      continue;
    }
    ++n;
    pending = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  }
  return n;
}

// The variant type a field of Type stores as it comes, with no conversion and no range check
// (text still within the size): its VarTypeOf, but Null for the types whose every value is
// converted or checked (the narrow integers, the decimals, the date-times) and for none.
rtl::TVarType AsIsType(TFieldType Type) noexcept {
  switch (Type) {
  case TFieldType::ftUnknown:
  case TFieldType::ftSmallint:
  case TFieldType::ftWord:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime:
    return rtl::TVarType::Null;
  default:
    return VarTypeOf(Type);
  }
}

} // namespace

QV_DEFINE_CLASS(TField, rtl::TObject)

TField::TField(TDataSet& DataSet, int Index, const TFieldDef& FieldDef)
    : DataSet_(DataSet), Index_(Index), Def_(FieldDef), AsIs_(AsIsType(FieldDef.DataType)) {
  const bool sized = FieldDef.DataType == TFieldType::ftString ||
                     FieldDef.DataType == TFieldType::ftFixedChar ||
                     FieldDef.DataType == TFieldType::ftWideString;
  MaxBytes_ = sized && FieldDef.Size > 0 ? static_cast<size_t>(FieldDef.Size) : SIZE_MAX;
}

TField::~TField() = default;

rtl::Variant TField::Value() const {
  return DataSet_.GetFieldData(*this);
}

void TField::SetValue(const rtl::Variant& Value) {
  if (TakesAsIs(Value)) {
    DataSet_.SetFieldData(*this, Value);
    return;
  }
  rtl::Variant converted;
  // A search key compares exactly as written.
  DataSet_.SetFieldData(*this, DataSet_.State() == TDataSetState::dsSetKey
                                   ? SearchKey(Value, converted)
                                   : Coerce(Value, converted));
}

// The field's value read as another type: Empty for Null, else Read's answer, a conversion
// failure naming this field.
template <class T, class F> T TField::ReadAs(T Empty, F Read) const {
  const rtl::Variant v = Value();
  if (v.IsNull())
    return Empty;
  try {
    return Read(v);
  } catch (const rtl::EConvertError& e) {
    throw rtl::EConvertError("field " + rtl::Quoted(Def_.Name) + ": " + e.Message());
  }
}

std::string TField::AsString() const {
  return ReadAs(std::string(), [](const rtl::Variant& v) { return v.AsString(); });
}

int32_t TField::AsInteger() const {
  return ReadAs(int32_t{0}, [](const rtl::Variant& v) { return v.AsInteger(); });
}

int64_t TField::AsLargeInt() const {
  return ReadAs(int64_t{0}, [](const rtl::Variant& v) { return v.AsInt64(); });
}

double TField::AsFloat() const {
  return ReadAs(0.0, [](const rtl::Variant& v) { return v.AsDouble(); });
}

bool TField::AsBoolean() const {
  return ReadAs(false, [](const rtl::Variant& v) { return v.AsBoolean(); });
}

rtl::TDateTime TField::AsDateTime() const {
  return ReadAs(rtl::TDateTime{0}, [](const rtl::Variant& v) { return v.AsDateTime(); });
}

rtl::Variant TField::Coerce(const rtl::Variant& Value) const {
  rtl::Variant converted;
  return Coerce(Value, converted);
}

const rtl::Variant& TField::Coerce(const rtl::Variant& Value, rtl::Variant& Converted) const {
  if (TakesAsIs(Value))
    return Value;
  auto take = [&](rtl::Variant Made) -> const rtl::Variant& {
    Converted = std::move(Made);
    return Converted;
  };
  if (Value.IsNull() || Value.IsEmpty())
    return take(rtl::Null());
  auto refuse = [&](const std::string& why) -> const rtl::Variant& {
    throw rtl::EConvertError("field " + rtl::Quoted(Def_.Name) + " (" +
                             FieldTypeName(Def_.DataType) + ") cannot take " + Value.ToDisplay() +
                             ": " + why);
  };
  auto ranged = [&](int64_t low, int64_t high) -> const rtl::Variant& {
    const int64_t v = Value.AsInt64();
    if (v < low || v > high)
      return refuse("out of range [" + std::to_string(low) + ".." + std::to_string(high) + "]");
    return take(rtl::Variant(static_cast<int32_t>(v)));
  };
  // Text within the field's size, counted in characters: never more than its bytes, so that
  // only text of more bytes than the size needs counting.
  auto sized = [&](const rtl::Variant& Text) -> const rtl::Variant& {
    const std::string_view text = Text.StringView();
    if (Def_.Size > 0 && text.size() > static_cast<size_t>(Def_.Size) &&
        CharCount(text) > static_cast<size_t>(Def_.Size))
      return refuse("longer than " + std::to_string(Def_.Size) + " characters");
    return Text;
  };
  if (Value.IsArray())
    return refuse("an array is no field value");
  try {
    // A date-time outside the years 1 to 9999 is no value of a date field: an engine that keeps
    // dates as text would order year 59723 before 9999, and a search would land below its key.
    // A time takes any finite value's time of day.
    if (Def_.DataType == TFieldType::ftDate || Def_.DataType == TFieldType::ftDateTime) {
      const double t = Value.AsDateTime();
      if (!(t >= rtl::EncodeDateTime(1, 1, 1) && t < rtl::EncodeDateTime(9999, 12, 31) + 1))
        return refuse("outside the years 1 to 9999");
    } else if (Def_.DataType == TFieldType::ftTime && !std::isfinite(Value.AsDateTime())) {
      return refuse("not a finite date-time");
    }
    switch (Def_.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
      if (Value.VarType() == rtl::TVarType::String)
        return sized(Value);
      return sized(take(rtl::Variant(Value.AsString())));
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
      return Value.VarType() == rtl::TVarType::String ? Value
                                                      : take(rtl::Variant(Value.AsString()));
    case TFieldType::ftSmallint:
      return ranged(-32768, 32767);
    case TFieldType::ftWord:
      return ranged(0, 65535);
    case TFieldType::ftInteger:
      return ranged(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    case TFieldType::ftLargeint:
      return take(rtl::Variant(Value.AsInt64()));
    case TFieldType::ftBoolean:
      return take(rtl::Variant(Value.AsBoolean()));
    case TFieldType::ftFloat:
      return take(rtl::Variant(Value.AsDouble()));
    case TFieldType::ftCurrency:
      return take(rtl::Variant(Value.AsDecimal().Rescaled(4)));
    case TFieldType::ftBCD:
      return take(rtl::Variant(Value.AsDecimal().Rescaled(static_cast<uint8_t>(Def_.Size))));
    case TFieldType::ftDate:
      return take(rtl::Variant::FromDateTime(std::floor(Value.AsDateTime())));
    case TFieldType::ftTime: {
      const double t = Value.AsDateTime();
      return take(rtl::Variant::FromDateTime(t - std::floor(t)));
    }
    case TFieldType::ftDateTime:
      return take(rtl::Variant::FromDateTime(Value.AsDateTime()));
    case TFieldType::ftUnknown:
      break;
    }
  } catch (const rtl::EConvertError& e) {
    // Say which field refused, keeping the conversion's own reason.
    if (e.Message().rfind("field [", 0) == 0)
      throw;
    return refuse(e.Message());
  }
  return refuse("the field has no known type");
}

rtl::Variant TField::SearchKey(const rtl::Variant& Value) const {
  rtl::Variant converted;
  return SearchKey(Value, converted);
}

const rtl::Variant& TField::SearchKey(const rtl::Variant& Value, rtl::Variant& Converted) const {
  if (TakesAsIs(Value) || Value.IsEmpty() || Value.IsArray())
    return Coerce(Value, Converted);
  const TFieldType type = Def_.DataType;
  if (type == TFieldType::ftString || type == TFieldType::ftFixedChar ||
      type == TFieldType::ftWideString) {
    if (Value.VarType() == rtl::TVarType::String)
      return Value;
    Converted = rtl::Variant(Value.AsString());
    return Converted;
  }
  const uint8_t scale = ExactScale();
  if (scale == NoScale)
    return Coerce(Value, Converted);
  // Doubles and text are read exactly as written; a value that reads as no decimal of at most
  // 18 places is converted as Coerce converts it.
  const bool written =
      Value.VarType() == rtl::TVarType::Double || Value.VarType() == rtl::TVarType::String;
  rtl::TDecimal exact;
  try {
    exact = written ? rtl::TDecimal::Parse(Value.AsString()) : Value.AsDecimal();
  } catch (const rtl::EConvertError&) {
    return Coerce(Value, Converted);
  }
  if (exact.Scale <= scale || rtl::Compare(exact.Rescaled(scale), exact) == 0)
    return Coerce(Value, Converted);
  // Within the type's range as its neighbour on the field's scale is.
  Coerce(rtl::Variant(exact.Rescaled(scale)), Converted);
  Converted = rtl::Variant(exact);
  return Converted;
}

bool TField::BeyondTheField(const rtl::Variant& Key) const {
  if (Key.VarType() == rtl::TVarType::String)
    return Def_.Size > 0 && IsStringType(Def_.DataType) &&
           Key.StringView().size() > static_cast<size_t>(Def_.Size) &&
           CharCount(Key.StringView()) > static_cast<size_t>(Def_.Size);
  const uint8_t scale = ExactScale();
  return scale != NoScale && Key.VarType() == rtl::TVarType::Decimal &&
         Key.RawDecimal().Scale > scale;
}

rtl::Variant TField::BoundWithinTheField(const rtl::Variant& Key, bool Up) const {
  if (!BeyondTheField(Key))
    return Key;
  if (Key.VarType() == rtl::TVarType::String) {
    // The first Size characters (as CharCount counts them).
    const std::string_view text = Key.StringView();
    size_t end = 0, chars = 0;
    int pending = 0;
    for (; end < text.size(); ++end) {
      const unsigned char c = static_cast<unsigned char>(text[end]);
      if ((c & 0xC0) == 0x80 && pending > 0) {
        --pending;
        continue;
      }
      if (chars == static_cast<size_t>(Def_.Size))
        break;
      ++chars;
      pending = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    }
    return rtl::Variant(std::string(text.substr(0, end)));
  }
  const rtl::TDecimal exact = Key.RawDecimal();
  rtl::TDecimal bound = exact.Rescaled(ExactScale());
  const int side = rtl::Compare(bound, exact);
  if (Up && side < 0)
    ++bound.Unscaled;
  else if (!Up && side > 0)
    --bound.Unscaled;
  return rtl::Variant(bound);
}

uint8_t TField::ExactScale() const noexcept {
  switch (Def_.DataType) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftLargeint:
  case TFieldType::ftWord:
    return 0;
  case TFieldType::ftCurrency:
    return 4;
  case TFieldType::ftBCD:
    return static_cast<uint8_t>(Def_.Size);
  default:
    return NoScale;
  }
}

} // namespace db
