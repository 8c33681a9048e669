// Variant conversions between the scalar types, and the calendar arithmetic of date-times.
// Text is read and written in one fixed, locale-free form: numbers as C literals, dates as
// "YYYY-MM-DD", times as "HH:MM:SS[.mmm]", Booleans as "True"/"False".
#include <quorvel/rtl/Variant.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rtl {
namespace {

// Converts variants between scalar types under fixed rules. OrdinalAs serves the conversions that
// can treat Empty and the ordinal types as numbers, and each accessor then applies its own rules
// to the remaining types; a value with no rule ends in FailConvert, which raises EConvertError
// with the value's display text. A date-time is a double counting days from 1899-12-30 with the
// time of day as a fraction, and the civil-date functions turn day counts into calendar dates and
// back in integer arithmetic.
[[noreturn]] void FailConvert(const Variant& V, const char* Target) {
  throw EConvertError("cannot convert " + V.ToDisplay() + " to " + Target);
}

// The number an ordinal Variant holds, as T: Empty is 0, a Boolean 1 or 0, an Integer or an
// Int64 itself. Answers false, and leaves Out as it was, for every other type; the caller
// converts those by its own rules.
template <class T> bool OrdinalAs(const Variant& V, T& Out) {
  // Null is not among the cases, so unlike Empty it does not pass for 0.
  switch (V.VarType()) {
  case TVarType::Empty:
    Out = T(0);
    return true;
  case TVarType::Boolean:
    Out = T(V.RawBoolean() ? 1 : 0);
    return true;
  case TVarType::Integer:
    Out = T(V.RawInteger());
    return true;
  case TVarType::Int64:
    // With T as double, magnitudes above 2^53 may be rounded to a neighbouring value.
    Out = static_cast<T>(V.RawInt64());
    return true;
  default:
    return false;
  }
}

// A leading '+' is allowed, but not followed by another sign ("+-5").
std::string_view DropPlus(std::string_view s) {
  // std::from_chars takes no leading '+', so "+5" must become "5"; "+-5" keeps its plus and is
  // refused there.
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+')
    s.remove_prefix(1);
  return s;
}

bool ParseInt64(std::string_view s, int64_t& out) {
  s = DropPlus(TrimSpaces(s));
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up. "12abc" answers false although out already holds 12, so
  // callers must go by the result alone.
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool ParseDouble(std::string_view s, double& out) {
  s = DropPlus(TrimSpaces(s));
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // std::from_chars also reads "inf" and "nan"; the finite test turns them away.
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day falls at the year's end; January and February
  // belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to land in the era below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days before the month, counted from March: 0 for March, 31 for April, 61 for May. Adding -3 to
  // the unsigned month wraps around to the right result.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same 400-year eras and March-based years.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The terms take out leap days before dividing by 365. On an era's last day, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February closed the March-based year, so they move on to the next calendar year.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Comes out as -25569, so 1970-01-01 has the date-time value 25569.
constexpr int64_t SerialEpoch = DaysFromCivil(1899, 12, 30); // day 0 of TDateTime

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
    return false;
  int yy, mm, dd;
  // Asks where day 31 of the month lands. February 31 of 2023 comes out as March 3, so the month
  // has 31 - 3 = 28 days; a month that really has 31 comes back unchanged.
  CivilFromDays(DaysFromCivil(y, static_cast<unsigned>(m), 31), yy, mm, dd);
  const int daysInMonth = mm == m ? 31 : 31 - dd;
  return d <= daysInMonth;
}

// Reads "YYYY-MM-DD", "HH:MM[:SS[.mmm]]" or both separated by a space or 'T'.
bool ParseDateTime(std::string_view s, TDateTime& out) {
  s = TrimSpaces(s);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  bool hasDate = false;
  // Takes exactly the given number of digits off the front of s, or leaves s alone. The test of
  // the first character refuses a minus sign, which std::from_chars would accept.
  auto number = [&s](int digits, int& value) {
    if (s.size() < static_cast<size_t>(digits) || s.front() < '0' || s.front() > '9')
      return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + digits, value);
    if (ec != std::errc() || end != s.data() + digits)
      return false;
    s.remove_prefix(static_cast<size_t>(digits));
    return true;
  };
  auto skip = [&s](char c) {
    if (s.empty() || s.front() != c)
      return false;
    s.remove_prefix(1);
    return true;
  };
  if (s.size() >= 10 && s[4] == '-') {
    if (!number(4, y) || !skip('-') || !number(2, mo) || !skip('-') || !number(2, d))
      return false;
    if (!ValidDate(y, mo, d))
      return false;
    hasDate = true;
    if (s.empty()) {
      out = EncodeDateTime(y, mo, d);
      return true;
    }
    // One separator only, and a time must follow it: a second space fails at the hour below.
    if (!skip(' ') && !skip('T'))
      return false;
  }
  if (!number(2, h) || !skip(':') || !number(2, mi))
    return false;
  if (skip(':')) {
    if (!number(2, sec))
      return false;
    if (skip('.')) {
      int digits = 0;
      while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
        // Digits past the third are read but dropped, not rounded: ".1239" gives 123 ms.
        if (digits < 3)
          ms = ms * 10 + (s.front() - '0');
        ++digits;
        s.remove_prefix(1);
      }
      if (digits == 0)
        return false;
      // Pads short fractions, so ".5" becomes 500 ms and not 5.
      for (int i = digits; i < 3; ++i)
        ms *= 10;
    }
  }
  if (!s.empty() || h > 23 || mi > 59 || sec > 59)
    return false;
  // The time as a fraction of a day: 06:00 is 0.25. Without a date it is the whole result, a time
  // on day 0.
  const double time = (h * 3600000.0 + mi * 60000.0 + sec * 1000.0 + ms) / 86400000.0;
  out = hasDate ? EncodeDateTime(y, mo, d) + time : time;
  return true;
}

// std::to_chars writes the shortest text that reads back as the same double, so 0.1 gives "0.1".
std::string FormatDouble(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

std::string FormatDateTime(TDateTime v) {
  const TDateTimeParts p = DecodeDateTime(v);
  // Tests the rounded parts, not the raw fraction, so a value within half a millisecond of
  // midnight is written as a date alone. A bare time such as 0.25 still gets its date, 1899-12-30.
  const bool hasTime = p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.Millisecond != 0;
  return FormatIsoDateTime(v, hasTime ? TIsoForm::DateTime : TIsoForm::Date);
}

int64_t RoundToInt64(const Variant& V, double value, const char* Target) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(value);
  // The upper limit is exclusive because 2^63 is an exact double but no int64. The negated form
  // also catches NaN, which fails both comparisons.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    FailConvert(V, Target);
  return static_cast<int64_t>(r);
}

} // namespace

// Fields are not checked: day 31 of a 30-day month runs on into the next. ParseDateTime calls
// ValidDate first for that reason.
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                         int Millisecond) {
  const int64_t days =
      DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day));
  const double time =
      (Hour * 3600000.0 + Minute * 60000.0 + Second * 1000.0 + Millisecond) / 86400000.0;
  return static_cast<double>(days - SerialEpoch) + time;
}

TDateTimeParts DecodeDateTime(TDateTime Value) {
  // Round to the millisecond first so that 23:59:59.9996 becomes the next day, not 24:00.
  const int64_t totalMs = static_cast<int64_t>(std::llround(Value * 86400000.0));
  int64_t days = totalMs / 86400000;
  int64_t ms = totalMs % 86400000;
  // Before day 0 the remainder is negative, while the time must count forward from midnight. For
  // -0.25, ms goes from -21600000 to 64800000 and days from 0 to -1: 18:00 on 1899-12-29.
  if (ms < 0) {
    ms += 86400000;
    --days;
  }
  TDateTimeParts p{};
  CivilFromDays(days + SerialEpoch, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.Millisecond = static_cast<int>(ms % 1000);
  return p;
}

std::string FormatIsoDateTime(TDateTime Value, TIsoForm Form, char Separator) {
  const TDateTimeParts p = DecodeDateTime(Value);
  char buffer[48];
  int n = 0;
  if (Form != TIsoForm::Time)
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  // Overwrites the terminator that snprintf left after the date; the time is then written right
  // behind it.
  if (Form == TIsoForm::DateTime)
    buffer[n++] = Separator;
  if (Form != TIsoForm::Date) {
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), "%02d:%02d:%02d", p.Hour,
                       p.Minute, p.Second);
    if (p.Millisecond != 0)
      n +=
          std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), ".%03d", p.Millisecond);
  }
  return std::string(buffer, static_cast<size_t>(n));
}

bool Variant::AsBoolean() const {
  int64_t ordinal = 0;
  if (OrdinalAs(*this, ordinal))
    return ordinal != 0;
  switch (Type_) {
  case TVarType::Double:
    return Payload_.Double != 0;
  case TVarType::Decimal:
    // Zero is zero at any scale, so the unscaled integer alone decides.
    return Payload_.Int64 != 0;
  case TVarType::String: {
    const std::string_view s = TrimSpaces(StringView());
    if (SameAsciiText(s, "true") || s == "1")
      return true;
    if (SameAsciiText(s, "false") || s == "0")
      return false;
    break;
  }
  default:
    break;
  }
  FailConvert(*this, "Boolean");
}

int64_t Variant::AsInt64() const {
  int64_t ordinal = 0;
  if (OrdinalAs(*this, ordinal))
    return ordinal;
  switch (Type_) {
  case TVarType::Double:
  case TVarType::DateTime:
    return RoundToInt64(*this, Payload_.Double, "Int64");
  case TVarType::Decimal:
    return RawDecimal().Rescaled(0).Unscaled;
  case TVarType::String: {
    int64_t i = 0;
    // Integers are tried first because a double would round large ones: "9007199254740993" would
    // end in 992. Texts such as "1e3" or "2.5" go on to the double and are rounded.
    if (ParseInt64(StringView(), i))
      return i;
    double d = 0;
    if (ParseDouble(StringView(), d))
      return RoundToInt64(*this, d, "Int64");
    break;
  }
  default:
    break;
  }
  FailConvert(*this, "Int64");
}

int32_t Variant::AsInteger() const {
  if (Type_ == TVarType::Integer)
    return Payload_.Integer;
  int64_t wide = 0;
  // Caught and raised again so that the message names Integer, the type the caller asked for.
  try {
    wide = AsInt64();
  } catch (const EConvertError&) {
    FailConvert(*this, "Integer");
  }
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
    FailConvert(*this, "Integer");
  return static_cast<int32_t>(wide);
}

double Variant::AsDouble() const {
  double ordinal = 0;
  if (OrdinalAs(*this, ordinal))
    return ordinal;
  switch (Type_) {
  case TVarType::Double:
  case TVarType::DateTime:
    return Payload_.Double;
  case TVarType::Decimal:
    return RawDecimal().ToDouble();
  case TVarType::String: {
    double d = 0;
    if (ParseDouble(StringView(), d))
      return d;
    break;
  }
  default:
    break;
  }
  FailConvert(*this, "Double");
}

TDecimal Variant::AsDecimal() const {
  int64_t ordinal = 0;
  if (OrdinalAs(*this, ordinal))
    return TDecimal{ordinal, 0};
  switch (Type_) {
  case TVarType::Decimal:
    return RawDecimal();
  case TVarType::Double:
    if (std::isfinite(Payload_.Double)) {
      try {
        // Going through the shortest text makes 0.1 the decimal 0.1, not the long expansion of its
        // binary value.
        return TDecimal::Parse(FormatDouble(Payload_.Double));
      } catch (const EConvertError&) {
        // More places than a decimal keeps (1e-20): the nearest value with the most places.
        return TDecimal::FromDouble(Payload_.Double, TDecimal::MaxScale);
      }
    }
    break;
  case TVarType::String:
    return TDecimal::Parse(StringView());
  default:
    break;
  }
  FailConvert(*this, "Decimal");
}

TDateTime Variant::AsDateTime() const {
  // A truth value is no point in time.
  double ordinal = 0;
  if (Type_ != TVarType::Boolean && OrdinalAs(*this, ordinal))
    return ordinal;
  switch (Type_) {
  case TVarType::DateTime:
  case TVarType::Double:
    return Payload_.Double;
  case TVarType::Decimal:
    return RawDecimal().ToDouble();
  case TVarType::String: {
    TDateTime t = 0;
    // Text must be a date or time; a day number written as text, such as "45000.5", is refused.
    if (ParseDateTime(StringView(), t))
      return t;
    break;
  }
  default:
    break;
  }
  FailConvert(*this, "DateTime");
}

std::string Variant::AsString() const {
  switch (Type_) {
  case TVarType::Empty:
    return {};
  case TVarType::Boolean:
    return Payload_.Boolean ? "True" : "False";
  case TVarType::Integer:
    return std::to_string(Payload_.Integer);
  case TVarType::Int64:
    return std::to_string(Payload_.Int64);
  case TVarType::Double:
    return FormatDouble(Payload_.Double);
  case TVarType::Decimal:
    return RawDecimal().ToString();
  case TVarType::DateTime:
    return FormatDateTime(Payload_.Double);
  case TVarType::String:
    return std::string(StringView());
  default:
    break;
  }
  FailConvert(*this, "String");
}

std::string Variant::ToDisplay() const {
  switch (Type_) {
  case TVarType::Empty:
    return "Empty";
  case TVarType::Null:
    return "Null";
  case TVarType::String:
    return Quoted(StringView());
  case TVarType::Array: {
    // A bounded text for any array, however long or deeply nested: at most kShownElements
    // elements, shown while they fit in kDisplayBytes, and the count when some are left out.
    constexpr size_t kShownElements = 8;
    constexpr size_t kDisplayBytes = 2048;
    std::string text = "[";
    // VarArrayElements throws for several dimensions, so such an array takes the empty span and is
    // shown as "[]".
    const auto& rep =
        VarArrayDimCount(*this) == 1 ? VarArrayElements(*this) : std::span<const Variant>{};
    size_t shown = 0;
    for (; shown < rep.size() && shown < kShownElements; ++shown) {
      const std::string element = rep[shown].ToDisplay();
      // The 2 allows for the ", " before the element; the closing count and bracket come on top of
      // the limit.
      if (text.size() + element.size() + 2 > kDisplayBytes)
        break;
      if (shown > 0)
        text.append(", ");
      text.append(element);
    }
    // Ten integers 1 to 10 end as "[1, 2, 3, 4, 5, 6, 7, 8, ... (10 elements)]".
    if (shown < rep.size())
      text.append((shown > 0 ? ", ... (" : "... (") + std::to_string(rep.size()) + " elements)");
    return text + "]";
  }
  default:
    // AsString has a case for each type left here. This matters because its failure path calls
    // ToDisplay again, and a type without a case would recurse without end.
    return AsString();
  }
}

} // namespace rtl
