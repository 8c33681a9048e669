// RAII guards for the engine's handles: TConnection owns one sqlite3 connection, TStatement one
// prepared statement, and TReadHold the read transaction that a connection keeps open across
// the moves of its server cursors. Nothing outside the engine layer sees an engine handle.
#pragma once

#include <quorvel/db/Sql.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ado::sqlite {

class TConnection;

// How a connection opens its file.
struct TOpenOptions {
  bool Create = false;      // make the file when it does not exist (else: an error)
  bool ReadOnly = false;    // open for reading only
  int BusyTimeoutMs = 5000; // how long a statement waits for another writer's lock
  // How many bytes of the file the engine maps into memory for reading (PRAGMA mmap_size),
  // sparing a copy of each page read through the page cache; 0 maps nothing. The engine caps
  // it at its own build limit.
  int64_t MmapSize = 0;
};

// The read transaction a connection keeps across the moves of its cursors.
//
// Why: in autocommit every statement opens and closes its own read transaction: it takes the
// file's shared lock (and in WAL mode a read mark), checks whether the file changed, and drops
// the lock again. On a file that costs several times the indexed lookup itself, so a cursor
// that seeks and moves one statement at a time would spend most of its time locking.
//
// How: a read operation runs inside a scope (TReadScope). Entering the first scope steps a tiny
// statement that reads the schema version and leaves it pending on its row; while a statement
// of a connection is pending, the connection stays inside one read transaction, and every other
// statement runs inside it with no lock traffic. Leaving the scope either keeps the hold (for
// the next operation) or resets the statement, which ends the transaction. The hold never uses
// BEGIN, so the connection stays in autocommit: a write on the connection can never be caught
// inside a transaction of ours.
//
// When the hold is kept between operations:
// - In WAL mode readers never block writers, so the hold is kept; but it pins a snapshot, so it
//   is renewed once it is older than MaxAge: the first operation that finds the hold too old
//   ends it and starts a fresh one before reading. No operation therefore reads a snapshot taken
//   more than MaxAge before it began, however long the cursor stood idle. While idle the
//   snapshot stays pinned, which only keeps checkpoints from restarting the log; Release (called
//   when a cursor closes, before any write on the connection, and by anyone who knows the
//   connection goes quiet) ends it at once.
// - In rollback-journal mode a held shared lock would keep every other connection from
//   committing, so the hold lasts one operation only: the statements of one move share one
//   lock, and the lock is gone when the move returns.
// - Inside a transaction the caller began (BEGIN on the connection) nothing is held: that
//   transaction already keeps the snapshot, and ends when the caller says.
// The journal mode is asked again whenever the hold is renewed, so a file switched to or from
// WAL by another connection is handled correctly from its next renewal on.
class TReadHold {
public:
  using TClock = std::chrono::steady_clock;

  explicit TReadHold(TConnection& Connection) noexcept : Connection_(Connection) {}
  TReadHold(const TReadHold&) = delete;
  TReadHold& operator=(const TReadHold&) = delete;
  ~TReadHold();

  // Starts a read operation: makes sure the connection is inside a read transaction no older
  // than MaxAge (or inside the caller's own). Scopes nest; only the outermost one acts. Raises
  // EADOError when the engine cannot start the transaction (the file is locked beyond the busy
  // timeout, unreadable, ...); the scope is then not entered.
  void Enter();
  // Ends a read operation; the outermost one ends the transaction unless it is kept (WAL mode).
  void Leave() noexcept;
  // Ends the held read transaction now, if there is one. Open scopes stay valid: their
  // remaining statements run in autocommit.
  void Release() noexcept;

  bool Held() const noexcept { return Held_; }
  // True when the hold outlives an operation: the file is in WAL mode (as last asked).
  bool KeptBetweenOperations() const noexcept { return KeepBetween_; }
  std::chrono::milliseconds MaxAge() const noexcept { return MaxAge_; }
  void SetMaxAge(std::chrono::milliseconds Value) noexcept { MaxAge_ = Value; }

private:
  friend class TConnection;
  bool AskWalMode();
  // Ends the hold and finalizes the hold's statements; the connection calls it before closing.
  void Finalize() noexcept;

  TConnection& Connection_;
  sqlite3_stmt* HoldStatement_ = nullptr; // "PRAGMA schema_version", pending while held
  sqlite3_stmt* ModeStatement_ = nullptr; // "PRAGMA journal_mode"
  int Depth_ = 0;                         // open scopes
  bool Held_ = false;                     // HoldStatement_ is pending on its row
  bool KeepBetween_ = false;              // keep the hold after the outermost scope
  bool ModeKnown_ = false;                // KeepBetween_ was asked of the engine
  TClock::time_point HeldSince_{};        // when the held transaction began
  TClock::time_point ModeAskedAt_{};      // when the journal mode was last asked
  std::chrono::milliseconds MaxAge_{100}; // the oldest snapshot an operation may read
};

// One read operation: enters the connection's hold on construction, leaves it on destruction.
class TReadScope {
public:
  explicit TReadScope(TReadHold& Hold) : Hold_(Hold) { Hold_.Enter(); }
  TReadScope(const TReadScope&) = delete;
  TReadScope& operator=(const TReadScope&) = delete;
  ~TReadScope() { Hold_.Leave(); }

private:
  TReadHold& Hold_;
};

// One open SQLite connection, closed with its guard.
class TConnection {
public:
  // Opens the database file Path. Raises EADOError naming the file when it does not exist
  // (unless Options.Create), cannot be read, or is not a database: the file's header is read
  // here, so a bad file fails now rather than at the first query.
  explicit TConnection(std::string Path, TOpenOptions Options = {});
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  // Ends the read hold and closes the connection. Statements still alive keep the engine's
  // connection open until they are finalized (the engine closes it after the last one).
  ~TConnection();

  sqlite3* Handle() const noexcept { return Db_; }
  const std::string& Path() const noexcept { return Path_; }
  TReadHold& ReadHold() noexcept { return Hold_; }

  // Runs every statement of Sql in turn (DDL, DML, BEGIN, COMMIT, ...), discarding rows. Ends
  // the read hold first, so that a write commits on its own and never meets a pinned snapshot.
  // Sql is our own or the application's text, never built from values. Raises EADOError
  // naming the file; the statements before the failing one stay done.
  void Execute(std::string_view Sql);
  // True when the connection is inside a transaction that the caller began.
  bool InTransaction() const noexcept;
  // The rowid of the last row inserted on this connection.
  int64_t LastInsertRowid() const noexcept;
  // How many statements TStatement has prepared on this connection, for a check of the work
  // an operation does (the read hold's own statements are not counted).
  uint64_t StatementsPrepared() const noexcept { return Prepared_; }

private:
  friend class TStatement;
  std::string Path_;      // the file as named by the caller, for messages
  sqlite3* Db_ = nullptr; // the engine's connection
  TReadHold Hold_;        // must die before Db_ is closed: declared after it
  uint64_t Prepared_ = 0; // statements TStatement prepared
};

// One prepared statement, finalized with its guard. Move-only; an empty guard holds nothing.
class TStatement {
public:
  TStatement() noexcept = default;
  // Prepares Sql (one statement) on Connection; Persistent tells the engine the statement is
  // kept and reused. Context names what the statement is for in every error message ("Seek on
  // index [Names] of table [Customers]"). Raises EADOError with Context when Sql does not
  // prepare (unknown table or column, bad syntax).
  TStatement(TConnection& Connection, std::string_view Sql, bool Persistent, std::string Context);
  // As above, for the first statement of Sql; Rest receives the text after it.
  TStatement(TConnection& Connection, std::string_view Sql, bool Persistent, std::string Context,
             std::string_view& Rest);
  TStatement(TStatement&& Other) noexcept;
  TStatement& operator=(TStatement&& Other) noexcept;
  ~TStatement();

  explicit operator bool() const noexcept { return Stmt_ != nullptr; }
  sqlite3_stmt* Handle() const noexcept { return Stmt_; }
  const std::string& Context() const noexcept { return Context_; }

  // Runs the statement to its next row: true on a row, false when it is done. Raises EADOError
  // with the context on failure, after resetting the statement so that it can run again.
  bool Step();
  // Makes the statement ready to run again; its bindings stay. Never fails (a failure of the
  // last run was reported by Step).
  void Reset() noexcept;
  int ColumnCount() const noexcept;
  int ParameterCount() const noexcept;
  // Raises EADOError with the context for a failed bind (a parameter position out of range, a
  // value too big); returns normally for SQLITE_OK.
  void CheckBind(int Code) const;

private:
  sqlite3_stmt* Stmt_ = nullptr; // the engine's statement, owned
  sqlite3* Db_ = nullptr;        // its connection, for error messages; not owned
  std::string Context_;          // what the statement is for, for messages
};

// Identifiers are written into the engine's SQL as the data-access layer quotes them.
using db::QuoteIdentifier;

} // namespace ado::sqlite
