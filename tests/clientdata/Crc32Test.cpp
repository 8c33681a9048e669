// The section checksum against zlib's crc32, which defines it: every length around the
// thresholds where a folding method changes (64 bytes, whole 16-byte blocks, the tail after
// them), from every alignment, and continued from a running value, so that a method that
// differs from zlib's anywhere shows as a mismatch at the length that exposes it.
#include "Crc32.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

namespace {

uint32_t Zlib(uint32_t Crc, const uint8_t* Data, size_t Size) {
  return static_cast<uint32_t>(crc32_z(Crc, Data, Size));
}

TEST(Crc32, EqualsZlibForEveryLengthAlignmentAndStart) {
  std::mt19937_64 random(7);
  std::vector<uint8_t> bytes(70000);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(random());
  std::vector<size_t> sizes;
  for (size_t size = 0; size <= 300; ++size)
    sizes.push_back(size);
  for (size_t size : {1000u, 4096u, 4097u, 65535u, 65536u, 69983u})
    sizes.push_back(size);
  for (const uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u})
    for (size_t offset = 0; offset < 16; ++offset)
      for (size_t size : sizes) {
        const uint8_t* p = bytes.data() + offset;
        ASSERT_EQ(cds::Crc32(start, p, size), Zlib(start, p, size))
            << size << " bytes at offset " << offset << " from " << start;
      }
}

TEST(Crc32, ContinuesItselfAndAnswersTheStartForNoBytes) {
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  const uint32_t whole = cds::Crc32(0, bytes.data(), bytes.size());
  for (size_t split : {0u, 1u, 63u, 64u, 100u, 999u, 1000u})
    EXPECT_EQ(
        cds::Crc32(cds::Crc32(0, bytes.data(), split), bytes.data() + split, bytes.size() - split),
        whole)
        << "split at " << split;
  EXPECT_EQ(cds::Crc32(0xCAFEu, nullptr, 0), 0xCAFEu);
  // The check value of the polynomial: "123456789".
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(cds::Crc32(0, digits, sizeof digits), 0xCBF43926u);
}

} // namespace
