// The engine's handles: opening and closing connections, preparing and running statements, and
// the read hold that spares a server cursor a lock round per move (see TReadHold in Handles.h).
#include "sqlite/Handles.h"

#include "sqlite/Error.h"

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <sqlite3.h>

#include <utility>

namespace ado::sqlite {

namespace {

// Prepares Sql on Db into a statement the caller owns; raises with Context on failure.
sqlite3_stmt* PrepareOne(sqlite3* Db, std::string_view Sql, bool Persistent,
                         std::string_view Context, std::string_view* Rest = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int code = sqlite3_prepare_v3(Db, Sql.data(), static_cast<int>(Sql.size()),
                                Persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
  if (code != SQLITE_OK) {
    sqlite3_finalize(stmt);
    RaiseEngineError(code, Db, Context);
  }
  if (Rest != nullptr)
    *Rest =
        tail == nullptr ? std::string_view() : Sql.substr(static_cast<size_t>(tail - Sql.data()));
  return stmt;
}

// Resets Stmt when the scope ends, also while an exception leaves it.
auto ResetOnExit(sqlite3_stmt* Stmt) noexcept {
  return rtl::TScopeExit([Stmt]() noexcept { sqlite3_reset(Stmt); });
}

} // namespace

// ---- TReadHold

TReadHold::~TReadHold() {
  Finalize();
}

void TReadHold::Finalize() noexcept {
  Release();
  sqlite3_finalize(HoldStatement_);
  sqlite3_finalize(ModeStatement_);
  HoldStatement_ = nullptr;
  ModeStatement_ = nullptr;
}

void TReadHold::Enter() {
  if (Depth_++ > 0)
    return;
  // A scope that fails to start is not entered.
  rtl::TScopeExit leave([this]() noexcept { --Depth_; });
  const TClock::time_point now = TClock::now();
  if (Held_ && now - HeldSince_ >= MaxAge_)
    Release();
  if (!Held_ && !Connection_.InTransaction()) {
    sqlite3* db = Connection_.Handle();
    if (HoldStatement_ == nullptr)
      HoldStatement_ = PrepareOne(db, "PRAGMA main.schema_version", true,
                                  "Starting a read on database " + rtl::Quoted(Connection_.Path()));
    const int code = sqlite3_step(HoldStatement_);
    if (code != SQLITE_ROW) {
      const auto reset = ResetOnExit(HoldStatement_);
      RaiseEngineError(code == SQLITE_DONE ? SQLITE_ERROR : code, db,
                       "Starting a read on database " + rtl::Quoted(Connection_.Path()));
    }
    Held_ = true;
    HeldSince_ = now;
    if (!ModeKnown_ || now - ModeAskedAt_ >= MaxAge_) {
      KeepBetween_ = AskWalMode();
      ModeKnown_ = true;
      ModeAskedAt_ = now;
    }
  }
  leave.Release();
}

void TReadHold::Leave() noexcept {
  if (--Depth_ > 0)
    return;
  if (!KeepBetween_)
    Release();
}

void TReadHold::Release() noexcept {
  if (!Held_)
    return;
  sqlite3_reset(HoldStatement_);
  Held_ = false;
}

bool TReadHold::AskWalMode() {
  sqlite3* db = Connection_.Handle();
  const std::string context =
      "Reading the journal mode of database " + rtl::Quoted(Connection_.Path());
  if (ModeStatement_ == nullptr)
    ModeStatement_ = PrepareOne(db, "PRAGMA main.journal_mode", true, context);
  const auto reset = ResetOnExit(ModeStatement_);
  const int code = sqlite3_step(ModeStatement_);
  if (code != SQLITE_ROW)
    RaiseEngineError(code == SQLITE_DONE ? SQLITE_ERROR : code, db, context);
  const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(ModeStatement_, 0));
  return mode != nullptr && sqlite3_stricmp(mode, "wal") == 0;
}

// ---- TConnection

TConnection::TConnection(std::string Path, TOpenOptions Options)
    : Path_(std::move(Path)), Hold_(*this) {
  const std::string context = "Cannot open database " + rtl::Quoted(Path_);
  // The engine reads a name that starts with "file:" as a URI; a path is always a path.
  std::string fileName = Path_;
  if (sqlite3_strnicmp(fileName.c_str(), "file:", 5) == 0)
    fileName.insert(0, "./");
  int flags = Options.ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (Options.Create && !Options.ReadOnly)
    flags |= SQLITE_OPEN_CREATE;
  flags |= SQLITE_OPEN_NOMUTEX; // a connection is used by one thread at a time
  const int code = sqlite3_open_v2(fileName.c_str(), &Db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // Close only after the message is taken from the failed handle.
    rtl::TScopeExit close([this]() noexcept {
      sqlite3_close_v2(Db_);
      Db_ = nullptr;
    });
    RaiseEngineError(code, Db_, context);
  }
  rtl::TScopeExit close([this]() noexcept {
    sqlite3_close_v2(Db_);
    Db_ = nullptr;
  });
  {
    sqlite3_extended_result_codes(Db_, 1);
    Check(sqlite3_busy_timeout(Db_, Options.BusyTimeoutMs), Db_, context);
    if (Options.MmapSize > 0) {
      // A number of our own, never text from outside.
      TStatement mmap(*this, "PRAGMA main.mmap_size=" + std::to_string(Options.MmapSize), false,
                      context);
      mmap.Step();
    }
    // Read the header now, so that a file that is no database fails here, naming itself.
    TStatement probe(*this, "PRAGMA main.schema_version", false, context);
    probe.Step();
  }
  close.Release();
}

TConnection::~TConnection() {
  Hold_.Finalize();
  sqlite3_close_v2(Db_);
}

void TConnection::Execute(std::string_view Sql) {
  Hold_.Release();
  const std::string context = "Executing SQL on database " + rtl::Quoted(Path_);
  const char* next = Sql.data();
  const char* end = Sql.data() + Sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(Db_, next, static_cast<int>(end - next), &raw, &tail);
    if (code != SQLITE_OK) {
      sqlite3_finalize(raw);
      RaiseEngineError(code, Db_, context);
    }
    next = tail;
    if (raw == nullptr) // only white space or a comment was left
      continue;
    const rtl::TScopeExit finalize([raw]() noexcept { sqlite3_finalize(raw); });
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
    }
    if (step != SQLITE_DONE)
      RaiseEngineError(step, Db_, context);
  }
}

bool TConnection::InTransaction() const noexcept {
  return sqlite3_get_autocommit(Db_) == 0;
}

int64_t TConnection::LastInsertRowid() const noexcept {
  return sqlite3_last_insert_rowid(Db_);
}

// ---- TStatement

TStatement::TStatement(TConnection& Connection, std::string_view Sql, bool Persistent,
                       std::string Context)
    : Db_(Connection.Handle()), Context_(std::move(Context)) {
  Stmt_ = PrepareOne(Db_, Sql, Persistent, Context_);
  ++Connection.Prepared_;
}

TStatement::TStatement(TConnection& Connection, std::string_view Sql, bool Persistent,
                       std::string Context, std::string_view& Rest)
    : Db_(Connection.Handle()), Context_(std::move(Context)) {
  Stmt_ = PrepareOne(Db_, Sql, Persistent, Context_, &Rest);
  ++Connection.Prepared_;
}

TStatement::TStatement(TStatement&& Other) noexcept
    : Stmt_(std::exchange(Other.Stmt_, nullptr)), Db_(Other.Db_),
      Context_(std::move(Other.Context_)) {}

TStatement& TStatement::operator=(TStatement&& Other) noexcept {
  if (this != &Other) {
    sqlite3_finalize(Stmt_);
    Stmt_ = std::exchange(Other.Stmt_, nullptr);
    Db_ = Other.Db_;
    Context_ = std::move(Other.Context_);
  }
  return *this;
}

TStatement::~TStatement() {
  sqlite3_finalize(Stmt_);
}

bool TStatement::Step() {
  const int code = sqlite3_step(Stmt_);
  if (code == SQLITE_ROW)
    return true;
  if (code == SQLITE_DONE)
    return false;
  const auto reset = ResetOnExit(Stmt_);
  RaiseEngineError(code, Db_, Context_);
}

void TStatement::Reset() noexcept {
  sqlite3_reset(Stmt_);
}

int TStatement::ColumnCount() const noexcept {
  return sqlite3_column_count(Stmt_);
}

int TStatement::ParameterCount() const noexcept {
  return sqlite3_bind_parameter_count(Stmt_);
}

void TStatement::CheckBind(int Code) const {
  if (Code != SQLITE_OK)
    RaiseEngineError(Code, Db_, Context_);
}

} // namespace ado::sqlite
