// Exact decimal arithmetic for the engines' scaled integers; comparisons widen to 128 bits so
// that values of any two scales compare exactly.
#include "rtl/Decimal.h"

#include "rtl/Exception.h"
#include "rtl/Strings.h"

#include <cmath>
#include <limits>

namespace rtl {
namespace {

constexpr int64_t Pow10(unsigned n) {
  int64_t p = 1;
  while (n-- > 0)
    p *= 10;
  return p;
}

[[noreturn]] void FailConvert(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid decimal number");
}

} // namespace

std::string TDecimal::ToString() const {
  const bool negative = Unscaled < 0;
  // Work on the magnitude as unsigned so that the most negative value prints correctly.
  uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(Unscaled) : static_cast<uint64_t>(Unscaled);
  std::string digits = std::to_string(magnitude);
  if (digits.size() <= Scale)
    digits.insert(0, Scale + 1 - digits.size(), '0');
  if (Scale > 0)
    digits.insert(digits.size() - Scale, 1, '.');
  return negative ? "-" + digits : digits;
}

double TDecimal::ToDouble() const {
  return static_cast<double>(Unscaled) / static_cast<double>(Pow10(Scale));
}

TDecimal TDecimal::Parse(std::string_view Text) {
  std::string_view s = TrimSpaces(Text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  __int128 value = 0;
  unsigned scale = 0;
  bool seenPoint = false;
  bool seenDigit = false;
  for (char c : s) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9')
      FailConvert(Text);
    seenDigit = true;
    value = value * 10 + (c - '0');
    if (seenPoint)
      ++scale;
    if (value > std::numeric_limits<int64_t>::max() || scale > MaxScale)
      FailConvert(Text);
  }
  if (!seenDigit)
    FailConvert(Text);
  return TDecimal{static_cast<int64_t>(negative ? -value : value), static_cast<uint8_t>(scale)};
}

TDecimal TDecimal::Rescaled(uint8_t NewScale) const {
  if (NewScale > MaxScale)
    throw EConvertError("decimal scale [" + std::to_string(NewScale) + "] exceeds 18");
  __int128 value = Unscaled;
  if (NewScale >= Scale) {
    value *= Pow10(NewScale - Scale);
  } else {
    const int64_t divisor = Pow10(Scale - NewScale);
    __int128 quotient = value / divisor;
    __int128 remainder = value % divisor;
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor)
      quotient += value < 0 ? -1 : 1;
    value = quotient;
  }
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
    throw EConvertError("'" + ToString() + "' does not fit a decimal with scale " +
                        std::to_string(NewScale));
  return TDecimal{static_cast<int64_t>(value), NewScale};
}

TDecimal TDecimal::FromDouble(double Value, uint8_t Scale) {
  const double scaled = std::round(Value * static_cast<double>(Pow10(Scale)));
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
    throw EConvertError("'" + std::to_string(Value) + "' does not fit a decimal with scale " +
                        std::to_string(Scale));
  return TDecimal{static_cast<int64_t>(scaled), Scale};
}

int Compare(const TDecimal& A, const TDecimal& B) noexcept {
  const unsigned scale = A.Scale > B.Scale ? A.Scale : B.Scale;
  const __int128 a = static_cast<__int128>(A.Unscaled) * Pow10(scale - A.Scale);
  const __int128 b = static_cast<__int128>(B.Unscaled) * Pow10(scale - B.Scale);
  return (a > b) - (a < b);
}

} // namespace rtl
