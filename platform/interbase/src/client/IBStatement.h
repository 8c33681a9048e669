// One prepared SQL statement on a connection and a transaction: prepare, bind parameters by
// position, execute, and fetch rows as Variants. Values always travel as parameters; the SQL
// text is only ever the statement the program wrote.
#pragma once

#include <quorvel/interbase/Export.h>

#include "IBHandles.h"
#include "IBSqlda.h"

#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ib::client {

class TConnection;
class TTransaction;

// Told the text of every statement the process prepares, before the engine sees it; for a test
// that counts a component's statements. Null: nobody is told. Must not raise.
using TPrepareWatch = void (*)(std::string_view Sql) noexcept;
// Sets the one watch (null ends it) and answers the one before.
QV_IB_EXPORT TPrepareWatch WatchPrepares(TPrepareWatch Watch) noexcept;

// What kind of statement the engine prepared.
enum class TStatementType : uint8_t {
  Unknown,
  Select,          // has a cursor
  SelectForUpdate, // a cursor that locks its rows
  Insert,
  Update,
  Delete,
  DDL,
  ExecProcedure, // EXECUTE PROCEDURE, and statements with RETURNING: at most one row
  SetGenerator,
  Savepoint,
  Other, // transaction control and the rest
};

class QV_IB_EXPORT TStatement {
public:
  // A statement that runs on Connection within Transaction; both must outlive it. Nothing is
  // prepared yet.
  TStatement(TConnection& Connection, TTransaction& Transaction) noexcept;
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  // Drops the statement quietly.
  ~TStatement();

  // Prepares Sql (dialect 3) in the transaction, describing its parameters and columns; a
  // statement prepared before is dropped first. Raises db::EDatabaseError when the connection
  // is closed or the transaction not active, EIBInterBaseError with the engine's codes for bad
  // SQL (an unknown table, a syntax error at a line and column).
  void Prepare(std::string_view Sql);
  bool Prepared() const noexcept { return static_cast<bool>(Handle_); }
  TStatementType Type() const noexcept { return Type_; }

  int ParamCount() const noexcept { return Params_.Count(); }
  const TSqlVarInfo& ParamInfo(int Index) const { return Params_.Info(Index); }
  int ColumnCount() const noexcept { return Columns_.Count(); }
  const TSqlVarInfo& ColumnInfo(int Index) const { return Columns_.Info(Index); }

  // Keeps Value for the parameter at Index (0-based) until the next Execute, or several from
  // the first on. Raise rtl::EListError for a position outside the parameters.
  void SetParam(int Index, const rtl::Variant& Value) { Params_.SetValue(Index, Value); }
  void SetParams(std::span<const rtl::Variant> Values);

  // Runs the statement with the kept parameters. A statement with a cursor opens it (an open
  // one is closed first); EXECUTE PROCEDURE or RETURNING with columns makes its one row ready
  // for Fetch. Raises db::EDatabaseError when not prepared or the transaction has ended,
  // rtl::EConvertError for a value that does not convert, EIBInterBaseError when the engine
  // refuses (a constraint, a lock conflict, a value out of range).
  void Execute();

  // Moves to the next row: true when there is one, false at the end (the cursor is then
  // closed; the one row of EXECUTE PROCEDURE or RETURNING counts as a cursor of one row).
  // Raises db::EDatabaseError when no cursor is open, EIBInterBaseError when the engine fails.
  bool Fetch();
  // The current row's value at Column; see TColumnSqlda::Value.
  bool IsNull(int Column) const noexcept { return Columns_.IsNull(Column); }
  rtl::Variant Value(int Column) const;
  // Fetches the next row into Row (resized to ColumnCount()); false at the end.
  bool FetchRow(std::vector<rtl::Variant>& Row);

  // Closes the cursor when one is open; the statement stays prepared. Quiet.
  void CloseCursor() noexcept;
  bool CursorOpen() const noexcept { return CursorOpen_; }

  // The engine's plan for the prepared statement, as it writes it ("PLAN (T ORDER BY_NAME)",
  // "PLAN SORT (T NATURAL)"); empty for a statement without one. A plan longer than the
  // engine's answer can hold (about 32 KiB) comes cut. Raises db::EDatabaseError when
  // not prepared, EIBInterBaseError when the engine fails to answer.
  std::string Plan();

  // Rows the last Execute inserted, updated or deleted (for a SELECT, rows fetched so far).
  // Raises EIBInterBaseError when the engine fails to answer.
  int64_t RowsAffected();

  // Drops the prepared statement; Prepared() is false afterwards. Quiet.
  void Free() noexcept;

private:
  TBlobContext Blobs() const noexcept;

  TConnection* Connection_;                       // the attachment the statement runs on
  TTransaction* Transaction_;                     // the transaction it runs in
  TStatementHandle Handle_;                       // the prepared statement, empty before Prepare
  TParamSqlda Params_;                            // its parameters and their kept values
  TColumnSqlda Columns_;                          // its columns and the current row
  TStatementType Type_ = TStatementType::Unknown; // what the engine prepared
  bool CursorOpen_ = false; // rows may follow: an engine cursor, or the one row below
  bool RowPending_ = false; // the one row of EXECUTE PROCEDURE or RETURNING waits for Fetch
};

} // namespace ib::client
