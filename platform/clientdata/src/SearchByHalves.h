// The search by halves under every client index, with the memory of its next steps fetched
// ahead. A step of a search over sorted row numbers makes two dependent reads, the row number
// at the probed position and then that row's key, and at a million rows both usually miss the
// cache. While a step compares, the search asks for what either outcome reads next: the key of
// the next step's probe (one step ahead) and the row numbers at the probes of the step after
// (two steps ahead). Only positions inside the array are ever named, so a caller may read the
// row number at any position it is given.
#pragma once

#include <cstddef>

namespace cds {

// The first position in [0, Count) for which IsBefore(position) is false, or Count when there
// is none; IsBefore must be false from some position on. FetchKey(p) is told of each position
// whose row's key the search may compare next, FetchEntry(p) of each position whose row number
// it may read in the step after; both only hints, and every p given is below Count.
template <class Before, class Key, class Entry>
size_t SearchByHalves(size_t Count, Before&& IsBefore, Key&& FetchKey, Entry&& FetchEntry) {
  // The range [From, From + Size), Size >= 1, may be searched next: its probe's key is read
  // then, and the probes of its two halves (when not empty) the step after.
  auto ahead = [&](size_t From, size_t Size) {
    const size_t half = Size / 2;
    const size_t rightSize = Size - half - 1;
    FetchKey(From + half);
    if (half > 0)
      FetchEntry(From + half / 2);
    if (rightSize > 0)
      FetchEntry(From + half + 1 + rightSize / 2);
  };
  size_t first = 0;
  size_t size = Count;
  while (size > 1) {
    const size_t half = size / 2; // [first, first + half) left, first + half the probe
    const size_t rightSize = size - half - 1;
    ahead(first, half);
    if (rightSize > 0)
      ahead(first + half + 1, rightSize);
    if (IsBefore(first + half)) {
      first += half + 1;
      size = rightSize;
    } else {
      size = half;
    }
  }
  if (size == 1 && IsBefore(first))
    ++first;
  return first;
}

} // namespace cds
