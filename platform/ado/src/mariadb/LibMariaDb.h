// The MariaDB client library, loaded when the first MariaDB connection opens instead of with
// the library, as libpq is (see postgres/LibPq.h): a process that never names the provider
// never loads it and its TLS libraries.
//
// How: a table of the client library's functions the provider calls, typed from its own header,
// resolved once from "libmariadb.so.3" with the loader's usual search; the library stays loaded
// for the life of the process.
#pragma once

#include <mysql.h>

namespace ado::mariadb {

// Every client function the provider calls. A new call is added here first.
#define QV_LIBMARIADB_FUNCTIONS(X)                                                                 \
  X(mariadb_stmt_execute_direct)                                                                   \
  X(mysql_close)                                                                                   \
  X(mysql_errno)                                                                                   \
  X(mysql_error)                                                                                   \
  X(mysql_fetch_fields)                                                                            \
  X(mysql_fetch_row)                                                                               \
  X(mysql_free_result)                                                                             \
  X(mysql_init)                                                                                    \
  X(mysql_more_results)                                                                            \
  X(mysql_next_result)                                                                             \
  X(mysql_num_fields)                                                                              \
  X(mysql_options)                                                                                 \
  X(mysql_real_connect)                                                                            \
  X(mysql_real_query)                                                                              \
  X(mysql_sqlstate)                                                                                \
  X(mysql_stmt_affected_rows)                                                                      \
  X(mysql_stmt_attr_set)                                                                           \
  X(mysql_stmt_bind_param)                                                                         \
  X(mysql_stmt_bind_result)                                                                        \
  X(mysql_stmt_close)                                                                              \
  X(mysql_stmt_errno)                                                                              \
  X(mysql_stmt_error)                                                                              \
  X(mysql_stmt_execute)                                                                            \
  X(mysql_stmt_fetch)                                                                              \
  X(mysql_stmt_fetch_column)                                                                       \
  X(mysql_stmt_field_count)                                                                        \
  X(mysql_stmt_free_result)                                                                        \
  X(mysql_stmt_init)                                                                               \
  X(mysql_stmt_param_count)                                                                        \
  X(mysql_stmt_prepare)                                                                            \
  X(mysql_stmt_result_metadata)                                                                    \
  X(mysql_stmt_sqlstate)                                                                           \
  X(mysql_stmt_store_result)                                                                       \
  X(mysql_store_result)                                                                            \
  X(mysql_warning_count)

struct TLibMariaDb {
#define QV_LIBMARIADB_POINTER(Name) decltype(&::Name) Name = nullptr;
  QV_LIBMARIADB_FUNCTIONS(QV_LIBMARIADB_POINTER)
#undef QV_LIBMARIADB_POINTER
};

// The table, loading the client library on the first call (thread-safe). Raises EADOError
// (SQLSTATE 08001) naming the library and the loader's reason when it cannot be loaded or lacks
// a function; a later call tries again.
const TLibMariaDb& LibMariaDb();

} // namespace ado::mariadb
