// The search by halves under the client indexes: it finds the partition point of every sorted
// array up to a few dozen entries, and names only positions inside the array for its reads
// ahead (an entry past the end was once computed from a wrapped length).
#include "SearchByHalves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(SearchByHalves, FindsThePartitionPointAndFetchesOnlyInside) {
  for (size_t count = 0; count <= 70; ++count)
    for (size_t point = 0; point <= count; ++point) {
      std::vector<size_t> keys, entries;
      const size_t found = cds::SearchByHalves(
          count, [&](size_t p) { return p < point; }, [&](size_t p) { keys.push_back(p); },
          [&](size_t p) { entries.push_back(p); });
      ASSERT_EQ(found, point) << "over " << count;
      for (const std::vector<size_t>* fetched : {&keys, &entries})
        for (size_t p : *fetched)
          ASSERT_LT(p, count) << "a read ahead past " << count << " entries, seeking " << point;
    }
}

} // namespace
