// Exact decimal arithmetic for the engines' scaled integers; comparisons widen to 128 bits so
// that values of any two scales compare exactly.
#include <quorvel/rtl/Decimal.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace rtl {
namespace {

// The result fits int64_t only up to 10^18, so n must not exceed 18; n = 0 gives 1.
constexpr int64_t Pow10(unsigned n) {
  int64_t p = 1;
  while (n-- > 0)
    p *= 10;
  return p;
}

// std::to_chars without a precision writes the fewest digits that read back as the same double, so
// an error message shows 0.1 as "0.1".
std::string ShortestText(double Value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

[[noreturn]] void FailConvert(std::string_view text) {
  throw EConvertError(Quoted(text) + " is not a valid decimal number");
}

} // namespace

std::string TDecimal::ToString() const {
  const bool negative = Unscaled < 0;
  // Work on the magnitude as unsigned so that the most negative value prints correctly.
  uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(Unscaled) : static_cast<uint64_t>(Unscaled);
  std::string digits = std::to_string(magnitude);
  // Pads with zeros so that a digit stands before the point: Unscaled 5 with Scale 2 becomes
  // "005", then "0.05".
  if (digits.size() <= Scale)
    digits.insert(0, Scale + 1 - digits.size(), '0');
  if (Scale > 0)
    digits.insert(digits.size() - Scale, 1, '.');
  return negative ? "-" + digits : digits;
}

double TDecimal::ToDouble() const {
  // An Unscaled beyond 2^53 in magnitude may be rounded on conversion, so the result can be
  // inexact.
  return static_cast<double>(Unscaled) / static_cast<double>(Pow10(Scale));
}

// Gathers the digits as an integer and the places after the point as a scale, which the exponent
// then shifts. Trailing zeros survive: "1.50" gives Unscaled 150, Scale 2.
TDecimal TDecimal::Parse(std::string_view Text) {
  std::string_view s = TrimSpaces(Text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Mantissa: digits with at most one point. 128 bits hold every mantissa that can still fit
  // once the exponent and trailing zeros are taken into account.
  constexpr __int128 Limit = static_cast<__int128>(1) << 120;
  __int128 value = 0;
  int scale = 0;
  bool seenPoint = false;
  bool seenDigit = false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9')
      break;
    seenDigit = true;
    // Cannot overflow: value is at most 2^120 here, and ten times that plus 9 still fits 128 bits.
    value = value * 10 + (c - '0');
    if (seenPoint)
      ++scale;
    if (value > Limit)
      FailConvert(Text);
  }
  // Refuses "", "-" and ".", while "5." and ".5" pass.
  if (!seenDigit)
    FailConvert(Text);
  // Exponent: "e" or "E", an optional sign and digits.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
      negativeExponent = s[i++] == '-';
    int exponent = 0;
    const size_t digitsAt = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      exponent = exponent * 10 + (s[i] - '0');
      // Stops a long exponent before it can overflow int.
      if (exponent > 1000)
        FailConvert(Text);
    }
    if (i == digitsAt)
      FailConvert(Text);
    // "1.5e3" has value 15 and scale 1, so scale becomes -2 and the loop below turns it into 1500
    // with scale 0.
    scale += negativeExponent ? exponent : -exponent;
  }
  if (i != s.size())
    FailConvert(Text);
  for (; scale < 0; ++scale) {
    value *= 10;
    if (value > Limit)
      FailConvert(Text);
  }
  // Places beyond the most a decimal keeps are only acceptable when they are zeros.
  for (; scale > MaxScale && value % 10 == 0; --scale)
    value /= 10;
  // The negative range reaches one further, so the magnitude 9223372036854775808 is accepted only
  // with a minus sign.
  const __int128 most =
      static_cast<__int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (scale > MaxScale || value > most)
    FailConvert(Text);
  return TDecimal{static_cast<int64_t>(negative ? -value : value), static_cast<uint8_t>(scale)};
}

// Dropped places round half away from zero: 1.25 at scale 1 becomes 1.3, and -1.25 becomes -1.3.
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
    // Division truncates toward zero and the remainder takes the sign of value, hence the
    // magnitude here and the signed step below.
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor)
      quotient += value < 0 ? -1 : 1;
    value = quotient;
  }
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
    throw EConvertError(Quoted(ToString()) + " does not fit a decimal with scale " +
                        std::to_string(NewScale));
  return TDecimal{static_cast<int64_t>(value), NewScale};
}

TDecimal TDecimal::FromDouble(double Value, uint8_t Scale) {
  const double scaled = std::round(Value * static_cast<double>(Pow10(Scale)));
  // Refuses NaN and infinities too. The bound lies slightly under 2^63, which keeps the cast below
  // in range.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
    throw EConvertError(Quoted(ShortestText(Value)) + " does not fit a decimal with scale " +
                        std::to_string(Scale));
  return TDecimal{static_cast<int64_t>(scaled), Scale};
}

int Compare(const TDecimal& A, const TDecimal& B) noexcept {
  const unsigned scale = A.Scale > B.Scale ? A.Scale : B.Scale;
  // Both sides are brought to the larger scale, so 1.5 and 1.50 both become 150 and compare equal.
  const __int128 a = static_cast<__int128>(A.Unscaled) * Pow10(scale - A.Scale);
  const __int128 b = static_cast<__int128>(B.Unscaled) * Pow10(scale - B.Scale);
  return (a > b) - (a < b);
}

} // namespace rtl
