// The ODBC driver manager (unixODBC's libodbc), loaded when the first ODBC connection opens
// instead of with the library, as libpq is (see postgres/LibPq.h): a process that never names
// the provider never loads the driver manager, nor any driver.
//
// How: a table of the driver manager's functions the provider calls, typed from its own header
// (so a call through it is checked exactly as a direct call would be), resolved once from
// "libodbc.so.2" with the loader's usual search; the library stays loaded for the life of the
// process (drivers it loaded keep process-wide state).
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace ado::odbc {

// Every driver manager function the provider calls. A new call is added here first.
#define QV_LIBODBC_FUNCTIONS(X)                                                                    \
  X(SQLAllocHandle)                                                                                \
  X(SQLBindParameter)                                                                              \
  X(SQLColumns)                                                                                    \
  X(SQLDescribeCol)                                                                                \
  X(SQLDescribeParam)                                                                              \
  X(SQLDisconnect)                                                                                 \
  X(SQLDriverConnect)                                                                              \
  X(SQLEndTran)                                                                                    \
  X(SQLExecDirect)                                                                                 \
  X(SQLExecute)                                                                                    \
  X(SQLFetch)                                                                                      \
  X(SQLFreeHandle)                                                                                 \
  X(SQLFreeStmt)                                                                                   \
  X(SQLGetData)                                                                                    \
  X(SQLGetDiagRec)                                                                                 \
  X(SQLGetInfo)                                                                                    \
  X(SQLMoreResults)                                                                                \
  X(SQLNumParams)                                                                                  \
  X(SQLNumResultCols)                                                                              \
  X(SQLPrepare)                                                                                    \
  X(SQLPrimaryKeys)                                                                                \
  X(SQLRowCount)                                                                                   \
  X(SQLSetConnectAttr)                                                                             \
  X(SQLSetEnvAttr)                                                                                 \
  X(SQLStatistics)                                                                                 \
  X(SQLTables)

struct TLibOdbc {
#define QV_LIBODBC_POINTER(Name) decltype(&::Name) Name = nullptr;
  QV_LIBODBC_FUNCTIONS(QV_LIBODBC_POINTER)
#undef QV_LIBODBC_POINTER
};

// The table, loading the driver manager on the first call (thread-safe). Raises EADOError
// (SQLSTATE 08001) naming the library and the loader's reason when it cannot be loaded or lacks
// a function; a later call tries again.
const TLibOdbc& LibOdbc();

} // namespace ado::odbc
