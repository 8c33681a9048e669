// ADO keyed search on PostgreSQL beside its floor. A private cluster (started by the benchmark
// as the tests start theirs, stopped when the program ends) holds a table of N rows with a
// one-field text index, the rows inserted in shuffled key order so that their physical order
// says nothing about key order; probe keys are spread over the table, one in ten absent.
// AdoPgFindKey searches it as the suite does: through the ADO find index of a find panel, on a
// TADOTable with a server cursor opened table-direct on that index (FindKey seeks soFirstEQ: one
// indexed SELECT ... WHERE k = $1 ... LIMIT 1 per search, the row read into the data set's
// fields). PgSeekFloor makes the same lookups as one prepared indexed SELECT through libpq on the
// same Unix socket, the key bound, executed and the row's values read: the least a client of the
// server pays per lookup, one round trip and one index descent.
#include "AdoSearch.h"
#include "KeyProbes.h"
#include "PgCorpus.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qvbench::PgSetup;
using qvbench::TPgCorpus;

void AdoPgFindKey(benchmark::State& State) {
  qvtest::TPostgresCluster* cluster = nullptr;
  const TPgCorpus* corpus = PgSetup(State, cluster);
  if (corpus != nullptr)
    qvbench::AdoFindKeys(State, cluster->SocketConnectionString(), corpus->Table, corpus->Index,
                         corpus->Keys);
}

void PgSeekFloor(benchmark::State& State) {
  qvtest::TPostgresCluster* cluster = nullptr;
  const TPgCorpus* corpus = PgSetup(State, cluster);
  if (corpus == nullptr)
    return;
  const TPgCorpus& c = *corpus;
  const std::string port = std::to_string(cluster->Port());
  const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
  const char* values[] = {cluster->SocketFolder().c_str(),    port.c_str(),
                          qvtest::TPostgresCluster::Database, qvtest::TPostgresCluster::User,
                          cluster->Password().c_str(),        nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    State.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  const std::string sql =
      "SELECT id, k, v FROM " + c.Table + " WHERE k = $1 ORDER BY k, id LIMIT 1";
  PQclear(PQprepare(conn, "seek", sql.c_str(), 1, nullptr));
  size_t bytes = 0;
  const size_t found = qvbench::SearchProbes(State, c.Probes, [&](const std::string& Probe) {
    const char* param[] = {Probe.c_str()};
    PGresult* result = PQexecPrepared(conn, "seek", 1, param, nullptr, nullptr, 0);
    const bool one = PQntuples(result) == 1;
    if (one)
      for (int column = 0; column < 3; ++column)
        bytes += static_cast<size_t>(PQgetlength(result, 0, column));
    PQclear(result);
    return one;
  });
  benchmark::DoNotOptimize(bytes);
  State.counters["found_share"] = static_cast<double>(found) / State.iterations();
  PQfinish(conn);
}

BENCHMARK(PgSeekFloor)->Arg(1000)->Arg(1000000);
BENCHMARK(AdoPgFindKey)->Arg(1000)->Arg(1000000);

} // namespace
