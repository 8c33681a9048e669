// What the calling thread looks like to the engine while it opens or closes an attachment, the
// calls in which the embedded engine opens and removes its shared files in the lock folder.
//
// Why: the engine (Firebird 3) opens each shared file in a loop that retries its fstat for as
// long as errno says EINTR, without looking at the call's result. A thread whose errno still
// holds EINTR from an earlier interrupted call (a read that a Ctrl-C handler cut short) spins
// there for ever, and it does so while holding the lock folder's initialisation lock, so every
// other process of the user that uses the engine waits for it. The engine also installs its own
// SIGINT and SIGTERM handlers at the first attach; they shut the engine down on a thread of its
// own, which then waits for the very call the signal interrupted, so the process never ends.
#pragma once

#include <csignal>

namespace ib::client {

// For its life: errno is 0 when the engine is entered; the signals for which the program has
// a handler (SIGTERM aside) are held back from the calling thread and delivered when the guard
// goes, so that no handler interrupts a system call inside the engine (threads the engine starts
// meanwhile keep them held back for good). SIGTERM is never held back, and signals the program
// leaves at their default action end the process as usual, inside the engine too: a program's
// SIGTERM handler ends the process (_exit), for it cannot return into an engine call safely.
// When the guard goes, the SIGINT and SIGTERM handling the program had before the guard is put
// back wherever the engine replaced it with its own.
class TEngineSection {
public:
  TEngineSection() noexcept;
  ~TEngineSection();
  TEngineSection(const TEngineSection&) = delete;
  TEngineSection& operator=(const TEngineSection&) = delete;

private:
  sigset_t Previous_{};           // the thread's signal mask before
  struct sigaction Interrupt_ {}; // SIGINT's handling before
  struct sigaction Terminate_ {}; // SIGTERM's handling before
};

} // namespace ib::client
