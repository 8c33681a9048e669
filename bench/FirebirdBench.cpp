// Opening and reading a Firebird table: IBOpenFetch/N opens a TIBQuery over N rows and moves
// through all of them; FirebirdFetchFloor/N executes the same prepared SELECT straight on the
// client API and fetches its N rows, which is the least any reader of the engine must pay. The
// database (a million rows) is made once per run in a temporary folder and removed at exit.
#include "FirebirdBenchSupport.h"
#include "interbase/IBDatabase.h"
#include "interbase/IBQuery.h"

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

// The database of the run: a temporary folder, the table, our components on it and a plain
// attachment of the client API for the floor.
struct TFixture {
  TFixture() : Path((Folder.Path() / "bench.fdb").string()) {
    Db.SetDatabaseName(Path);
    Db.CreateDatabase();
    Db.SetDefaultTransaction(&Tr);
    Run("CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
        "CITY VARCHAR(30), AMOUNT NUMERIC(12,2))",
        true);
    Run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(TableRows) +
            ") DO BEGIN INSERT INTO CUSTOMERS VALUES (:I, 'Customer ' || LPAD(:I, 7, '0'), "
            "'Springfield', :I / 100.0); I = I + 1; END END",
        false);
    Query.SetDatabase(&Db);
    Query.SetSQL("SELECT ID, NAME, CITY, AMOUNT FROM CUSTOMERS ROWS :N");
    RawDb = std::make_unique<fbbench::TRawAttachment>(Path);
  }
  ~TFixture() {
    RawDb.reset();
    Query.Close();
    if (Db.Connected())
      Db.DropDatabase();
  }

  void Run(const std::string& Sql, bool ParamCheck) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetParamCheck(ParamCheck);
    query.SetSQL(Sql);
    query.ExecSQL();
    Tr.Commit();
  }

  qvtest::TTempFolder Folder;                     // removed at exit
  std::string Path;                               // the database file
  ib::TIBDatabase Db{nullptr};                    // the components' attachment
  ib::TIBTransaction Tr{nullptr};                 // their default transaction
  ib::TIBQuery Query{nullptr};                    // the measured query, kept prepared between runs
  std::unique_ptr<fbbench::TRawAttachment> RawDb; // the floor's attachment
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
  ISC_STATUS_ARRAY status;
  isc_tr_handle tr = 0;
  isc_start_transaction(status, &tr, 1, &f.RawDb->Handle, 0, nullptr);
  Check(status, "start");
  isc_stmt_handle st = 0;
  isc_dsql_allocate_statement(status, &f.RawDb->Handle, &st);
  Check(status, "allocate");

  // Output: four columns with their buffers; input: the row count.
  fbbench::TSqlda out(4);
  isc_dsql_prepare(status, &tr, &st, 0, SelectSql, SQL_DIALECT_V6, out.Get());
  Check(status, "prepare");
  out.Bind();
  fbbench::TSqlda inBlock(1);
  XSQLDA* in = inBlock.Get();
  in->sqld = 1;
  int64_t rows = State.range(0);
  short notNull = 0;
  in->sqlvar[0].sqltype = SQL_INT64 + 1;
  in->sqlvar[0].sqllen = sizeof rows;
  in->sqlvar[0].sqldata = reinterpret_cast<char*>(&rows);
  in->sqlvar[0].sqlind = &notNull;

  int64_t seen = 0;
  for (auto _ : State) {
    isc_dsql_execute(status, &tr, &st, SQL_DIALECT_V6, in);
    Check(status, "execute");
    while (isc_dsql_fetch(status, &st, SQL_DIALECT_V6, out.Get()) == 0)
      ++seen;
    Check(status, "fetch");
    isc_dsql_free_statement(status, &st, DSQL_close);
  }
  isc_dsql_free_statement(status, &st, DSQL_drop);
  isc_commit_transaction(status, &tr);
  if (seen != rows * static_cast<int64_t>(State.iterations()))
    State.SkipWithError("the floor did not fetch every row");
  State.SetItemsProcessed(seen);
}

} // namespace

BENCHMARK(IBOpenFetch)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirebirdFetchFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
