// A text key prepared for comparing with slots: its first twelve bytes, zero-padded, as
// big-endian words, for every length around the word sizes it loads by, with bytes above 0x7F
// (which a signed shift would smear), and read only inside the key (each key lies in an
// allocation of exactly its size, which the address sanitizer guards).
#include "RecordStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

TEST(TextProbe, HoldsTheFirstTwelveBytesZeroPaddedForEveryLength) {
  std::mt19937 random(11);
  for (size_t n = 0; n <= 20; ++n)
    for (int trial = 0; trial < 20; ++trial) {
      const std::unique_ptr<char[]> key(new char[n]);
      for (size_t i = 0; i < n; ++i)
        key[i] = static_cast<char>(trial == 0 ? 0xFF : random());
      const cds::TTextProbe probe(std::string_view(key.get(), n));
      uint64_t head = 0;
      uint32_t tail = 0;
      for (size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < n ? static_cast<unsigned char>(key[i]) : 0u);
      for (size_t i = 8; i < 12; ++i)
        tail = tail << 8 | (i < n ? static_cast<unsigned char>(key[i]) : 0u);
      ASSERT_EQ(probe.Head8, head) << n << " bytes, trial " << trial;
      ASSERT_EQ(probe.Tail4, tail) << n << " bytes, trial " << trial;
      ASSERT_EQ(probe.Text.size(), n);
    }
}

} // namespace
