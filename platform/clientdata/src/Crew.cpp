// The crew: helpers started on the first batch that needs them, batches posted and reported
// under one mutex, items claimed from an atomic counter.
#include "Crew.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace cds {

namespace {

// The processors this process may run on (fewer than the machine's under an affinity mask or
// a container's limit), or 0 when unknown.
size_t UsableProcessors() noexcept {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<size_t>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

} // namespace

size_t TCrew::Wanted() const noexcept {
  if (Wanted_ == SIZE_MAX) {
    const size_t processors = UsableProcessors();
    Wanted_ = processors == 0 ? Asked_ : std::min(Asked_, processors - 1);
  }
  return Wanted_;
}

TCrew::~TCrew() {
  {
    std::lock_guard lock(Mutex_);
    Stop_ = true;
  }
  Wake_.notify_all();
  for (std::thread& helper : Helpers_)
    helper.join();
}

void TCrew::Start() noexcept {
  Tried_ = true;
  try {
    Helpers_.reserve(Wanted()); // so that adding one cannot fail once it runs
  } catch (const std::bad_alloc&) {
    return;
  }
  for (size_t i = 0; i < Wanted_; ++i) {
    try {
      Helpers_.emplace_back([this, i] { Serve(i + 1); });
    } catch (const std::system_error&) {
      break; // the rest would not start either
    }
  }
}

void TCrew::RunBatch(size_t Count, const void* Work, TCall Call) {
  if (Count == 0)
    return;
  if (Count == 1) {
    Call(Work, 0, 0);
    return;
  }
  if (!Tried_)
    Start();
  {
    std::lock_guard lock(Mutex_);
    Count_ = Count;
    Work_ = Work;
    Call_ = Call;
    Next_.store(0, std::memory_order_relaxed);
    FailedAt_.store(SIZE_MAX, std::memory_order_relaxed);
    Failure_ = nullptr;
    Reports_ = 0;
    ++Batch_;
  }
  Wake_.notify_all();
  Take(0);
  std::unique_lock lock(Mutex_);
  Reported_.wait(lock, [&] { return Reports_ == Helpers_.size(); });
  if (Failure_) {
    const std::exception_ptr failure = std::move(Failure_);
    Failure_ = nullptr;
    lock.unlock();
    std::rethrow_exception(failure);
  }
}

void TCrew::Serve(size_t Thread) {
  uint64_t seen = 0; // batches are numbered from 1: the first one posted is new
  std::unique_lock lock(Mutex_);
  for (;;) {
    Wake_.wait(lock, [&] { return Stop_ || Batch_ != seen; });
    if (Stop_)
      return;
    seen = Batch_;
    lock.unlock();
    Take(Thread);
    lock.lock();
    ++Reports_;
    Reported_.notify_one();
  }
}

void TCrew::Take(size_t Thread) noexcept {
  // The batch's fields were set under the mutex before it was posted; every taker has held
  // the mutex since, so reads them as set.
  for (size_t item; (item = Next_.fetch_add(1, std::memory_order_relaxed)) < Count_;) {
    if (item > FailedAt_.load(std::memory_order_relaxed))
      continue; // its outcome cannot matter any more
    try {
      Call_(Work_, item, Thread);
    } catch (...) {
      std::lock_guard lock(Mutex_);
      if (item < FailedAt_.load(std::memory_order_relaxed)) {
        FailedAt_.store(item, std::memory_order_relaxed);
        Failure_ = std::current_exception();
      }
    }
  }
}

} // namespace cds
