// The registry of data-access families: names are unique, and taking a family out waits for
// an abort that is still calling into it, since its module may be unloaded next.
#include <quorvel/Quorvel7/Qvldata.h>
#include <quorvel/db/DatabaseError.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the abort of the family under test saw and did, in order.
std::mutex EventsLock;
std::vector<std::string> Events;
std::promise<void>* Entered = nullptr;
std::shared_future<void> Release;

void Record(std::string What) {
  const std::lock_guard<std::mutex> held(EventsLock);
  Events.push_back(std::move(What));
}

void HeldAbort() noexcept {
  Entered->set_value();
  Release.wait();
  Record("abort returned");
}

constexpr Qvldata::TDatabaseFamily Held{"held", nullptr, nullptr, nullptr, &HeldAbort};
constexpr Qvldata::TDatabaseFamily Other{"held", nullptr, nullptr, nullptr, nullptr};

TEST(FamilyRegistry, ANameIsTakenOnceAndFreedWhenItsFamilyLeaves) {
  Qvldata::RegisterDatabaseFamily(Held);
  Qvldata::RegisterDatabaseFamily(Held); // the same family again: nothing happens
  EXPECT_EQ(Qvldata::FindDatabaseFamily("held"), &Held);
  EXPECT_THROW(Qvldata::RegisterDatabaseFamily(Other), db::EDatabaseError);
  Qvldata::UnregisterDatabaseFamily(Held);
  EXPECT_EQ(Qvldata::FindDatabaseFamily("held"), nullptr);
  Qvldata::RegisterDatabaseFamily(Other);
  Qvldata::UnregisterDatabaseFamily(Other);
}

TEST(FamilyRegistry, TakingAFamilyOutWaitsForAnAbortStillInIt) {
  std::promise<void> entered;
  std::promise<void> release;
  Entered = &entered;
  Release = release.get_future().share();
  Events.clear();
  Qvldata::RegisterDatabaseFamily(Held);

  std::thread aborting([] { Qvldata::AbortServerWork(); });
  entered.get_future().wait(); // the abort is inside the family now
  std::thread leaving([] {
    Qvldata::UnregisterDatabaseFamily(Held);
    Record("unregistered");
  });
  release.set_value();
  aborting.join();
  leaving.join();

  EXPECT_EQ(Events, (std::vector<std::string>{"abort returned", "unregistered"}));
  EXPECT_EQ(Qvldata::FindDatabaseFamily("held"), nullptr);
}

} // namespace
