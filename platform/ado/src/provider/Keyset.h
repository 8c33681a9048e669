// Keyset steps for the providers' server cursors: the rule (quorvel/db/Keyset.h, shared with the
// other family's engine cursor) under the names the seam and the providers use.
#pragma once

#include <quorvel/db/Keyset.h>

namespace ado::provider {

// The condition a lookup puts on the first order column it does not hold equal.
using TBound = db::TKeyBound;
// How an index sorts one of its order columns.
using TKeysetColumn = db::TKeysetColumn;

// The parts of "after Key in Column" (Backward: before), nearest first (db::KeysetSegments).
inline int Segments(const TKeysetColumn& Column, bool KeyNull, bool Backward,
                    TBound (&Out)[2]) noexcept {
  return db::KeysetSegments(Column, KeyNull, Backward, Out);
}

} // namespace ado::provider
