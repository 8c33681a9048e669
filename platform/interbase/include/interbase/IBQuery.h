// The InterBase family's data sets over statements: TIBStatementDataSet runs one SELECT of a
// TIBDatabase in a TIBTransaction and fills the buffer of TIBCustomDataSet from its cursor, a
// batch at a time as the cursor moves; TIBQuery runs the SQL it is given, with parameters bound
// by name (":NAME"), and ExecSQL for statements without rows.
#pragma once

#include "interbase_export.h"

#include "interbase/IBCustomDataSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ib {

namespace client {
class TStatement;
}

class TIBDatabase;
class TIBTransaction;

// One field of a nearest search, in the order of the data set's current index.
struct TNearestKey {
  const db::TField* Field; // the index field
  rtl::Variant Key;        // the wanted value, as typed (converted to the field's type)
  bool CaseInsensitive;    // text compares by case folding
  bool Descending;         // the index orders the field from high to low
};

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

  // The nearest search answered by the engine: goes to the first record, in the data set's
  // order, whose leading fields are not below Keys as db::TNearestMatcher compares them, or to
  // the last record when every record is below them; answers true. Answers false and moves
  // nothing where the engine cannot answer as the platform compares (no keyed cursor, fields
  // that are not the leading fields of the order, a collation that orders otherwise), so that
  // the caller scans. Raises rtl::EConvertError for a key its field cannot hold, as the scan
  // does. The default answers false.
  virtual bool LocateNearest(const std::vector<TNearestKey>& Keys);

protected:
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

  // Executes StatementText() again on the open data set (a text of the same columns, say with
  // other bounds), binding the parameters anew, and restarts the buffer on its cursor. Raises
  // as OpenCursor; the data set then has no rows until it is opened again.
  void ReopenCursor();

  // True for the field types whose values the engine orders as db::CompareValues does (Null
  // first): numbers, dates and times. Text it orders by its collation, padded.
  static bool EngineOrdersAsThePlatform(db::TFieldType Type) noexcept;
  // The order the rows of the statement described are in when the engine sorts them by
  // Columns: the leading columns that are fields of the engine-ordered types, each a table's
  // column under its own name that no other field takes as an alias. Empty when not prepared.
  std::vector<TOrderKey> OrderOfColumns(const std::vector<TIBOrderColumn>& Columns) const;

  // ---- TIBCustomDataSet's hooks: execute and describe, close, fetch a batch
  void OpenCursor() override;
  void CloseCursor() override;
  bool FetchRows(size_t MaxRows) override;

private:
  friend class TIBDatabase;
  friend class TIBTransaction;

  // The database or transaction is going away: close, drop the statement, forget it.
  void DatabaseGone() noexcept;
  void TransactionGone(TIBTransaction* Gone) noexcept;
  // Leaves PreparedIn_ (and its user list when it is not also Transaction_).
  void ForgetPreparedIn() noexcept;

  TIBDatabase* Database_ = nullptr;               // where statements run; not owned
  TIBTransaction* Transaction_ = nullptr;         // named transaction, or null; not owned
  TIBTransaction* PreparedIn_ = nullptr;          // the transaction Statement_ belongs to
  std::unique_ptr<client::TStatement> Statement_; // the prepared statement, or null
  std::string PreparedSql_;                       // the text Statement_ was prepared from
  std::vector<rtl::Variant> Row_;                 // one fetched row, reused batch after batch
  struct TPaddedColumn {
    size_t Index;   // a CHAR column of a character set of several bytes per character
    int Characters; // its declared length
  };
  std::vector<TPaddedColumn> PaddedColumns_; // whose engine pad goes beyond their length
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
  // buffer by halves.
  void OpenCursor() override;
  // Open raises db::EDatabaseError naming the query when the statement gives no rows (use
  // ExecSQL) and as ExecSQL otherwise.
  std::string StatementText() override;
  void BindParams(client::TStatement& Statement) override;

private:
  // Rebuilds EngineSql_, Places_ and Params_ from SQL_.
  void ParseParams();

  std::string SQL_;           // as the program wrote it
  std::string EngineSql_;     // what the engine prepares: ":NAME" places made '?'
  std::vector<int> Places_;   // for each '?' of EngineSql_, the index of its parameter
  TIBParams Params_;          // the named parameters
  bool ParamCheck_ = true;    // parameters are read from SQL_
  int64_t RowsAffected_ = -1; // of the last ExecSQL
};

} // namespace ib
