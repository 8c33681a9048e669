// A long open or fetch, as a user at a terminal sees it: a progress line on stderr once it
// has taken about half a second (rows fetched, rows per second), and Ctrl-C to stop it. The
// data set tells the rows after each batch it fetches; that is where the line is written and
// where a Ctrl-C is turned into EInterrupted, which closes everything as it passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

// For its lifetime, Ctrl-C (SIGINT) only records that it was pressed, so that the work stops
// at its next check with everything closed; the previous handling is restored at its end. Not
// nested.
class TInterruptScope {
public:
  TInterruptScope();
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

  // True once Ctrl-C was pressed within a scope (until the next scope begins).
  static bool Requested() noexcept;
  // Raises EInterrupted when Requested().
  static void Check();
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
  // second.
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
};

} // namespace host
