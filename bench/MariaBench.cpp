// ADO keyed search on MariaDB beside its floor. A private server (started by the benchmark as
// the tests start theirs, stopped when the program ends) holds a table of N rows with a
// one-field text index, the rows inserted in shuffled key order so that their physical order
// says nothing about key order; probe keys are spread over the table, one in ten absent.
// AdoMariaFindKey searches it as the suite does: through the ADO find index of a find panel, on
// a TADOTable with a server cursor opened table-direct on that index (FindKey seeks soFirstEQ:
// one prepared SELECT ... WHERE k = ? ... LIMIT 1 per search, the row read into the data set's
// fields). MariaSeekFloor makes the same lookups as one prepared indexed SELECT through the
// client library on the same Unix socket, the key bound, executed and the row's values read:
// the least a client of the server pays per lookup, one round trip and one index descent.
#include "AdoSearch.h"
#include "KeyProbes.h"
#include "support/MariaDbServer.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The benchmark's server, started on first use; null, with the reason, when it cannot run.
qvtest::TMariaDbServer* StartedServer(std::string& Why) {
  static std::unique_ptr<qvtest::TMariaDbServer> server;
  static std::string failure;
  if (!server && failure.empty()) {
    if (!qvtest::TMariaDbServer::Installed()) {
      failure = "the MariaDB server is not installed (package mariadb-server)";
    } else {
      try {
        server = std::make_unique<qvtest::TMariaDbServer>();
      } catch (const std::exception& e) {
        failure = std::string("no MariaDB server: ") + e.what();
      }
    }
  }
  Why = failure;
  return server.get();
}

struct TCorpus {
  std::string Table;               // "t<N>"
  std::vector<std::string> Probes; // the keys searched, in search order
  std::vector<rtl::Variant> Keys;  // the same probes as key arrays of one element
};

// The table and probes for N rows, made once per N.
const TCorpus& CorpusFor(qvtest::TMariaDbServer& Server, size_t N) {
  static std::map<size_t, TCorpus> corpora;
  TCorpus& c = corpora[N];
  if (!c.Table.empty())
    return c;
  const std::string table = "t" + std::to_string(N);
  const std::string n = std::to_string(N);
  Server.Execute("DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table +
                 " (id integer PRIMARY KEY, k varchar(20) NOT NULL, v integer);"
                 "INSERT INTO " +
                 table + " SELECT seq, concat('KEY', lpad(2 * seq, 9, '0')), seq FROM seq_0_to_" +
                 std::to_string(N - 1) + " ORDER BY rand(5);" + "CREATE INDEX ik" + n + " ON " +
                 table + " (k); ANALYZE TABLE " + table);
  std::mt19937_64 random(N);
  qvbench::TProbes probes = qvbench::MakeProbes(N, random);
  c.Probes = std::move(probes.Texts);
  c.Keys = std::move(probes.Keys);
  c.Table = table;
  return c;
}

// The server and the corpus of State's row count; null (the run skipped, saying why) when
// there is no server or the table cannot be made.
const TCorpus* Setup(benchmark::State& State, qvtest::TMariaDbServer*& Server) {
  std::string why;
  Server = StartedServer(why);
  if (Server == nullptr) {
    State.SkipWithError(why.c_str());
    return nullptr;
  }
  try {
    return &CorpusFor(*Server, static_cast<size_t>(State.range(0)));
  } catch (const std::exception& e) {
    State.SkipWithError(e.what());
    return nullptr;
  }
}

// The string both cases reach the server with: its socket, as its root account.
std::string SocketConnectionString(const qvtest::TMariaDbServer& Server) {
  return "Provider=MariaDB;Socket=" + Server.SocketPath() +
         ";Database=" + qvtest::TMariaDbServer::Database + ";User ID=root";
}

void AdoMariaFindKey(benchmark::State& State) {
  qvtest::TMariaDbServer* server = nullptr;
  const TCorpus* corpus = Setup(State, server);
  if (corpus != nullptr)
    qvbench::AdoFindKeys(State, SocketConnectionString(*server), corpus->Table,
                         "ik" + std::to_string(State.range(0)), corpus->Keys);
}

void MariaSeekFloor(benchmark::State& State) {
  qvtest::TMariaDbServer* server = nullptr;
  const TCorpus* corpus = Setup(State, server);
  if (corpus == nullptr)
    return;
  const TCorpus& c = *corpus;
  MYSQL* conn = mysql_init(nullptr);
  mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (mysql_real_connect(conn, "localhost", "root", "", qvtest::TMariaDbServer::Database, 0,
                         server->SocketPath().c_str(), 0) == nullptr) {
    State.SkipWithError(mysql_error(conn));
    mysql_close(conn);
    return;
  }
  const std::string sql = "SELECT id, k, v FROM " + c.Table + " WHERE k = ? ORDER BY k, id LIMIT 1";
  MYSQL_STMT* stmt = mysql_stmt_init(conn);
  mysql_stmt_prepare(stmt, sql.c_str(), static_cast<unsigned long>(sql.size()));
  long long id = 0, v = 0;
  char k[32];
  unsigned long kLength = 0;
  MYSQL_BIND result[3];
  std::memset(result, 0, sizeof result);
  result[0].buffer_type = MYSQL_TYPE_LONGLONG;
  result[0].buffer = &id;
  result[1].buffer_type = MYSQL_TYPE_STRING;
  result[1].buffer = k;
  result[1].buffer_length = sizeof k;
  result[1].length = &kLength;
  result[2].buffer_type = MYSQL_TYPE_LONGLONG;
  result[2].buffer = &v;
  size_t bytes = 0;
  const size_t found = qvbench::SearchProbes(State, c.Probes, [&](const std::string& Probe) {
    MYSQL_BIND param;
    std::memset(&param, 0, sizeof param);
    param.buffer_type = MYSQL_TYPE_STRING;
    param.buffer = const_cast<char*>(Probe.data());
    param.buffer_length = static_cast<unsigned long>(Probe.size());
    mysql_stmt_bind_param(stmt, &param);
    mysql_stmt_execute(stmt);
    mysql_stmt_store_result(stmt);
    mysql_stmt_bind_result(stmt, result);
    const bool one = mysql_stmt_fetch(stmt) == 0;
    if (one)
      bytes += kLength + 16;
    mysql_stmt_free_result(stmt);
    return one;
  });
  benchmark::DoNotOptimize(bytes);
  State.counters["found_share"] = static_cast<double>(found) / State.iterations();
  mysql_stmt_close(stmt);
  mysql_close(conn);
}

BENCHMARK(MariaSeekFloor)->Arg(1000)->Arg(1000000);
BENCHMARK(AdoMariaFindKey)->Arg(1000)->Arg(1000000);

} // namespace
