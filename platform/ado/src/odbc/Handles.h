// RAII guards for the driver manager's handles: TStatement owns one statement handle,
// TConnection an environment and one connection on it, with the few calls the provider makes
// through them. Nothing outside this folder sees an ODBC handle.
//
// Every statement goes to the driver with its values bound as parameters (SQLBindParameter);
// no value is ever written into SQL text. Statements the provider runs again and again (a
// cursor's lookups) are prepared once per connection and run again with new values, so that
// the driver and its database parse and plan them once.
#pragma once

#include "odbc/Values.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ado::odbc {

class TConnection;

// One statement handle of a connection, freed with its guard.
class TStatement {
public:
  explicit TStatement(TConnection& Connection);
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  ~TStatement();

  // Prepares Sql (one statement, "?" for each parameter). Raises EADOError with Context.
  void Prepare(std::string_view Sql, std::string_view Context);
  int ParameterCount() const noexcept { return Parameters_; }
  // The SQL type of parameter Param (from 1) where the driver can tell it; false otherwise.
  bool ParameterType(int Param, TSqlType& Out) const noexcept;
  int ColumnCount() const noexcept { return static_cast<int>(Columns_.size()); }
  const std::string& ColumnName(int Column) const { return Columns_.at(size_t(Column)).Name; }
  const TSqlType& ColumnType(int Column) const { return Columns_.at(size_t(Column)).Type; }

  // Runs the prepared statement with Values bound to its parameters in order (they must live
  // until the rows are read). Raises EADOError with Context.
  void Execute(std::span<const TValue> Values, std::string_view Context);
  // Runs Sql once, without parameters (the columns are described afterwards).
  void ExecuteDirect(std::string_view Sql, std::string_view Context);
  // Runs Call on the handle (a catalog function) and describes its result. Raises EADOError with
  // Context when Call fails.
  void Run(const std::function<SQLRETURN(void* Stmt)>& Call, std::string_view Context);
  // Moves to the next row of the result; false after the last one.
  bool Fetch(std::string_view Context);
  // Reads column Column (from 0) of the current row, in the class its type reads as.
  void Get(int Column, TValue& Out, std::string_view Context);
  // Column Column of the current row as text (an integer in decimal; empty for NULL), or as an
  // integer (Null for NULL).
  std::string TextAt(int Column, std::string_view Context);
  int64_t IntegerAt(int Column, int64_t Null, std::string_view Context);
  // The number of rows the statement changed (0 where the driver says none).
  int64_t ChangedRows();
  // Ends the result, so that the statement runs again.
  void Close() noexcept;

  void* Handle() const noexcept { return Stmt_; }

private:
  struct TColumn {
    std::string Name;
    TSqlType Type;
  };
  void Describe(std::string_view Context);
  [[noreturn]] void Raise(std::string_view Context) const;

  TConnection& Connection_;
  void* Stmt_ = nullptr;
  int Parameters_ = 0;
  std::vector<TColumn> Columns_;
  std::vector<SQLLEN> Lengths_; // one per bound parameter
};

// What the database says of its SQL, asked once when the connection opens.
struct TDialect {
  std::string Quote = "\""; // what quotes an identifier (empty: none)
  bool NullsHigh = true;    // NULL sorts as the largest value (else as the smallest)
  std::string Escape;       // what escapes '_' and '%' in a catalog function's pattern
  std::string Database;     // the driver's name of the database ("PostgreSQL", "SQLite", ...)
};

// An environment and one open connection, finished with its guard.
class TConnection {
public:
  // Connects with ConnectString through the driver manager, without prompting. Raises EADOError
  // naming Description (never a piece of Secrets, which are cut out of the driver's text) when
  // the driver cannot be loaded or refuses; nothing stays open then.
  TConnection(const std::string& ConnectString, std::string Description,
              std::vector<std::string> Secrets);
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection();

  void* Handle() const noexcept { return Dbc_; }
  // "[DSN=name]", "[Driver=...;Database=...]", for messages; never a secret.
  const std::string& Describe() const noexcept { return Description_; }
  const std::vector<std::string>& Secrets() const noexcept { return Secrets_; }
  const TDialect& Dialect() const noexcept { return Dialect_; }
  // Name as an identifier of the database's SQL: in its quotes, each quote inside doubled.
  std::string QuoteIdentifier(std::string_view Name) const;

  // Runs each statement of Statements (no parameters), discarding rows. Raises EADOError with
  // Context; the statements before a failing one stay done unless a transaction holds them.
  void Execute(std::span<const std::string> Statements, std::string_view Context);
  // The statement Sql prepared once on this connection (prepared at its first use). Raises
  // EADOError with Context.
  TStatement& Prepared(const std::string& Sql, std::string_view Context);

  // Transactions: autocommit ends at BeginTrans and comes back at the end of each.
  void BeginTrans();
  void EndTrans(bool Commit);
  bool InTransaction() const noexcept { return InTransaction_; }

private:
  std::string InfoText(unsigned short Info) const;
  void SetAutoCommit(bool On);

  void* Env_ = nullptr;
  void* Dbc_ = nullptr;
  bool Connected_ = false;
  bool InTransaction_ = false;
  std::string Description_;
  std::vector<std::string> Secrets_;
  TDialect Dialect_;
  std::unordered_map<std::string, std::unique_ptr<TStatement>> Prepared_; // by SQL
};

} // namespace ado::odbc
