// The order of field values.
#include <quorvel/db/Compare.h>

#include <quorvel/rtl/Strings.h>

#include <cmath>

namespace db {
namespace {

using rtl::TVarType;

// Kinds that compare with each other; values of different kinds order by kind.
int Kind(TVarType t) noexcept {
  switch (t) {
  case TVarType::Empty:
  case TVarType::Null:
    return 0;
  case TVarType::Boolean:
  case TVarType::Integer:
  case TVarType::Int64:
  case TVarType::Double:
  case TVarType::Decimal:
    return 1;
  case TVarType::DateTime:
    return 2;
  case TVarType::String:
    return 3;
  case TVarType::Array:
    return 4;
  }
  return 5;
}

template <class T> int Order(T a, T b) noexcept {
  return (a > b) - (a < b);
}

bool IsWhole(TVarType t) noexcept {
  return t == TVarType::Integer || t == TVarType::Int64 || t == TVarType::Boolean;
}

int64_t Whole(const rtl::Variant& v) noexcept {
  switch (v.VarType()) {
  case TVarType::Integer:
    return v.RawInteger();
  case TVarType::Boolean:
    return v.RawBoolean() ? 1 : 0;
  default:
    return v.RawInt64();
  }
}

// An integer against a double, exactly: beyond 2^53 a double cannot tell neighbouring integers
// apart, so converting the integer would make unequal values equal.
int CompareWholeWithDouble(int64_t I, double D) {
  if (std::isnan(D))
    return -1; // NaN sorts after every number
  if (D >= 9223372036854775808.0)
    return -1;
  if (D < -9223372036854775808.0)
    return 1;
  const double floor = std::floor(D);
  const int64_t whole = static_cast<int64_t>(floor); // exact: floor is within range
  if (I != whole)
    return Order(I, whole);
  return D > floor ? -1 : 0;
}

int CompareDoubles(double A, double B) {
  if (std::isnan(A) || std::isnan(B))
    return std::isnan(A) - std::isnan(B); // NaN after every number, equal to itself
  return Order(A, B);
}

int CompareNumbers(const rtl::Variant& A, const rtl::Variant& B) {
  const TVarType a = A.VarType(), b = B.VarType();
  if (IsWhole(a) && IsWhole(b))
    return Order(Whole(A), Whole(B));
  if (a == TVarType::Double && b == TVarType::Double)
    return CompareDoubles(A.RawDouble(), B.RawDouble());
  if (a == TVarType::Double && IsWhole(b))
    return -CompareWholeWithDouble(Whole(B), A.RawDouble());
  if (IsWhole(a) && b == TVarType::Double)
    return CompareWholeWithDouble(Whole(A), B.RawDouble());
  if (a == TVarType::Double || b == TVarType::Double)
    return CompareDoubles(A.AsDouble(), B.AsDouble()); // a decimal against a double
  return rtl::Compare(A.AsDecimal(), B.AsDecimal());
}

} // namespace

int CompareValues(const rtl::Variant& A, const rtl::Variant& B, bool CaseInsensitive) {
  const int ka = Kind(A.VarType()), kb = Kind(B.VarType());
  if (ka != kb)
    return Order(ka, kb);
  switch (ka) {
  case 0:
    return 0;
  case 1:
    return CompareNumbers(A, B);
  case 2:
    return Order(A.RawDouble(), B.RawDouble());
  case 3: {
    if (CaseInsensitive)
      return rtl::CompareText(A.StringView(), B.StringView());
    const int c = A.StringView().compare(B.StringView());
    return (c > 0) - (c < 0);
  }
  default:
    return 0; // arrays are not field values; they do not order
  }
}

} // namespace db
