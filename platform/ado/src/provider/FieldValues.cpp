/*
 * Converts engine integers and decimal text into the Variants that fields hold, and words the
 * refusal of an array parameter.
 */
#include "provider/FieldValues.h"

#include <quorvel/rtl/Exception.h>

#include <limits>
#include <string>

namespace ado::provider {

rtl::Variant IntegerVariant(int64_t Value, const TFieldKind& Kind) {
  switch (Kind.Type) {
  case db::TFieldType::ftBoolean:
    return rtl::Variant(Value != 0);
  case db::TFieldType::ftSmallint:
  case db::TFieldType::ftInteger:
  case db::TFieldType::ftWord:
    // A value beyond 32 bits, such as 3000000000, is not cut down but returned as Int64, so
    // readers of these fields can meet either type.
    if (Value >= std::numeric_limits<int32_t>::min() &&
        Value <= std::numeric_limits<int32_t>::max())
      return rtl::Variant(static_cast<int32_t>(Value));
    return rtl::Variant(Value);
  case db::TFieldType::ftFloat:
    return rtl::Variant(static_cast<double>(Value));
  default:
    return rtl::Variant(Value);
  }
}

bool DecimalVariant(std::string_view Text, const TFieldKind& Kind, rtl::Variant& Out) {
  try {
    // Parsing and rescaling both finish before the assignment, so a raise from either leaves Out
    // as it was.
    Out = rtl::Variant(rtl::TDecimal::Parse(Text).Rescaled(static_cast<uint8_t>(Kind.Size)));
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

void RaiseArrayParam(int Param) {
  throw rtl::EConvertError("parameter " + std::to_string(Param) +
                           ": an array cannot be bound as one value");
}

} // namespace ado::provider
