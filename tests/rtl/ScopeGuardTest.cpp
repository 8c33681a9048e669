// The scope guard: its action runs once when the scope ends, normally or by an exception, and
// not at all once released.
#include <quorvel/rtl/ScopeGuard.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ScopeExit, RunsOnceOnEveryPathUnlessReleased) {
  struct Case {
    bool Throw, Release;
    int ExpectedRuns;
  } const cases[] = {
      {false, false, 1},
      {true, false, 1},
      {false, true, 0},
  };
  for (const Case& c : cases) {
    int runs = 0;
    try {
      rtl::TScopeExit undo([&runs]() noexcept { ++runs; });
      if (c.Throw)
        throw std::runtime_error("step failed");
      if (c.Release)
        undo.Release();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "step failed"); // the exception goes on unchanged
    }
    EXPECT_EQ(runs, c.ExpectedRuns) << "throw " << c.Throw << " release " << c.Release;
  }
}

TEST(ScopeExit, GuardsUndoInReverseOrder) {
  std::string order;
  {
    rtl::TScopeExit first([&order]() noexcept { order += '1'; });
    rtl::TScopeExit second([&order]() noexcept { order += '2'; });
  }
  EXPECT_EQ(order, "21");
}

} // namespace
