// The guard of exact decimals on write (see DecimalGuard.h).
// The engine declares its pre-update hook only to code that asks for it; the library it links
// is built with the hook.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "sqlite/DecimalGuard.h"

#include "sqlite/Handles.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ado::sqlite {

// SQLite calls this before each row change while Run steps the statement, with Self as the guard.
// It only records suspects in Changed_; Run decides afterwards whether to refuse the write.
void TDecimalGuard::OnWrite(void* Self, sqlite3* Db, int Op, const char* Database,
                            const char* Table, long long, long long) {
  // A delete has no new row values to read.
  if (Op != SQLITE_INSERT && Op != SQLITE_UPDATE)
    return;
  auto& guard = *static_cast<TDecimalGuard*>(Self);
  const int columns = sqlite3_preupdate_count(Db);
  for (int column = 0; column < columns; ++column) {
    sqlite3_value* value = nullptr;
    // The value belongs to SQLite and is valid only during this callback, so just its double is
    // kept.
    if (sqlite3_preupdate_new(Db, column, &value) != SQLITE_OK || value == nullptr)
      continue;
    // Only a value about to be stored as a number can have lost digits; text, blobs and NULL pass.
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
      continue;
    const double stored = sqlite3_value_double(value);
    // A bound text matches when it converts to the very double being stored: "0.1" headed for a
    // float column arrives as the double nearest 0.1 and is recorded.
    for (size_t i = 0; i < guard.Texts_.size(); ++i)
      if (std::strtod(guard.Texts_[i].c_str(), nullptr) == stored)
        guard.Changed_.push_back({Database, Table, column, i, stored});
  }
}

std::string TDecimalGuard::ColumnName(const TChanged& Changed) const {
  // cid counts from 0, as the hook's column index does; the fallback below counts from 1, so index
  // 2 without a row reads "column 3".
  TStatement names(Connection_, "SELECT name FROM pragma_table_info(?1, ?2) WHERE cid = ?3", false,
                   "Naming the column of a changed decimal");
  sqlite3_stmt* stmt = names.Handle();
  names.CheckBind(sqlite3_bind_text(stmt, 1, Changed.Table.c_str(), -1, SQLITE_TRANSIENT));
  names.CheckBind(sqlite3_bind_text(stmt, 2, Changed.Database.c_str(), -1, SQLITE_TRANSIENT));
  names.CheckBind(sqlite3_bind_int(stmt, 3, Changed.Column));
  if (!names.Step())
    return "column " + std::to_string(Changed.Column + 1);
  const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  return name ? std::string(name) : std::string();
}

int64_t TDecimalGuard::Run(TStatement& Statement, std::string_view Who) {
  // A savepoint of our own, inside the caller's transaction or as one of its own.
  Connection_.Execute("SAVEPOINT qv_exact_decimals");
  sqlite3* db = Connection_.Handle();
  // ROLLBACK TO leaves the savepoint open, so RELEASE must follow. This runs on every exit by
  // exception until undo is disarmed.
  rtl::TScopeExit undo([db]() noexcept {
    sqlite3_exec(db, "ROLLBACK TO qv_exact_decimals; RELEASE qv_exact_decimals", nullptr, nullptr,
                 nullptr);
  });
  sqlite3_preupdate_hook(db, &TDecimalGuard::OnWrite, this);
  {
    const rtl::TScopeExit unhook([db]() noexcept { sqlite3_preupdate_hook(db, nullptr, nullptr); });
    while (Statement.Step()) {
    }
  }
  const int64_t changes = sqlite3_changes64(db);
  if (!Changed_.empty()) {
    const TChanged& first = Changed_.front();
    Statement.Reset();
    char stored[40];
    // Seventeen significant digits tell any two doubles apart, so 0.1 shows as
    // 0.10000000000000001.
    std::snprintf(stored, sizeof stored, "%.17g", first.Stored);
    const std::string column = ColumnName(first);
    db::DatabaseError(Who, "decimal " + rtl::Quoted(Texts_[first.Text]) +
                               " cannot be stored exactly in column " + rtl::Quoted(column) +
                               " of table " + rtl::Quoted(first.Table) +
                               ", which keeps numbers as floats: it would hold " + stored +
                               "; nothing was written");
  }
  Connection_.Execute("RELEASE qv_exact_decimals");
  // Disarmed only after RELEASE has returned; were it to raise, the rollback would still run.
  undo.Release();
  return changes;
}

} // namespace ado::sqlite
