// Connections of the engine layer: the embedded engine opening plain paths (also for a user
// who is not root), creating and dropping databases, and the engine's failures reported with
// their codes and without the password.
#include "IBTestDatabase.h"

#include "client/IBEmbedded.h"

#include <quorvel/interbase/IBError.h>

#include <quorvel/db/DatabaseError.h>

#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using ib::client::TConnection;
using ib::client::TConnectParams;
using ib::client::TStatement;
using ib::client::TTransaction;

constexpr const char* Secret = "s3cr3t-Pa55w0rd";

TEST(IBDatabaseName, ServerNamesAndLocalPaths) {
  struct TCase {
    const char* Name;
    bool Server;
  };
  const TCase cases[] = {
      {"/var/lib/db/test.fdb", false},
      {"/var/lib/a:b/test.fdb", false},
      {"./test.fdb", false},
      {"test.fdb", false},
      {"employee", false},
      {"data/sub/x:y.fdb", false},
      {"localhost:/var/lib/db/test.fdb", true},
      {"db.example.org:employee", true},
      {"localhost/3051:/var/lib/db/test.fdb", true},
      {"inet://localhost/test.fdb", true},
      {"[::1]:/var/lib/db/test.fdb", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ib::client::IsServerName(c.Name), c.Server) << c.Name;
}

TEST(IBEmbeddedEngine, CreatesAttachesAndDropsAPlainPath) {
  ibtest::TTempFolder folder;
  const std::string path = (folder.Path() / "made.fdb").string();
  TConnection db;
  db.Create(path, TConnectParams{});
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(db.DatabaseName(), path);
  EXPECT_TRUE(std::filesystem::exists(path));
  db.Detach();
  EXPECT_FALSE(db.Connected());
  db.Detach(); // closing a closed connection does nothing

  TConnectParams params;
  params.UserName = "SYSDBA";
  params.Password = Secret; // the embedded engine does not check it
  db.Attach(path, params);
  {
    TTransaction tr;
    tr.Start(db);
    TStatement st(db, tr);
    st.Prepare("SELECT CURRENT_USER, RDB$CHARACTER_SET_NAME FROM RDB$DATABASE");
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Value(0).AsString(), "SYSDBA");
    EXPECT_EQ(st.Value(1).AsString().substr(0, 4), "UTF8");
  }
  EXPECT_THROW(db.Attach(path, params), db::EDatabaseError);
  db.Drop();
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Path is a real folder of the effective user that no one else may enter.
void ExpectPrivateFolder(const char* Path) {
  ASSERT_NE(Path, nullptr);
  struct stat info {};
  ASSERT_EQ(::lstat(Path, &info), 0) << Path;
  EXPECT_TRUE(S_ISDIR(info.st_mode)) << Path;
  EXPECT_EQ(info.st_uid, ::geteuid()) << Path;
  EXPECT_EQ(info.st_mode & 077, 0u) << Path;
}

// The engine's lock folder is this user's own and private, whoever runs the tests.
TEST(IBEmbeddedEngine, LockFolderIsPrivateToTheUser) {
  ibtest::TTempFolder folder;
  TConnection db;
  db.Create((folder.Path() / "lock.fdb").string(), TConnectParams{});
  const char* lock = std::getenv("FIREBIRD_LOCK");
  ASSERT_NE(lock, nullptr);
  if (lock != ib::client::DefaultLockFolder())
    GTEST_SKIP() << "FIREBIRD_LOCK was given by the environment: " << lock;
  ExpectPrivateFolder(lock);
  db.Drop();
}

// A thread whose errno still says EINTR from an earlier interrupted call (a read cut short by a
// Ctrl-C handler) opens and drops databases as any other. The engine spins for ever in such a
// thread while it opens its shared files, holding up every process of the user: this test then
// never ends, which its TIMEOUT catches.
TEST(IBEmbeddedEngine, ACallEnteredWithErrnoEintrReturns) {
  ibtest::TTempFolder folder;
  const std::string path = (folder.Path() / "eintr.fdb").string();
  TConnection db;
  db.Create(path, TConnectParams{});
  db.Detach();
  errno = EINTR;
  db.Attach(path, TConnectParams{});
  errno = EINTR;
  db.Drop();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The engine's first attach installs SIGINT and SIGTERM handlers of its own that shut the engine
// down on a thread and never end the process while a call waits; the program keeps its own
// handling instead (here the default: SIGTERM ends the process, wherever it is).
TEST(IBEmbeddedEngine, LeavesTheProgramsSignalHandlingAsItWas) {
  struct sigaction interrupt {};
  struct sigaction terminate {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &interrupt), 0);
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &terminate), 0);
  ibtest::TTempFolder folder;
  TConnection db;
  db.Create((folder.Path() / "signals.fdb").string(), TConnectParams{});
  db.Drop();
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, interrupt.sa_handler);
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, terminate.sa_handler);
}

// The child half of WorksForAUserWhoIsNotRoot: runs only when that test starts this program
// again as another user, and leaves the database for the parent to find.
TEST(IBEmbeddedEngine, ChildOfWorksForAUserWhoIsNotRoot) {
  const char* path = std::getenv("QV_IB_OTHER_USER_DATABASE");
  if (path == nullptr)
    GTEST_SKIP() << "the other user's half of WorksForAUserWhoIsNotRoot";
  ASSERT_NE(::geteuid(), 0u);
  TConnection db;
  db.Create(path, TConnectParams{});
  TTransaction tr;
  tr.Start(db);
  TStatement st(db, tr);
  st.Prepare("CREATE TABLE T (ID INTEGER)");
  st.Execute();
  tr.Commit();
  EXPECT_EQ(ib::client::EmbeddedLockFolder(), "/tmp/qv-firebird-" + std::to_string(::geteuid()));
  ExpectPrivateFolder(std::getenv("FIREBIRD_LOCK"));
  db.Detach();
}

// As installed, the engine's own lock folder is writable by root only; a user who is not root
// still opens a plain path because the library gives the engine a folder of the user's own.
TEST(IBEmbeddedEngine, WorksForAUserWhoIsNotRoot) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "not root: every other test of this program already runs as such a user";
  ibtest::TTempFolder folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  const std::string path = (folder.Path() / "other.fdb").string();
  constexpr uid_t nobody = 65534;

  // Everything the child needs is made before fork: after it, only exec-safe calls.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    if (!item.starts_with("FIREBIRD_LOCK=") && !item.starts_with("FIREBIRD=") &&
        !item.starts_with("XDG_RUNTIME_DIR=") && !item.starts_with("QV_IB_OTHER_USER_DATABASE="))
      environment.emplace_back(item);
  }
  environment.push_back("QV_IB_OTHER_USER_DATABASE=" + path);

  // The build tree may lie in a folder the other user cannot enter (a clone in a private
  // temporary folder), so the child runs a copy of this program and of the libraries beside it,
  // found first through LD_LIBRARY_PATH.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path built = self.parent_path().parent_path() / "lib";
  const std::filesystem::path run = folder.Path() / "run";
  std::filesystem::create_directories(run / "lib");
  std::filesystem::copy_file(self, run / "program");
  if (std::filesystem::is_directory(built))
    for (const auto& entry : std::filesystem::directory_iterator(built))
      if (entry.is_regular_file() && entry.path().string().find(".so") != std::string::npos)
        std::filesystem::copy_file(entry.path(), run / "lib" / entry.path().filename());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run))
    ::chmod(entry.path().c_str(), 0755);
  ::chmod(run.c_str(), 0755);
  std::string libraries = (run / "lib").string();
  for (std::string& item : environment)
    if (item.starts_with("LD_LIBRARY_PATH=")) {
      libraries += ":" + item.substr(16);
      item.clear();
    }
  std::erase(environment, std::string());
  environment.push_back("LD_LIBRARY_PATH=" + libraries);

  std::vector<char*> envp;
  for (std::string& item : environment)
    envp.push_back(item.data());
  envp.push_back(nullptr);
  std::string program = (run / "program").string();
  std::string filter = "--gtest_filter=IBEmbeddedEngine.ChildOfWorksForAUserWhoIsNotRoot";
  char* argv[] = {program.data(), filter.data(), nullptr};

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(126);
    if (::access(program.c_str(), X_OK) != 0)
      ::_exit(125); // the test program lies in a folder the other user may not enter
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 125)
    GTEST_SKIP() << "the other user cannot reach " << program;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0) << "the other user made no database";
  EXPECT_EQ(info.st_uid, nobody);
}

// One failure of the engine: what provokes it and the codes it must carry.
struct TFailure {
  const char* What;
  std::function<void(TConnection&, const std::string& Folder)> Provoke;
  int32_t SQLCode;
  int32_t IBErrorCode;
  const char* MessagePart; // must appear in the message
};

TEST(IBEngineErrors, CarryTheEnginesCodesAndNeverThePassword) {
  ::setenv("ISC_PASSWORD", Secret, 1);
  TConnectParams withPassword;
  withPassword.Password = Secret;
  // Runs Sql in a new database of its own.
  const auto runSql = [](TConnection& Db, const std::string& Folder, const char* Sql) {
    Db.Create(Folder + "/sql.fdb", TConnectParams{});
    TTransaction tr;
    tr.Start(Db);
    TStatement st(Db, tr);
    st.Prepare(Sql);
    st.Execute();
  };
  const TFailure cases[] = {
      {"wrong path",
       [&](TConnection& Db, const std::string& Folder) {
         Db.Attach(Folder + "/missing/none.fdb", withPassword);
       },
       -902, isc_io_error, "none.fdb"},
      {"creating over an existing file",
       [&](TConnection& Db, const std::string& Folder) {
         Db.Create(Folder + "/twice.fdb", withPassword);
         Db.Detach();
         Db.Create(Folder + "/twice.fdb", withPassword);
       },
       -902, isc_io_error, "twice.fdb"},
      {"no server there",
       [&](TConnection& Db, const std::string&) {
         Db.Attach("127.0.0.1/1:/nowhere.fdb", withPassword);
       },
       -902, isc_network_error, "127.0.0.1"},
      {"dropping a database another connection uses",
       [&](TConnection& Db, const std::string& Folder) {
         Db.Create(Folder + "/shared.fdb", withPassword);
         TConnection other;
         other.Attach(Folder + "/shared.fdb", withPassword);
         try {
           Db.Drop();
         } catch (...) {
           EXPECT_TRUE(Db.Connected());
           throw;
         }
       },
       -901, isc_lock_timeout, "shared.fdb"},
      {"bad SQL",
       [&](TConnection& Db, const std::string& Folder) { runSql(Db, Folder, "SELEC 1 FROM X"); },
       -104, isc_dsql_error, "SELEC"},
      {"unknown table",
       [&](TConnection& Db, const std::string& Folder) {
         runSql(Db, Folder, "SELECT * FROM NO_SUCH_TABLE");
       },
       -204, isc_dsql_error, "NO_SUCH_TABLE"},
  };
  for (const TFailure& c : cases) {
    SCOPED_TRACE(c.What);
    ibtest::TTempFolder folder;
    TConnection db;
    try {
      c.Provoke(db, folder.Path().string());
      ADD_FAILURE() << "no error";
    } catch (const ib::EIBInterBaseError& e) {
      EXPECT_EQ(e.SQLCode(), c.SQLCode) << e.Message();
      EXPECT_EQ(e.IBErrorCode(), c.IBErrorCode) << e.Message();
      EXPECT_NE(e.Message().find(c.MessagePart), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(Secret), std::string::npos) << e.Message();
    }
    if (db.Connected())
      db.Drop();
  }
  ::unsetenv("ISC_PASSWORD");
}

// A closed database, an ended transaction or an unprepared statement is an error of the
// data-access layer, never a call of the engine with a dead handle.
TEST(IBEngineErrors, ClosedDatabaseAndEndedTransactionAreErrors) {
  ibtest::TTempFolder folder;
  TConnection db;
  TTransaction tr;
  EXPECT_THROW(tr.Start(db), db::EDatabaseError);
  EXPECT_THROW(db.Drop(), db::EDatabaseError);
  db.Create((folder.Path() / "closed.fdb").string(), TConnectParams{});
  tr.Start(db);
  TStatement st(db, tr);
  EXPECT_THROW(st.Execute(), db::EDatabaseError);
  st.Prepare("SELECT 1 FROM RDB$DATABASE");
  tr.Commit();
  EXPECT_THROW(tr.Commit(), db::EDatabaseError);
  EXPECT_THROW(st.Execute(), db::EDatabaseError);
  db.Detach();
  EXPECT_THROW(st.Prepare("SELECT 1 FROM RDB$DATABASE"), db::EDatabaseError);
  EXPECT_THROW(tr.Start(db), db::EDatabaseError);
}

TEST(IBEngineErrors, OverlongPasswordIsRefusedWithoutShowingIt) {
  ibtest::TTempFolder folder;
  TConnectParams params;
  params.Password = std::string(300, 'p') + Secret;
  TConnection db;
  try {
    db.Create((folder.Path() / "long.fdb").string(), params);
    ADD_FAILURE() << "accepted";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("password"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find(Secret), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("ppp"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(db.Connected());
}

} // namespace
