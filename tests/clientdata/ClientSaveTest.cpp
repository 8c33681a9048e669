// Saving a client data set file over another: nothing planted in the folder is followed or
// overwritten, the replaced file's mode and owner stay, and savers and loaders in several
// processes at once each see whole files only.
#include "ClientTestSupport.h"
#include "FileAccess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using cdstest::AppendRecord;
using cdstest::TTempFolder;
using db::TFieldType;
namespace fs = std::filesystem;

std::string Contents(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A data set of Rows records (Saver Integer, Text String), every one holding Saver and a text
// of 100 copies of Letter: large enough to span several records sections.
std::unique_ptr<cds::TClientDataSet> Records(int Saver, int Rows) {
  auto set = std::make_unique<cds::TClientDataSet>(nullptr);
  set->FieldDefs().Add("Saver", TFieldType::ftInteger);
  set->FieldDefs().Add("Text", TFieldType::ftString, 100);
  set->AddIndex("BySaver", "Saver");
  set->CreateDataSet();
  const std::string text(100, static_cast<char>('a' + Saver));
  for (int i = 0; i < Rows; ++i)
    AppendRecord(*set, {Saver, text});
  return set;
}

// The names in Folder.
std::vector<std::string> Names(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ClientSave, APlantedLinkIsNeverFollowed) {
  struct TCase {
    const char* Label;
    const char* LinkName; // where the link is planted, beside data.cds
  };
  const TCase cases[] = {{"the temporary name of earlier versions", "data.cds.partial"},
                         {"the target itself", "data.cds"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTempFolder folder;
    const std::string victim = folder.File("victim.txt");
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, folder.File(c.LinkName));
    const std::string file = folder.File("data.cds");
    Records(1, 3)->SaveToFile(file);

    EXPECT_EQ(Contents(victim), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    cds::TClientDataSet loaded(nullptr);
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.RecordCount(), 3);
    // Nothing of the save is left behind: the target, the victim and any planted link.
    std::vector<std::string> expected = {"data.cds", "victim.txt"};
    if (std::string(c.LinkName) != "data.cds")
      expected.push_back(c.LinkName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder.Path()), expected);
  }
}

TEST(ClientSave, TheReplacedFileKeepsItsModeAndOwner) {
  TTempFolder folder;
  const std::string file = folder.File("data.cds");
  for (const mode_t mode : {0600, 0640, 0604, 0664}) {
    Records(1, 2)->SaveToFile(file);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    Records(2, 2)->SaveToFile(file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file to another owner needs a privileged process";
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  Records(3, 2)->SaveToFile(file);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST(ClientSave, ANewFileTakesTheUmask) {
  TTempFolder folder;
  const mode_t before = ::umask(027);
  Records(1, 2)->SaveToFile(folder.File("new.cds"));
  ::umask(before);
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("new.cds").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Runs Work in a child process and answers its wait status.
template <class F> int InChild(F Work) {
  const pid_t pid = ::fork();
  if (pid < 0)
    return -1;
  if (pid == 0)
    ::_exit(Work());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(ClientSave, AFileSizeLimitIsAWriteErrorAndTheOldFileStays) {
  // A child under a file size limit far below the file saves it: the limit is an error of the
  // save (EFBIG), not SIGXFSZ ending the process, and the old file and nothing else is left.
  // Enough records for several batches of sections, written on the crew's threads.
  TTempFolder folder;
  const std::string file = folder.File("f.cds");
  Records(0, 10)->SaveToFile(file);
  const std::string before = Contents(file);
  const auto set = Records(1, 70000);
  const int status = InChild([&] {
    const rlimit limit{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 3;
    try {
      set->SaveToFile(file);
      return 1;
    } catch (const cds::EClientFileError& e) {
      const bool named = e.Message().find(file) != std::string::npos &&
                         e.Message().find(std::strerror(EFBIG)) != std::string::npos;
      if (!named)
        std::fprintf(stderr, "%s\n", e.Message().c_str());
      return named ? 0 : 2;
    }
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: another message, 3: no limit";
  EXPECT_EQ(Contents(file), before);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"f.cds"});
}

TEST(ClientSave, ASaveRemovesDeadLeftoversAndLeavesLiveSavesAlone) {
  TTempFolder folder;
  const std::string file = folder.File("t.cds");
  // Leftovers of saves that ended without their cleanup (no process holds them), and names
  // that are not this file's temporary files.
  for (const char* name : {"t.cds.Ab12Cd.partial", "t.cds.zzzzzz.partial"})
    std::ofstream(folder.File(name)) << "half a file";
  const std::vector<std::string> others = {"other.cds.Ab12Cd.partial", "t.cds.Ab12C.partial",
                                           "t.cds.Ab12Cde.partial", "t.cds.Ab-2Cd.partial",
                                           "t.cds.partial"};
  for (const std::string& name : others)
    std::ofstream(folder.File(name)) << "not ours";
  const std::string linked = folder.File("t.cds.L1nked.partial");
  ASSERT_EQ(::symlink(folder.File("other.cds.Ab12Cd.partial").c_str(), linked.c_str()), 0);

  // A save in progress in another process: it holds the lock on its temporary file until the
  // test lets it go.
  const std::string live = folder.File("t.cds.L1veXy.partial");
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int held = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool locked = held >= 0 && ::write(held, "in progress", 11) == 11 &&
                        ::flock(held, LOCK_EX | LOCK_NB) == 0;
    const char word = locked ? 'y' : 'n';
    (void)!::write(ready[1], &word, 1);
    char any;
    (void)!::read(release[0], &any, 1); // until the test closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char word = 0;
  ASSERT_EQ(::read(ready[0], &word, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(word, 'y') << "the holder could not lock its file";

  Records(1, 10)->SaveToFile(file);
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {"t.cds", "t.cds.L1nked.partial", "t.cds.L1veXy.partial"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(folder.Path()), expected);
  EXPECT_EQ(Contents(live), "in progress");

  // The holder ends; its file is a leftover now.
  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  Records(2, 10)->SaveToFile(file);
  expected.erase(std::find(expected.begin(), expected.end(), "t.cds.L1veXy.partial"));
  EXPECT_EQ(Names(folder.Path()), expected);
}

TEST(ClientSave, ASaveInProgressHoldsItsTemporaryFileAgainstOtherSaves) {
  // A replacement half written stands for a save in progress; another process saves the same
  // file meanwhile and the first still lands whole.
  TTempFolder folder;
  const std::string file = folder.File("t.cds");
  Records(0, 10)->SaveToFile(file);
  const std::string mine = Contents(file);
  {
    cds::TFileReplacement replacement(file);
    replacement.Write(mine.data(), mine.size() / 2);
    const int status = InChild([&] {
      try {
        Records(1, 10)->SaveToFile(file);
        return 0;
      } catch (const std::exception&) {
        return 1;
      }
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Names(folder.Path()).size(), 2u) << "the save in progress lost its file";
    replacement.Write(mine.data() + mine.size() / 2, mine.size() - mine.size() / 2);
    replacement.Commit();
  }
  EXPECT_EQ(Contents(file), mine);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"t.cds"});
}

TEST(ClientSave, ConcurrentSaversAndLoadersSeeWholeFilesOnly) {
  // Three processes save their own records over one file again and again while this one loads
  // it: every save succeeds, every load gives one saver's records whole, and the file ends as
  // one saver's.
  constexpr int Savers = 3;
  constexpr int SavesEach = 30;
  constexpr int MaxLoads = 3000;
  auto rowsOf = [](int Saver) { return 1000 + 500 * Saver; };
  TTempFolder folder;
  const std::string file = folder.File("shared.cds");
  Records(0, rowsOf(0))->SaveToFile(file);

  std::vector<pid_t> children;
  for (int saver = 1; saver <= Savers; ++saver) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        const auto set = Records(saver, rowsOf(saver));
        for (int i = 0; i < SavesEach; ++i)
          set->SaveToFile(file);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "saver %d: %s\n", saver, e.what());
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }

  auto checkWhole = [&](cds::TClientDataSet& Set) {
    Set.LoadFromFile(file);
    const int saver = Set.FieldByName("Saver").AsInteger();
    EXPECT_EQ(Set.RecordCount(), rowsOf(saver)) << "a load of saver " << saver;
    const std::string text(100, static_cast<char>('a' + saver));
    for (Set.First(); !Set.Eof(); Set.Next())
      if (Set.FieldByName("Saver").AsInteger() != saver ||
          Set.FieldByName("Text").AsString() != text) {
        ADD_FAILURE() << "a load mixes saver " << saver << "'s records with another's";
        break;
      }
    return saver;
  };
  int running = Savers, loads = 0, failedLoads = 0;
  cds::TClientDataSet loaded(nullptr);
  while (running > 0) {
    if (loads < MaxLoads) {
      ++loads;
      try {
        checkWhole(loaded);
      } catch (const rtl::Exception& e) {
        if (++failedLoads <= 3)
          ADD_FAILURE() << e.Message();
      }
    } else {
      ::usleep(10000); // every load done: wait for the savers
    }
    for (pid_t& pid : children) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saver failed";
        pid = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(failedLoads, 0) << "of " << loads << " loads";
  EXPECT_NE(checkWhole(loaded), 0) << "the last save won";
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"shared.cds"});
}

} // namespace
