// Keyset steps: the rule by which every engine cursor of the families finds the rows after (or
// before) a place in an index's order, one order column at a time, whatever its engine. For
// the families' engine layers (the ADO providers' server cursors, the InterBase keyed cursor),
// which turn each part it names into their engine's SQL.
//
// Why. An engine cursor moves from the current row by asking its engine for "the first row, in
// index order, whose order columns come after these values". Taken column by column from the
// last, that is: rows that share every order column but column j and follow in column j. No
// comparison with NULL is ever true, so "follows in column j" is not always one range: where an
// index sorts NULLs after the values, after a value come the further values and then the NULLs;
// where it sorts them first, after NULL come all the values (IS NOT NULL), and nothing follows
// NULL where they sort last. Each such part is one lookup of the engine's (an equality prefix and
// one range), tried nearest first.
//
// Cost. KeysetSegments is a handful of comparisons; the lookups it names are the engine's.
#pragma once

#include <quorvel/db/Export.h>

#include <cstdint>

namespace db {

// The condition a lookup puts on the first order column it does not hold equal.
enum class TKeyBound : uint8_t {
  None,    // none: every row equal on the columns before
  Greater, // the column's value is greater than the key's
  Less,    // the column's value is less than the key's
  IsNull,  // the column is NULL
  NotNull, // the column is not NULL
};

// How an index sorts one of its order columns.
struct TKeysetColumn {
  bool Descending = false; // from the largest value
  bool NullsFirst = false; // NULLs come before the values (in the index's direction)
  bool NotNull = false;    // the column holds no NULL, so no part need look for one
};

// The parts of "after Key in Column" (Backward: before), nearest first: writes up to two bounds
// into Out and answers how many (0 where nothing follows). KeyNull says whether Key is NULL.
QV_DB_EXPORT int KeysetSegments(const TKeysetColumn& Column, bool KeyNull, bool Backward,
                                TKeyBound (&Out)[2]) noexcept;

} // namespace db
