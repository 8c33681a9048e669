// What the Firebird benchmarks share: the floors' calls on the client API checked, the run's
// database in a temporary folder with the components' attachment and a plain one as the
// components attach, and the descriptor blocks of a statement's columns and parameters.
#pragma once

#include "interbase/client/IBExec.h"
#include "support/TempFolder.h"

#include <ibase.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fbbench {

// Raises std::runtime_error with the engine's first line when Status reports a failure.
inline void Check(const ISC_STATUS* Status, const char* What) {
  if (Status[0] != 1 || Status[1] == 0)
    return;
  char line[512] = {};
  const ISC_STATUS* cursor = Status;
  fb_interpret(line, sizeof line, &cursor);
  throw std::runtime_error(std::string(What) + ": " + line);
}

// An attachment of the client API to the database file Path, as the components attach:
// SYSDBA, UTF8. Detached quietly at the end.
class TRawAttachment {
public:
  explicit TRawAttachment(const std::string& Path) {
    const std::string dpb = std::string{isc_dpb_version1, isc_dpb_user_name, 6} + "SYSDBA" +
                            std::string{isc_dpb_lc_ctype, 4} + "UTF8";
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, 0, Path.c_str(), &Handle, static_cast<short>(dpb.size()),
                        dpb.data());
    Check(status, "attach");
  }
  TRawAttachment(const TRawAttachment&) = delete;
  TRawAttachment& operator=(const TRawAttachment&) = delete;
  ~TRawAttachment() {
    ISC_STATUS_ARRAY status;
    if (Handle != 0)
      isc_detach_database(status, &Handle);
  }
  isc_db_handle Handle = 0;
};

// The run's database: created in a temporary folder (File names it there), with the
// components' attachment and its default transaction, and a plain attachment for the floors
// once Attach is called. Dropped, and the folder removed, at the end.
struct TBenchDatabase {
  explicit TBenchDatabase(const char* File) : Path((Folder.Path() / File).string()) {
    Db.SetDatabaseName(Path);
    Db.CreateDatabase();
    Db.SetDefaultTransaction(&Tr);
  }
  TBenchDatabase(const TBenchDatabase&) = delete;
  TBenchDatabase& operator=(const TBenchDatabase&) = delete;
  ~TBenchDatabase() {
    RawDb.reset();
    if (Db.Connected())
      Db.DropDatabase();
  }

  // Runs Sql as it is written (EXECUTE BLOCK's ":NAME" are its own) and commits.
  void Run(const std::string& Sql) { ibtest::ExecSql(Db, Tr, Sql, {}, false); }
  // Opens the floors' attachment, after the set-up's statements.
  void Attach() { RawDb = std::make_unique<TRawAttachment>(Path); }

  qvtest::TTempFolder Folder;            // removed at the end
  std::string Path;                      // the database file
  ib::TIBDatabase Db{nullptr};           // the components' attachment
  ib::TIBTransaction Tr{nullptr};        // their default transaction
  std::unique_ptr<TRawAttachment> RawDb; // the floors' attachment
};

// A descriptor block of Count entries; Bind gives each described entry a place of its own.
class TSqlda {
public:
  explicit TSqlda(short Count) : Block_(XSQLDA_LENGTH(Count)), Nulls_(Count) {
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = Count;
  }
  XSQLDA* Get() noexcept { return reinterpret_cast<XSQLDA*>(Block_.data()); }
  // After a prepare described the entries: a buffer of its length and a Null flag for each.
  void Bind() {
    size_t words = 0;
    for (int i = 0; i < Get()->sqld; ++i)
      words += (static_cast<size_t>(Get()->sqlvar[i].sqllen) + 2 + 7) / 8;
    Buffer_.assign(words, 0);
    size_t offset = 0;
    for (int i = 0; i < Get()->sqld; ++i) {
      XSQLVAR& var = Get()->sqlvar[i];
      var.sqldata = reinterpret_cast<char*>(Buffer_.data() + offset);
      var.sqlind = &Nulls_[static_cast<size_t>(i)];
      offset += (static_cast<size_t>(var.sqllen) + 2 + 7) / 8;
    }
  }
  short* NullFlag(size_t I) noexcept { return &Nulls_[I]; }
  // As the block of one parameter of SQL type Type, not Null, whose data the caller points
  // sqlvar[0] at.
  XSQLDA* OneParam(short Type) noexcept {
    Get()->sqld = 1;
    Get()->sqlvar[0].sqltype = Type;
    Nulls_[0] = 0;
    Get()->sqlvar[0].sqlind = &Nulls_[0];
    return Get();
  }

private:
  std::vector<char> Block_;
  std::vector<int64_t> Buffer_;
  std::vector<short> Nulls_;
};

// A floor's statement: a transaction started on Db, Sql prepared in it with its columns
// described into Out and bound. Dropped, and the transaction committed, at the end (or when
// preparing fails, before the error goes on).
class TRawStatement {
public:
  TRawStatement(TRawAttachment& Db, const std::string& Sql, TSqlda& Out) {
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &Tr, 1, &Db.Handle, 0, nullptr);
    Check(status, "start");
    try {
      isc_dsql_allocate_statement(status, &Db.Handle, &Handle);
      Check(status, "allocate");
      isc_dsql_prepare(status, &Tr, &Handle, 0, Sql.c_str(), SQL_DIALECT_V6, Out.Get());
      Check(status, "prepare");
      Out.Bind();
    } catch (...) {
      Release();
      throw;
    }
  }
  TRawStatement(const TRawStatement&) = delete;
  TRawStatement& operator=(const TRawStatement&) = delete;
  ~TRawStatement() { Release(); }

  isc_tr_handle Tr = 0;       // the floor's transaction
  isc_stmt_handle Handle = 0; // the prepared statement

private:
  void Release() noexcept {
    ISC_STATUS_ARRAY status;
    if (Handle != 0)
      isc_dsql_free_statement(status, &Handle, DSQL_drop);
    if (Tr != 0)
      isc_commit_transaction(status, &Tr);
  }
};

} // namespace fbbench
