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
#include <sys/wait.h>
#include <unistd.h>

// Starts a program in a child process, collects what it writes and turns the way it ended into one
// number. RunProgram prepares arguments and environment, forks with either two pipes or a
// pseudo-terminal, and hands the parent's ends to Drain, which reads and closes them. Only then
// does it wait for the child, so a program that writes more than a pipe holds is not left blocked.
extern char** environ;

namespace hosttest {

namespace {

// Taken out of the inherited environment only: a case that sets one of these in its options still
// gets it, because the options are added after the filtering.
constexpr const char* Dropped[] = {"QUORVEL_MODULE_PATH", "NO_COLOR", "ISC_USER", "ISC_PASSWORD"};

std::vector<std::string> Environment(const TRunOptions& Options) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // An inherited variable that the case sets is dropped too, so the program does not see the
    // name twice.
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

// Reads Fds to their ends (or until Deadline) into Texts; sends Child SIGINT once the first
// text holds Interrupt (when that is not empty).
void Drain(std::vector<int> Fds, std::vector<std::string*> Texts,
           std::chrono::steady_clock::time_point Deadline, pid_t Child,
           const std::string& Interrupt) {
  // Kept apart because Texts loses its entries as descriptors end, while the interrupt text is
  // still looked for in the first one.
  std::string* first = Texts.front();
  bool interrupted = Interrupt.empty();
  char buffer[4096];
  while (!Fds.empty() && std::chrono::steady_clock::now() < Deadline) {
    std::vector<pollfd> polls;
    for (int fd : Fds)
      polls.push_back({fd, POLLIN, 0});
    // The 200 ms limit brings the loop back to the deadline even when the program is silent. After
    // EINTR each revents is still 0, so the pass below reads nothing.
    if (::poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR)
      break;
    // Runs backwards so that erasing entry i leaves the lower indexes matching polls.
    for (size_t i = polls.size(); i-- > 0;) {
      if (polls[i].revents == 0)
        continue;
      const ssize_t got = ::read(Fds[i], buffer, sizeof buffer);
      if (got > 0) {
        Texts[i]->append(buffer, static_cast<size_t>(got));
        // Searches the whole text so far, so a match split over two reads is still found.
        if (!interrupted && first->find(Interrupt) != std::string::npos) {
          ::kill(Child, SIGINT);
          interrupted = true;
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
  for (int fd : Fds)
    ::close(fd);
}

} // namespace

TRun RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                const TRunOptions& Options) {
  std::vector<std::string> argv{Program};
  argv.insert(argv.end(), Arguments.begin(), Arguments.end());
  std::vector<std::string> env = Environment(Options);
  std::vector<char*> argp = qvtest::ExecVector(argv);
  std::vector<char*> envp = qvtest::ExecVector(env);

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int terminal = -1;
  pid_t child = -1;
  if (Options.Terminal) {
    child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  } else {
    // Close-on-exec shuts the original pipe ends in the program; the dup2 copies on 1 and 2 stay
    // open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot make pipes");
    child = ::fork();
  }
  if (child < 0)
    throw std::runtime_error("cannot start " + Program);
  if (child == 0) {
    if (!Options.Terminal) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
    }
    if (!Options.Folder.empty() && ::chdir(Options.Folder.c_str()) != 0)
      ::_exit(126);
    ::execve(Program.c_str(), argp.data(), envp.data());
    ::_exit(127);
  }
  TRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  if (Options.Terminal) {
    Drain({terminal}, {&run.Out}, deadline, child, Options.InterruptWhen);
  } else {
    ::close(out[1]);
    ::close(err[1]);
    Drain({out[0], err[0]}, {&run.Out, &run.Err}, deadline, child, Options.InterruptWhen);
  }
  // Past the deadline the child is killed first, so the wait below can end.
  int status = 0;
  if (std::chrono::steady_clock::now() >= deadline)
    ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by SIGKILL, signal 9, gives 137.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

} // namespace hosttest
