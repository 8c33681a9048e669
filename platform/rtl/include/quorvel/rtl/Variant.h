// Variants: the one value type that crosses the framework (field values, key values, locate
// keys). A Variant is 16 bytes: a type tag and an inline payload; strings are immutable,
// reference-counted UTF-8 buffers and arrays reference-counted element blocks, so copying is
// cheap and a write to an array detaches it first (copy-on-write value semantics).
#pragma once

#include <quorvel/rtl/Export.h>

#include <quorvel/rtl/Decimal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

enum class TVarType : uint8_t {
  Empty, // unassigned
  Null,  // the SQL null
  Boolean,
  Integer, // 32-bit signed
  Int64,
  Double,
  Decimal, // exact scaled integer (NUMERIC, DECIMAL, currency)
  DateTime,
  String, // UTF-8
  Array,
};

// The type's name as messages show it: "Integer", "String", ...
QV_RTL_EXPORT const char* VarTypeName(TVarType Type) noexcept;

// The bounds of one dimension of a variant array.
struct TVarArrayBound {
  int32_t LowBound;  // the first index of the dimension
  int32_t HighBound; // the last index; LowBound - 1 for an empty dimension
};

// A value of one of the variant types (empty, null, numbers, text, dates, arrays), converted
// on demand; a conversion that cannot be made raises EConvertError.
class QV_RTL_EXPORT Variant {
public:
  Variant() noexcept : Type_(TVarType::Empty) { Payload_.Int64 = 0; }
  Variant(bool Value) noexcept : Type_(TVarType::Boolean) { Payload_.Boolean = Value; }
  Variant(int32_t Value) noexcept : Type_(TVarType::Integer) { Payload_.Integer = Value; }
  Variant(int64_t Value) noexcept : Type_(TVarType::Int64) { Payload_.Int64 = Value; }
  Variant(double Value) noexcept : Type_(TVarType::Double) { Payload_.Double = Value; }
  Variant(TDecimal Value) noexcept;
  // Raises EVariantError for text of 4 GiB or more.
  Variant(std::string_view Value);
  Variant(const std::string& Value) : Variant(std::string_view(Value)) {}
  Variant(const char* Value) : Variant(std::string_view(Value)) {}
  // Keeps other pointers from silently becoming Booleans.
  template <class T> Variant(T*) = delete;

  static Variant Null() noexcept {
    Variant v;
    v.Type_ = TVarType::Null;
    return v;
  }
  static Variant FromDateTime(TDateTime Value) noexcept;

  // Copying a string or an array shares its block (one count more); other values are copied
  // in place, without a call.
  Variant(const Variant& Other) noexcept
      : Type_(Other.Type_), Scale_(Other.Scale_), Payload_(Other.Payload_) {
    if (Counted())
      Retain();
  }
  Variant(Variant&& Other) noexcept
      : Type_(Other.Type_), Scale_(Other.Scale_), Payload_(Other.Payload_) {
    Other.Type_ = TVarType::Empty;
  }
  Variant& operator=(const Variant& Other) noexcept;
  Variant& operator=(Variant&& Other) noexcept;
  ~Variant() {
    if (Counted())
      Release();
  }

  TVarType VarType() const noexcept { return Type_; }
  bool IsEmpty() const noexcept { return Type_ == TVarType::Empty; }
  bool IsNull() const noexcept { return Type_ == TVarType::Null; }
  bool IsArray() const noexcept { return Type_ == TVarType::Array; }

  // Conversions: each answers the value as the type asked for, or raises EConvertError that
  // names the value and the target type. Empty converts as 0, "" or false; Null converts to
  // nothing but a string check (IsNull) and raises here.
  bool AsBoolean() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  TDecimal AsDecimal() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;

  // The string's bytes without a copy; valid while this variant lives. Empty for a variant
  // that is not a String.
  std::string_view StringView() const noexcept {
    return Type_ == TVarType::String
               ? std::string_view(Payload_.String->Data(), Payload_.String->Size)
               : std::string_view();
  }
  // Raw payloads for hot loops that have checked VarType() first.
  int32_t RawInteger() const noexcept { return Payload_.Integer; }
  int64_t RawInt64() const noexcept { return Payload_.Int64; }
  double RawDouble() const noexcept { return Payload_.Double; }
  bool RawBoolean() const noexcept { return Payload_.Boolean; }
  TDecimal RawDecimal() const noexcept { return TDecimal{Payload_.Int64, Scale_}; }

  // The value as a user reads it, for messages: strings as rtl::Quoted shows them ("[text]",
  // a long one cut to a prefix with its length), Null as "Null", a one-dimensional array as
  // "[a, b]" with at most eight elements shown. Short for any value.
  std::string ToDisplay() const;

  // Same type and same value, element by element for arrays.
  friend QV_RTL_EXPORT bool operator==(const Variant& A, const Variant& B) noexcept;

  // The immutable text block shared by copies of a string variant; the text follows it.
  struct StringRep {
    std::atomic<uint32_t> Refs; // variants sharing this text
    uint32_t Size;              // bytes of text, without the terminating zero
    char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* Data() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };
  // The element block behind arrays; defined inside the library only.
  struct ArrayRep;

private:
  friend struct VariantAccess;

  // True for the kinds whose payload is a counted block.
  bool Counted() const noexcept { return Type_ == TVarType::String || Type_ == TVarType::Array; }
  void Release() noexcept;
  void Retain() noexcept;

  TVarType Type_;
  uint8_t Scale_ = 0; // decimal scale
  union {
    bool Boolean;
    int32_t Integer;
    int64_t Int64;
    double Double;
    StringRep* String;
    ArrayRep* Array;
  } Payload_;
};

static_assert(sizeof(Variant) == 16, "a variant is a tag and an eight-byte payload");

inline Variant Null() noexcept {
  return Variant::Null();
}
inline Variant Unassigned() noexcept {
  return Variant();
}
inline bool VarIsNull(const Variant& V) noexcept {
  return V.IsNull();
}
inline bool VarIsEmpty(const Variant& V) noexcept {
  return V.IsEmpty();
}
inline bool VarIsArray(const Variant& V) noexcept {
  return V.IsArray();
}

// The most elements an array may hold, over all its dimensions: 16 Mi elements, a few hundred
// MiB. Bounds come from callers and files; a larger array is refused rather than allocated.
inline constexpr size_t kVarArrayMaxElements = size_t{1} << 24;

// A one-dimensional array with lower bound 0 holding Values in order. Raises EVariantError for
// more than kVarArrayMaxElements values.
QV_RTL_EXPORT Variant VarArrayOf(std::span<const Variant> Values);
QV_RTL_EXPORT Variant VarArrayOf(std::initializer_list<Variant> Values);
// An array with the given bounds per dimension, every element Empty. Raises EVariantError,
// naming the bounds, for no dimension, a high bound below low bound - 1, or more than
// kVarArrayMaxElements elements in all (an array with an empty dimension holds none).
QV_RTL_EXPORT Variant VarArrayCreate(std::span<const TVarArrayBound> Bounds);
QV_RTL_EXPORT Variant VarArrayCreate(std::initializer_list<TVarArrayBound> Bounds);

// Dimensions are counted from 1. Each raises EVariantError for a variant that is not an array
// or a dimension it lacks, naming both.
QV_RTL_EXPORT int VarArrayDimCount(const Variant& Array);
QV_RTL_EXPORT int32_t VarArrayLowBound(const Variant& Array, int Dim);
QV_RTL_EXPORT int32_t VarArrayHighBound(const Variant& Array, int Dim);

// Reads (a copy of) or writes the element at Indices, one index per dimension. Raises
// EVariantError for a non-array, a wrong number of indices or an index out of bounds.
QV_RTL_EXPORT Variant VarArrayGet(const Variant& Array, std::span<const int32_t> Indices);
QV_RTL_EXPORT void VarArrayPut(Variant& Array, const Variant& Value,
                               std::span<const int32_t> Indices);
inline Variant VarArrayGet(const Variant& Array, std::initializer_list<int32_t> Indices) {
  return VarArrayGet(Array, std::span<const int32_t>(Indices.begin(), Indices.size()));
}
inline void VarArrayPut(Variant& Array, const Variant& Value,
                        std::initializer_list<int32_t> Indices) {
  VarArrayPut(Array, Value, std::span<const int32_t>(Indices.begin(), Indices.size()));
}
// The elements of a one-dimensional array in index order, without copying.
QV_RTL_EXPORT std::span<const Variant> VarArrayElements(const Variant& Array);
// The same for the usual shape of a list of values, a one-dimensional array from 0, checked in
// one step for hot paths; empty for anything else (not an array, another low bound, more
// dimensions) and for an array of no elements, which the caller then reads as a general array.
QV_RTL_EXPORT std::span<const Variant> VarArrayListElements(const Variant& Array) noexcept;

// Date-time helpers: the serial value of a calendar date and time, and back.
QV_RTL_EXPORT TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0,
                                       int Second = 0, int Millisecond = 0);
// A date and time in its parts, as DecodeDateTime answers them.
struct TDateTimeParts {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
QV_RTL_EXPORT TDateTimeParts DecodeDateTime(TDateTime Value);
// Which parts of a date-time its ISO 8601 text holds.
enum class TIsoForm { Date, Time, DateTime };
// Value as ISO 8601 text: "YYYY-MM-DD" for the date, "hh:mm:ss" for the time, with ".mmm" when
// the milliseconds are not 0, and for both the date, Separator (' ' or 'T') and the time.
QV_RTL_EXPORT std::string FormatIsoDateTime(TDateTime Value, TIsoForm Form, char Separator = ' ');

} // namespace rtl
