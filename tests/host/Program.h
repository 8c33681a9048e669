// Runs the real qvhost program as a user would, and answers its exit status, its standard
// output and its standard error. The environment is the test's own without the variables that
// would change what the host does (QUORVEL_MODULE_PATH, NO_COLOR, ISC_USER, ISC_PASSWORD,
// PGPASSWORD, PGPASSFILE), plus
// those a case sets.
#pragma once

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hosttest {

struct TRun {
  int Status = -1; // the exit status; 128 + the signal for a program killed by one
  std::string Out; // standard output
  std::string Err; // standard error
};

struct TRunOptions {
  std::map<std::string, std::string> Environment; // set for the program, besides the test's own
  std::string Folder;                             // the working folder; empty: the test's own
  bool Terminal = false; // standard input, output and error on one pseudo-terminal (Out holds
                         // both then)
  // With Terminal: once the output holds AnswerWhen (a prompt), Answer is typed on the terminal.
  std::string AnswerWhen;
  std::string Answer;
  std::string OutputFile; // standard output goes to this file instead (not with Terminal)
  // Holds the program's first read of rows through its test hook (QVHOST_TEST_HOLD_READ) until
  // it says the read is under way; then the program gets SignalWhenHeld, or when that is 0 it
  // is let go on. A program that never reads rows is never held.
  bool HoldRead = false;
  int SignalWhenHeld = 0;
  std::function<void()> WhenHeld; // run once the program is held, before the signal or the go
};

// The signals that stop qvhost before it is done, each with the status and the line it ends with.
struct TStop {
  int Signal;
  int Status;
  const char* Says;
};
inline constexpr TStop Stops[] = {{SIGINT, 130, "qvhost: interrupted"},
                                  {SIGTERM, 143, "qvhost: terminated"}};

// Runs Program with Arguments and waits for it (at most 120 s, then it is killed).
TRun RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                const TRunOptions& Options = {});

} // namespace hosttest
