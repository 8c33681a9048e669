// SIGTERM and SIGINT end the form as closing its window does: the window closes, the event loop
// ends with 128 + the signal's number, and the caller closes the database on its way out.
//
// The handlers are installed when the object is made and the previous ones restored when it
// goes; make it after the database is open, since an engine may install its own handlers when
// it attaches (the embedded Firebird engine does, and then ignores both signals). The handler
// only writes the signal's number to a pipe; the event loop reads it.
#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace qvform {

class TSignalQuit final : public QObject {
public:
  // Needs a QApplication. Raises std::system_error when the pipe cannot be made.
  TSignalQuit();
  ~TSignalQuit() override;
  TSignalQuit(const TSignalQuit&) = delete;
  TSignalQuit& operator=(const TSignalQuit&) = delete;

  // The signal that ended the loop, 0 while none came.
  int Received() const noexcept { return Received_; }

private:
  void Arrived();

  int Pipe_[2] = {-1, -1};
  QSocketNotifier* Notifier_ = nullptr;
  struct sigaction PreviousTerm_ {};
  struct sigaction PreviousInt_ {};
  int Received_ = 0;
};

} // namespace qvform
