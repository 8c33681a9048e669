// ADO keyed search through ODBC beside its floor, on the PostgreSQL benchmarks' cluster and
// tables (PgCorpus.h) through Debian's PostgreSQL driver, named in the tests' private driver
// list. AdoOdbcFindKey searches as the suite does: through the ADO find index of a find panel,
// on a TADOTable of the ODBC provider with a server cursor opened table-direct on the index
// (FindKey seeks soFirstEQ: one prepared SELECT ... WHERE k = ? ORDER BY k, id LIMIT 1 per
// search, the row read into the data set's fields). OdbcSeekFloor makes the same lookups as one
// statement prepared through ODBC on a connection made with the same string, the key bound,
// executed and the row's values read: the least an ODBC client of the server pays per lookup.
#include "AdoSearch.h"
#include "KeyProbes.h"
#include "PgCorpus.h"
#include "support/OdbcDrivers.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace {

using qvbench::PgSetup;
using qvbench::TPgCorpus;

// The family's ODBC connection string of the cluster's test database.
std::string ConnectionString(const qvtest::TPostgresCluster& Cluster) {
  return qvtest::OdbcPostgresConnectionString(Cluster);
}

void AdoOdbcFindKey(benchmark::State& State) {
  qvtest::TPostgresCluster* cluster = nullptr;
  const TPgCorpus* corpus = PgSetup(State, cluster);
  if (corpus != nullptr)
    qvbench::AdoFindKeys(State, ConnectionString(*cluster), corpus->Table, corpus->Index,
                         corpus->Keys);
}

void OdbcSeekFloor(benchmark::State& State) {
  qvtest::TPostgresCluster* cluster = nullptr;
  const TPgCorpus* corpus = PgSetup(State, cluster);
  if (corpus == nullptr)
    return;
  const TPgCorpus& c = *corpus;
  // The same string as the ADO case's, without the family's Provider key.
  std::string text = ConnectionString(*cluster);
  text.erase(0, text.find(';') + 1);
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  const SQLRETURN connected =
      SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                       nullptr, SQL_DRIVER_NOPROMPT);
  const std::string sql = "SELECT id, k, v FROM " + c.Table + " WHERE k = ? ORDER BY k, id LIMIT 1";
  if (!SQL_SUCCEEDED(connected) || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)) ||
      !SQL_SUCCEEDED(
          SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
    State.SkipWithError("the PostgreSQL driver did not connect or prepare");
  } else {
    char key[32] = {};
    SQLLEN keyLength = 0;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof key - 1, 0, key,
                     sizeof key, &keyLength);
    size_t bytes = 0;
    const size_t found = qvbench::SearchProbes(State, c.Probes, [&](const std::string& Probe) {
      Probe.copy(key, sizeof key - 1);
      keyLength = static_cast<SQLLEN>(Probe.size());
      SQLExecute(stmt);
      const bool one = SQL_SUCCEEDED(SQLFetch(stmt));
      if (one) {
        SQLBIGINT id = 0, v = 0;
        char k[32] = {};
        SQLLEN length = 0;
        SQLGetData(stmt, 1, SQL_C_SBIGINT, &id, 0, &length);
        SQLGetData(stmt, 2, SQL_C_CHAR, k, sizeof k, &length);
        SQLGetData(stmt, 3, SQL_C_SBIGINT, &v, 0, &length);
        bytes += static_cast<size_t>(length > 0 ? length : 0) + sizeof id + sizeof v;
      }
      SQLFreeStmt(stmt, SQL_CLOSE);
      return one;
    });
    benchmark::DoNotOptimize(bytes);
    State.counters["found_share"] = static_cast<double>(found) / State.iterations();
  }
  if (stmt != SQL_NULL_HSTMT)
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  if (SQL_SUCCEEDED(connected))
    SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

BENCHMARK(OdbcSeekFloor)->Arg(1000)->Arg(1000000);
BENCHMARK(AdoOdbcFindKey)->Arg(1000)->Arg(1000000);

} // namespace
