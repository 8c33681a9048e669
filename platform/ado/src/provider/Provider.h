// The provider seam of the ADO family: what a database engine must offer so that the family's
// data sets (TADOConnection, TCustomADODataSet and its descendants) and the find unit above them
// run on it unchanged. The data sets speak only to these interfaces; each provider (sqlite/ is
// the first, embedded; postgres/ the second, a server) implements them in its own folder, and
// only that folder speaks its engine's API.
//
// Shape. A provider opens a TConnection from the parsed connection string. The connection runs
// SQL, transactions, reads a table's structure (TTableDef, in the platform's field types), and
// prepares one statement at a time (TCommand: named parameters bound from Variants, rows read as
// Variants). A provider that keeps live cursors on its tables opens a TCursor: moves, seeks on
// an index, bookmarks, a re-read of the current row. What a provider can do beyond the least is
// asked with Supports(TCapability); every optional operation has a harmless default (a refusal
// naming the provider), so a new provider starts with the least and grows.
//
// Choice. The connection string's "Provider=" key names the provider, ASCII case ignored;
// without it (or with "SQLite") the SQLite provider opens the file of "Data Source=". The
// providers are listed in one table in Provider.cpp (no registration at load time, so no static
// constructor); a provider built into the library adds its row there.
//
// Errors. Each provider has one converter of its engine's failures into EADOError (see
// ADOError.h); failures of the data sets themselves are db::EDatabaseError, worded once by the
// rules below. No message of any provider holds a password or the value of a password-like key
// (IsSecretKey): a provider names keys in its messages, never their secret values.
#pragma once

#include "provider/Secrets.h"
#include <quorvel/ado/ADOTypes.h>
#include <quorvel/db/DataSet.h>
#include <quorvel/db/FieldType.h>
#include <quorvel/rtl/Variant.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado::provider {

// ---- what a connection string says

// The keys and values of a connection string, in the order written (keys as written, values
// unquoted). Parsing lives in the connection; a provider only reads.
class TConnectionParams {
public:
  TConnectionParams() = default;
  explicit TConnectionParams(std::vector<std::pair<std::string, std::string>> Items)
      : Items_(std::move(Items)) {}

  // The value of the last key called Key (ASCII case ignored), or null when the string does not
  // name it.
  const std::string* Find(std::string_view Key) const noexcept;
  // The value of Key, or Default when the string does not name it.
  std::string Value(std::string_view Key, std::string_view Default = {}) const;
  // The value of Key as a number that is not negative, or Default when the string does not name
  // it. Raises db::EDatabaseError naming Who and the key (never its value) for anything else.
  int Number(std::string_view Key, int Default, std::string_view Who) const;
  const std::vector<std::pair<std::string, std::string>>& Items() const noexcept { return Items_; }

private:
  std::vector<std::pair<std::string, std::string>> Items_; // name and value, in order written
};

// ---- what a table is

// What a field is, for turning engine values into field values.
struct TFieldKind {
  db::TFieldType Type = db::TFieldType::ftString; // the field's type; ftUnknown: not declared
  int Size = 0;                                   // the scale of a BCD or currency field
};

struct TColumnInfo {
  std::string Name; // as declared
  TFieldKind Kind;  // what the declared type means; ftUnknown for none
  int Length = 0;   // characters for a text column (0: unlimited)
  bool NotNull = false;
};

// One key column of an index, in key order.
struct TIndexColumn {
  int Column = -1;              // its position in TTableDef::Columns; -1 for none (an expression
                                // or the engine's row number)
  std::string Name;             // the column's name; empty for an expression
  bool Descending = false;      // sorted from the largest value
  bool CaseInsensitive = false; // text compared without case
};

struct TIndexInfo {
  std::string Name;        // as the engine knows it
  bool Primary = false;    // the table's primary key
  bool Unique = false;     // no two rows share a key
  bool Partial = false;    // holds only some rows (a WHERE clause)
  bool Expression = false; // a key is an expression, not a column
  std::vector<TIndexColumn> Keys;

  // The key columns' names joined by ';' ("Last;First").
  std::string FieldNames() const;
  // The key columns' positions in TTableDef::Columns.
  std::vector<int> KeyFields() const;
};

// A table as the family's data sets see it: fields and index definitions in the platform's
// terms, whatever the provider.
struct TTableDef {
  std::string Name;                 // as the engine stores it
  std::vector<TColumnInfo> Columns; // in table order
  std::vector<TIndexInfo> Indexes;  // the primary key first

  // The index called Name (ASCII case ignored), or null.
  const TIndexInfo* FindIndex(std::string_view Name) const noexcept;
};

// ---- the rules every provider and data set share (each worded here, once)

// The index called Name of Table that a cursor can follow, or null for an empty Name. Raises
// db::EDatabaseError naming Who (a data set, or empty), the index and the table when the table
// has no such index, or only a partial one (it lacks rows) or one on an expression.
const TIndexInfo* FollowableIndex(const TTableDef& Table, std::string_view Name,
                                  std::string_view Who);
// The same rule for a provider's own index description: Found, Partial and Expression say what
// the provider knows of the index called Name; Table names its table for messages ("table [T]",
// "table [T] in database [F]").
void CheckFollowable(bool Found, bool Partial, bool Expression, std::string_view Name,
                     std::string_view Table, std::string_view Who);
// Raises db::EDatabaseError naming Who, the order (Order: "index [I] of table [T]") and both
// counts: a seek gave more key values (Given) than the order has key fields (KeyCount).
[[noreturn]] void RaiseKeyCount(size_t Given, size_t KeyCount, std::string_view Order,
                                std::string_view Who);
// The key count rule: more key values than key fields is an error (RaiseKeyCount). Where() is
// asked only then, for the pair {Order, Who}, so that naming costs nothing on the way through.
template <class TWhere> void CheckKeyCount(size_t Given, size_t KeyCount, TWhere&& Where) {
  if (Given > KeyCount) {
    const auto [order, who] = Where();
    RaiseKeyCount(Given, KeyCount, order, who);
  }
}
// What a seek with a TSeekOption looks for, as every server cursor runs it: first the rows
// whose leading key fields equal the values (Equal), then, where the option allows and none is
// equal, the nearest rows beyond the values (Beyond); from the end of the order when Backward
// (the last equal row, the rows before the values).
struct TSeekPlan {
  bool Backward = false;
  bool Equal = false;
  bool Beyond = false;
};
TSeekPlan PlanSeek(TSeekOption Option) noexcept;
// Raises db::EDatabaseError naming Who for SQL that holds no statement (Count 0) or more than
// one (Count 2: "at least two"); a provider's Prepare calls it.
[[noreturn]] void RaiseStatementCount(int Count, std::string_view Who);

// ---- a prepared statement

// One statement of SQL, prepared, with named parameters (":Name", "@Name" or "$Name").
class TCommand {
public:
  virtual ~TCommand();

  virtual int ParameterCount() const = 0;
  // The name of parameter Param (from 1) without its sign; empty for a positional one ("?").
  virtual std::string ParameterName(int Param) const = 0;
  // Binds Value to parameter Param (from 1), as the engine stores it: the value reads back
  // equal through the family, and a key of the same value finds it (one encoding for writes and
  // keys; see the provider). Raises rtl::EConvertError naming the parameter for a value the
  // engine cannot take (an array), EADOError when the engine refuses the bind.
  virtual void Bind(int Param, const rtl::Variant& Value) = 0;

  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int Column) const = 0;
  // The declared kind of result column Column (ftUnknown when the statement declares none) and
  // its length in characters for text (0: unlimited).
  virtual TFieldKind ColumnKind(int Column) const = 0;
  virtual int ColumnLength(int Column) const = 0;

  // Runs the statement and reads every row: Values receives the rows one after the other,
  // ColumnCount values each, converted for Kinds (one per column); a kind that is ftUnknown is
  // taken from the column's first non-NULL value (integer: ftLargeint, float: ftFloat, bytes:
  // ftBlob, otherwise ftString) and written back. Answers the number of rows. Raises EADOError
  // when the engine fails, and then Values and Kinds are unchanged.
  virtual size_t ReadRows(std::vector<TFieldKind>& Kinds, std::vector<rtl::Variant>& Values) = 0;
  // Runs the statement to its end, discarding rows, and answers the number of rows it changed.
  // A decimal is stored exactly or not at all: raises db::EDatabaseError naming the data set,
  // the value and the column when a column would keep a bound decimal as another number, and
  // then nothing of the statement stays. Raises EADOError when the engine fails (what the
  // engine undoes of the statement is undone).
  virtual int64_t Execute() = 0;
};

// ---- a live cursor on a table

// A cursor that stays on the engine: it reads one row at a time in the order of one index of
// its table (or the table's own order) and seeks on that index. The data set checks each rule
// above before it calls; a cursor may rely on it.
class TCursor {
public:
  virtual ~TCursor();

  virtual const TTableDef& Table() const noexcept = 0;
  // The name of the index the cursor follows; empty for the table's own order.
  virtual std::string IndexName() const = 0;
  // Follows the index called Index (one FollowableIndex accepts; empty: the table's own order);
  // the current row stays current. Raises EADOError when the engine fails, and then the cursor
  // keeps its order.
  virtual void SetIndex(std::string_view Index) = 0;

  // Each move answers whether a row is current afterwards; a failed Next or Prior leaves the
  // current row where it was. Without a current row: before the first row (as opened) Next
  // goes to the first and Prior answers false; after the last row (a seek found nothing) Next
  // answers false and Prior goes to the last. All raise EADOError when the engine fails.
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prior() = 0;
  virtual bool HasRecord() const noexcept = 0;
  // Goes to the row Option names among those whose leading key fields equal Keys (values of
  // their fields' types, no more than the index has key fields; see CheckKeyCount). Where there
  // is none: no current row, false. A value written through the family's parameters is found
  // by a key of the same value, whatever the field's type.
  virtual bool Seek(std::span<const rtl::Variant> Keys, TSeekOption Option) = 0;

  // Table column Column of the current row as its field holds it; Null without a current row.
  virtual rtl::Variant Value(int Column) const = 0;
  // A value that names the current row whatever the order; empty without a current row.
  virtual db::TBookmark Bookmark() const = 0;
  // Makes current the row Bookmark names; false, with the cursor where it was, when it names
  // no row (any more).
  virtual bool GotoBookmark(const db::TBookmark& Bookmark) = 0;
  // Reads the current row again from a fresh view of the table, so that other writers'
  // committed changes show; when the row is gone the next row in order becomes current, else
  // the previous one, else none. Answers whether a row is current.
  virtual bool Refresh() = 0;
  virtual int64_t RecordCount() = 0;
  // The current row's position from 1 in the cursor's order; 0 without a current row.
  virtual int64_t RecNo() = 0;
  // Reads every row of the table in the cursor's order, from a fresh view of the table, handing
  // each row's values (one per table column) and its bookmark to Visit; the cursor does not
  // move. What Visit raises passes.
  using TVisit = std::function<void(std::span<const rtl::Variant> Row, db::TBookmark Bookmark)>;
  virtual void ReadAll(const TVisit& Visit) = 0;
};

// ---- what a provider can do

enum class TCapability : uint8_t {
  ServerCursor, // a cursor may stay live while the data set moves (else the data set reads
                // the table into memory through the cursor's ReadAll, for a client cursor)
  Seek,         // a cursor's Seek on its index (coSeek, coIndex on a table opened table-direct)
  Resync,       // a cursor's Refresh (coResync)
  Transactions, // BeginTrans, CommitTrans, RollbackTrans
  // ReadTable says which index keys sort descending (else every key reads as ascending, and a
  // cursor follows it so).
  DescendingKeys,
  // ReadTable says which index keys compare without case (else no key shows as such, though
  // the engine may compare it so; a cursor then orders and finds as the engine does).
  CaseInsensitiveKeys,
};

// One open connection of a provider.
class TConnection {
public:
  virtual ~TConnection();

  // The provider's name, as "Provider=" names it ("SQLite").
  virtual std::string_view ProviderName() const noexcept = 0;
  // What the database is called in messages ("[/data/a.db]", "[shop on 127.0.0.1:5432]"); never
  // a password.
  virtual std::string Describe() const = 0;
  // Whether the provider can do Capability. The default: none of them.
  virtual bool Supports(TCapability Capability) const noexcept;

  // Runs SQL (one or more statements separated by ';'), discarding rows. Raises EADOError; the
  // statements before a failing one stay done.
  virtual void Execute(std::string_view Sql) = 0;
  // The default runs BEGIN, COMMIT and ROLLBACK through Execute.
  virtual void BeginTrans();
  virtual void CommitTrans();
  virtual void RollbackTrans();
  // True inside a transaction the application began. The default: never.
  virtual bool InTransaction() const noexcept;

  // The structure of the table or view called Name. Raises db::EDatabaseError naming it and
  // the database when there is none, EADOError when the engine fails.
  virtual TTableDef ReadTable(std::string_view Name) = 0;
  // The names of the database's own tables and views, in name order.
  virtual std::vector<std::string> TableNames() = 0;
  // Prepares exactly one statement of Sql, for Who (a data set, named in messages). Raises
  // through RaiseStatementCount for none or more than one, EADOError when it does not prepare.
  virtual std::unique_ptr<TCommand> Prepare(std::string_view Sql, std::string_view Who) = 0;
  // A cursor on Table (as ReadTable read it) in the order of the index called Index (empty:
  // the table's own order). Every provider that opens tables gives one: a client cursor reads
  // its rows through it too. The default refuses, naming the table: the provider opens no
  // tables, only statements.
  virtual std::unique_ptr<TCursor> OpenCursor(const TTableDef& Table, std::string_view Index);
  // Ends any read view the connection keeps between operations, so that the next read sees
  // every commit; the data sets call it before a write and when they close. The default: none.
  virtual void Refresh() noexcept;
};

// Opens a connection on the provider the parameters name (see Choice above). Raises
// db::EDatabaseError naming Who for an unknown provider or missing keys (naming the key, never
// a secret value), EADOError when the engine cannot open the database.
std::unique_ptr<TConnection> Open(const TConnectionParams& Params, std::string_view Who);

// One row of the provider table in Provider.cpp.
struct TProviderEntry {
  std::string_view Name; // as "Provider=" names it, ASCII case ignored
  std::unique_ptr<TConnection> (*Open)(const TConnectionParams& Params, std::string_view Who);
};

} // namespace ado::provider
