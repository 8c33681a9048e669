// The section checksum, computed by libdeflate.
#include "Crc32.h"

#include <libdeflate.h>

namespace cds {

uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Size) noexcept {
  if (Size == 0)
    return Crc;
  return libdeflate_crc32(Crc, Data, Size);
}

} // namespace cds
