// An estimate of a table's rows from what the engine keeps about it, read without walking the
// table: an index's selectivity (RDB$STATISTICS, 1 / its distinct keys, as the engine last
// measured it: when the index was made, or by SET STATISTICS) and the range of a unique key of
// integers, whose ends an index gives in a few probes of it.
#pragma once

#include <quorvel/interbase/Export.h>

#include <cstdint>
#include <string>

namespace ib::client {

class TConnection;
class TTransaction;

// What the engine tells of the rows of one table.
struct TRowFacts {
  int64_t UniqueKeys = 0; // 1 / the selectivity of its unique indexes, the largest; 0: none
  int64_t OtherKeys = 0;  // 1 / the selectivity of its other indexes, the largest; 0: none
  int64_t KeyRange = 0;   // last - first + 1 of a unique key of one integer column; 0: none
};

// Reads the facts of Relation (a table as stored) on Connection within Transaction: the
// statistics of its active indexes that name columns, and the first and last key of its first
// unique index of one integer column (each end a walk of that index, or a search by halves
// over the key's values of some dozen such walks where the index runs the other way). Raises
// EIBInterBaseError when the engine fails.
QV_IB_EXPORT TRowFacts ReadRowFacts(TConnection& Connection, TTransaction& Transaction,
                                    const std::string& Relation);

// The rows Facts stand for: the unique keys where the engine counted them, else the key range,
// else the other indexes' distinct keys (fewer than the rows where keys repeat); never below
// the other indexes' distinct keys (which then are newer), nor above the key range (each row
// holds a key of its own in it). -1 where the facts tell nothing.
QV_IB_EXPORT int64_t EstimatedRows(const TRowFacts& Facts) noexcept;

} // namespace ib::client
