// Opening and reading a Firebird table: IBOpenFetch/N opens a TIBQuery over N rows and moves
// through all of them; FirebirdFetchFloor/N executes the same prepared SELECT straight on the
// client API and fetches its N rows, which is the least any reader of the engine must pay. The
// database (a million rows) is made once per run in a temporary folder and removed at exit.
#include "FirebirdBenchSupport.h"
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>

#include <benchmark/benchmark.h>

#include <ibase.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int64_t TableRows = 1000000;
constexpr const char* SelectSql = "SELECT ID, NAME, CITY, AMOUNT FROM CUSTOMERS ROWS ?";

using fbbench::Check;

// The database of the run, and the measured query on it, kept prepared between runs.
struct TFixture {
  TFixture() {
    Base.Run("CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
             "CITY VARCHAR(30), AMOUNT NUMERIC(12,2))");
    Base.Run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
             std::to_string(TableRows) +
             ") DO BEGIN INSERT INTO CUSTOMERS VALUES (:I, 'Customer ' || LPAD(:I, 7, '0'), "
             "'Springfield', :I / 100.0); I = I + 1; END END");
    Query.SetDatabase(&Base.Db);
    Query.SetSQL("SELECT ID, NAME, CITY, AMOUNT FROM CUSTOMERS ROWS :N");
    Base.Attach();
  }
  ~TFixture() { Query.Close(); }

  fbbench::TBenchDatabase Base{"bench.fdb"};
  ib::TIBQuery Query{nullptr};
};

// Made on first use, so that loading the program starts nothing; gone at exit.
TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void IBOpenFetch(benchmark::State& State) {
  TFixture& f = Fixture();
  const int32_t rows = static_cast<int32_t>(State.range(0));
  f.Query.ParamByName("N").Value = rtl::Variant(rows);
  int64_t seen = 0;
  for (auto _ : State) {
    f.Query.Open();
    for (; !f.Query.Eof(); f.Query.Next())
      ++seen;
    f.Query.Close();
  }
  if (seen != static_cast<int64_t>(rows) * static_cast<int64_t>(State.iterations()))
    State.SkipWithError("the query did not give every row");
  State.SetItemsProcessed(seen);
}

void FirebirdFetchFloor(benchmark::State& State) {
  TFixture& f = Fixture();
  // Output: four columns with their buffers; input: the row count.
  fbbench::TSqlda out(4);
  fbbench::TRawStatement statement(*f.Base.RawDb, SelectSql, out);
  ISC_STATUS_ARRAY status;
  fbbench::TSqlda inBlock(1);
  XSQLDA* in = inBlock.OneParam(SQL_INT64 + 1);
  int64_t rows = State.range(0);
  in->sqlvar[0].sqllen = sizeof rows;
  in->sqlvar[0].sqldata = reinterpret_cast<char*>(&rows);

  int64_t seen = 0;
  for (auto _ : State) {
    isc_dsql_execute(status, &statement.Tr, &statement.Handle, SQL_DIALECT_V6, in);
    Check(status, "execute");
    while (isc_dsql_fetch(status, &statement.Handle, SQL_DIALECT_V6, out.Get()) == 0)
      ++seen;
    Check(status, "fetch");
    isc_dsql_free_statement(status, &statement.Handle, DSQL_close);
  }
  if (seen != rows * static_cast<int64_t>(State.iterations()))
    State.SkipWithError("the floor did not fetch every row");
  State.SetItemsProcessed(seen);
}

} // namespace

BENCHMARK(IBOpenFetch)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirebirdFetchFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
