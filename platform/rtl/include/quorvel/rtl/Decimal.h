// Exact decimal numbers as the engines store NUMERIC, DECIMAL and currency values: a signed
// 64-bit unscaled value and a scale (the number of digits after the point, 0 to 18).
#pragma once

#include <quorvel/rtl/Export.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// An exact decimal number: an integer and the count of its digits after the point.
struct QV_RTL_EXPORT TDecimal {
  int64_t Unscaled = 0; // the value times 10^Scale
  uint8_t Scale = 0;    // digits after the decimal point, at most MaxScale

  static constexpr uint8_t MaxScale = 18;

  // "-12.340" for Unscaled -12340, Scale 3: every digit of the scale is written.
  std::string ToString() const;
  double ToDouble() const;
  // Parses "[-+]digits[.digits][e[-+]digits]" (spaces around allowed) exactly: the scale is
  // the places the value has as written ("1.50" has two, "15e-1" one). Raises EConvertError
  // naming the text when it is no such number, or when it does not fit 64 bits with at most
  // 18 places.
  static TDecimal Parse(std::string_view Text);
  // The same value at another scale; raises EConvertError when it does not fit, and rounds
  // half away from zero when the new scale is smaller.
  TDecimal Rescaled(uint8_t NewScale) const;
  // The nearest decimal with Scale digits for a double; raises EConvertError when out of range.
  static TDecimal FromDouble(double Value, uint8_t Scale);
};

// Numeric order of two decimals of any scales: negative, zero or positive.
QV_RTL_EXPORT int Compare(const TDecimal& A, const TDecimal& B) noexcept;

} // namespace rtl
