#include "odbc/Handles.h"

#include "odbc/Error.h"
#include "odbc/LibOdbc.h"

#include <quorvel/rtl/ScopeGuard.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <list>

namespace ado::odbc {

namespace {

SQLCHAR* Text(std::string_view Sql) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.data()));
}

// The C type a value of Class travels in.
SQLSMALLINT CType(TValue::TClass Class) noexcept {
  switch (Class) {
  case TValue::TClass::Integer:
    return SQL_C_SBIGINT;
  case TValue::TClass::Float:
    return SQL_C_DOUBLE;
  case TValue::TClass::Binary:
    return SQL_C_BINARY;
  case TValue::TClass::Date:
    return SQL_C_TYPE_DATE;
  case TValue::TClass::Timestamp:
    return SQL_C_TYPE_TIMESTAMP;
  default:
    return SQL_C_CHAR;
  }
}

// The column size and decimal digits of a decimal's text: its digits, and those after the point.
void DecimalShape(const std::string& Text, SQLULEN& Size, SQLSMALLINT& Digits) {
  size_t digits = 0, scale = 0;
  bool fraction = false;
  for (const char c : Text) {
    if (c == '.')
      fraction = true;
    else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
      scale += fraction ? 1 : 0;
    }
  }
  Size = std::max<size_t>(digits, 1);
  Digits = static_cast<SQLSMALLINT>(scale);
}

} // namespace

// ---- TStatement

TStatement::TStatement(TConnection& Connection) : Connection_(Connection) {
  SQLHANDLE stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(LibOdbc().SQLAllocHandle(SQL_HANDLE_STMT, Connection.Handle(), &stmt)))
    RaiseEngineError(SQL_HANDLE_DBC, Connection.Handle(),
                     "Making a statement on database " + Connection.Describe(),
                     Connection.Secrets());
  Stmt_ = stmt;
}

TStatement::~TStatement() {
  LibOdbc().SQLFreeHandle(SQL_HANDLE_STMT, Stmt_);
}

void TStatement::Raise(std::string_view Context) const {
  RaiseEngineError(SQL_HANDLE_STMT, Stmt_, Context, Connection_.Secrets());
}

void TStatement::Prepare(std::string_view Sql, std::string_view Context) {
  if (!SQL_SUCCEEDED(LibOdbc().SQLPrepare(Stmt_, Text(Sql), static_cast<SQLINTEGER>(Sql.size()))))
    Raise(Context);
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(LibOdbc().SQLNumParams(Stmt_, &count)))
    Raise(Context);
  Parameters_ = count;
  Describe(Context);
}

bool TStatement::ParameterType(int Param, TSqlType& Out) const noexcept {
  SQLSMALLINT type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (!SQL_SUCCEEDED(LibOdbc().SQLDescribeParam(Stmt_, static_cast<SQLUSMALLINT>(Param), &type,
                                                &size, &digits, &nullable)) ||
      type == SQL_UNKNOWN_TYPE)
    return false;
  Out = {type, size, digits};
  return true;
}

void TStatement::Describe(std::string_view Context) {
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(LibOdbc().SQLNumResultCols(Stmt_, &count)))
    Raise(Context);
  Columns_.clear();
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
    SQLCHAR name[512] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(LibOdbc().SQLDescribeCol(Stmt_, c, name, sizeof name, &nameLength, &type,
                                                &size, &digits, &nullable)))
      Raise(Context);
    Columns_.push_back({reinterpret_cast<const char*>(name), {type, size, digits}});
  }
}

void TStatement::Execute(std::span<const TValue> Values, std::string_view Context) {
  Lengths_.assign(Values.size(), 0);
  std::list<std::string> times; // the text of each time, until the statement has run
  for (size_t i = 0; i < Values.size(); ++i) {
    const TValue& v = Values[i];
    TSqlType sql = v.Sql;
    void* data = nullptr;
    SQLLEN& length = Lengths_[i];
    switch (v.Class) {
    case TValue::TClass::Null:
      length = SQL_NULL_DATA;
      break;
    case TValue::TClass::Integer:
      data = const_cast<int64_t*>(&v.Integer);
      break;
    case TValue::TClass::Float:
      data = const_cast<double*>(&v.Float);
      break;
    case TValue::TClass::Text:
    case TValue::TClass::Binary:
      data = const_cast<char*>(v.Bytes.data());
      length = static_cast<SQLLEN>(v.Bytes.size());
      if (sql.Type == SQL_DECIMAL || sql.Type == SQL_NUMERIC)
        DecimalShape(v.Bytes, sql.Size, sql.Digits);
      else
        sql.Size = std::max<SQLULEN>(v.Bytes.size(), 1);
      break;
    case TValue::TClass::Date:
      data = const_cast<SQL_DATE_STRUCT*>(&v.Date);
      break;
    case TValue::TClass::Time:
      // As text: ODBC's time structure has no fraction of a second.
      times.push_back(TimeText(v));
      data = times.back().data();
      length = static_cast<SQLLEN>(times.back().size());
      break;
    case TValue::TClass::Timestamp:
      data = const_cast<SQL_TIMESTAMP_STRUCT*>(&v.Stamp);
      break;
    }
    if (v.Class == TValue::TClass::Null && sql.Size == 0)
      sql.Size = 1;
    if (!SQL_SUCCEEDED(LibOdbc().SQLBindParameter(
            Stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, CType(v.Class), sql.Type,
            sql.Size, sql.Digits, data, length > 0 ? length : 0, &length)))
      Raise(Context);
  }
  const SQLRETURN rc = LibOdbc().SQLExecute(Stmt_);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    Raise(Context);
}

void TStatement::ExecuteDirect(std::string_view Sql, std::string_view Context) {
  Run(
      [&](void* Stmt) {
        return LibOdbc().SQLExecDirect(Stmt, Text(Sql), static_cast<SQLINTEGER>(Sql.size()));
      },
      Context);
}

void TStatement::Run(const std::function<SQLRETURN(void* Stmt)>& Call, std::string_view Context) {
  const SQLRETURN rc = Call(Stmt_);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    Raise(Context);
  Describe(Context);
}

std::string TStatement::TextAt(int Column, std::string_view Context) {
  TValue value;
  Get(Column, value, Context);
  if (value.Class == TValue::TClass::Integer)
    return std::to_string(value.Integer);
  return value.Bytes;
}

int64_t TStatement::IntegerAt(int Column, int64_t Null, std::string_view Context) {
  TValue value;
  Get(Column, value, Context);
  if (value.Class == TValue::TClass::Integer)
    return value.Integer;
  if (value.Class == TValue::TClass::Null)
    return Null;
  return std::strtoll(value.Bytes.c_str(), nullptr, 10);
}

bool TStatement::Fetch(std::string_view Context) {
  const SQLRETURN rc = LibOdbc().SQLFetch(Stmt_);
  if (rc == SQL_NO_DATA)
    return false;
  if (!SQL_SUCCEEDED(rc))
    Raise(Context);
  return true;
}

void TStatement::Get(int Column, TValue& Out, std::string_view Context) {
  const TSqlType& type = Columns_.at(static_cast<size_t>(Column)).Type;
  const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(Column + 1);
  Out.Class = ReadClass(type.Type);
  Out.Sql = type;
  SQLLEN length = 0;
  SQLRETURN rc = SQL_SUCCESS;
  const auto get = [&](SQLSMALLINT C, void* Data, SQLLEN Size) {
    rc = LibOdbc().SQLGetData(Stmt_, number, C, Data, Size, &length);
    if (!SQL_SUCCEEDED(rc))
      Raise(Context);
  };
  switch (Out.Class) {
  case TValue::TClass::Integer:
    get(SQL_C_SBIGINT, &Out.Integer, 0);
    break;
  case TValue::TClass::Float:
    get(SQL_C_DOUBLE, &Out.Float, 0);
    break;
  case TValue::TClass::Date:
    get(SQL_C_TYPE_DATE, &Out.Date, 0);
    break;
  case TValue::TClass::Time: {
    // As text, which keeps the fraction of a second the time structure has no room for.
    char text[64] = {};
    get(SQL_C_CHAR, text, sizeof text);
    if (length != SQL_NULL_DATA && !ParseTime(text, Out)) {
      Out.Class = TValue::TClass::Text;
      Out.Bytes = text;
    }
    break;
  }
  case TValue::TClass::Timestamp:
    get(SQL_C_TYPE_TIMESTAMP, &Out.Stamp, 0);
    break;
  default: {
    // Text or bytes, in pieces until the driver has no more: each piece of text ends with a
    // NUL the driver adds, which is not part of the value.
    const bool text = Out.Class == TValue::TClass::Text;
    const SQLSMALLINT c = text ? SQL_C_CHAR : SQL_C_BINARY;
    Out.Bytes.clear();
    char piece[4096];
    for (;;) {
      rc = LibOdbc().SQLGetData(Stmt_, number, c, piece, sizeof piece, &length);
      if (rc == SQL_NO_DATA)
        break;
      if (!SQL_SUCCEEDED(rc))
        Raise(Context);
      if (length == SQL_NULL_DATA)
        break;
      const size_t room = sizeof piece - (text ? 1 : 0);
      const size_t got = length == SQL_NO_TOTAL || static_cast<size_t>(length) > room
                             ? room
                             : static_cast<size_t>(length);
      Out.Bytes.append(piece, got);
      if (rc == SQL_SUCCESS)
        break;
    }
    break;
  }
  }
  if (length == SQL_NULL_DATA)
    Out.Class = TValue::TClass::Null;
}

int64_t TStatement::ChangedRows() {
  SQLLEN rows = 0;
  if (!SQL_SUCCEEDED(LibOdbc().SQLRowCount(Stmt_, &rows)) || rows < 0)
    return 0;
  return rows;
}

void TStatement::Close() noexcept {
  LibOdbc().SQLFreeStmt(Stmt_, SQL_CLOSE);
  LibOdbc().SQLFreeStmt(Stmt_, SQL_RESET_PARAMS);
}

// ---- TConnection

TConnection::TConnection(const std::string& ConnectString, std::string Description,
                         std::vector<std::string> Secrets)
    : Description_(std::move(Description)), Secrets_(std::move(Secrets)) {
  const std::string context = "Connecting to database " + Description_;
  auto undo = rtl::TScopeExit([this]() noexcept {
    if (Dbc_ != nullptr)
      LibOdbc().SQLFreeHandle(SQL_HANDLE_DBC, Dbc_);
    if (Env_ != nullptr)
      LibOdbc().SQLFreeHandle(SQL_HANDLE_ENV, Env_);
  });
  SQLHANDLE env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(LibOdbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    RaiseEngineError(SQL_HANDLE_ENV, nullptr, context);
  Env_ = env;
  if (!SQL_SUCCEEDED(LibOdbc().SQLSetEnvAttr(Env_, SQL_ATTR_ODBC_VERSION,
                                             reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
    RaiseEngineError(SQL_HANDLE_ENV, Env_, context);
  SQLHANDLE dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(LibOdbc().SQLAllocHandle(SQL_HANDLE_DBC, Env_, &dbc)))
    RaiseEngineError(SQL_HANDLE_ENV, Env_, context);
  Dbc_ = dbc;
  SQLSMALLINT outLength = 0;
  if (!SQL_SUCCEEDED(LibOdbc().SQLDriverConnect(Dbc_, nullptr, Text(ConnectString),
                                                static_cast<SQLSMALLINT>(ConnectString.size()),
                                                nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT)))
    RaiseEngineError(SQL_HANDLE_DBC, Dbc_, context, Secrets_);
  Connected_ = true;
  undo.Release();
  Dialect_.Quote = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  if (Dialect_.Quote == " ")
    Dialect_.Quote.clear();
  Dialect_.Escape = InfoText(SQL_SEARCH_PATTERN_ESCAPE);
  Dialect_.Database = InfoText(SQL_DBMS_NAME);
  SQLUSMALLINT collation = SQL_NC_HIGH;
  if (SQL_SUCCEEDED(
          LibOdbc().SQLGetInfo(Dbc_, SQL_NULL_COLLATION, &collation, sizeof collation, nullptr)))
    Dialect_.NullsHigh = collation == SQL_NC_HIGH || collation == SQL_NC_END;
}

TConnection::~TConnection() {
  Prepared_.clear();
  if (InTransaction_)
    LibOdbc().SQLEndTran(SQL_HANDLE_DBC, Dbc_, SQL_ROLLBACK);
  if (Connected_)
    LibOdbc().SQLDisconnect(Dbc_);
  LibOdbc().SQLFreeHandle(SQL_HANDLE_DBC, Dbc_);
  LibOdbc().SQLFreeHandle(SQL_HANDLE_ENV, Env_);
}

std::string TConnection::InfoText(unsigned short Info) const {
  SQLCHAR text[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(LibOdbc().SQLGetInfo(Dbc_, Info, text, sizeof text, &length)))
    return {};
  return reinterpret_cast<const char*>(text);
}

std::string TConnection::QuoteIdentifier(std::string_view Name) const {
  const std::string& q = Dialect_.Quote;
  if (q.empty())
    return std::string(Name);
  std::string out = q;
  for (size_t i = 0; i < Name.size(); ++i) {
    if (Name.substr(i, q.size()) == q)
      out += q;
    out.push_back(Name[i]);
  }
  return out + q;
}

void TConnection::Execute(std::span<const std::string> Statements, std::string_view Context) {
  TStatement statement(*this);
  for (const std::string& sql : Statements) {
    statement.ExecuteDirect(sql, Context);
    while (SQL_SUCCEEDED(LibOdbc().SQLMoreResults(statement.Handle())))
      ;
    statement.Close();
  }
}

TStatement& TConnection::Prepared(const std::string& Sql, std::string_view Context) {
  auto found = Prepared_.find(Sql);
  if (found != Prepared_.end())
    return *found->second;
  auto statement = std::make_unique<TStatement>(*this);
  statement->Prepare(Sql, Context);
  return *Prepared_.emplace(Sql, std::move(statement)).first->second;
}

void TConnection::SetAutoCommit(bool On) {
  if (!SQL_SUCCEEDED(LibOdbc().SQLSetConnectAttr(
          Dbc_, SQL_ATTR_AUTOCOMMIT,
          reinterpret_cast<SQLPOINTER>(On ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0)))
    RaiseEngineError(SQL_HANDLE_DBC, Dbc_,
                     std::string(On ? "Ending" : "Beginning") + " a transaction on database " +
                         Description_,
                     Secrets_);
}

void TConnection::BeginTrans() {
  SetAutoCommit(false);
  InTransaction_ = true;
}

void TConnection::EndTrans(bool Commit) {
  const std::string context = std::string(Commit ? "Committing" : "Rolling back") +
                              " the transaction on database " + Description_;
  if (!SQL_SUCCEEDED(
          LibOdbc().SQLEndTran(SQL_HANDLE_DBC, Dbc_, Commit ? SQL_COMMIT : SQL_ROLLBACK)))
    RaiseEngineError(SQL_HANDLE_DBC, Dbc_, context, Secrets_);
  InTransaction_ = false;
  SetAutoCommit(true);
}

} // namespace ado::odbc
