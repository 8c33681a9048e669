// Running a program with its output captured through pipes or a pseudo-terminal.
#include "Program.h"

#include "support/ExecVector.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program in a child process and gathers what it writes until it ends or 120 seconds
// pass. RunProgram builds the arguments and environment, opens the pipes or pseudo-terminal and
// forks; the child wires up its descriptors and executes the program. The parent meanwhile stays
// in Drain, which polls the outputs, types the one answer and serves the hold socket. Drain owns
// the descriptors it is given and closes them all before it returns normally; only then is the
// child reaped and its status worked out.
extern char** environ;

namespace hosttest {

namespace {

constexpr const char* Dropped[] = {"QUORVEL_MODULE_PATH", "NO_COLOR",   "ISC_USER",
                                   "ISC_PASSWORD",        "PGPASSWORD", "PGPASSFILE"};

// Inherited entries whose name is in Dropped or set by the case are left out first, then the
// case's own are appended, so a set name does not also appear with its inherited value.
std::vector<std::string> Environment(const TRunOptions& Options) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool drop = Options.Environment.count(name) != 0;
    for (const char* dropped : Dropped)
      drop = drop || name == dropped;
    if (!drop)
      entries.push_back(text);
  }
  for (const auto& [name, value] : Options.Environment)
    entries.push_back(name + "=" + value);
  return entries;
}

// The fd on which the program finds its test hook's socket.
constexpr int HoldFd = 3;

// Reads Fds to their ends (or until Deadline) into Texts. With Hold (the test's end of the
// hook's socket, or -1), once the program says "held" there WhenHeld runs (when given) and the
// program gets Signal, or is let go on when that is 0.
void Drain(std::vector<int> Fds, std::vector<std::string*> Texts,
           std::chrono::steady_clock::time_point Deadline, pid_t Child, int Hold, int Signal,
           const TRunOptions& Options) {
  std::string said; // on Hold
  bool answered = Options.AnswerWhen.empty();
  char buffer[4096];
  // The hold socket keeps the loop going too, even after both outputs have ended. The 200 ms poll
  // limit lets the deadline be checked while the program is silent.
  while ((!Fds.empty() || Hold >= 0) && std::chrono::steady_clock::now() < Deadline) {
    std::vector<pollfd> polls;
    for (int fd : Fds)
      polls.push_back({fd, POLLIN, 0});
    // Hold goes last so that, once it is popped below, polls[i] belongs to Fds[i] again.
    if (Hold >= 0)
      polls.push_back({Hold, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR)
      break;
    if (Hold >= 0 && polls.back().revents != 0) {
      const ssize_t got = ::read(Hold, buffer, sizeof buffer);
      if (got > 0) {
        said.append(buffer, static_cast<size_t>(got));
        // A stream may deliver the word in pieces, so it is matched on all the text so far. Later
        // bytes make the text longer, so this branch runs once at most.
        if (said == "held\n") {
          if (Options.WhenHeld)
            Options.WhenHeld();
          if (Signal != 0)
            ::kill(Child, Signal);
          else if (::write(Hold, "go", 2) != 2)
            throw std::runtime_error("cannot let the program go on");
        }
      } else if (got == 0 || errno != EINTR) {
        ::close(Hold); // the program is gone
        Hold = -1;
      }
      polls.pop_back();
    }
    // Going backwards, erasing entry i moves only entries already handled, and the lower indexes
    // still match.
    for (size_t i = polls.size(); i-- > 0;) {
      if (polls[i].revents == 0)
        continue;
      const ssize_t got = ::read(Fds[i], buffer, sizeof buffer);
      if (got > 0) {
        Texts[i]->append(buffer, static_cast<size_t>(got));
        // Searching the whole text finds a prompt that arrived split over two reads.
        if (!answered && Texts[i]->find(Options.AnswerWhen) != std::string::npos) {
          answered = true;
          if (::write(Fds[i], Options.Answer.data(), Options.Answer.size()) !=
              static_cast<ssize_t>(Options.Answer.size()))
            throw std::runtime_error("cannot answer the program");
        }
        continue;
      }
      if (got < 0 && errno == EINTR)
        continue;
      ::close(Fds[i]); // the end (a pseudo-terminal answers EIO once the program is gone)
      Fds.erase(Fds.begin() + static_cast<std::ptrdiff_t>(i));
      Texts.erase(Texts.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Descriptors are left here only when the deadline passed or poll failed.
  for (int fd : Fds)
    ::close(fd);
  if (Hold >= 0)
    ::close(Hold);
}

} // namespace

TRun RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                const TRunOptions& Options) {
  std::vector<std::string> argv{Program};
  argv.insert(argv.end(), Arguments.begin(), Arguments.end());
  TRunOptions options = Options;
  if (Options.HoldRead)
    options.Environment["QVHOST_TEST_HOLD_READ"] = std::to_string(HoldFd);
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argp = qvtest::ExecVector(argv);
  std::vector<char*> envp = qvtest::ExecVector(env);

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int terminal = -1;
  int hold[2] = {-1, -1};
  // Close-on-exec keeps the test's end out of the program.
  if (Options.HoldRead && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hold) != 0)
    throw std::runtime_error("cannot make the hold socket");
  pid_t child = -1;
  if (Options.Terminal) {
    child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  } else {
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot make pipes");
    child = ::fork();
  }
  if (child < 0)
    throw std::runtime_error("cannot start " + Program);
  if (child == 0) {
    if (!Options.Terminal) {
      // Without O_CREAT the file must already exist; otherwise the child exits with 126.
      const int file =
          Options.OutputFile.empty() ? -1 : ::open(Options.OutputFile.c_str(), O_WRONLY);
      if (!Options.OutputFile.empty() && file < 0)
        ::_exit(126);
      ::dup2(file >= 0 ? file : out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
    }
    // dup2 clears close-on-exec on the copy; a socket that is already there keeps it.
    if (hold[1] >= 0 &&
        (hold[1] == HoldFd ? ::fcntl(HoldFd, F_SETFD, 0) : ::dup2(hold[1], HoldFd)) < 0)
      ::_exit(126);
    // This precedes execve, so a relative Program path is resolved from Folder.
    if (!Options.Folder.empty() && ::chdir(Options.Folder.c_str()) != 0)
      ::_exit(126);
    ::execve(Program.c_str(), argp.data(), envp.data());
    ::_exit(127);
  }
  // With this copy closed, the program's exit shows up as an end of file on hold[0].
  if (hold[1] >= 0)
    ::close(hold[1]);
  TRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  if (Options.Terminal) {
    Drain({terminal}, {&run.Out}, deadline, child, hold[0], Options.SignalWhenHeld, Options);
  } else {
    ::close(out[1]);
    ::close(err[1]);
    Drain({out[0], err[0]}, {&run.Out, &run.Err}, deadline, child, hold[0], Options.SignalWhenHeld,
          Options);
  }
  int status = 0;
  // Without the kill, waitpid could block on a program still running. One that has just ended
  // stays unreaped until then, so its pid cannot have been reused.
  if (std::chrono::steady_clock::now() >= deadline)
    ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // For example, death by SIGKILL (9) gives 137.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

} // namespace hosttest
