// A long open or fetch, as a user at a terminal sees it: a progress line on stderr once it
// has taken about half a second (rows fetched, rows per second), and Ctrl-C to stop it. The
// data set tells the rows after each batch it fetches; that is where the line is written and
// where a Ctrl-C is turned into EInterrupted, which closes everything as it passes.
#pragma once

#include <quorvel/Quorvel7/Qvldata.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <pthread.h>
#include <string>

namespace host {

// For its lifetime, Ctrl-C (SIGINT) and SIGTERM only record that they came, so that the work
// stops at its next check with everything closed; a second one of the same signal ends the
// program at once. The previous handling is restored at its end. Not nested.
class TInterruptScope {
public:
  // OnSignal, when given, runs on a thread of the scope's own once the first signal came (see
  // WatchFor): for work a signal handler may not do, such as ending a call that waits for a
  // server.
  explicit TInterruptScope(std::function<void()> OnSignal = nullptr);
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

  // True once Ctrl-C or SIGTERM came within a scope (until the next scope begins).
  static bool Requested() noexcept;
  // The first of the two signals that came (SIGINT or SIGTERM); 0 when none did.
  static int Signal() noexcept;
  // Raises EInterrupted when Requested().
  static void Check();
  // Takes both signals back from a library that set its own handling of them within the scope
  // (the embedded Firebird engine does on its first call, and then shuts itself down from
  // another thread while this one is still closing what it opened). From then on only the work
  // stops, at its next check, closing everything in order.
  static void Reclaim() noexcept;
  // Starts the scope's thread that runs its OnSignal, when Family has server work to abort
  // (Qvldata::TDatabaseFamily::AbortServerWork) and the scope has an OnSignal; a signal that
  // came before is acted on at once. Work that never waits on a server starts no thread. Does
  // nothing outside a scope or once the thread runs.
  static void WatchFor(const Qvldata::TDatabaseFamily& Family) noexcept;

private:
  // Waits on the wake pipe and runs OnSignal_ after a signal; it never allocates, so that the
  // C library makes it no memory arena of its own.
  static void* Watch(void* Scope) noexcept;

  std::function<void()> OnSignal_;
  pthread_t Watcher_{};   // runs OnSignal_; valid only when Watching_
  bool Watching_ = false; // the watcher was started
};

class TFetchWatch {
public:
  // Show: write the progress line (stderr must be a terminal for that; see StderrIsTerminal).
  // What names the work in the line ("reading [T]").
  TFetchWatch(bool Show, std::string What);
  // Erases the progress line (see Clear).
  ~TFetchWatch();
  TFetchWatch(const TFetchWatch&) = delete;
  TFetchWatch& operator=(const TFetchWatch&) = delete;

  // Told Rows fetched so far: raises EInterrupted when Ctrl-C was pressed; otherwise, once
  // half a second has passed, rewrites the line "What: N rows, R rows/s" at most ten times a
  // second. The first call takes Ctrl-C and SIGTERM back from the engine that reads
  // (TInterruptScope::Reclaim), so that they only stop the work at these checks.
  //
  // Test hook, for the host's own tests only: when the environment variable
  // QVHOST_TEST_HOLD_READ holds the number of an open socket, the first call writes "held\n"
  // to it and then waits until a byte or the end comes back, or until Ctrl-C or SIGTERM; the
  // read then counts as a long one (its progress line is due at once). So a test knows that a
  // read is under way and decides how long it lasts. Unset, the hook does nothing.
  void Told(int64_t Rows);

  // Erases the progress line when one is shown, so that what follows starts on a clean line.
  void Clear() noexcept;

  // True when stderr is a terminal.
  static bool StderrIsTerminal() noexcept;

private:
  using TClock = std::chrono::steady_clock;
  bool Show_;
  std::string What_;
  TClock::time_point Start_;
  TClock::time_point Shown_{}; // when the line was last written; epoch: never
  int HoldFd_ = -1;            // the test hook's socket; -1: no hold
  bool Held_ = false;          // the test hook held the read: it counts as long
  bool Told_ = false;          // told at least once
};

} // namespace host
