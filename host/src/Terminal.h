// What the host does differently on a terminal: colour, a password prompt, a progress line.
// On a pipe or a file it writes plain text only.
#pragma once

#include <string>

namespace host {

// When to colour the output (--color).
enum class TColorMode {
  Auto,   // only on a terminal, and only while NO_COLOR is unset or empty
  Always, // also into pipes and files
  Never,
};

// Reads "auto", "always" or "never"; raises EUsageError naming Text otherwise.
TColorMode ParseColorMode(const std::string& Text);

// True when output on the file descriptor Fd is to be coloured under Mode.
bool UseColour(TColorMode Mode, int Fd) noexcept;

bool StandardInputIsTerminal() noexcept;

// Writes Prompt to the terminal and reads one line from it with echo off, echo restored on
// every path. Raises EHostError when there is no terminal to ask on.
std::string ReadPassword(const std::string& Prompt);

} // namespace host
