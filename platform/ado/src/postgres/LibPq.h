// libpq, loaded when the first PostgreSQL connection opens instead of with the library.
//
// Why: libpq brings about twenty libraries of its own (TLS, Kerberos, LDAP, SASL), and a
// process that links it pays for their loading and relocation at every start, about 6 ms on
// this class of machine, whether or not it ever talks to a server. The SQLite provider, the
// default, needs none of them; so the library does not link libpq, and this folder reaches it
// through a table of its functions resolved once, at the first PostgreSQL open.
//
// How: the table holds a pointer per libpq function the provider calls, typed from libpq's own
// header (so a call through it is checked exactly as a direct call would be). The library
// "libpq.so.5" (its soname since PostgreSQL 8.4) is opened with the loader's usual search, and
// stays loaded for the life of the process (libpq keeps process-wide state, and unloading a
// TLS library under a running process is unsafe).
//
// Cost: one indirect call per libpq call; the loading itself only on the first open.
#pragma once

#include <libpq-fe.h>

namespace ado::postgres {

// Every libpq function the provider calls. A new call is added here first.
#define QV_LIBPQ_FUNCTIONS(X)                                                                      \
  X(PQclear)                                                                                       \
  X(PQcmdTuples)                                                                                   \
  X(PQconnectdbParams)                                                                             \
  X(PQerrorMessage)                                                                                \
  X(PQexec)                                                                                        \
  X(PQexecParams)                                                                                  \
  X(PQexecPrepared)                                                                                \
  X(PQfinish)                                                                                      \
  X(PQfmod)                                                                                        \
  X(PQenterPipelineMode)                                                                           \
  X(PQexitPipelineMode)                                                                            \
  X(PQfname)                                                                                       \
  X(PQftype)                                                                                       \
  X(PQgetResult)                                                                                   \
  X(PQgetisnull)                                                                                   \
  X(PQgetlength)                                                                                   \
  X(PQgetvalue)                                                                                    \
  X(PQnfields)                                                                                     \
  X(PQnparams)                                                                                     \
  X(PQntuples)                                                                                     \
  X(PQparamtype)                                                                                   \
  X(PQpipelineSync)                                                                                \
  X(PQresultErrorField)                                                                            \
  X(PQresultErrorMessage)                                                                          \
  X(PQresultStatus)                                                                                \
  X(PQsendDescribePrepared)                                                                        \
  X(PQsendPrepare)                                                                                 \
  X(PQsendQueryParams)                                                                             \
  X(PQsendQueryPrepared)                                                                           \
  X(PQstatus)                                                                                      \
  X(PQtransactionStatus)

struct TLibPq {
#define QV_LIBPQ_POINTER(Name) decltype(&::Name) Name = nullptr;
  QV_LIBPQ_FUNCTIONS(QV_LIBPQ_POINTER)
#undef QV_LIBPQ_POINTER
};

// The table, loading libpq on the first call (thread-safe). Raises EADOError (SQLSTATE 08001)
// naming the library and the loader's reason when libpq cannot be loaded or lacks a function;
// a later call tries again.
const TLibPq& LibPq();

} // namespace ado::postgres
