// A program the tests start as an ordinary child process (a database server, or a tool that
// prepares one), and the loopback port it listens on.
//
// Why: a test that starts a server must never leave it behind, whether the test passes, fails,
// throws or is interrupted. Three things make sure of that:
// - the destructor stops the child on every path out of a scope (SIGTERM, a bounded wait, then
//   SIGKILL, and the child reaped);
// - the child asks the kernel for a signal when the thread that started it dies
//   (PR_SET_PDEATHSIG), so that even a test program killed outright takes its servers along;
// - every wait is bounded, so a child that hangs fails the test instead of the run.
//
// How: fork, then only system calls in the child (the test program may run engine threads,
// so nothing that takes a lock may run between fork and exec): change to the account given,
// set the death signal, redirect the standard files, change folder, exec. Everything the child
// needs is prepared before the fork. Start a child from the thread that will outlive it (the
// main thread of a test program): the death signal follows that thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

using namespace std::chrono_literals;

// How long a fixture waits for a child that should end or answer: far beyond what any machine
// needs, so that it only turns a hang into a failure, never a slow machine into one.
constexpr std::chrono::minutes HangLimit{5};

// An account a child runs under (the tests run as root in CI, and some servers refuse root).
struct TAccount {
  std::string Name;
  uid_t Uid = 0;
  gid_t Gid = 0;
};

// The account called Name. Throws std::runtime_error naming it when there is none.
TAccount AccountNamed(const std::string& Name);

// What a child is started with.
struct TLaunch {
  std::vector<std::string> Argv;         // Argv[0] is the program's absolute path
  std::vector<std::string> Environment;  // NAME=VALUE set on top of the inherited environment
  std::vector<std::string> DropPrefixes; // inherited variables whose names start so are dropped
  std::string Folder;                    // the folder it starts in; empty: this process's
  std::string Input;                     // the file its standard input reads; empty: /dev/null
  std::string Log;                       // the file its output is appended to; empty: /dev/null
  std::optional<TAccount> RunAs;         // the account it runs under; none: this process's
  int DeathSignal = SIGKILL;             // what it gets when the starting thread dies
};

class TChildProcess {
public:
  // Starts the child. Throws std::runtime_error naming the program when it cannot be started
  // (no such program, no fork); a program that starts and then fails shows in its exit status.
  explicit TChildProcess(const TLaunch& Launch);
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  // Stops the child as Stop(SIGTERM, 5 s) does, quietly.
  ~TChildProcess();

  pid_t Pid() const noexcept { return Pid_; }
  // Whether the child still runs; reaps it when it has ended.
  bool Running();
  // The wait status of the child once it has ended (see waitpid), none while it runs.
  std::optional<int> Status() const noexcept { return Status_; }

  // Sends Signal and waits up to Grace for the child to end, then kills it (SIGKILL) and reaps
  // it. Does nothing once the child has ended. Returns the wait status.
  int Stop(int Signal = SIGTERM, std::chrono::milliseconds Grace = 5s) noexcept;

  // Waits up to Limit for the child to end by itself and returns its wait status. Throws
  // std::runtime_error naming the program when it runs longer (it is killed first).
  int Wait(std::chrono::milliseconds Limit);

private:
  std::string Program_; // Argv[0], for messages
  pid_t Pid_ = -1;      // the child, -1 before it started
  std::optional<int> Status_;
};

// Runs Launch to its end, at most Limit long, and throws std::runtime_error with the end of its
// log unless it exits with status 0.
void RunToSuccess(const TLaunch& Launch, std::chrono::milliseconds Limit);

// A loopback port nobody listened on a moment ago (found by binding port 0). Another process
// may take it before the server does: callers retry their start on another port.
int FreeLoopbackPort();

// Waits up to Limit until Child itself listens on 127.0.0.1:Port (a listener of another process
// on that port does not count); gives up early when Child has ended. Returns whether it listens.
bool WaitUntilListening(int Port, TChildProcess& Child, std::chrono::milliseconds Limit);

// The last MaxBytes of the file at Path (empty when it cannot be read), for messages that show
// why a server did not start.
std::string FileTail(const std::string& Path, std::size_t MaxBytes = 2000);

// A random lower-case hexadecimal string of Length characters, for passwords of private servers.
std::string RandomHex(std::size_t Length);

// Makes a fresh folder "/tmp/<Prefix>XXXXXX" (mode 0700) and returns its path; the name holds only
// ASCII letters, digits and '-', as servers' configuration files want. Throws on failure.
std::string MakePlainTempFolder(const std::string& Prefix);

// The last step of a private server's fixture, at its end and when its start fails: ends
// Process, if any, as its destructor does, and removes Folder (the server's own folder) with
// everything in it. Never throws.
void RemoveServer(std::unique_ptr<TChildProcess>& Process, const std::string& Folder) noexcept;

} // namespace qvtest
