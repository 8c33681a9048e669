// CRC-32 by carry-less multiplication where the processor has it, zlib elsewhere.
//
// The folding works in the bit-reflected domain of the zlib polynomial P = 0x104C11DB7. Four
// 128-bit lanes each hold a running remainder; a step multiplies each lane's two 64-bit halves
// by x^(512+64) and x^512 modulo P (K1, K2) and adds the next 64 bytes, so the lanes never wait
// for each other. Then the lanes fold into one (K3, K4: 128 bits apart), the remaining whole
// 16-byte blocks fold into it, and the 128 bits reduce to 64 (K4, K5) and by Barrett's method
// to the 32-bit remainder (P and its quotient Mu). The state entering and leaving is zlib's
// inverted one, so the two continue each other.
#include "Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cds {
namespace {

#if defined(__x86_64__)

constexpr size_t FoldFrom = 64; // shorter runs are not worth the setup

// The 16 bytes at P.
__attribute__((target("pclmul,sse4.1"))) __m128i Load16(const uint8_t* P) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
}

// X times the fold constants K, plus Next: X moved as far on as K says (128 or 512 bits).
__attribute__((target("pclmul,sse4.1"))) __m128i FoldOn(__m128i X, __m128i K,
                                                        __m128i Next) noexcept {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(X, K, 0x00), _mm_clmulepi64_si128(X, K, 0x11)), Next);
}

// Folds Size bytes (at least 64, a multiple of 16) into the inverted state State.
__attribute__((target("pclmul,sse4.1"))) uint32_t Fold(uint32_t State, const uint8_t* Data,
                                                       size_t Size) noexcept {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i polyMu = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(Load16(Data), _mm_cvtsi32_si128(static_cast<int>(State)));
  __m128i x2 = Load16(Data + 16);
  __m128i x3 = Load16(Data + 32);
  __m128i x4 = Load16(Data + 48);
  Data += 64;
  Size -= 64;
  for (; Size >= 64; Data += 64, Size -= 64) {
    x1 = FoldOn(x1, k1k2, Load16(Data));
    x2 = FoldOn(x2, k1k2, Load16(Data + 16));
    x3 = FoldOn(x3, k1k2, Load16(Data + 32));
    x4 = FoldOn(x4, k1k2, Load16(Data + 48));
  }
  x1 = FoldOn(x1, k3k4, x2);
  x1 = FoldOn(x1, k3k4, x3);
  x1 = FoldOn(x1, k3k4, x4);
  for (; Size >= 16; Data += 16, Size -= 16)
    x1 = FoldOn(x1, k3k4, Load16(Data));

  // 128 bits to 64, then to 32 by Barrett reduction.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polyMu, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), polyMu, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CanFold() noexcept {
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif

} // namespace

uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Size) noexcept {
  if (Size == 0)
    return Crc; // zlib answers 0 for no buffer at all, whatever Crc was
#if defined(__x86_64__)
  if (Size >= FoldFrom && CanFold()) {
    const size_t folded = Size & ~size_t{15};
    Crc = ~Fold(~Crc, Data, folded);
    Data += folded;
    Size -= folded;
  }
#endif
  return static_cast<uint32_t>(crc32_z(Crc, Data, Size));
}

} // namespace cds
