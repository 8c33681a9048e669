// Several processes of one user on the embedded engine at once: each creates, opens and searches
// databases, all of them share one database and the lock folder, one is killed outright while it
// holds the engine (two attachments, a search cursor open, a row of another table updated and
// not committed), and one enters the engine with errno still saying EINTR, as after any call a
// signal handler cut short. No process may wait for another: a process stuck in the engine never
// ends, which the test's TIMEOUT property catches. (What the survivors do never needs a lock the
// killed one held: they read the shared table it had a cursor on, they write only their own
// databases. A write on a page the killed process had read, or a read of the row it changed,
// waits for the engine's scan of waiting locks to find it dead: a second at most, as the engine
// is set up; no clock-free verdict tells that second from nothing.)
//
// The processes are this program, started again with the role of one of them in the
// environment; they talk to the test through pipes: each reports on a shared report pipe when it
// holds the engine, and the survivors go on when the test writes "go" to their input, after the
// killed one is reaped.
#include "IBTestDatabase.h"

#include "client/IBEmbedded.h"

#include "support/ChildProcess.h"

#include <quorvel/rtl/ScopeGuard.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ib::client::TConnection;
using ib::client::TConnectParams;
using ib::client::TStatement;
using ib::client::TTransaction;

constexpr const char* RoleVariable = "QV_IB_SHARED_ROLE";
constexpr const char* FolderVariable = "QV_IB_SHARED_FOLDER";
constexpr const char* ReportVariable = "QV_IB_SHARED_REPORT";
constexpr int Processes = 8;
constexpr int Rows = 1000;

// What a process of the test does; its role is its name in the environment.
enum class TRole {
  Maker,       // makes the shared database, then ends
  Killed,      // holds the engine and is killed
  Interrupted, // enters the engine with errno EINTR
  Searcher,    // creates, fills and searches a database of its own, and the shared one
};

struct TRoleName {
  TRole Role;
  const char* Name;
};
constexpr TRoleName RoleNames[] = {{TRole::Maker, "maker"},
                                   {TRole::Killed, "killed"},
                                   {TRole::Interrupted, "interrupted"},
                                   {TRole::Searcher, "searcher"}};

const char* NameOf(TRole Role) {
  for (const TRoleName& entry : RoleNames)
    if (entry.Role == Role)
      return entry.Name;
  return "";
}

std::string SharedDatabase(const std::string& Folder) {
  return Folder + "/shared.fdb";
}

// Runs Sql without parameters or rows.
void Run(TConnection& Db, TTransaction& Tr, const std::string& Sql) {
  TStatement st(Db, Tr);
  st.Prepare(Sql);
  st.Execute();
}

// The nearest search of a panel on NAME: the ID of the first row at or after Name.
int64_t SearchNearest(TConnection& Db, TTransaction& Tr, const std::string& Name) {
  TStatement st(Db, Tr);
  st.Prepare("SELECT FIRST 1 ID FROM T WHERE NAME >= ? ORDER BY NAME");
  st.SetParam(0, rtl::Variant(Name));
  st.Execute();
  if (!st.Fetch())
    throw std::runtime_error("no row at or after [" + Name + "]");
  return st.Value(0).AsInt64();
}

// Makes table T of Rows rows named "name NNNN" in Db and commits; with Notes also table NOTES of
// one row, which only the killed process writes.
void FillTable(TConnection& Db, bool Notes = false) {
  TTransaction tr;
  tr.Start(Db);
  Run(Db, tr, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) NOT NULL)");
  if (Notes)
    Run(Db, tr, "CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(40))");
  tr.Commit();
  if (Notes) {
    tr.Start(Db);
    Run(Db, tr, "INSERT INTO NOTES VALUES (1, 'first')");
    tr.Commit();
  }
  tr.Start(Db);
  Run(Db, tr, "CREATE INDEX T_NAME ON T (NAME)");
  Run(Db, tr,
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows) +
          ") DO BEGIN INSERT INTO T VALUES (:I, 'name ' || LPAD(:I, 4, '0')); I = I + 1; END END");
  tr.Commit();
}

// The next line of the test on standard input, raising unless it is Expected.
void AwaitLine(const std::string& Expected) {
  std::string line;
  if (!std::getline(std::cin, line) || line != Expected)
    throw std::runtime_error("no [" + Expected + "] from the test");
}

// Writes Line to the test's report pipe in one write (atomic below PIPE_BUF).
void Report(const std::string& Line) {
  const int fd = ::open(std::getenv(ReportVariable), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  const std::string text = Line.substr(0, 200) + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

extern "C" void NoteSignal(int) {}

// Leaves errno at EINTR the way a program's own calls do: a handler installed without
// SA_RESTART cuts a waiting call short. SIGUSR1 is raised while held back, so it is pending when
// sigsuspend starts: no race with the test.
void TakeAnInterruptedCall() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR1, &action, nullptr);
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGUSR1);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &held, &before);
  ::raise(SIGUSR1);
  sigset_t during = before;
  sigdelset(&during, SIGUSR1);
  ::sigsuspend(&during);
  if (errno != EINTR)
    throw std::runtime_error("sigsuspend did not leave EINTR");
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// One process's work in Role; raises what fails.
void RunRole(TRole Role, const std::string& Folder, const std::string& Index) {
  const std::string shared = SharedDatabase(Folder);
  if (Role == TRole::Maker) {
    TConnection db;
    db.Create(shared, TConnectParams{});
    FillTable(db, true);
    return;
  }
  // Every process holds the shared database with a transaction open and a search done.
  TConnection db;
  db.Attach(shared, TConnectParams{});
  TTransaction tr;
  tr.Start(db);
  if (SearchNearest(db, tr, "name 0500") != 500)
    throw std::runtime_error("the shared search found the wrong row");
  if (Role == TRole::Killed) {
    Run(db, tr, "UPDATE NOTES SET NOTE = 'held' WHERE ID = 1");
    TStatement cursor(db, tr);
    cursor.Prepare("SELECT ID FROM T ORDER BY NAME");
    cursor.Execute();
    if (!cursor.Fetch())
      throw std::runtime_error("the cursor found no row");
    TConnection own;
    own.Create(Folder + "/killed.fdb", TConnectParams{});
    Report("held");
    AwaitLine("never"); // the test kills this process here
    return;
  }
  Report("ready");
  AwaitLine("go");

  // A database of its own, made, filled and searched beside the shared one.
  TConnection own;
  own.Create(Folder + "/own-" + Index + ".fdb", TConnectParams{});
  FillTable(own);
  {
    TTransaction ownTr;
    ownTr.Start(own);
    if (SearchNearest(own, ownTr, "name 0999") != 999)
      throw std::runtime_error("the own search found the wrong row");
  }
  // The shared table searched once more, by a transaction started after the kill.
  TTransaction later;
  later.Start(db);
  if (SearchNearest(db, later, "name 0999") != 999)
    throw std::runtime_error("the second shared search found the wrong row");
  later.Commit();
  tr.Commit();
  if (Role == TRole::Interrupted)
    TakeAnInterruptedCall();
  own.Drop();
  db.Detach();
}

// The other processes' half of EightProcessesShareTheEngineAndNoneWaitsForAnother: runs only
// when that test starts this program again with a role.
TEST(IBSharedEngine, ChildOfEightProcessesShareTheEngine) {
  const char* role = std::getenv(RoleVariable);
  if (role == nullptr)
    GTEST_SKIP() << "one process of EightProcessesShareTheEngineAndNoneWaitsForAnother";
  const std::string name(role);
  const std::string index = name.substr(name.find(':') + 1);
  const std::string roleName = name.substr(0, name.find(':'));
  for (const TRoleName& entry : RoleNames)
    if (roleName == entry.Name) {
      try {
        RunRole(entry.Role, std::getenv(FolderVariable), index);
      } catch (const std::exception& error) {
        Report(std::string("failed: ") + error.what());
        FAIL() << error.what();
      }
      return;
    }
  FAIL() << "unknown role " << name;
}

// A line read from the report pipe Fd.
std::string ReadLine(int Fd) {
  std::string line;
  char c = 0;
  while (::read(Fd, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

TEST(IBSharedEngine, EightProcessesShareTheEngineAndNoneWaitsForAnother) {
  // A lock folder of the test's own, so that no other program of the user takes part; the
  // processes start without FIREBIRD, so the engine's settings are the ones made in it.
  const std::string folder = qvtest::MakePlainTempFolder("qv-ib-shared-");
  const rtl::TScopeExit remove([&folder]() noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  const std::string lock = folder + "/lock";
  ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
  const std::string report = folder + "/report";
  ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
  // Opened for reading and writing: reads wait for lines, never see an end.
  const int reports = ::open(report.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(reports, 0);
  const rtl::TScopeExit closeReports([reports]() noexcept { ::close(reports); });

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto launch = [&](TRole Role, int Index) {
    qvtest::TLaunch how;
    how.Argv = {self, "--gtest_filter=IBSharedEngine.ChildOfEightProcessesShareTheEngine"};
    how.DropPrefixes = {"FIREBIRD", "QV_IB_SHARED_"};
    how.Environment = {"FIREBIRD_LOCK=" + lock, std::string(FolderVariable) + "=" + folder,
                       std::string(ReportVariable) + "=" + report,
                       std::string(RoleVariable) + "=" + NameOf(Role) + ":" +
                           std::to_string(Index)};
    how.Log = folder + "/log-" + std::to_string(Index);
    if (Role != TRole::Maker) {
      how.Input = folder + "/go-" + std::to_string(Index);
      if (::mkfifo(how.Input.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make " + how.Input);
    }
    return how;
  };
  qvtest::RunToSuccess(launch(TRole::Maker, 0), std::chrono::minutes(10));

  struct TProcess {
    TRole Role;
    std::unique_ptr<qvtest::TChildProcess> Child;
    int Go = -1; // the write end of its input
    std::string Log;
  };
  std::vector<TProcess> processes;
  const rtl::TScopeExit closeGo([&processes]() noexcept {
    for (TProcess& process : processes)
      if (process.Go >= 0)
        ::close(process.Go);
  });
  for (int i = 0; i < Processes; ++i) {
    const TRole role = i == 0 ? TRole::Killed : i == 1 ? TRole::Interrupted : TRole::Searcher;
    const qvtest::TLaunch how = launch(role, i);
    // Opened for writing first (reading and writing, so that the open does not wait for the
    // reader), so that the child's input opens at once too.
    const int go = ::open(how.Input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(go, 0);
    processes.push_back(TProcess{role, nullptr, go, how.Log});
    processes.back().Child = std::make_unique<qvtest::TChildProcess>(how);
  }

  // Every process holds the engine and the shared database now: one says "held", the others
  // "ready" (or why they failed).
  int held = 0;
  for (int i = 0; i < Processes; ++i) {
    const std::string line = ReadLine(reports);
    ASSERT_TRUE(line == "ready" || line == "held") << line;
    held += line == "held";
  }
  ASSERT_EQ(held, 1);

  TProcess& killed = processes.front();
  const int status = killed.Child->Stop(SIGKILL); // reaped: the engine sees it gone
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  for (TProcess& process : processes) {
    if (process.Role == TRole::Killed)
      continue;
    ASSERT_EQ(::write(process.Go, "go\n", 3), 3);
  }
  for (TProcess& process : processes) {
    if (process.Role == TRole::Killed)
      continue;
    // Bounded only as a safety net: a process stuck in the engine never ends (TIMEOUT).
    const int end = process.Child->Wait(std::chrono::minutes(10));
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0)
        << NameOf(process.Role) << " ended with " << end << ":\n"
        << qvtest::FileTail(process.Log);
  }
}

} // namespace
