// The keyset step rule shared by the families' engine cursors (see quorvel/db/Keyset.h).
#include <quorvel/db/Keyset.h>

namespace db {

int KeysetSegments(const TKeysetColumn& Column, bool KeyNull, bool Backward,
                   TKeyBound (&Out)[2]) noexcept {
  // Forward: the values beyond Key in the index's direction, then the NULLs when they come
  // last; after NULL, the values when NULLs come first. Backward mirrors it.
  const bool nullsAhead = Backward ? Column.NullsFirst : !Column.NullsFirst;
  int count = 0;
  if (!KeyNull) {
    Out[count++] = (Column.Descending != Backward) ? TKeyBound::Less : TKeyBound::Greater;
    if (nullsAhead && !Column.NotNull)
      Out[count++] = TKeyBound::IsNull;
  } else if (!nullsAhead) {
    Out[count++] = TKeyBound::NotNull;
  }
  return count;
}

} // namespace db
