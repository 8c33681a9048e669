// Terminal checks and the password prompt.
#include "Terminal.h"

#include "HostError.h"
#include <quorvel/rtl/Message.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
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

namespace {

// The columns that the code point C takes on a terminal.
size_t CharacterWidth(UChar32 C) noexcept {
  switch (u_charType(C)) {
  case U_NON_SPACING_MARK:
  case U_ENCLOSING_MARK:
  case U_FORMAT_CHAR:
  case U_CONTROL_CHAR:
    return 0;
  default:
    break;
  }
  const int jamo = u_getIntPropertyValue(C, UCHAR_HANGUL_SYLLABLE_TYPE);
  if (jamo == U_HST_VOWEL_JAMO || jamo == U_HST_TRAILING_JAMO)
    return 0; // joined to the leading consonant before it
  const int eastAsian = u_getIntPropertyValue(C, UCHAR_EAST_ASIAN_WIDTH);
  return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

} // namespace

size_t TextWidth(const std::string& Text) noexcept {
  size_t width = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Text.data());
  const auto length = static_cast<int32_t>(Text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    width += c < 0 ? 1 : CharacterWidth(c);
  }
  return width;
}

size_t InvalidUtf8Offset(const std::string& Text) noexcept {
  const auto* bytes = reinterpret_cast<const uint8_t*>(Text.data());
  const auto length = static_cast<int32_t>(Text.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0)
      return static_cast<size_t>(start);
  }
  return std::string::npos;
}

std::string ReadPassword(const std::string& Prompt) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0)
    throw EHostError("no terminal to ask for the password on");
  termios saved{};
  const bool quiet = ::tcgetattr(tty, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &silent);
  }
  [[maybe_unused]] ssize_t written = ::write(tty, Prompt.data(), Prompt.size());
  std::string line;
  char c = 0;
  while (::read(tty, &c, 1) == 1 && c != '\n')
    line += c;
  if (quiet)
    ::tcsetattr(tty, TCSAFLUSH, &saved);
  written = ::write(tty, "\n", 1);
  ::close(tty);
  return line;
}

} // namespace host
