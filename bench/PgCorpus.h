// The PostgreSQL benchmarks' cluster and tables, shared by every case that searches one (through
// libpq, the family's PostgreSQL provider, or ODBC): one private cluster for the program (the
// tests' fixture, started on first use, stopped when the program ends), holding per row count N
// a table "t<N>" (id integer PRIMARY KEY, k text NOT NULL, v integer) indexed by "ik<N>" on k,
// the rows inserted in shuffled key order so that their physical order says nothing about key
// order, and the probes of KeyProbes.h over it.
#pragma once

#include "KeyProbes.h"
#include "support/PostgresCluster.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvbench {

// The benchmark's cluster, started on first use; null, with the reason, when it cannot run.
inline qvtest::TPostgresCluster* StartedCluster(std::string& Why) {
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

struct TPgCorpus {
  std::string Table;               // "t<N>"
  std::string Index;               // "ik<N>"
  std::vector<std::string> Probes; // the keys searched, in search order
  std::vector<rtl::Variant> Keys;  // the same probes as key arrays of one element
};

// The table and probes for N rows, made once per N.
inline const TPgCorpus& PgCorpusFor(qvtest::TPostgresCluster& Cluster, size_t N) {
  static std::map<size_t, TPgCorpus> corpora;
  TPgCorpus& c = corpora[N];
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
  TProbes probes = MakeProbes(N, random);
  c.Probes = std::move(probes.Texts);
  c.Keys = std::move(probes.Keys);
  c.Index = "ik" + n;
  c.Table = table;
  return c;
}

// The cluster and the corpus of State's row count; null (the run skipped, saying why) when
// there is no cluster or the table cannot be made.
inline const TPgCorpus* PgSetup(benchmark::State& State, qvtest::TPostgresCluster*& Cluster) {
  std::string why;
  Cluster = StartedCluster(why);
  if (Cluster == nullptr) {
    State.SkipWithError(why.c_str());
    return nullptr;
  }
  try {
    return &PgCorpusFor(*Cluster, static_cast<size_t>(State.range(0)));
  } catch (const std::exception& e) {
    State.SkipWithError(e.what());
    return nullptr;
  }
}

} // namespace qvbench
