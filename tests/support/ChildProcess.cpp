/*
 * Starts programs by fork and exec, follows them by polling waitpid, and ends them. The
 * constructor turns a TLaunch into arguments, environment and open files, and the forked side only
 * applies them in BecomeChild. Pid_ and Status_ carry the state: once Status_ is set the child has
 * been reaped, and neither Running nor Stop touches its pid again. A server's start takes a port
 * from FreeLoopbackPort, launches the child, and calls WaitUntilListening before a client
 * connects; RemoveServer undoes it.
 */
#include "ChildProcess.h"

#include "ExecVector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qvtest {

namespace {

using TClock = std::chrono::steady_clock;

// A file descriptor closed when it goes.
class TFd {
public:
  // Accepts the -1 of a failed open or socket: the caller tests Get(), and the destructor closes
  // nothing.
  explicit TFd(int Fd) noexcept : Fd_(Fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (Fd_ >= 0)
      ::close(Fd_);
  }
  int Get() const noexcept { return Fd_; }

private:
  int Fd_;
};

// The child's environment: the inherited one without the dropped names, then the given one.
std::vector<std::string> ChildEnvironment(const TLaunch& Launch) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool dropped = false;
    // rfind at position 0 tests for a prefix: "PG" drops PGHOST=x but keeps MYPG=x.
    for (const std::string& prefix : Launch.DropPrefixes)
      dropped = dropped || text.rfind(prefix, 0) == 0;
    const std::string name = text.substr(0, text.find('='));
    // A name that is given replaces the inherited one. Left in twice, it would be up to the
    // program which of the two values it reads.
    for (const std::string& given : Launch.Environment)
      dropped = dropped || given.substr(0, given.find('=')) == name;
    if (!dropped)
      result.push_back(text);
  }
  result.insert(result.end(), Launch.Environment.begin(), Launch.Environment.end());
  return result;
}

// The child's side of the fork: system calls only, then exec. Exits with 127 when a step fails.
[[noreturn]] void BecomeChild(const TLaunch& Launch, pid_t Parent, int In, int Out, char** Argv,
                              char** Env) {
  // The user comes last, since after setuid to an ordinary account the process may no longer
  // change its groups. setgroups drops the supplementary groups inherited from this process.
  if (Launch.RunAs) {
    const gid_t gid = Launch.RunAs->Gid;
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(Launch.RunAs->Uid) != 0)
      ::_exit(127);
  }
  // After the change of account: changing credentials clears the death signal.
  if (::prctl(PR_SET_PDEATHSIG, Launch.DeathSignal) != 0 || ::getppid() != Parent)
    ::_exit(127);
  // The copies made by dup2 stay open across exec, while the descriptors they come from are
  // close-on-exec. Output and errors share one open file, so they appear in the log in the order
  // written.
  if (::dup2(In, 0) < 0 || ::dup2(Out, 1) < 0 || ::dup2(Out, 2) < 0)
    ::_exit(127);
  if (!Launch.Folder.empty() && ::chdir(Launch.Folder.c_str()) != 0)
    ::_exit(127);
  ::execve(Argv[0], Argv, Env);
  ::_exit(127);
}

} // namespace

TAccount AccountNamed(const std::string& Name) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown name is no error to getpwnam_r: it returns 0 and leaves found null, so both are
  // tested.
  if (::getpwnam_r(Name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr)
    throw std::runtime_error("there is no account [" + Name + "]");
  return TAccount{Name, found->pw_uid, found->pw_gid};
}

TChildProcess::TChildProcess(const TLaunch& Launch) : Program_(Launch.Argv.at(0)) {
  // Checked before the fork, because a failed exec would show only as exit status 127.
  if (::access(Program_.c_str(), X_OK) != 0)
    throw std::runtime_error("cannot run [" + Program_ + "]: " + std::strerror(errno));
  // Copies, since execve takes pointers to non-const characters and Launch is const.
  std::vector<std::string> argv = Launch.Argv;
  std::vector<std::string> env = ChildEnvironment(Launch);
  std::vector<char*> argvPointers = ExecVector(argv);
  std::vector<char*> envPointers = ExecVector(env);
  const std::string input = Launch.Input.empty() ? "/dev/null" : Launch.Input;
  const std::string output = Launch.Log.empty() ? "/dev/null" : Launch.Log;
  TFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  TFd out(::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (in.Get() < 0 || out.Get() < 0)
    throw std::runtime_error("cannot open the standard files of [" + Program_ +
                             "]: " + std::strerror(errno));
  if (Launch.RunAs && ::fchown(out.Get(), Launch.RunAs->Uid, Launch.RunAs->Gid) != 0)
    throw std::runtime_error("cannot give the log of [" + Program_ + "] to [" + Launch.RunAs->Name +
                             "]");
  // Taken before the fork: if this process dies before the child has set its death signal, that
  // signal never comes, and the child notices by a different getppid().
  const pid_t parent = ::getpid();
  Pid_ = ::fork();
  if (Pid_ < 0)
    throw std::runtime_error("cannot start [" + Program_ + "]: " + std::strerror(errno));
  // The child never returns from here, so its copies of the test's objects are not destroyed.
  if (Pid_ == 0)
    BecomeChild(Launch, parent, in.Get(), out.Get(), argvPointers.data(), envPointers.data());
}

TChildProcess::~TChildProcess() {
  Stop();
}

bool TChildProcess::Running() {
  if (Status_ || Pid_ < 0)
    return false;
  int status = 0;
  const pid_t got = ::waitpid(Pid_, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for; its status cannot be known and is
  // recorded as 0.
  if (got == Pid_ || (got < 0 && errno == ECHILD)) {
    Status_ = got == Pid_ ? status : 0;
    return false;
  }
  return true;
}

int TChildProcess::Stop(int Signal, std::chrono::milliseconds Grace) noexcept {
  // Running reaps a child that has ended, so the signal below goes to a pid that still belongs to
  // the child.
  if (!Running())
    return Status_.value_or(0);
  ::kill(Pid_, Signal);
  const auto deadline = TClock::now() + Grace;
  // A Grace of 0 skips this loop and kills at once, as Wait does at its limit.
  while (TClock::now() < deadline) {
    if (!Running())
      return *Status_;
    std::this_thread::sleep_for(5ms);
  }
  ::kill(Pid_, SIGKILL);
  int status = 0;
  // Needs no deadline, as SIGKILL cannot be caught or ignored; only an interrupted wait is
  // repeated.
  while (::waitpid(Pid_, &status, 0) < 0 && errno == EINTR) {
  }
  Status_ = status;
  return status;
}

int TChildProcess::Wait(std::chrono::milliseconds Limit) {
  const auto deadline = TClock::now() + Limit;
  // The child is looked at before the clock, so one that has ended gives its status even when the
  // limit has passed.
  while (Running()) {
    if (TClock::now() >= deadline) {
      Stop(SIGKILL, 0ms);
      throw std::runtime_error("[" + Program_ + "] did not end within " +
                               std::to_string(Limit.count()) + " ms");
    }
    std::this_thread::sleep_for(2ms);
  }
  return *Status_;
}

void RunToSuccess(const TLaunch& Launch, std::chrono::milliseconds Limit) {
  TChildProcess child(Launch);
  const int status = child.Wait(Limit);
  // This is the raw wait status, not the exit code: a program that exits with 1 is reported as
  // 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ostringstream message;
    message << "[" << Launch.Argv.at(0) << "] failed (wait status " << status << ")";
    if (!Launch.Log.empty())
      message << ":\n" << FileTail(Launch.Log);
    throw std::runtime_error(message.str());
  }
}

int FreeLoopbackPort() {
  TFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose, and getsockname tells which. The socket closes on return, which
  // frees the port for the server.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (s.Get() < 0 || ::bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error(std::string("cannot find a free loopback port: ") +
                             std::strerror(errno));
  return ntohs(address.sin_port);
}

namespace {

// The inode of the socket that listens on 127.0.0.1:Port, or 0 when none does. Read from the
// kernel's table of TCP sockets (/proc/net/tcp: addresses in hexadecimal, state 0A = LISTEN).
unsigned long ListeningInode(int Port) {
  std::ifstream table("/proc/net/tcp");
  char local[32];
  // The kernel prints the address as a little-endian number, hence the reversed bytes, but the
  // port in normal order: 3050 gives "0100007F:0BEA". A listener on all addresses does not match.
  std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(Port));
  std::string line;
  std::getline(table, line); // the header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (address == local && state == "0A")
      return inode;
  }
  return 0;
}

// Whether the process Pid holds the socket of that inode among its open files.
bool HoldsSocket(pid_t Pid, unsigned long Inode) {
  const std::string wanted = "socket:[" + std::to_string(Inode) + "]";
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", error)) {
    // A descriptor closed since the listing gives an empty path, which matches nothing.
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable).string() == wanted)
      return true;
  }
  return false;
}

} // namespace

// False means either that time ran out or that Child ended; Child.Running() tells which. The
// socket must be held by Child's own process, not just by one it started.
bool WaitUntilListening(int Port, TChildProcess& Child, std::chrono::milliseconds Limit) {
  const auto deadline = TClock::now() + Limit;
  while (TClock::now() < deadline && Child.Running()) {
    // Another test's server may have taken the port first: only Child's own listener counts,
    // or a client would reach a server with other passwords.
    const unsigned long inode = ListeningInode(Port);
    if (inode != 0 && HoldsSocket(Child.Pid(), inode))
      return true;
    std::this_thread::sleep_for(3ms);
  }
  return false;
}

std::string FileTail(const std::string& Path, std::size_t MaxBytes) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // With 2500 bytes and a limit of 2000, the text starts at byte 500.
  return text.size() <= MaxBytes ? text : text.substr(text.size() - MaxBytes);
}

std::string RandomHex(std::size_t Length) {
  std::random_device source;
  std::string result;
  while (result.size() < Length)
    result += "0123456789abcdef"[source() % 16];
  return result;
}

std::string MakePlainTempFolder(const std::string& Prefix) {
  std::string pattern = "/tmp/" + Prefix + "XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder from [" + pattern +
                             "]: " + std::strerror(errno));
  return pattern;
}

void RemoveServer(std::unique_ptr<TChildProcess>& Process, const std::string& Folder) noexcept {
  // The process ends first, or it could still write files into the folder while that is being
  // removed.
  Process.reset();
  std::error_code ignored;
  std::filesystem::remove_all(Folder, ignored);
}

} // namespace qvtest
