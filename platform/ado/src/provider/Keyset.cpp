// The keyset step rule shared by the providers' server cursors (see Keyset.h).
#include "provider/Keyset.h"

namespace ado::provider {

int Segments(const TKeysetColumn& Column, bool KeyNull, bool Backward, TBound (&Out)[2]) noexcept {
  // Forward: the values beyond Key in the index's direction, then the NULLs when they come
  // last; after NULL, the values when NULLs come first. Backward mirrors it.
  const bool nullsAhead = Backward ? Column.NullsFirst : !Column.NullsFirst;
  int count = 0;
  if (!KeyNull) {
    Out[count++] = (Column.Descending != Backward) ? TBound::Less : TBound::Greater;
    if (nullsAhead && !Column.NotNull)
      Out[count++] = TBound::IsNull;
  } else if (!nullsAhead) {
    Out[count++] = TBound::NotNull;
  }
  return count;
}

} // namespace ado::provider
