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
#include "KeyProbes.h"
#include "support/PostgresCluster.h"

#include "QuorvelAdo7/QvlAdoSet.h"
#include "ado/ADODB.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The benchmark's cluster, started on first use; null, with the reason, when it cannot run.
qvtest::TPostgresCluster* StartedCluster(std::string& Why) {
  static std::unique_ptr<qvtest::TPostgresCluster> cluster;
  static std::string failure;
  if (!cluster && failure.empty()) {
    if (!qvtest::TPostgresCluster::Installed()) {
      failure = "the PostgreSQL 15 server is not installed (package postgresql-15)";
    } else {
      try {
        cluster = std::make_unique<qvtest::TPostgresCluster>();
      } catch (const std::exception& e) {
        failure = std::string("no PostgreSQL cluster: ") + e.what();
      }
    }
  }
  Why = failure;
  return cluster.get();
}

struct TCorpus {
  std::string Table;               // "t<N>"
  std::vector<std::string> Probes; // the keys searched, in search order
  std::vector<rtl::Variant> Keys;  // the same probes as key arrays of one element
};

// The table and probes for N rows, made once per N.
const TCorpus& CorpusFor(qvtest::TPostgresCluster& Cluster, size_t N) {
  static std::map<size_t, TCorpus> corpora;
  TCorpus& c = corpora[N];
  if (!c.Table.empty())
    return c;
  const std::string table = "t" + std::to_string(N);
  const std::string n = std::to_string(N);
  Cluster.Execute("CREATE TABLE " + table +
                  " (id integer PRIMARY KEY, k text NOT NULL, v integer)");
  Cluster.Execute("SELECT setseed(0.5); INSERT INTO " + table +
                  " SELECT g, 'KEY' || lpad((2 * g)::text, 9, '0'), g FROM generate_series(0, " +
                  n + " - 1) g ORDER BY random()");
  Cluster.Execute("CREATE INDEX ik" + n + " ON " + table + " (k)");
  Cluster.Execute("ALTER TABLE " + table + " OWNER TO " + qvtest::TPostgresCluster::User);
  Cluster.Execute("VACUUM ANALYZE " + table);
  std::mt19937_64 random(N);
  qvbench::TProbes probes = qvbench::MakeProbes(N, random);
  c.Probes = std::move(probes.Texts);
  c.Keys = std::move(probes.Keys);
  c.Table = table;
  return c;
}

// The cluster and the corpus of State's row count; null (the run skipped, saying why) when
// there is no cluster or the table cannot be made.
const TCorpus* Setup(benchmark::State& State, qvtest::TPostgresCluster*& Cluster) {
  std::string why;
  Cluster = StartedCluster(why);
  if (Cluster == nullptr) {
    State.SkipWithError(why.c_str());
    return nullptr;
  }
  try {
    return &CorpusFor(*Cluster, static_cast<size_t>(State.range(0)));
  } catch (const std::exception& e) {
    State.SkipWithError(e.what());
    return nullptr;
  }
}

void AdoPgFindKey(benchmark::State& State) {
  qvtest::TPostgresCluster* cluster = nullptr;
  const TCorpus* corpus = Setup(State, cluster);
  if (corpus == nullptr)
    return;
  const size_t rows = static_cast<size_t>(State.range(0));
  const TCorpus& c = *corpus;
  ado::TADOConnection connection(nullptr);
  connection.SetConnectionString(cluster->SocketConnectionString());
  connection.Open();
  ado::TADOTable table(nullptr);
  table.SetConnection(&connection);
  table.SetTableName(c.Table);
  table.SetCursorLocation(ado::TCursorLocation::clUseServer);
  table.SetIndexName("ik" + std::to_string(rows));
  table.Open();
  QvlAdoSet::TQVAdoFindPanel panel(nullptr);
  panel.SetDataSet(&table);
  Qvlset::TQVFindIndex& index = panel.FindIndex();
  const size_t found = qvbench::SearchProbes(
      State, c.Keys, [&](const rtl::Variant& Key) { return index.FindKey(Key); });
  State.counters["found_share"] = static_cast<double>(found) / State.iterations();
}

void PgSeekFloor(benchmark::State& State) {
  qvtest::TPostgresCluster* cluster = nullptr;
  const TCorpus* corpus = Setup(State, cluster);
  if (corpus == nullptr)
    return;
  const TCorpus& c = *corpus;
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
