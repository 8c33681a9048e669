// The small types of the ADO family that cross its public interface: how a keyed seek
// positions a cursor.
#pragma once

#include <cstdint>

namespace ado {

// Where a seek puts the cursor, in the order of the current index, relative to the records
// whose leading index fields equal the key values.
enum class TSeekOption : uint8_t {
  soFirstEQ,  // the first record whose key equals the values
  soLastEQ,   // the last record whose key equals the values
  soAfterEQ,  // the first record whose key equals the values, else the first one after them
  soAfter,    // the first record whose key lies after the values
  soBeforeEQ, // the last record whose key equals the values, else the last one before them
  soBefore,   // the last record whose key lies before the values
};

} // namespace ado
