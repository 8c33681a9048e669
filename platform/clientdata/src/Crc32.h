// The CRC-32 of the zlib polynomial, as zlib's crc32() computes it, at the speed of memory: the
// check of every section a client data set file holds, which a load computes over every byte
// it reads and a save over every byte it writes.
//
// On processors with carry-less multiplication (every x86-64 processor of the last decade) the
// bulk of the bytes is folded 64 at a time in four independent 128-bit lanes, the method of
// folding by multiplication with precomputed powers of x modulo the polynomial; some 8 to 16
// bytes a cycle instead of zlib's 2 to 4. What is left (under 64 bytes, or the tail after the
// last whole 16) and every other processor go through zlib, whose value it equals bit for bit.
#pragma once

#include "clientdata_export.h"

#include <cstddef>
#include <cstdint>

namespace cds {

// The CRC of Size bytes at Data continuing Crc, the CRC of the bytes before them (0 before any):
// Crc32(Crc32(0, A, n), A + n, m) == Crc32(0, A, n + m), as zlib's crc32(Crc, Data, Size).
// Exported for its tests.
QV_CDS_EXPORT uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Size) noexcept;

} // namespace cds
