// Keyed search on a Firebird table: IBEngineFindKey/N searches a TIBTable of N rows on the
// keyed cursor exactly through the InterBase find index (keys spread over the index, one in
// eight absent); FirebirdSeekFloor/N runs the same lookups as one prepared indexed
// SELECT ... ROWS 1 straight on the client API (bound, executed, fetched, closed), the least
// any search through the engine must pay. IBQueryEngineFindKey/N runs the same searches on a
// keyed TIBQuery SELECT ID, NAME, CITY FROM <the table> ORDER BY NAME, beside the same floor.
// IBKeyedPriorOverWindowStart/N goes to a row of a keyed TIBTable ordered by its integer primary
// key (a window opened on it) and moves to the row before, over the window's start;
// FirebirdPriorFloor/N asks the same previous row with the one straightforward statement,
// SELECT FIRST 1 ... WHERE ID < ? ORDER BY ID DESC (the engine, with an ascending index only,
// sorts the rows before the key).
// IBEngineFindNearest/N goes to the nearest record through the find index of a keyed TIBTable
// ordered by an index on text in UNICODE_CI (keys typed in another case, every eighth absent,
// so that the partial Locate finds nothing and the nearest search answers);
// FirebirdNearestFloor/N runs the same keys as one prepared
// SELECT FIRST 1 ... WHERE NAME >= ? ORDER BY NAME on the same index.
// IBBufferedQueryFindKey/N searches a buffered TIBQuery of the UNICODE_CI table without case
// through its find panel (the keys of IBEngineFindNearest; every search scans the buffered rows,
// which are in no order it knows); CollatedScanFloor/N compares the same names, held in a
// vector, with the same keys by ICU's root collator at secondary strength, the least such a
// scan costs.
// The tables are made once per run in a temporary folder (the UNICODE_CI ones when their
// cases first run) and removed at exit.
#include "FirebirdBenchSupport.h"
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>

#include <benchmark/benchmark.h>

#include <ibase.h>
#include <unicode/ucol.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int64_t Sizes[] = {1000, 100000, 1000000};

using fbbench::Check;

std::string TableOf(int64_t Rows) {
  return "SEEK" + std::to_string(Rows);
}

// The keys searched: 64 spread over the names by a multiplicative step, every eighth absent.
std::vector<std::string> Keys(int64_t Rows) {
  std::vector<std::string> keys;
  for (uint64_t i = 0; i < 64; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "Customer %07llu",
                  static_cast<unsigned long long>((i * 2654435761u) % static_cast<uint64_t>(Rows)));
    keys.push_back(std::string(text) + (i % 8 == 7 ? "x" : ""));
  }
  return keys;
}

struct TSeekFixture {
  TSeekFixture() {
    for (int64_t rows : Sizes) {
      const std::string table = TableOf(rows);
      Base.Run("CREATE TABLE " + table +
               " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), CITY VARCHAR(30))");
      // Rows in no order of their names, so that the index and not the storage orders them.
      Base.Run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
               ") DO BEGIN INSERT INTO " + table +
               " VALUES (:I, 'Customer ' || LPAD(MOD(:I * 7919, " + std::to_string(rows) +
               "), 7, '0'), 'Springfield'); I = I + 1; END END");
      Base.Run("CREATE INDEX BY_NAME_" + std::to_string(rows) + " ON " + table + " (NAME)");
    }
    Base.Attach();
  }
  ~TSeekFixture() {
    Tables.clear();
    Queries.clear();
    ById.clear();
  }

  // A keyed table on the name index of the table of Rows rows, with its find panel.
  struct TTable {
    ib::TIBTable Table{nullptr};
    QvlIBSet::TQVIBFindPanel Panel{nullptr};
  };
  TTable& TableFor(int64_t Rows) {
    auto& slot = Tables[Rows];
    if (!slot) {
      slot = std::make_unique<TTable>();
      slot->Table.SetDatabase(&Base.Db);
      slot->Table.SetTableName(TableOf(Rows));
      slot->Table.IndexDefs().Update();
      slot->Table.SetIndexName("BY_NAME_" + std::to_string(Rows));
      slot->Table.Open();
      slot->Panel.SetDataSet(&slot->Table);
    }
    return *slot;
  }

  // A keyed table of Rows rows ordered by its primary key.
  ib::TIBTable& ByIdFor(int64_t Rows) {
    auto& slot = ById[Rows];
    if (!slot) {
      slot = std::make_unique<ib::TIBTable>(nullptr);
      slot->SetDatabase(&Base.Db);
      slot->SetTableName(TableOf(Rows));
      slot->SetIndexFieldNames("ID");
      slot->Open();
      if (!slot->KeyedCursor())
        throw std::runtime_error("the table is not keyed");
    }
    return *slot;
  }

  // A keyed query of the table of Rows rows ordered by its indexed name, with its find panel.
  struct TQuery {
    ib::TIBQuery Query{nullptr};
    QvlIBSet::TQVIBFindPanel Panel{nullptr};
  };
  TQuery& QueryFor(int64_t Rows) {
    auto& slot = Queries[Rows];
    if (!slot) {
      slot = std::make_unique<TQuery>();
      slot->Query.SetDatabase(&Base.Db);
      slot->Query.SetCursorMode(ib::TIBCursorMode::cmKeyed);
      slot->Query.SetSQL("SELECT ID, NAME, CITY FROM " + TableOf(Rows) + " ORDER BY NAME");
      slot->Query.SetIndexFieldNames("NAME");
      slot->Query.Open();
      if (!slot->Query.KeyedCursor())
        throw std::runtime_error("the query is not keyed");
      slot->Panel.SetDataSet(&slot->Query);
    }
    return *slot;
  }

  fbbench::TBenchDatabase Base{"seek.fdb"};
  std::map<int64_t, std::unique_ptr<TTable>> Tables;     // closed before the database goes
  std::map<int64_t, std::unique_ptr<TQuery>> Queries;    // likewise
  std::map<int64_t, std::unique_ptr<ib::TIBTable>> ById; // likewise
};

TSeekFixture& SeekFixture() {
  static TSeekFixture fixture;
  return fixture;
}

// Exact searches of Wanted through Index, one per iteration.
void FindKeys(benchmark::State& State, Qvlset::TQVFindIndex& Index,
              const std::vector<std::string>& Wanted) {
  std::vector<rtl::Variant> keys;
  for (const std::string& k : Wanted)
    keys.push_back(rtl::VarArrayOf({rtl::Variant(k)}));
  size_t i = 0, found = 0;
  for (auto _ : State)
    found += Index.FindKey(keys[i++ % keys.size()]);
  if (State.iterations() >= 8 && found == 0)
    State.SkipWithError("no key was found");
  benchmark::DoNotOptimize(found);
}

void IBEngineFindKey(benchmark::State& State) {
  FindKeys(State, SeekFixture().TableFor(State.range(0)).Panel.FindIndex(), Keys(State.range(0)));
}

void IBQueryEngineFindKey(benchmark::State& State) {
  FindKeys(State, SeekFixture().QueryFor(State.range(0)).Panel.FindIndex(), Keys(State.range(0)));
}

// Runs Sql (one parameter of SQL type ParamType, three columns) straight on the client API of
// Db once per iteration: Bind(Param, I) points the parameter at the I-th iteration's value,
// then the statement is executed, its row fetched and its cursor closed.
template <class TBind>
void RunFloor(benchmark::State& State, fbbench::TRawAttachment& Db, const std::string& Sql,
              short ParamType, TBind Bind) {
  fbbench::TSqlda out(3);
  fbbench::TRawStatement statement(Db, Sql, out);
  ISC_STATUS_ARRAY status;
  fbbench::TSqlda inBlock(1);
  XSQLDA* in = inBlock.OneParam(ParamType);
  size_t i = 0, found = 0;
  for (auto _ : State) {
    Bind(in->sqlvar[0], i++);
    isc_dsql_execute(status, &statement.Tr, &statement.Handle, SQL_DIALECT_V6, in);
    Check(status, "execute");
    found += isc_dsql_fetch(status, &statement.Handle, SQL_DIALECT_V6, out.Get()) == 0;
    isc_dsql_free_statement(status, &statement.Handle, DSQL_close);
  }
  benchmark::DoNotOptimize(found);
}

void FirebirdSeekFloor(benchmark::State& State) {
  const std::vector<std::string> keys = Keys(State.range(0));
  RunFloor(State, *SeekFixture().Base.RawDb,
           "SELECT ID, NAME, CITY FROM " + TableOf(State.range(0)) +
               " WHERE NAME = ? ORDER BY NAME ROWS 1",
           SQL_TEXT + 1, [&](XSQLVAR& Param, size_t I) {
             const std::string& key = keys[I % keys.size()];
             Param.sqldata = const_cast<char*>(key.data());
             Param.sqllen = static_cast<short>(key.size());
           });
}

// The tables whose names are in UNICODE_CI, with a keyed table and its find panel on each.
struct TNearestFixture {
  TNearestFixture() {
    for (int64_t rows : Sizes) {
      const std::string table = TableOf(rows);
      Base.Run("CREATE TABLE " + table +
               " (ID INTEGER NOT NULL PRIMARY KEY, "
               "NAME VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI, CITY VARCHAR(30))");
      Base.Run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
               ") DO BEGIN INSERT INTO " + table +
               " VALUES (:I, 'Customer ' || LPAD(MOD(:I * 7919, " + std::to_string(rows) +
               "), 7, '0'), 'Springfield'); I = I + 1; END END");
      Base.Run("CREATE INDEX BY_NAME_" + std::to_string(rows) + " ON " + table + " (NAME)");
    }
    Base.Attach();
  }
  ~TNearestFixture() {
    Tables.clear();
    Queries.clear();
  }

  TSeekFixture::TTable& TableFor(int64_t Rows) {
    auto& slot = Tables[Rows];
    if (!slot) {
      slot = std::make_unique<TSeekFixture::TTable>();
      slot->Table.SetDatabase(&Base.Db);
      slot->Table.SetTableName(TableOf(Rows));
      slot->Table.IndexDefs().Update();
      slot->Table.SetIndexName("BY_NAME_" + std::to_string(Rows));
      slot->Table.Open();
      if (!slot->Table.KeyedCursor())
        throw std::runtime_error("the table is not keyed");
      slot->Panel.SetDataSet(&slot->Table);
    }
    return *slot;
  }

  // A buffered query of every row of the table of Rows rows, searched as an index of the name
  // that ignores case, with every row fetched.
  TSeekFixture::TQuery& BufferedQueryFor(int64_t Rows) {
    auto& slot = Queries[Rows];
    if (!slot) {
      slot = std::make_unique<TSeekFixture::TQuery>();
      slot->Query.SetDatabase(&Base.Db);
      slot->Query.SetSQL("SELECT ID, NAME, CITY FROM " + TableOf(Rows));
      slot->Query.IndexDefs().Add("BY_NAME", "NAME", {db::TIndexOption::ixCaseInsensitive});
      slot->Query.SetIndexName("BY_NAME");
      slot->Query.Open();
      slot->Query.FetchAll();
      slot->Panel.SetDataSet(&slot->Query);
    }
    return *slot;
  }

  fbbench::TBenchDatabase Base{"nearest.fdb"};
  std::map<int64_t, std::unique_ptr<TSeekFixture::TTable>> Tables; // closed before the database
  std::map<int64_t, std::unique_ptr<TSeekFixture::TQuery>> Queries; // likewise
};

TNearestFixture& NearestFixture() {
  static TNearestFixture fixture;
  return fixture;
}

// The nearest keys of Rows: the exact keys in lower case.
std::vector<std::string> NearestKeys(int64_t Rows) {
  std::vector<std::string> keys = Keys(Rows);
  for (std::string& key : keys)
    key[0] = 'c';
  return keys;
}

void IBEngineFindNearest(benchmark::State& State) {
  Qvlset::TQVFindIndex& index = NearestFixture().TableFor(State.range(0)).Panel.FindIndex();
  db::TDataSet& table = *index.GetDataSet();
  std::vector<rtl::Variant> keys;
  for (const std::string& k : NearestKeys(State.range(0)))
    keys.push_back(rtl::VarArrayOf({rtl::Variant(k)}));
  size_t i = 0;
  int64_t sum = 0;
  for (auto _ : State) {
    index.FindNearest(keys[i++ % keys.size()]);
    sum += table.FieldByName("ID").AsInteger();
  }
  if (State.iterations() >= 8 && sum == 0)
    State.SkipWithError("no record was reached");
  benchmark::DoNotOptimize(sum);
}

void FirebirdNearestFloor(benchmark::State& State) {
  const std::vector<std::string> keys = NearestKeys(State.range(0));
  RunFloor(State, *NearestFixture().Base.RawDb,
           "SELECT FIRST 1 ID, NAME, CITY FROM " + TableOf(State.range(0)) +
               " WHERE NAME >= ? ORDER BY NAME",
           SQL_TEXT + 1, [&](XSQLVAR& Param, size_t I) {
             const std::string& key = keys[I % keys.size()];
             Param.sqldata = const_cast<char*>(key.data());
             Param.sqllen = static_cast<short>(key.size());
           });
}

void IBBufferedQueryFindKey(benchmark::State& State) {
  FindKeys(State, NearestFixture().BufferedQueryFor(State.range(0)).Panel.FindIndex(),
           NearestKeys(State.range(0)));
}

void CollatedScanFloor(benchmark::State& State) {
  const int64_t rows = State.range(0);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(rows));
  for (int64_t i = 0; i < rows; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "Customer %07lld", static_cast<long long>((i * 7919) % rows));
    names.push_back(text);
  }
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  ucol_setStrength(collator, UCOL_SECONDARY);
  const std::vector<std::string> keys = NearestKeys(rows);
  size_t i = 0, found = 0;
  for (auto _ : State) {
    const std::string& key = keys[i++ % keys.size()];
    for (const std::string& name : names) {
      UErrorCode s = U_ZERO_ERROR;
      if (ucol_strcollUTF8(collator, name.data(), static_cast<int32_t>(name.size()), key.data(),
                           static_cast<int32_t>(key.size()), &s) == UCOL_EQUAL) {
        ++found;
        break;
      }
    }
  }
  ucol_close(collator);
  benchmark::DoNotOptimize(found);
}

// The rows whose previous row is asked: spread over the table, none the first.
std::vector<int32_t> PriorKeys(int64_t Rows) {
  std::vector<int32_t> keys;
  for (uint64_t i = 0; i < 64; ++i)
    keys.push_back(static_cast<int32_t>(1 + (i * 2654435761u) % static_cast<uint64_t>(Rows - 1)));
  return keys;
}

void IBKeyedPriorOverWindowStart(benchmark::State& State) {
  ib::TIBTable& table = SeekFixture().ByIdFor(State.range(0));
  const std::vector<int32_t> keys = PriorKeys(State.range(0));
  size_t i = 0;
  int64_t sum = 0;
  for (auto _ : State) {
    const int32_t key = keys[i++ % keys.size()];
    table.Locate("ID", rtl::Variant(key), {}); // a window opened on the key
    table.Prior();
    sum += table.FieldByName("ID").AsInteger();
  }
  if (State.iterations() >= 8 && sum == 0)
    State.SkipWithError("no previous row");
  benchmark::DoNotOptimize(sum);
}

void FirebirdPriorFloor(benchmark::State& State) {
  const std::vector<int32_t> keys = PriorKeys(State.range(0));
  int32_t key = 0;
  RunFloor(State, *SeekFixture().Base.RawDb,
           "SELECT FIRST 1 ID, NAME, CITY FROM " + TableOf(State.range(0)) +
               " WHERE ID < ? ORDER BY ID DESC",
           SQL_LONG, [&](XSQLVAR& Param, size_t I) {
             key = keys[I % keys.size()];
             Param.sqldata = reinterpret_cast<char*>(&key);
             Param.sqllen = sizeof key;
           });
}

} // namespace

BENCHMARK(IBKeyedPriorOverWindowStart)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FirebirdPriorFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IBEngineFindKey)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IBQueryEngineFindKey)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FirebirdSeekFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IBEngineFindNearest)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirebirdNearestFloor)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(IBBufferedQueryFindKey)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CollatedScanFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
