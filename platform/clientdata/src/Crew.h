// A crew: a few helper threads that, together with the thread that owns them, run the items of
// a batch. A large load splits into independent pieces of some tens of microseconds each (its
// records sections, the parts of an order check), one batch after another; the helpers start
// once, with the first batch of more than one item, and wait on a condition variable between
// batches, so that a load pays for starting threads once, and a small load (one item a batch)
// never starts any.
//
// Items are claimed one at a time from a shared counter, so that a slow item does not hold up
// the rest of the batch. A helper the process cannot start (out of threads, or of memory for a
// stack) is done without: its share falls to the others and to the owner, the outcome the same,
// only later. Cost per batch: waking the helpers and waiting for each to report back, some
// microseconds.
#pragma once

#include <quorvel/clientdata/Export.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace cds {

// Exported for its tests.
class QV_CDS_EXPORT TCrew {
public:
  // A crew of at most Helpers helpers, fewer where the process may run on fewer other
  // processors (asked of the system only once a batch or Threads needs to know). None is
  // started yet.
  explicit TCrew(size_t Helpers) noexcept : Asked_(Helpers) {}
  // Stops and joins the helpers.
  ~TCrew();
  TCrew(const TCrew&) = delete;
  TCrew& operator=(const TCrew&) = delete;

  // Runs Work(I, T) once for each I in [0, Count) on the helpers and the calling thread, which
  // must be the crew's owner, and returns once every call has returned; T numbers the thread
  // that runs the call, 0 for the owner, below Threads(). When calls raise, raises what the
  // one of the lowest I raised; the items after it are then skipped where they have not
  // started. A batch of one item runs on the calling thread alone. Work is called from several
  // threads at once, hence as const.
  template <class F> void Run(size_t Count, const F& Work) {
    RunBatch(Count, &Work,
             [](const void* W, size_t I, size_t T) { (*static_cast<const F*>(W))(I, T); });
  }

  // The most threads a batch runs on: the owner and the helpers there may be.
  size_t Threads() const noexcept { return Wanted() + 1; }
  // The helpers that started, once a batch of more than one item has run; 0 before.
  size_t Started() const noexcept { return Helpers_.size(); }

private:
  using TCall = void (*)(const void*, size_t, size_t);
  // The helpers to start: those asked for, as many as the other processors allow.
  size_t Wanted() const noexcept;
  void RunBatch(size_t Count, const void* Work, TCall Call);
  // Starts the helpers, as many as can be.
  void Start() noexcept;
  // Helper Thread: waits for each batch and takes part in it, until the crew stops.
  void Serve(size_t Thread);
  // Runs the batch's items on Thread until none is left unclaimed.
  void Take(size_t Thread) noexcept;

  size_t Asked_;                     // helpers asked for
  mutable size_t Wanted_ = SIZE_MAX; // helpers to start, once known (by the owner, before
                                     // any helper starts)
  std::vector<std::thread> Helpers_; // those that started
  bool Tried_ = false;               // Start has run

  std::mutex Mutex_;                 // guards what follows, up to the batch's counter
  std::condition_variable Wake_;     // a batch is posted, or the crew stops
  std::condition_variable Reported_; // a helper has finished its part of the batch
  uint64_t Batch_ = 0;               // the number of the latest batch
  size_t Reports_ = 0;               // helpers done with the latest batch
  bool Stop_ = false;                // the helpers are to return
  std::exception_ptr Failure_;       // the exception of the lowest item of the batch that raised

  // The batch being run: set by the owner before posting it, read by the helpers after.
  size_t Count_ = 0;
  const void* Work_ = nullptr;
  TCall Call_ = nullptr;
  std::atomic<size_t> Next_{0};            // the next item to claim
  std::atomic<size_t> FailedAt_{SIZE_MAX}; // the lowest item that raised; set under the mutex
};

} // namespace cds
