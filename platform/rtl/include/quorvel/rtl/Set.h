// Sets over small enumerations (at most 64 members), as option sets are passed around:
// TSet<TLocateOption>{TLocateOption::loPartialKey}.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace rtl {

// A set of members of the enumeration E (at most 64 of them).
template <class E> class TSet {
public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> Members) noexcept {
    for (E m : Members)
      Bits_ |= Bit(m);
  }

  constexpr bool Contains(E Member) const noexcept { return (Bits_ & Bit(Member)) != 0; }
  constexpr bool Empty() const noexcept { return Bits_ == 0; }
  constexpr TSet& Include(E Member) noexcept {
    Bits_ |= Bit(Member);
    return *this;
  }
  constexpr TSet& Exclude(E Member) noexcept {
    Bits_ &= ~Bit(Member);
    return *this;
  }
  // True when every member of Other is in this set.
  constexpr bool ContainsAll(TSet Other) const noexcept {
    return (Bits_ & Other.Bits_) == Other.Bits_;
  }
  constexpr uint64_t Bits() const noexcept { return Bits_; }

  friend constexpr TSet operator+(TSet A, TSet B) noexcept { return FromBits(A.Bits_ | B.Bits_); }
  friend constexpr TSet operator-(TSet A, TSet B) noexcept { return FromBits(A.Bits_ & ~B.Bits_); }
  friend constexpr TSet operator*(TSet A, TSet B) noexcept { return FromBits(A.Bits_ & B.Bits_); }
  friend constexpr bool operator==(TSet A, TSet B) noexcept { return A.Bits_ == B.Bits_; }

private:
  static constexpr uint64_t Bit(E Member) noexcept {
    return uint64_t{1} << static_cast<unsigned>(Member);
  }
  static constexpr TSet FromBits(uint64_t Bits) noexcept {
    TSet s;
    s.Bits_ = Bits;
    return s;
  }
  uint64_t Bits_ = 0; // bit n set when member n is in the set
};

} // namespace rtl
