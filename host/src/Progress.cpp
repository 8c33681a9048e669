// Progress lines and Ctrl-C.
#include "Progress.h"

#include "HostError.h"
#include <quorvel/rtl/ScopeGuard.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace host {

namespace {

// The signal that came first, 0 for none; constant-initialized: no static constructor.
volatile std::sig_atomic_t Interrupted = 0;
struct sigaction SavedInterrupt; // the handling of SIGINT before the scope
struct sigaction SavedTerminate; // the handling of SIGTERM before the scope

// The scope's watcher's pipe: the handler writes to [1], the watcher reads [0]; -1 without one.
int WakeFds[2] = {-1, -1};
// The scope that owns WakeFds; null when there is none.
TInterruptScope* Current = nullptr;

extern "C" void OnInterrupt(int Signal) {
  if (Interrupted == 0)
    Interrupted = Signal;
  if (WakeFds[1] >= 0) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t put = ::write(WakeFds[1], "!", 1);
    errno = saved;
  }
}

// The test hook of TFetchWatch::Told: says "held" on Fd and waits for a byte or the end there,
// or for a signal of the scope.
void HoldRead(int Fd) noexcept {
  // The engine's own calls that follow must not meet a stale EINTR from the wait below: some
  // of its loops read errno after a call that succeeded, and then never end.
  const int savedErrno = errno;
  const rtl::TScopeExit restore([savedErrno]() noexcept { errno = savedErrno; });
  if (::write(Fd, "held\n", 5) != 5)
    return;
  pollfd wait{Fd, POLLIN, 0};
  while (!TInterruptScope::Requested()) {
    // The period only lets a signal that another thread took be seen; it decides nothing.
    const int ready = ::poll(&wait, 1, 50);
    if (ready > 0) {
      char answer = 0;
      [[maybe_unused]] const ssize_t got = ::read(Fd, &answer, 1);
      return;
    }
    if (ready < 0 && errno != EINTR)
      return;
  }
}

// Records SIGINT and SIGTERM in Interrupted; the handling before goes to SavedInt and SavedTerm
// when they are given.
void HandleSignals(struct sigaction* SavedInt, struct sigaction* SavedTerm) noexcept {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // A second one finds the default handling again and ends the program at once, also when
  // the work is stuck where it never checks.
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, SavedInt);
  ::sigaction(SIGTERM, &action, SavedTerm);
}

} // namespace

TInterruptScope::TInterruptScope(std::function<void()> OnSignal) : OnSignal_(std::move(OnSignal)) {
  Interrupted = 0;
  // Without a pipe, signals are still recorded, and the work stops at its next check.
  if (OnSignal_ && ::pipe2(WakeFds, O_CLOEXEC) == 0)
    Current = this;
  HandleSignals(&SavedInterrupt, &SavedTerminate);
}

void TInterruptScope::WatchFor(const Qvldata::TDatabaseFamily& Family) noexcept {
  if (Current == nullptr || Current->Watching_ || Family.AbortServerWork == nullptr)
    return;
  // A byte is a signal (one written before is read at once); the end of the pipe is the end
  // of the scope.
  Current->Watching_ =
      ::pthread_create(&Current->Watcher_, nullptr, &TInterruptScope::Watch, Current) == 0;
}

void* TInterruptScope::Watch(void* Scope) noexcept {
  char signal = 0;
  ssize_t got = 0;
  while ((got = ::read(WakeFds[0], &signal, 1)) < 0 && errno == EINTR) {
  }
  if (got == 1)
    static_cast<TInterruptScope*>(Scope)->OnSignal_();
  return nullptr;
}

void TInterruptScope::Reclaim() noexcept {
  // A signal already taken stays taken; its repeat keeps the default handling.
  if (Interrupted == 0)
    HandleSignals(nullptr, nullptr);
}

TInterruptScope::~TInterruptScope() {
  ::sigaction(SIGTERM, &SavedTerminate, nullptr);
  ::sigaction(SIGINT, &SavedInterrupt, nullptr);
  if (Current != this)
    return;
  Current = nullptr;
  const int write = WakeFds[1];
  WakeFds[1] = -1;
  ::close(write);
  if (Watching_)
    ::pthread_join(Watcher_, nullptr);
  ::close(WakeFds[0]);
  WakeFds[0] = -1;
}

bool TInterruptScope::Requested() noexcept {
  return Interrupted != 0;
}

int TInterruptScope::Signal() noexcept {
  return Interrupted;
}

void TInterruptScope::Check() {
  if (Requested())
    throw EInterrupted("interrupted");
}

TFetchWatch::TFetchWatch(bool Show, std::string What)
    : Show_(Show), What_(std::move(What)), Start_(TClock::now()) {
  if (const char* hold = std::getenv("QVHOST_TEST_HOLD_READ")) {
    char* end = nullptr;
    const long fd = std::strtol(hold, &end, 10);
    if (end != hold && *end == '\0' && fd >= 0 && fd <= 1024)
      HoldFd_ = static_cast<int>(fd);
  }
}

TFetchWatch::~TFetchWatch() {
  Clear();
}

void TFetchWatch::Clear() noexcept {
  if (Shown_ == TClock::time_point{})
    return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  Shown_ = TClock::time_point{};
}

void TFetchWatch::Told(int64_t Rows) {
  if (!Told_) {
    // The engine is started by now: from here on the signals only stop the work.
    TInterruptScope::Reclaim();
    Told_ = true;
  }
  if (HoldFd_ >= 0) {
    HoldRead(HoldFd_);
    HoldFd_ = -1;
    Held_ = true;
  }
  TInterruptScope::Check();
  if (!Show_)
    return;
  const TClock::time_point now = TClock::now();
  if ((!Held_ && now - Start_ < std::chrono::milliseconds(500)) ||
      now - Shown_ < std::chrono::milliseconds(100))
    return;
  Shown_ = now;
  const double seconds = std::chrono::duration<double>(now - Start_).count();
  std::fprintf(stderr, "\r\x1b[K%s: %lld rows, %.0f rows/s", What_.c_str(),
               static_cast<long long>(Rows), static_cast<double>(Rows) / seconds);
  std::fflush(stderr);
}

bool TFetchWatch::StderrIsTerminal() noexcept {
  return ::isatty(STDERR_FILENO) == 1;
}

} // namespace host
