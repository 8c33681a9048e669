// The read hold of a connection: in WAL mode it outlives a move but never blocks a writer and
// never lets a move read a snapshot older than its maximum age; in rollback-journal mode it
// ends with each move, so writers commit between moves; a write on the connection itself, the
// caller's own transaction and closing the cursor all end it; a lock it cannot get fails the
// move with the engine's error and leaves the cursor where it was.
#include "AdoTestSupport.h"

#include "sqlite/ServerCursor.h"
#include <quorvel/ado/ADOError.h>

#include <sqlite3.h>

#include <optional>

namespace ado::test {
namespace {

using namespace std::chrono_literals;
using sqlite::TConnection;
using sqlite::TOpenOptions;
using sqlite::TServerCursor;

class AdoReadHold : public ::testing::TestWithParam<bool> {
protected:
  // Makes a table of three rows in a file in WAL mode (Wal) or rollback-journal mode.
  void SetUp() override {
    Path = MakeDatabase(Folder, "hold.db",
                        std::string(Wal() ? "PRAGMA journal_mode=WAL;" : "") +
                            "CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    Connection.emplace(Path);
    TOpenOptions impatient;
    impatient.BusyTimeoutMs = 0; // a writer that would wait fails at once instead
    Writer.emplace(Path, impatient);
  }

  bool Wal() const { return GetParam(); }
  TServerCursor Open() {
    return TServerCursor(*Connection, sqlite::ReadSchemaTable(*Connection, "t"));
  }
  int64_t LastValue(TServerCursor& Cursor) {
    EXPECT_TRUE(Cursor.Last());
    return Cursor.RawValue(0).Integer;
  }

  TTempFolder Folder;
  std::string Path;
  std::optional<TConnection> Connection; // the cursor's
  std::optional<TConnection> Writer;     // another writer of the same file
};

TEST_P(AdoReadHold, WritersCommitWhileACursorStandsOnARow) {
  TServerCursor cursor = Open();
  Connection->ReadHold().SetMaxAge(1h);
  ASSERT_TRUE(cursor.First());
  EXPECT_EQ(Connection->ReadHold().Held(), Wal());
  EXPECT_EQ(Connection->ReadHold().KeptBetweenOperations(), Wal());
  EXPECT_NO_THROW(Writer->Execute("INSERT INTO t VALUES (4)")) << "the cursor blocked a writer";
  // In WAL mode the held snapshot is the cursor's until it is released or too old.
  EXPECT_EQ(LastValue(cursor), Wal() ? 3 : 4);
  Connection->ReadHold().Release();
  EXPECT_EQ(LastValue(cursor), 4);
}

TEST_P(AdoReadHold, NoMoveReadsASnapshotOlderThanTheMaximumAge) {
  TServerCursor cursor = Open();
  Connection->ReadHold().SetMaxAge(0ms);
  EXPECT_EQ(LastValue(cursor), 3);
  Writer->Execute("INSERT INTO t VALUES (4)");
  EXPECT_EQ(LastValue(cursor), 4);
}

TEST_P(AdoReadHold, AWriteOnTheCursorsOwnConnectionEndsTheHoldFirst) {
  TServerCursor cursor = Open();
  Connection->ReadHold().SetMaxAge(1h);
  ASSERT_TRUE(cursor.First());
  Writer->Execute("INSERT INTO t VALUES (4)");
  // Writing from a pinned, outdated snapshot would fail; the write must start afresh.
  EXPECT_NO_THROW(Connection->Execute("INSERT INTO t VALUES (5)"));
  EXPECT_FALSE(Connection->ReadHold().Held());
  EXPECT_EQ(LastValue(cursor), 5);
}

TEST_P(AdoReadHold, TheCallersOwnTransactionIsUsedAsItIs) {
  TServerCursor cursor = Open();
  Connection->Execute("BEGIN; INSERT INTO t VALUES (9)");
  EXPECT_EQ(LastValue(cursor), 9) << "the cursor did not read inside the caller's transaction";
  EXPECT_FALSE(Connection->ReadHold().Held());
  EXPECT_NO_THROW(Connection->Execute("COMMIT"));
  EXPECT_FALSE(Connection->InTransaction());
}

TEST_P(AdoReadHold, ClosingTheCursorEndsTheHold) {
  {
    TServerCursor cursor = Open();
    ASSERT_TRUE(cursor.First());
  }
  EXPECT_FALSE(Connection->ReadHold().Held());
}

// An exclusive writer keeps readers out in rollback-journal mode only.
using AdoReadHoldRollback = AdoReadHold;

TEST_P(AdoReadHoldRollback, ALockTheMoveCannotGetFailsItAndTheCursorStays) {
  TOpenOptions impatient;
  impatient.BusyTimeoutMs = 0;
  Connection.emplace(Path, impatient);
  TServerCursor cursor = Open();
  ASSERT_TRUE(cursor.First());
  Writer->Execute("BEGIN EXCLUSIVE; INSERT INTO t VALUES (4)");
  try {
    cursor.Next();
    FAIL() << "the move read past an exclusive lock";
  } catch (const EADOError& e) {
    EXPECT_EQ(e.NativeCode(), SQLITE_BUSY);
    EXPECT_NE(e.Message().find("[" + Path + "]"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(cursor.RawValue(0).Integer, 1) << "a failed move moved";
  Writer->Execute("COMMIT");
  ASSERT_TRUE(cursor.Next());
  EXPECT_EQ(cursor.RawValue(0).Integer, 2);
}

TEST_P(AdoReadHold, ARefreshReadsWhatIsCommittedNowHoweverYoungTheHold) {
  TServerCursor cursor = Open();
  Connection->ReadHold().SetMaxAge(1h);
  ASSERT_TRUE(cursor.First());
  Writer->Execute("UPDATE t SET v = 10 WHERE v = 1");
  ASSERT_TRUE(cursor.Refresh());
  EXPECT_EQ(cursor.RawValue(0).Integer, 10) << "the refresh read a kept snapshot";
}

std::string ModeName(const ::testing::TestParamInfo<bool>& Info) {
  return Info.param ? "Wal" : "RollbackJournal";
}

INSTANTIATE_TEST_SUITE_P(JournalModes, AdoReadHold, ::testing::Values(true, false), ModeName);
INSTANTIATE_TEST_SUITE_P(JournalModes, AdoReadHoldRollback, ::testing::Values(false), ModeName);

} // namespace
} // namespace ado::test
