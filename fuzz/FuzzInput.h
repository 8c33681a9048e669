// Reads a fuzzer's bytes as the pieces a target needs: small numbers, choices, text and
// variants of any type (odd array bounds, huge and invalid UTF-8 strings included). Reading past
// the end gives zeros and empty text, so every input is a valid program for a target.
#pragma once

#include <quorvel/rtl/Variant.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qvfuzz {

class TInput {
public:
  TInput(const uint8_t* Data, size_t Size) noexcept
      : Data_(reinterpret_cast<const char*>(Data)), Size_(Size) {}

  bool Empty() const noexcept { return At_ >= Size_; }
  uint8_t Byte() noexcept { return At_ < Size_ ? static_cast<uint8_t>(Data_[At_++]) : 0; }
  template <class T> T Number() noexcept {
    T value{};
    const size_t n = At_ + sizeof value <= Size_ ? sizeof value : 0;
    std::memcpy(&value, Data_ + At_, n);
    At_ += n;
    return value;
  }
  // Up to MaxBytes bytes of text, its length read first.
  std::string Text(size_t MaxBytes = 64) {
    const size_t wanted = Byte() % (MaxBytes + 1);
    const size_t n = wanted < Size_ - At_ ? wanted : Size_ - At_;
    std::string text(Data_ + At_, n);
    At_ += n;
    return text;
  }
  // The rest of the input as text.
  std::string_view Rest() noexcept {
    const std::string_view rest(Data_ + At_, Size_ - At_);
    At_ = Size_;
    return rest;
  }

  // A variant of any type; Depth bounds the nesting of arrays.
  rtl::Variant Value(int Depth = 1) {
    switch (Byte() % 11) {
    case 0:
      return rtl::Variant();
    case 1:
      return rtl::Null();
    case 2:
      return rtl::Variant((Byte() & 1) != 0);
    case 3:
      return rtl::Variant(Number<int32_t>());
    case 4:
      return rtl::Variant(Number<int64_t>());
    case 5:
      return rtl::Variant(Number<double>());
    case 6:
      return rtl::Variant(rtl::TDecimal{Number<int64_t>(), static_cast<uint8_t>(Byte() % 19)});
    case 7:
      return rtl::Variant::FromDateTime(Number<double>());
    case 8:
      // A huge string now and then: messages and folding must stay bounded.
      return (Byte() & 0x1F) == 0 ? rtl::Variant(std::string(1u << 20, static_cast<char>(Byte())))
                                  : rtl::Variant(Text());
    case 9: {
      if (Depth <= 0)
        return rtl::Variant(Text());
      const rtl::TVarArrayBound bound{Number<int8_t>(), Number<int8_t>()};
      if (bound.HighBound < bound.LowBound - 1 || bound.HighBound - bound.LowBound > 16)
        return rtl::VarArrayOf({Value(Depth - 1), Value(Depth - 1)});
      rtl::Variant array = rtl::VarArrayCreate({bound});
      for (int32_t i = bound.LowBound; i <= bound.HighBound; ++i)
        rtl::VarArrayPut(array, Value(Depth - 1), {i});
      return array;
    }
    default:
      return rtl::Variant(Text());
    }
  }

private:
  const char* Data_;
  size_t Size_;
  size_t At_ = 0;
};

} // namespace qvfuzz
