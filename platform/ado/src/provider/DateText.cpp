/*
 * Turns a server's date and time text into TDateTime values and back. ParseDateText picks the
 * expected shape from the field type, has ParseDate and ParseTime collect the numbers through
 * Digits, and hands them to EncodeDateTime; DateText goes the other way through FormatIsoDateTime.
 * Text of another shape is answered with false, and no state is kept between calls.
 */
#include "provider/DateText.h"

#include <quorvel/rtl/Exception.h>

#include <cmath>

namespace ado::provider {

namespace {

using db::TFieldType;

// Reads Count digits at Text[At] into Out; false when they are not all digits.
bool Digits(std::string_view Text, size_t At, size_t Count, int& Out) {
  if (At + Count > Text.size())
    return false;
  Out = 0;
  for (size_t i = At; i < At + Count; ++i) {
    if (Text[i] < '0' || Text[i] > '9')
      return false;
    Out = Out * 10 + (Text[i] - '0');
  }
  return true;
}

// "HH:MM:SS[.ffffff]" at Text[At]; the fraction is rounded to milliseconds.
bool ParseTime(std::string_view Text, size_t At, int& H, int& M, int& S, int& Ms) {
  if (!Digits(Text, At, 2, H) || Text.size() < At + 8 || Text[At + 2] != ':' ||
      !Digits(Text, At + 3, 2, M) || Text[At + 5] != ':' || !Digits(Text, At + 6, 2, S))
    return false;
  Ms = 0;
  size_t i = At + 8;
  if (i < Text.size() && Text[i] == '.') {
    double fraction = 0, scale = 0.1;
    for (++i; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i, scale /= 10)
      fraction += (Text[i] - '0') * scale;
    // Digits past the third still count: .2506 gives 251. A fraction that rounds up to 1000, such
    // as .9996, is refused below, as nothing is carried into the seconds.
    Ms = static_cast<int>(std::lround(fraction * 1000));
  }
  return i == Text.size() && Ms < 1000;
}

// "YYYY-MM-DD" at the start of Text; BC dates and "infinity" are refused.
bool ParseDate(std::string_view Text, int& Y, int& Mo, int& D) {
  return Text.size() >= 10 && Digits(Text, 0, 4, Y) && Text[4] == '-' && Digits(Text, 5, 2, Mo) &&
         Text[7] == '-' && Digits(Text, 8, 2, D);
}

} // namespace

bool ParseDateText(std::string_view Text, TFieldType Type, rtl::TDateTime& Out) {
  // A time alone keeps these date defaults, so 13:45:00 is encoded on 1899-12-30.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, ms = 0;
  if (Type == TFieldType::ftTime) {
    if (!ParseTime(Text, 0, h, mi, s, ms))
      return false;
  } else {
    if (!ParseDate(Text, y, mo, d))
      return false;
    // The length is tested first, so Text[10] is read only when it exists.
    if (Type == TFieldType::ftDate
            ? Text.size() != 10
            : Text.size() < 19 || Text[10] != ' ' || !ParseTime(Text, 11, h, mi, s, ms))
      return false;
  }
  try {
    // So far only digits and separators were checked, so 2024-02-30 gets here; a raise becomes
    // false, before Out is assigned.
    Out = rtl::EncodeDateTime(y, mo, d, h, mi, s, ms);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

std::string DateText(rtl::TDateTime Value, TFieldType Kind) {
  if (Kind == TFieldType::ftDate)
    return rtl::FormatIsoDateTime(Value, rtl::TIsoForm::Date);
  return rtl::FormatIsoDateTime(Value, Kind == TFieldType::ftTime ? rtl::TIsoForm::Time
                                                                  : rtl::TIsoForm::DateTime);
}

} // namespace ado::provider
