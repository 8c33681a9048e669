// The small types of the ADO family that cross its public interface: what a cursor offers,
// where it lives, what a command names, and how a keyed seek positions a cursor.
#pragma once

#include <quorvel/rtl/Set.h>

#include <cstdint>

namespace ado {

// What a cursor can do, in the platform's published order.
enum class TCursorOption : uint8_t {
  coHoldRecords,    // fetch more rows without dropping pending changes
  coMovePrevious,   // move backwards
  coAddNew,         // add records
  coDelete,         // delete records
  coUpdate,         // change records
  coBookmark,       // bookmarks that lead back to a record
  coApproxPosition, // the record's position (RecNo) without a walk
  coUpdateBatch,    // send changes in batches
  coResync,         // read the current record again from the engine
  coNotify,         // tell of changes
  coFind,           // the provider's own find
  coSeek,           // Seek on the current index
  coIndex,          // IndexName chooses the order
};
using TCursorOptions = rtl::TSet<TCursorOption>;

// Where a data set's cursor lives.
enum class TCursorLocation : uint8_t {
  clUseServer, // a live cursor on the engine, reading rows as it moves
  clUseClient, // every row read into memory when the data set opens
};

// What a data set's command text names.
enum class TCommandType : uint8_t {
  cmdText,        // an SQL statement
  cmdTable,       // a table, read as a whole
  cmdTableDirect, // a table, opened on the engine's own table and indexes
};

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
