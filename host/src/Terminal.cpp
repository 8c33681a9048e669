// Terminal checks and the password prompt.
#include "Terminal.h"

#include "HostError.h"
#include <quorvel/rtl/Message.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace host {

TColorMode ParseColorMode(const std::string& Text) {
  if (Text == "auto")
    return TColorMode::Auto;
  if (Text == "always")
    return TColorMode::Always;
  if (Text == "never")
    return TColorMode::Never;
  throw EUsageError("--color " + rtl::Quoted(Text) + " is none of [auto], [always], [never]");
}

// The two fixed modes never look at the environment or at Fd, so NO_COLOR has no say over an
// explicit choice.
bool UseColour(TColorMode Mode, int Fd) noexcept {
  switch (Mode) {
  case TColorMode::Always:
    return true;
  case TColorMode::Never:
    return false;
  case TColorMode::Auto:
    break;
  }
  // NO_COLOR counts only with a value: set but empty, it asks for nothing.
  const char* noColor = std::getenv("NO_COLOR");
  return (noColor == nullptr || *noColor == '\0') && ::isatty(Fd) == 1;
}

bool StandardInputIsTerminal() noexcept {
  return ::isatty(STDIN_FILENO) == 1;
}

// Prompt and answer go through the controlling terminal, so redirected standard streams neither
// receive the prompt nor supply the password.
std::string ReadPassword(const std::string& Prompt) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0)
    throw EHostError("no terminal to ask for the password on");
  termios saved{};
  // When the settings cannot be read, none are changed and none are put back.
  const bool quiet = ::tcgetattr(tty, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    // Only echo goes; the terminal keeps its other modes, and TCSAFLUSH drops whatever was typed
    // ahead.
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &silent);
  }
  [[maybe_unused]] ssize_t written = ::write(tty, Prompt.data(), Prompt.size());
  std::string line;
  char c = 0;
  // End of input or a failed read also ends the line, with what came before it kept.
  while (::read(tty, &c, 1) == 1 && c != '\n')
    line += c;
  if (quiet)
    ::tcsetattr(tty, TCSAFLUSH, &saved);
  written = ::write(tty, "\n", 1);
  ::close(tty);
  return line;
}

} // namespace host
