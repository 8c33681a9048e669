// The InterBase family's data sets over statements: TIBStatementDataSet runs one SELECT of a
// TIBDatabase in a TIBTransaction and fills the buffer of TIBCustomDataSet from its cursor, a
// batch at a time as the cursor moves; TIBQuery runs the SQL it is given, with parameters bound
// by name (":NAME"), and ExecSQL for statements without rows.
//
// The keyed cursor. Where a descendant knows the order of its rows on the engine (the table's
// index, the query's trailing ORDER BY), the data set can hold them as windows of that order
// instead of one buffered run: a window is the rows from a key on, fetched forward as the cursor
// moves, from SELECT * FROM <the rows> WHERE <at or after the key> ORDER BY <the order>. How each
// move, Locate, the nearest search, RecNo, RecordCount and bookmarks work on it is told in
// IBTable.h; TIBQuery tells where a query may be keyed and what that changes. An open data set
// holds one record source, the buffered rows or the keyed cursor, which answers its hooks.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/interbase/IBCustomDataSet.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ib {

namespace client {
class TStatement;
struct TSqlVarInfo;
} // namespace client

class TIBDatabase;
class TIBKeyedCursor;
class TIBRecordSource;
class TIBTransaction;

enum class TIBCursorMode : uint8_t {
  cmBuffered, // one run of the statement, every fetched row kept
  cmKeyed,    // windows of the order, Locate through the engine where it compares as the platform
};

// One field of a nearest search (the data-access layer's, under the family's name).
using TNearestKey = db::TNearestKey;

// One column of a trailing ORDER BY.
struct TIBOrderColumn {
  std::string Name; // as the engine stores it: upper case unless it was quoted
  bool Descending;  // DESC or DESCENDING
};

// The columns of Sql's trailing ORDER BY where it is a plain list of column names, each
// optionally ASC or DESC, that ends the statement, outside parentheses, in a statement with no
// UNION; an empty list for anything else (positions, expressions, COLLATE, NULLS FIRST or LAST,
// qualified names, ROWS or FOR UPDATE after it, text that does not scan) or no ORDER BY.
QV_IB_EXPORT std::vector<TIBOrderColumn> TrailingOrderBy(std::string_view Sql);

// A data set whose rows come from one statement. The statement stays prepared while its text,
// database and transaction stay the same, so that opening again only executes it.
class QV_IB_EXPORT TIBStatementDataSet : public TIBCustomDataSet {
  QV_CLASS(TIBStatementDataSet)
public:
  explicit TIBStatementDataSet(vcl::TComponent* Owner);
  // Closes and drops the statement, and leaves its database and transaction.
  ~TIBStatementDataSet() override;

  // The database the statements run on; null for none. Setting closes the data set.
  TIBDatabase* Database() const noexcept { return Database_; }
  void SetDatabase(TIBDatabase* Value);
  // The transaction the statements run in; null: the database's DefaultTransaction. Setting
  // closes the data set.
  TIBTransaction* Transaction() const noexcept { return Transaction_; }
  void SetTransaction(TIBTransaction* Value);

  // Drops the prepared statement (the data set is closed first). Quiet.
  void Unprepare() noexcept;
  bool Prepared() const noexcept;

  // How the rows are held (the default is the descendant's); setting it closes the data set.
  TIBCursorMode CursorMode() const noexcept { return CursorMode_; }
  void SetCursorMode(TIBCursorMode Value);
  // True while the data set is open on the keyed cursor: the mode asks for it and the order of
  // the rows allows it. False when closed.
  bool KeyedCursor() const noexcept;
  // Told before each statement the keyed cursor runs for a move or a search (a window, a
  // count, a probe), so that a caller may act between any two of them (another attachment
  // committing, say); raising there fails the move as the engine's error would. Empty (the
  // default): nobody is told.
  using TStatementHook = std::function<void()>;
  void SetStatementHook(TStatementHook Value) { StatementHook_ = std::move(Value); }
  // Told the engine's plan of each statement the keyed cursor runs besides its windows (a
  // count, a probe), before it runs, so that a caller may check how the engine answers a move
  // (whether it sorts rows, say). Empty (the default): nobody is told.
  using TProbePlanHook = std::function<void(const std::string& Plan)>;
  void SetProbePlanHook(TProbePlanHook Value) { ProbePlanHook_ = std::move(Value); }

  // The nearest search answered by the engine (db::TDataSet::LocateNearest), or where a Unicode
  // collation orders a text field (see TIBQuery), by a scan of the rows in that collation's
  // order: false elsewhere where the engine cannot answer as the platform compares (no keyed
  // cursor, fields that are not the leading fields of the order, a collation that orders
  // otherwise), so that the caller scans. See IBTable.h for where the keyed cursor answers it.
  bool LocateNearest(const std::vector<TNearestKey>& Keys) override;

protected:
  // A data set whose cursor mode starts as Mode.
  TIBStatementDataSet(vcl::TComponent* Owner, TIBCursorMode Mode);

  // ---- what a descendant says
  // The SQL text to prepare.
  virtual std::string StatementText() = 0;
  // Hands the parameter values to Statement before it executes; none by default.
  virtual void BindParams(client::TStatement& Statement);

  // The statement for Sql, prepared in the transaction in use; the transaction is started when
  // it is not active. Raises db::EDatabaseError naming the data set when it has no database, the
  // database is not connected or there is no transaction, EIBInterBaseError when the engine
  // refuses the SQL.
  client::TStatement& PreparedStatement(const std::string& Sql);
  // The transaction in use: Transaction, else the database's default; raises
  // db::EDatabaseError naming the data set when there is neither.
  TIBTransaction& ActiveTransaction();
  // The database, connected; raises db::EDatabaseError naming the data set otherwise.
  TIBDatabase& ConnectedDatabase();

  // Executes the rows' statement again on the open data set (a text of the same columns, say
  // with other bounds: the keyed cursor's next window), binding the parameters anew, and restarts
  // the buffer on its cursor. Raises as OpenCursor; the data set then has no rows until it is
  // opened again.
  void ReopenCursor();

  // True for the field types whose values the engine orders as db::CompareValues does (Null
  // first): numbers, dates and times. Text it orders by its collation, padded.
  static bool EngineOrdersAsThePlatform(db::TFieldType Type) noexcept;
  // The order the rows of the statement described are in when the engine sorts them by
  // Columns: the leading columns that are fields of the engine-ordered types, each a table's
  // column under its own name that no other field takes as an alias. Empty when not prepared.
  std::vector<TOrderKey> OrderOfColumns(const std::vector<TIBOrderColumn>& Columns) const;
  // The field of the statement described that is Column under its own name, a table's column
  // that no other field takes as an alias; -1 when there is no such one field or nothing is
  // prepared.
  int OrderColumnField(const TIBOrderColumn& Column) const;
  // What the describe of the statement prepared says of the column of field Field (in
  // [0, FieldDefs().Count()), the statement prepared).
  const client::TSqlVarInfo& ColumnInfo(int Field) const;

  // What the engine's metadata tells of one column of a table or view.
  struct TColumnFacts {
    std::string Name;          // as stored
    bool ExactText;            // text compared by its bytes: a binary collation
    std::string CaseCollation; // its case-insensitive collation of UTF8, or empty
    std::string Collation;     // its Unicode collation of UTF8 (with case or without), or empty
    std::string CollationAttributes; // that collation's specific attributes, or empty
  };
  // The columns of Relation (a table or view, as stored) in their order; none for a relation
  // the database lacks. The transaction is started when it is not active; raises as
  // PreparedStatement.
  std::vector<TColumnFacts> ReadColumnFacts(const std::string& Relation);
  // The columns of Relation's primary key in key order; none without one. Raises as
  // ReadColumnFacts.
  std::vector<std::string> ReadPrimaryKey(const std::string& Relation);

  // ---- TIBCustomDataSet's hooks: prepare and describe (the rows of the buffered source; the
  // statement runs when the first batch is fetched), close (and leave the keyed cursor), fetch a
  // batch (and run the statement again where the record source's rows go on in another run)
  void OpenCursor() override;
  void CloseCursor() override;
  bool FetchRows(size_t MaxRows) override;

  // The statement the rows come from (the descendant's StatementText, or the keyed cursor's
  // window), prepared as PreparedStatement prepares it.
  client::TStatement& PreparedRows();
  // Runs the statement the rows come from: prepared, its parameters bound, executed.
  void RunRows();
  // From here on the open data set's records come from Cursor, keyed on its order (see
  // IBKeyedCursor.h); the buffer restarts on the window from the first row. Called from a
  // descendant's OpenCursor after the statement is described, before any row is fetched.
  void UseKeyedCursor(std::unique_ptr<TIBKeyedCursor> Cursor);

  // ---- the moves and searches, each answered by the record source
  bool InternalFirst() override;
  bool InternalLast() override;
  bool InternalPrior() override;
  int64_t InternalRecNo() override;
  int64_t InternalRecordCount() override;
  db::TBookmark InternalGetBookmark() override;
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override;
  bool InternalLocate(const db::TKeyMatcher& Matcher) override;

private:
  friend class TIBDatabase;
  friend class TIBTransaction;

  // The database or transaction is going away: close, drop the statement, forget it.
  void DatabaseGone() noexcept;
  void TransactionGone(TIBTransaction* Gone) noexcept;
  // Leaves PreparedIn_ (and its user list when it is not also Transaction_).
  void ForgetPreparedIn() noexcept;

  // The record sources reach the buffer and the statement through the data set.
  friend class TIBBufferedRows;
  friend class TIBKeyedCursor;
  friend class TIBCollatedScan;

  TIBDatabase* Database_ = nullptr;               // where statements run; not owned
  TIBTransaction* Transaction_ = nullptr;         // named transaction, or null; not owned
  TIBTransaction* PreparedIn_ = nullptr;          // the transaction Statement_ belongs to
  std::unique_ptr<client::TStatement> Statement_; // the prepared statement, or null
  std::string PreparedSql_;                       // the text Statement_ was prepared from
  std::vector<rtl::Variant> Row_;                 // one fetched row, reused batch after batch
  bool RunPending_ = false; // the open prepared the statement; it runs when a row is first read
  struct TPaddedColumn {
    size_t Index;   // a CHAR column of a character set of several bytes per character
    int Characters; // its declared length
  };
  std::vector<TPaddedColumn> PaddedColumns_; // whose engine pad goes beyond their length

  TIBCursorMode CursorMode_;                // as set, or the descendant's default
  std::unique_ptr<TIBRecordSource> Source_; // where the records come from; never null
  TStatementHook StatementHook_;            // told before each of the keyed cursor's statements
  TProbePlanHook ProbePlanHook_;            // told each probe's plan before it runs
};

// One parameter of a query: the name written after ':' in its SQL, and the value bound to every
// place that name appears.
struct TIBParam {
  std::string Name;   // as written, without ':'
  rtl::Variant Value; // Null until set; Empty is bound as Null too
};

// The parameters of a query in the order their names first appear.
class QV_IB_EXPORT TIBParams {
public:
  int Count() const noexcept { return static_cast<int>(Items_.size()); }
  // The parameter at Index; raises rtl::EListError outside [0, Count).
  TIBParam& Items(int Index);
  const TIBParam& Items(int Index) const;
  // The parameter called Name (ASCII case ignored), or null.
  TIBParam* FindParam(std::string_view Name) noexcept;
  // The parameter called Name; raises db::EDatabaseError naming it when there is none.
  TIBParam& ParamByName(std::string_view Name);

private:
  friend class TIBQuery;
  std::vector<TIBParam> Items_; // in order of first appearance
};

// A query's rows from its SQL, with named parameters.
//
// Cursor modes. The buffered cursor (cmBuffered, the default) runs the SQL once and keeps every
// row it fetches. The keyed cursor (cmKeyed) holds windows of the query's order as TIBTable's
// keyed cursor holds its index order (IBTable.h tells how each move and search works), where
// that order is known and the engine walks an index for it:
//  - the SQL is one SELECT (not a WITH, not a UNION, no FIRST, SKIP, ROWS, OFFSET or FETCH at
//    its top, which choose rows by the order, and no window function, whose values depend on
//    the rows around) that ends with a plain ORDER BY of column names (TrailingOrderBy), each
//    the one output column under its own name;
//  - each window is SELECT * FROM (<the SQL without its ORDER BY>) WHERE <at or after the key>
//    ORDER BY <the same columns>, the query's parameters (as they were at the open) bound
//    before the window's: the derived table holds the query's rows exactly, and the engine
//    filters them after it made them (grouped, distinct, joined);
//  - the engine's plan for those statements holds no SORT: it walks an index, so that a window
//    costs the rows it sends. A plan with SORT (no index for the order, a DISTINCT, a selectable
//    procedure), or statements the engine refuses, leave the query buffered.
// Text compares exactly where the engine's metadata says that the column an output column comes
// from (the describe names it) has a binary collation, and by the collation as IBTable.h tells for
// UNICODE_CI and UNICODE_CI_AI. Rows of an equal key are told apart by the primary key where the
// query reads one table (FROM one name, no join) and selects every column of its primary key,
// else by their place among the rows of that key.
// What the keyed mode changes: the query runs again for each window, so rows others commit
// show up as the transaction's isolation lets them, and a query whose rows change with each run
// (a generator, the time, a procedure that writes) gives other values on the way back;
// RecordCount is a COUNT(*) over the query; RecNo counts the rows before the window.
// The buffered cursor is the default because it runs the SQL once, as written: the keyed one is
// for large ordered results whose SQL reads the same rows each time it runs, chosen knowingly.
// On the buffered cursor too, text searched without case in a column of UNICODE_CI or
// UNICODE_CI_AI, and text searched by case in one of UNICODE, compares as the engine's
// collation does (Locate's equal and, for the last located field, STARTING WITH; the nearest
// search's order), through a collator of the same version as the engine's (one of another
// version leaves such text to the platform's comparison).
class QV_IB_EXPORT TIBQuery : public TIBStatementDataSet {
  QV_CLASS(TIBQuery)
public:
  explicit TIBQuery(vcl::TComponent* Owner);
  ~TIBQuery() override;

  // The statement's text. Setting closes and unprepares the query and makes its parameters
  // anew from the ":NAME" places (outside string literals, quoted identifiers and comments),
  // keeping the values of names that stay.
  const std::string& SQL() const noexcept { return SQL_; }
  void SetSQL(const std::string& Value);
  // When false, the SQL goes to the engine as written and has no parameters (for EXECUTE BLOCK
  // bodies, whose ":name" are the block's own variables). True by default.
  bool ParamCheck() const noexcept { return ParamCheck_; }
  void SetParamCheck(bool Value);

  TIBParams& Params() noexcept { return Params_; }
  // The parameter called Name (ASCII case ignored); raises db::EDatabaseError naming it and the
  // query when there is none.
  TIBParam& ParamByName(std::string_view Name);

  // Prepares the statement now (Open and ExecSQL prepare it when needed). Raises as Open.
  void Prepare();
  // Runs the statement without opening the query: for INSERT, UPDATE, DELETE, DDL and
  // EXECUTE PROCEDURE. The query is closed first. Raises db::EDatabaseError when there is no
  // database, transaction or SQL, EIBInterBaseError when the engine refuses.
  void ExecSQL();
  // Rows the last ExecSQL inserted, updated or deleted; -1 before any.
  int64_t RowsAffected() const noexcept { return RowsAffected_; }

protected:
  // Opens as TIBStatementDataSet does; where the SQL ends with an ORDER BY of plain column names
  // (TrailingOrderBy), the rows are known to be in the order of its leading columns of the
  // types the engine orders as the platform compares, so that a Locate on them searches the
  // buffer by halves. In the keyed mode, where the query may be keyed (see above), the cursor
  // goes on with the window from the first row.
  void OpenCursor() override;
  // Open raises db::EDatabaseError naming the query when the statement gives no rows (use
  // ExecSQL) and as ExecSQL otherwise.
  std::string StatementText() override;
  void BindParams(client::TStatement& Statement) override;

private:
  // Rebuilds EngineSql_, Places_ and Params_ from SQL_.
  void ParseParams();
  // The parameters' values, one per '?' of EngineSql_.
  std::vector<rtl::Variant> PlaceValues() const;
  // Makes the open query keyed on Order, its SQL's trailing ORDER BY (not empty), where it may
  // be (see above).
  void OpenKeyed(const std::vector<TIBOrderColumn>& Order);

  std::string SQL_;           // as the program wrote it
  std::string EngineSql_;     // what the engine prepares: ":NAME" places made '?'
  std::vector<int> Places_;   // for each '?' of EngineSql_, the index of its parameter
  TIBParams Params_;          // the named parameters
  bool ParamCheck_ = true;    // parameters are read from SQL_
  int64_t RowsAffected_ = -1; // of the last ExecSQL
};

} // namespace ib
