// The crew that loads run their records sections and order checks on: every item of a batch
// runs once, on a thread numbered below Threads(), batch after batch; the failure of the
// lowest item is the one raised, whichever fails first; a process bound to one processor gets
// no helpers; and where no helper can start, the owner runs everything.
#include "Crew.h"
#include "ClientTestSupport.h"
#include <quorvel/rtl/ScopeGuard.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs batches of several sizes on Crew, checking that each item ran once on a thread the
// crew numbers, and that a batch of one ran on the caller.
void RunEveryItemOnce(cds::TCrew& Crew) {
  for (const size_t count : {0, 1, 2, 7, 1000}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    std::atomic<bool> strangeThread{false}, elsewhere{false};
    const std::thread::id caller = std::this_thread::get_id();
    Crew.Run(count, [&](size_t Item, size_t Thread) {
      ++runs[Item];
      strangeThread = strangeThread || Thread >= Crew.Threads();
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ(runs[i], 1) << "item " << i;
    EXPECT_FALSE(strangeThread);
    if (count == 1) {
      EXPECT_FALSE(elsewhere);
    }
  }
}

TEST(Crew, RunsEveryItemOnceAndRaisesTheLowestFailure) {
  cds::TCrew crew(3);
  EXPECT_EQ(crew.Started(), 0u); // nothing starts before a batch needs it
  RunEveryItemOnce(crew);
  EXPECT_LE(crew.Started() + 1, crew.Threads());

  // Item 3 fails late, item 5 at once: the lowest failure is raised, every item before it has
  // run, and the crew goes on working.
  std::vector<std::atomic<int>> runs(100);
  try {
    crew.Run(runs.size(), [&](size_t Item, size_t) {
      ++runs[Item];
      if (Item == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        throw std::runtime_error("item 3");
      }
      if (Item == 5)
        throw std::runtime_error("item 5");
    });
    ADD_FAILURE() << "no failure was raised";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "item 3");
  }
  for (size_t i = 0; i <= 3; ++i)
    EXPECT_EQ(runs[i], 1) << "item " << i;
  RunEveryItemOnce(crew);
}

TEST(Crew, TakesNoMoreHelpersThanTheProcessHasOtherProcessors) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before))
    ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const rtl::TScopeExit restore([&]() noexcept { sched_setaffinity(0, sizeof before, &before); });
  cds::TCrew crew(3);
  EXPECT_EQ(crew.Threads(), 1u);
  RunEveryItemOnce(crew);
  EXPECT_EQ(crew.Started(), 0u);
}

TEST(Crew, WithoutHelpersTheOwnerRunsEverything) {
  const cdstest::TNoNewThreads noThreads;
  ASSERT_TRUE(noThreads.Active());
  cds::TCrew crew(3);
  std::atomic<size_t> items{0};
  crew.Run(50, [&](size_t, size_t Thread) { items += Thread == 0 ? 1 : 1000; });
  EXPECT_EQ(crew.Started(), 0u);
  EXPECT_EQ(items, 50u);
  RunEveryItemOnce(crew);
}

} // namespace
