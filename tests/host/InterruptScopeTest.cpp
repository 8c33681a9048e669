// Ctrl-C within the host's interrupt scope, in-process: the signal is always recorded, and the
// scope's OnSignal runs on its own thread only once a family with server work to abort is
// watched for; a signal that came before the watching is acted on as soon as it starts.
#include "HostError.h"
#include "Progress.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

namespace {

void AbortNothing() noexcept {}

constinit const Qvldata::TDatabaseFamily FileFamily{"files", nullptr, nullptr, nullptr, nullptr};
constinit const Qvldata::TDatabaseFamily ServerFamily{"servers", nullptr, nullptr, nullptr,
                                                      &AbortNothing};

// The scope's OnSignal, counted, and a future that is ready once it ran.
struct TSignalSeen {
  std::promise<void> Ran;
  int Calls = 0;
  std::function<void()> Handler() {
    return [this] {
      ++Calls;
      Ran.set_value();
    };
  }
};

// Waits, however long it takes, until OnSignal has run on the scope's thread.
void WaitUntilItRan(TSignalSeen& Seen) {
  Seen.Ran.get_future().wait();
}

TEST(InterruptScope, WithoutAFamilyThatAbortsASignalIsOnlyRecorded) {
  TSignalSeen seen;
  {
    const host::TInterruptScope scope(seen.Handler());
    host::TInterruptScope::WatchFor(FileFamily);
    EXPECT_FALSE(host::TInterruptScope::Requested());
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(host::TInterruptScope::Requested());
    EXPECT_EQ(host::TInterruptScope::Signal(), SIGINT);
    EXPECT_THROW(host::TInterruptScope::Check(), host::EInterrupted);
  }
  EXPECT_EQ(seen.Calls, 0); // no thread ran it, and the scope's end did not either
}

TEST(InterruptScope, AFamilyThatAbortsIsWatchedForOnceAndItsAbortRunsOnASignal) {
  for (const bool signalFirst : {false, true}) {
    SCOPED_TRACE(signalFirst ? "signal before the watching" : "signal while watched");
    TSignalSeen seen;
    {
      const host::TInterruptScope scope(seen.Handler());
      if (signalFirst) {
        ASSERT_EQ(std::raise(SIGTERM), 0);
      }
      host::TInterruptScope::WatchFor(ServerFamily);
      host::TInterruptScope::WatchFor(ServerFamily); // a second call starts nothing more
      if (!signalFirst) {
        ASSERT_EQ(std::raise(SIGTERM), 0);
      }
      WaitUntilItRan(seen);
      EXPECT_EQ(host::TInterruptScope::Signal(), SIGTERM);
    }
    EXPECT_EQ(seen.Calls, 1);
  }
}

TEST(InterruptScope, AWatchedScopeWithoutASignalEndsWithoutRunningItsAbort) {
  TSignalSeen seen;
  {
    const host::TInterruptScope scope(seen.Handler());
    host::TInterruptScope::WatchFor(ServerFamily);
  }
  EXPECT_EQ(seen.Calls, 0);
  EXPECT_FALSE(host::TInterruptScope::Requested());
  host::TInterruptScope::WatchFor(ServerFamily); // outside a scope: nothing
}

} // namespace
