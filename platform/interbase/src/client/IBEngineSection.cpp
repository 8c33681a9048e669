// The thread state around the engine's attach, create, detach and drop.
#include "IBEngineSection.h"

#include <cerrno>

#include <pthread.h>

namespace ib::client {

namespace {

// The signals another process or the terminal sends at any moment. SIGTERM is not among them:
// it is never held back (see TEngineSection).
constexpr int Asynchronous[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,  SIGUSR2, SIGPIPE, SIGALRM,
                                SIGCHLD, SIGCONT,   SIGTSTP, SIGTTIN,  SIGTTOU, SIGURG,  SIGXCPU,
                                SIGXFSZ, SIGVTALRM, SIGPROF, SIGWINCH, SIGIO,   SIGPWR};

// True when Action runs a function of the program (not the default action, not ignoring).
bool RunsHandler(const struct sigaction& Action) noexcept {
  return (Action.sa_flags & SA_SIGINFO) != 0 ||
         (Action.sa_handler != SIG_DFL && Action.sa_handler != SIG_IGN);
}

// Puts Before back as the handling of Signal when it is no longer what it was.
void KeepHandling(int Signal, const struct sigaction& Before) noexcept {
  struct sigaction now {};
  if (::sigaction(Signal, nullptr, &now) != 0)
    return;
  // sa_handler and sa_sigaction share their storage: one comparison covers both.
  if (now.sa_handler != Before.sa_handler)
    ::sigaction(Signal, &Before, nullptr);
}

} // namespace

TEngineSection::TEngineSection() noexcept {
  ::sigaction(SIGINT, nullptr, &Interrupt_);
  ::sigaction(SIGTERM, nullptr, &Terminate_);
  sigset_t caught;
  sigemptyset(&caught);
  for (const int signal : Asynchronous) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && RunsHandler(action))
      sigaddset(&caught, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &caught, &Previous_);
  errno = 0;
}

TEngineSection::~TEngineSection() {
  KeepHandling(SIGINT, Interrupt_);
  KeepHandling(SIGTERM, Terminate_);
  ::pthread_sigmask(SIG_SETMASK, &Previous_, nullptr);
}

} // namespace ib::client
