// The ADO family of data sets, over a provider the connection string names (SQLite, the
// default, opens a database file): TADOConnection opens the database, and the data sets
// (TADOTable, TADOQuery, TADODataSet, all from TCustomADODataSet) read its tables and queries.
// A client cursor reads every row into memory when the data set opens; a server cursor on a
// table stays live on the engine, moving and seeking on the engine's own indexes without
// reading the table into memory. The providers and their engines' handles stay inside the
// library.
#pragma once

#include <quorvel/ado/Export.h>

#include <quorvel/ado/ADOTypes.h>
#include <quorvel/db/DataSet.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado {

namespace provider {
class TConnection;
struct TTableDef;
} // namespace provider
namespace detail {
class TRecordSource;
}

class TCustomADODataSet;

// A connection string as a message or a display may show it: the text as written, with the
// value of every password-like key (a key whose name holds "password", "pwd", "secret" or
// "token", ASCII case ignored) shown as "***", and so the value of every malformed part (a
// quote never closed, text after a closing quote, a value that runs into a password-like key),
// read by the same rules as TADOConnection reads the string: spaces around '=', values in
// either quote with the quote doubled inside, ';' inside quotes. Raises nothing but
// std::bad_alloc.
QV_ADO_EXPORT std::string ShownConnectionString(std::string_view Text);

// One open database file.
class QV_ADO_EXPORT TADOConnection : public vcl::TComponent {
  QV_CLASS(TADOConnection)
public:
  explicit TADOConnection(vcl::TComponent* Owner);
  // Closes the connection (see Close) and detaches its data sets from it.
  ~TADOConnection() override;

  // Keys and values, "Key=Value;Other=...": keys are separated by ';', compared without ASCII
  // case, and a value may stand in double or single quotes (a quote doubled inside); the last
  // of several equal keys wins. "Provider=" names the provider (SQLite when absent); the
  // SQLite provider reads "Data Source=PATH", the database file, and "Mmap Size=BYTES", how
  // much of the file it maps for reading (256 MiB unless given; 0: none). Other keys are the
  // provider's or ignored. Setting raises db::EDatabaseError naming the connection when it is
  // connected.
  const std::string& ConnectionString() const noexcept { return ConnectionString_; }
  void SetConnectionString(const std::string& Value);
  // The file the connection string names; empty when it names none.
  std::string DataSource() const;
  // The value the connection string gives Key (ASCII case ignored; the last of several), or
  // none when it names no such key.
  std::optional<std::string> ConnectionValue(std::string_view Key) const;

  bool Connected() const noexcept { return Engine_ != nullptr; }
  // Open when Value is true, Close when false.
  void SetConnected(bool Value);
  // Opens the database through the provider the string names; does nothing when connected.
  // Raises db::EDatabaseError naming the connection when the string is malformed (a quote not
  // closed, a value that runs into another key), names an unknown provider or no file;
  // EADOError naming the file when the engine cannot open it (missing, unreadable, not a
  // database). No message ever holds a password or the value of a password-like key.
  void Open();
  // Closes every data set of the connection, then the file. Does nothing when not connected.
  void Close();

  // Runs SQL (one or more statements separated by ';') on the connection, with no parameters;
  // rows are discarded. Raises db::EDatabaseError when not connected, EADOError when the engine
  // fails (the statements before the failing one stay done).
  void Execute(const std::string& SQL);
  // Transactions the application runs on the connection: BEGIN, COMMIT and ROLLBACK. Each
  // raises db::EDatabaseError when not connected, EADOError when the engine refuses (a
  // transaction already open, none to end).
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const noexcept;

  // The names of the database's tables and views, in name order, without the engine's own.
  // Raises db::EDatabaseError naming the connection when it is not connected, EADOError when
  // the engine fails.
  std::vector<std::string> TableNames();

  // The provider's connection, for the family's data sets; raises db::EDatabaseError naming
  // the connection when it is not connected.
  provider::TConnection& Engine();

private:
  friend class TCustomADODataSet;
  void AddDataSet(TCustomADODataSet* DataSet);
  void RemoveDataSet(TCustomADODataSet* DataSet) noexcept;
  // Counts a statement of the application's (SQL, a transaction's end, an open of a command
  // text) run on the connection, which may have changed a table's structure.
  void CountStatement() noexcept { ++Statements_; }
  // A value that changes with each statement CountStatement counts: a table's structure read
  // at one value stands while the value stays (the connection's close drops it in any case).
  uint64_t StructureStamp() const noexcept { return Statements_; }

  std::string ConnectionString_;                  // as the application set it
  std::unique_ptr<provider::TConnection> Engine_; // the open database; null when not connected
  std::vector<TCustomADODataSet*> DataSets_;      // whose connection this is; not owned
  uint64_t Statements_ = 0;                       // statements counted, for StructureStamp
};

// The values of a command's named parameters (":Name", "@Name" or "$Name" in its SQL).
class QV_ADO_EXPORT TParameters {
public:
  // Sets the value of the parameter called Name (ASCII case ignored), adding it when new.
  void SetValue(std::string_view Name, const rtl::Variant& Value);
  // The value of the parameter called Name, or null when none was set.
  const rtl::Variant* Find(std::string_view Name) const noexcept;
  int Count() const noexcept { return static_cast<int>(Items_.size()); }
  void Clear() noexcept { Items_.clear(); }

private:
  std::vector<std::pair<std::string, rtl::Variant>> Items_; // name and value, in order set
};

// The family's data set: what it reads (a table or an SQL statement, set by the descendants),
// where its cursor lives, its current index, and keyed seeks on a server cursor.
class QV_ADO_EXPORT TCustomADODataSet : public db::TDataSet {
  QV_CLASS(TCustomADODataSet)
public:
  explicit TCustomADODataSet(vcl::TComponent* Owner);
  // Closes the data set and leaves its connection.
  ~TCustomADODataSet() override;

  // The connection the data set reads through; null for none. The data set forgets a
  // connection that is destroyed. Setting closes the data set.
  TADOConnection* Connection() const noexcept { return Connection_; }
  void SetConnection(TADOConnection* Value);

  // Client (the default) or server. Setting closes the data set. A command text has no table
  // to keep a live cursor on: its rows are read into memory wherever the cursor is asked to be.
  TCursorLocation CursorLocation() const noexcept { return CursorLocation_; }
  void SetCursorLocation(TCursorLocation Value);

  // The values bound to the SQL's named parameters when a command text opens or runs.
  TParameters& Parameters() noexcept { return Parameters_; }

  // True when the cursor offers every option of Options. A client cursor offers
  // coMovePrevious, coBookmark and coApproxPosition; a server cursor on a table offers
  // coMovePrevious, coBookmark and coResync, and coSeek and coIndex besides when the table is
  // opened table-direct. Raises db::EDatabaseError naming the data set when it is closed.
  virtual bool Supports(TCursorOptions Options);
  // Positions the data set, in the order of the current index, on the record SeekOption names
  // among those whose leading index fields compare with KeyValues (a single value for the first
  // field, or a variant array of values for the leading fields), and answers whether there was
  // one. Where there is none the data set stands at its end: Eof, on its last record (empty
  // when the table is). Key values are converted to their fields' types first. Raises
  // db::EDatabaseError naming the data set when it is closed, its cursor lacks coSeek, it has no
  // current index, or more values are given than the index has fields; rtl::EConvertError when
  // a value does not convert to its field; EADOError when the engine fails.
  virtual bool Seek(const rtl::Variant& KeyValues, TSeekOption SeekOption = TSeekOption::soFirstEQ);

  // The index that orders the records: one of IndexDefs (an index of the table, or its primary
  // key), or empty for the table's own order. Set while open, it reorders the records and keeps
  // the current one; set while closed, it takes effect when the data set opens. Raises
  // db::EDatabaseError naming the index and the data set when the table has no such index (or
  // only one the data set cannot follow: partial or on an expression), and then nothing
  // changes; an unknown index set while closed raises when the data set opens.
  virtual std::string IndexName() const;
  virtual void SetIndexName(const std::string& Value);
  // The table's indexes, read when the data set opens or by IndexDefs().Update(): the primary
  // key first, each with its fields in key order and ixPrimary, ixUnique, ixDescending (all
  // fields descending; some: DescFields) and ixCaseInsensitive (all fields by NOCASE; some:
  // CaseInsFields). Partial and expression indexes are left out. Always the same list object.
  virtual db::TIndexDefs& IndexDefs();
  // Reads the current record again from the engine, from a fresh view of the database, so
  // that every change other writers committed before the call shows; a record that is gone
  // gives way to the next one. Opening and IndexDefs().Update() read fresh views too. Raises
  // db::EDatabaseError naming the data set when it is closed or its cursor lacks coResync.
  void Resync();

  std::string CurrentIndexName() const override;
  // The fields of the current index, "A;B"; empty for the table's own order.
  std::string CurrentIndexFieldNames() const override;
  db::TIndexDefs* CurrentIndexDefs() override;
  // Reads IndexDefs from the table, connecting the connection when needed. A command text has
  // no indexes. Read while the data set is closed, the table's structure also gives FieldDefs,
  // and it is kept for the next open, which then reads it no more: unless the connection
  // closed or ran any statement of the application's in between (see TADOConnection::Execute),
  // or the table changed. Raises db::EDatabaseError naming the data set when it has no connection
  // or no table, or the table is not found; EADOError when the engine fails.
  void UpdateIndexDefs() override;

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

protected:
  // What the data set reads. Setting closes the data set and clears IndexDefs.
  TCommandType CommandTypeValue() const noexcept { return CommandType_; }
  const std::string& CommandTextValue() const noexcept { return CommandText_; }
  void SetCommand(TCommandType Type, const std::string& Text);
  // Runs the command text without opening the data set (the data set is closed first) and
  // answers the number of rows it changed. Raises db::EDatabaseError naming the data set when it
  // has no connection, the SQL holds no statement or more than one, or a parameter has no
  // value; EADOError when the engine fails.
  int64_t ExecuteCommand();

  // Opens the table or runs the SQL. Raises db::EDatabaseError naming the data set when it has
  // no connection or nothing to read, for an unknown table or index, or an SQL parameter with
  // no value; EADOError when the engine fails.
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalLast() override;
  bool InternalNext() override;
  bool InternalPrior() override;
  int64_t InternalRecNo() override;
  int64_t InternalRecordCount() override;
  rtl::Variant InternalGetValue(int FieldIndex) const override;
  db::TBookmark InternalGetBookmark() override;
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override;

private:
  friend class TADOConnection;
  bool TableBased() const noexcept { return CommandType_ != TCommandType::cmdText; }
  TADOConnection& ConnectedConnection();
  void FillFieldDefs(const provider::TTableDef& Table);
  void FillIndexDefs(const provider::TTableDef& Table);
  // The structure of the table, read from Connection's engine, or the one UpdateIndexDefs read
  // last when it still stands (see Structure_); either way nothing stays kept after.
  provider::TTableDef TakeStructure(TADOConnection& Connection);
  // After a seek that found nothing, puts the cursor on the last row before it is used.
  void Settle() const;

  TADOConnection* Connection_ = nullptr; // not owned; forgotten when destroyed
  TCursorLocation CursorLocation_ = TCursorLocation::clUseClient;
  TCommandType CommandType_ = TCommandType::cmdText;
  std::string CommandText_;                       // the table's name or the SQL
  TParameters Parameters_;                        // for a command text
  std::string IndexName_;                         // the current index; empty: the table's order
  db::TIndexDefs IndexDefs_;                      // the table's indexes
  std::unique_ptr<detail::TRecordSource> Source_; // the open cursor; null when closed
  TCursorOptions Options_;                        // what the open cursor offers
  std::vector<int> KeyFields_;                    // the current index's key fields, by position
  std::vector<rtl::Variant> SeekKeys_;            // a seek's values, converted; reused
  mutable bool SeekMissed_ = false; // a seek found nothing: Settle goes to the last row
  // The table's structure as UpdateIndexDefs read it, kept for the open that follows so that
  // the two read it once, and the connection's StructureStamp then. The open takes it while
  // the stamp stands; a new table, another connection or the connection's close drops it.
  std::unique_ptr<provider::TTableDef> Structure_;
  uint64_t StructureStamp_ = 0;
};

// Every row of one table, opened table-direct: on a server cursor it seeks on the table's
// indexes.
class QV_ADO_EXPORT TADOTable : public TCustomADODataSet {
  QV_CLASS(TADOTable)
public:
  explicit TADOTable(vcl::TComponent* Owner);
  ~TADOTable() override;

  // The table's name as the database knows it (ASCII case ignored); always quoted in SQL.
  // Setting closes the table and clears IndexDefs.
  const std::string& TableName() const noexcept { return CommandTextValue(); }
  void SetTableName(const std::string& Value);
};

// The rows of one SQL statement, with parameters bound by name.
class QV_ADO_EXPORT TADOQuery : public TCustomADODataSet {
  QV_CLASS(TADOQuery)
public:
  explicit TADOQuery(vcl::TComponent* Owner);
  ~TADOQuery() override;

  // One SQL statement. Setting closes the query.
  const std::string& SQL() const noexcept { return CommandTextValue(); }
  void SetSQL(const std::string& Value);

  // Runs the statement without opening the query (INSERT, UPDATE, DELETE, DDL) and answers the
  // number of rows it changed. The query is closed first. Raises db::EDatabaseError naming the
  // query when it has no connection, holds more than one statement, or a parameter has no
  // value; EADOError when the engine fails.
  int64_t ExecSQL();
};

// A data set over any command: a statement, a table, or a table opened table-direct.
class QV_ADO_EXPORT TADODataSet : public TCustomADODataSet {
  QV_CLASS(TADODataSet)
public:
  explicit TADODataSet(vcl::TComponent* Owner);
  ~TADODataSet() override;

  // Setting either closes the data set and clears IndexDefs.
  TCommandType CommandType() const noexcept { return CommandTypeValue(); }
  void SetCommandType(TCommandType Value);
  const std::string& CommandText() const noexcept { return CommandTextValue(); }
  void SetCommandText(const std::string& Value);
};

} // namespace ado
