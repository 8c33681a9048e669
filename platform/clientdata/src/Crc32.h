// The CRC-32 of the zlib polynomial, as zlib's crc32() defines it: the check of every section a
// client data set file holds, which a load computes over every byte it reads and a save over
// every byte it writes.
//
// libdeflate computes it: with the processor's carry-less multiplication where there is one
// (some 14 GB/s here, against zlib's 3), by tables elsewhere, and always equal to zlib's value.
#pragma once

#include <quorvel/clientdata/Export.h>

#include <cstddef>
#include <cstdint>

namespace cds {

// The CRC of Size bytes at Data continuing Crc, the CRC of the bytes before them (0 before any):
// Crc32(Crc32(0, A, n), A + n, m) == Crc32(0, A, n + m), as zlib's crc32(Crc, Data, Size); Crc
// itself for no bytes. Exported for its tests.
QV_CDS_EXPORT uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Size) noexcept;

} // namespace cds
