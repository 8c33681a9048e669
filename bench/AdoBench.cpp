// ADO keyed search beside its floor. An SQLite file (WAL mode) holds a table of N rows with a
// one-field string index, the rows inserted in shuffled key order so that the rowid order says
// nothing about key order; probe keys are spread over the table, one in ten absent.
// AdoFindKey and AdoFindNearest search it as the suite does: through the ADO find index of a
// find panel, on a TADOTable with a server cursor opened table-direct on that index (FindKey
// seeks soFirstEQ, FindNearest soAfterEQ). Their floors make the same lookups as one prepared
// indexed SELECT, bound, stepped and reset, straight on the SQLite API, on the same file with
// the same page cache size and the same mapping of the file (the ADO connection's default,
// 256 MiB), inside one read transaction held for the whole run: the best the engine does.
// SqliteSeekFloor is the exact lookup (k = ?), SqliteNearestFloor the nearest one (k >= ?, the
// least key not below the probe). The cursor gets there by holding its connection's read
// transaction across seeks in WAL mode (see TReadHold), renewing it every 100 ms.
//
// Each ADO case reports the memory it costs: the growth of the heap in use from before the
// data set opens to the end of the run (heap_growth_MB: the cursor, its statements and
// SQLite's page cache together), SQLite's own peak allocations in that time (sqlite_peak_MB,
// its page cache included), and the page cache's budget (page_cache_MB).
#include "KeyProbes.h"

#include "support/TempFolder.h"
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/ado/ADODB.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qvbench::KeyOf;
using qvbench::ProbeCount;

constexpr int PageCacheKiB = 2000; // the engine's default, set alike on both connections
constexpr int64_t MmapBytes = int64_t(256) << 20; // the ADO connection's default mapping

void Check(int Code, sqlite3* Db, const char* What) {
  if (Code != SQLITE_OK && Code != SQLITE_ROW && Code != SQLITE_DONE)
    throw std::runtime_error(std::string(What) + ": " + sqlite3_errmsg(Db));
}

void Exec(sqlite3* Db, const char* Sql) {
  Check(sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr), Db, Sql);
}

struct TCorpus {
  std::string Path;                // the SQLite file
  std::vector<std::string> Probes; // the keys searched, in search order
  std::vector<rtl::Variant> Keys;  // the same probes as key arrays of one element
};

// The file and probes for N rows, made once per N.
const TCorpus& CorpusFor(size_t N) {
  static qvtest::TTempFolder folder; // removed when the program ends
  static std::map<size_t, TCorpus> corpora;
  TCorpus& c = corpora[N];
  if (!c.Path.empty())
    return c;
  c.Path = folder.File("rows-" + std::to_string(N) + ".db");
  sqlite3* db = nullptr;
  Check(sqlite3_open(c.Path.c_str(), &db), db, "creating the file");
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, k TEXT NOT NULL, v INTEGER)");
  std::vector<uint64_t> order(N);
  for (size_t i = 0; i < N; ++i)
    order[i] = i;
  std::mt19937_64 random(N);
  std::shuffle(order.begin(), order.end(), random);
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO t (k, v) VALUES (?1, ?2)", -1, &insert, nullptr), db,
        "preparing the insert");
  for (uint64_t i : order) {
    const std::string key = KeyOf(2 * i);
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(i));
    Check(sqlite3_step(insert), db, "inserting");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  Exec(db, "CREATE INDEX ik ON t (k)");
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
  qvbench::TProbes probes = qvbench::MakeProbes(N, random);
  c.Probes = std::move(probes.Texts);
  c.Keys = std::move(probes.Keys);
  return c;
}

// The bytes of heap in use now.
double HeapInUse() {
  return static_cast<double>(mallinfo2().uordblks);
}

// A server cursor on the corpus's table, table-direct on its key index, behind a find panel.
struct TAdoSearch {
  explicit TAdoSearch(const TCorpus& C) {
    Connection.SetConnectionString("Provider=SQLite;Data Source=" + C.Path);
    Connection.Open();
    Connection.Execute("PRAGMA cache_size=-" + std::to_string(PageCacheKiB));
    Table.SetConnection(&Connection);
    Table.SetTableName("t");
    Table.SetCursorLocation(ado::TCursorLocation::clUseServer);
    Table.SetIndexName("ik");
    Table.Open();
    Panel.SetDataSet(&Table);
  }
  ado::TADOConnection Connection{nullptr};
  ado::TADOTable Table{nullptr};
  QvlAdoSet::TQVAdoFindPanel Panel{nullptr};
};

// Called at the end of a run that began with HeapBefore in use and SQLite's peak reset.
void ReportMemory(benchmark::State& State, double HeapBefore, int64_t SqliteBefore) {
  constexpr double MB = 1024.0 * 1024.0;
  State.counters["heap_growth_MB"] = (HeapInUse() - HeapBefore) / MB;
  State.counters["sqlite_peak_MB"] =
      static_cast<double>(sqlite3_memory_highwater(0) - SqliteBefore) / MB;
  State.counters["page_cache_MB"] = PageCacheKiB * 1024.0 / MB;
  State.counters["mmap_MB"] = static_cast<double>(MmapBytes) / MB;
}

// A search case: Find(index, key) for every probe in turn, on a fresh cursor whose memory the
// run reports.
template <class Find> void AdoFind(benchmark::State& State, Find&& Search) {
  const TCorpus& c = CorpusFor(static_cast<size_t>(State.range(0)));
  const double heap = HeapInUse();
  const int64_t sqlite = sqlite3_memory_used();
  sqlite3_memory_highwater(1); // the peak from here on
  {
    TAdoSearch search(c);
    Qvlset::TQVFindIndex& index = search.Panel.FindIndex();
    qvbench::SearchProbes(State, c.Keys,
                          [&](const rtl::Variant& Key) { return Search(index, Key); });
    ReportMemory(State, heap, sqlite);
  }
}

void AdoFindKey(benchmark::State& State) {
  AdoFind(State,
          [](Qvlset::TQVFindIndex& Index, const rtl::Variant& Key) { return Index.FindKey(Key); });
}

void AdoFindNearest(benchmark::State& State) {
  AdoFind(State, [](Qvlset::TQVFindIndex& Index, const rtl::Variant& Key) {
    Index.FindNearest(Key);
    return false;
  });
}

// One prepared SELECT of Sql run for every probe in turn on a connection set up as the ADO
// connection is (page cache, mapping), inside one read transaction held for the whole run.
void SqliteFloor(benchmark::State& State, const char* Sql) {
  const TCorpus& c = CorpusFor(static_cast<size_t>(State.range(0)));
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(c.Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
        db, "opening the file");
  Exec(db, ("PRAGMA cache_size=-" + std::to_string(PageCacheKiB)).c_str());
  Exec(db, ("PRAGMA mmap_size=" + std::to_string(MmapBytes)).c_str());
  sqlite3_stmt* seek = nullptr;
  Check(sqlite3_prepare_v3(db, Sql, -1, SQLITE_PREPARE_PERSISTENT, &seek, nullptr), db,
        "preparing the seek");
  Exec(db, "BEGIN");
  Exec(db, "SELECT count(*) FROM (SELECT 1 FROM t LIMIT 1)"); // the read transaction starts here
  qvbench::SearchProbes(State, c.Probes, [&](const std::string& Probe) {
    sqlite3_bind_text(seek, 1, Probe.data(), static_cast<int>(Probe.size()), SQLITE_STATIC);
    const bool found = sqlite3_step(seek) == SQLITE_ROW;
    sqlite3_reset(seek);
    return found;
  });
  Exec(db, "COMMIT");
  sqlite3_finalize(seek);
  sqlite3_close(db);
  State.counters["mmap_MB"] = static_cast<double>(MmapBytes) / (1024.0 * 1024.0);
}

void SqliteSeekFloor(benchmark::State& State) {
  SqliteFloor(State, "SELECT id, k, v FROM t WHERE k = ?1 ORDER BY k, rowid LIMIT 1");
}

void SqliteNearestFloor(benchmark::State& State) {
  SqliteFloor(State, "SELECT id, k, v FROM t WHERE k >= ?1 ORDER BY k, rowid LIMIT 1");
}

BENCHMARK(SqliteSeekFloor)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(SqliteNearestFloor)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(AdoFindKey)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(AdoFindNearest)->Arg(1000)->Arg(100000)->Arg(1000000);

} // namespace
