// Ending the form's event loop on SIGTERM and SIGINT.
#include "SignalQuit.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qvform {

namespace {

// The write end of the pipe of the one TSignalQuit, for the handler; -1 when there is none.
volatile sig_atomic_t SignalPipe = -1;

// Runs in signal context, where only async-signal-safe calls such as write are allowed; errno is
// put back so the interrupted code does not see it change.
void OnSignal(int Signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(Signal);
  if (SignalPipe >= 0) [[maybe_unused]]
    const ssize_t written = ::write(SignalPipe, &number, 1);
  errno = saved;
}

} // namespace

TSignalQuit::TSignalQuit() {
  // Non-blocking on both ends: the handler cannot hang on a full pipe, and the read loop in
  // Arrived stops once the pipe is empty.
  if (::pipe2(Pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "qvform: no pipe for signals");
  // Set before the handlers are installed, so the first signal already finds the pipe.
  SignalPipe = Pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &PreviousTerm_);
  ::sigaction(SIGINT, &action, &PreviousInt_);
  Notifier_ = new QSocketNotifier(Pipe_[0], QSocketNotifier::Read, this);
  connect(Notifier_, &QSocketNotifier::activated, this, [this] { Arrived(); });
}

TSignalQuit::~TSignalQuit() {
  ::sigaction(SIGTERM, &PreviousTerm_, nullptr);
  ::sigaction(SIGINT, &PreviousInt_, nullptr);
  SignalPipe = -1;
  // The notifier goes before the descriptor it watches is closed; the handlers were restored
  // earlier still, so no late signal writes to a closed pipe.
  delete Notifier_;
  ::close(Pipe_[0]);
  ::close(Pipe_[1]);
}

void TSignalQuit::Arrived() {
  unsigned char number = 0;
  // Drains the pipe but keeps only the first signal, so SIGTERM followed by SIGINT still ends with
  // 128 + 15 = 143.
  while (::read(Pipe_[0], &number, 1) == 1)
    if (Received_ == 0)
      Received_ = number;
  if (Received_ == 0)
    return;
  QApplication::closeAllWindows();
  QApplication::exit(128 + Received_);
}

} // namespace qvform
