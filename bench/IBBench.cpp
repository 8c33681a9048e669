// InterBase keyed search: FindKey of the InterBase find index over N buffered rows, beside the
// floor of the same searches as a plain loop over the same rows' key values.
#include "QuorvelIB7/QvlIBSet.h"
#include "interbase/IBCustomDataSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string CustomerName(size_t I) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Customer %07zu", I);
  return buffer;
}

// The keys searched: spread evenly over the rows, so a search scans half the rows on average.
std::vector<std::string> Probes(size_t Rows) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < 64; ++i)
    keys.push_back(CustomerName((i * 2654435761u) % Rows));
  return keys;
}

struct Fixture {
  explicit Fixture(size_t Rows) {
    ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
    ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 40);
    ds.FieldDefs().Add("CITY", db::TFieldType::ftString, 40);
    ds.CreateDataSet();
    for (size_t i = 0; i < Rows; ++i)
      ds.AppendRecord({rtl::Variant(static_cast<int32_t>(i)), rtl::Variant(CustomerName(i)),
                       rtl::Variant("Springfield")});
    ds.SetIndexFieldNames("NAME");
    panel.SetDataSet(&ds);
  }
  ib::TIBBufferDataSet ds{nullptr};
  QvlIBSet::TQVIBFindPanel panel{nullptr};
};

// One fixture per size for the whole run: building a million rows is not what is measured.
Fixture& FixtureFor(size_t Rows) {
  static std::vector<std::unique_ptr<Fixture>> fixtures;
  for (auto& f : fixtures)
    if (static_cast<size_t>(f->ds.RecordCount()) == Rows)
      return *f;
  fixtures.push_back(std::make_unique<Fixture>(Rows));
  return *fixtures.back();
}

void IBFindKey(benchmark::State& State) {
  const size_t rows = static_cast<size_t>(State.range(0));
  Fixture& f = FixtureFor(rows);
  std::vector<rtl::Variant> keys;
  for (const std::string& k : Probes(rows))
    keys.push_back(rtl::VarArrayOf({rtl::Variant(k)}));
  Qvlset::TQVFindIndex& index = f.panel.FindIndex();
  size_t i = 0;
  for (auto _ : State) {
    bool found = index.FindKey(keys[i++ % keys.size()]);
    benchmark::DoNotOptimize(found);
  }
}

void IBScanFloor(benchmark::State& State) {
  const size_t rows = static_cast<size_t>(State.range(0));
  std::vector<std::string> names;
  names.reserve(rows);
  for (size_t r = 0; r < rows; ++r)
    names.push_back(CustomerName(r));
  const std::vector<std::string> keys = Probes(rows);
  size_t i = 0;
  for (auto _ : State) {
    const std::string& key = keys[i++ % keys.size()];
    size_t found = rows;
    for (size_t r = 0; r < rows; ++r)
      if (names[r] == key) {
        found = r;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}

} // namespace

BENCHMARK(IBFindKey)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IBScanFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
