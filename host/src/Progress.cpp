// Progress lines and Ctrl-C.
#include "Progress.h"

#include "HostError.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace host {

namespace {

// Records SIGINT in a flag that ordinary code later turns into an exception, and keeps a throttled
// progress line on stderr. The flag and the saved handling are shared by the whole process, which
// is why scopes must not nest. TFetchWatch::Told polls the flag before anything else, so a Ctrl-C
// stops the fetch even when no line is shown.
volatile std::sig_atomic_t Interrupted = 0; // constant-initialized: no static constructor
struct sigaction SavedAction;               // the handling before the scope

extern "C" void OnInterrupt(int) {
  Interrupted = 1;
}

} // namespace

TInterruptScope::TInterruptScope() {
  // Cleared before the handler is installed, so a press left from an earlier scope does not stop
  // this one.
  Interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &SavedAction);
}

TInterruptScope::~TInterruptScope() {
  ::sigaction(SIGINT, &SavedAction, nullptr);
}

bool TInterruptScope::Requested() noexcept {
  return Interrupted != 0;
}

void TInterruptScope::Check() {
  if (Requested())
    throw EInterrupted("interrupted");
}

TFetchWatch::TFetchWatch(bool Show, std::string What)
    : Show_(Show), What_(std::move(What)), Start_(TClock::now()) {}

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
  TInterruptScope::Check();
  if (!Show_)
    return;
  const TClock::time_point now = TClock::now();
  if (now - Start_ < std::chrono::milliseconds(500) ||
      now - Shown_ < std::chrono::milliseconds(100))
    return;
  Shown_ = now;
  // At least half a second has passed here, so the division below never meets zero: 3000 rows
  // after 1.5 seconds give 2000 rows/s.
  const double seconds = std::chrono::duration<double>(now - Start_).count();
  std::fprintf(stderr, "\r\x1b[K%s: %lld rows, %.0f rows/s", What_.c_str(),
               static_cast<long long>(Rows), static_cast<double>(Rows) / seconds);
  std::fflush(stderr);
}

bool TFetchWatch::StderrIsTerminal() noexcept {
  return ::isatty(STDERR_FILENO) == 1;
}

} // namespace host
