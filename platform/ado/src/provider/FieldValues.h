// Engine values as the values of the family's fields, for the conversions every server provider
// makes alike: an engine's integer as the field of its kind holds it, an exact decimal from its
// text, and the refusal of a value that cannot be bound as one parameter. A provider keeps only
// what its engine's values are.
#pragma once

#include "provider/Provider.h"

#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <string_view>

namespace ado::provider {

// The Variant a field of Kind holds for the integer Value: a Boolean (not zero: true) for a
// Boolean field; an Integer for a small-integer, integer or word field where Value fits in 32
// bits; a Double for a float field; otherwise the Int64.
rtl::Variant IntegerVariant(int64_t Value, const TFieldKind& Kind);

// Reads Text as the exact decimal of a BCD or currency field of Kind (at Kind.Size, its scale)
// into Out; false, with Out unchanged, for text that is no such decimal (NaN, beyond 64 bits or
// the scale), which the field then keeps as text.
bool DecimalVariant(std::string_view Text, const TFieldKind& Kind, rtl::Variant& Out);

// Raises rtl::EConvertError naming parameter Param (from 1) for an array given as its value.
[[noreturn]] void RaiseArrayParam(int Param);

} // namespace ado::provider
