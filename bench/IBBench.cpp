// InterBase keyed search over N buffered rows: FindKey of the InterBase find index, which scans,
// beside the floor of the same searches as a plain loop over the same text laid out as the
// data set keeps it (the values back to back, one end offset per row) and compared as tightly as
// a fixed width allows: the length, then the key's sixteen bytes as two words. The rows are in
// no order of their names. IBSortedFindKey searches the same names in a data set that sorted
// them by its index, so that it searches by halves, beside LowerBoundFloor (std::lower_bound
// over sorted strings).
#include "QuorvelIB7/QvlIBSet.h"
#include "interbase/IBCustomDataSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string CustomerName(size_t I) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Customer %07zu", I);
  return buffer;
}

// The name of row Row when the rows are in no order: a permutation of the names (7919 shares
// no factor with the benchmark's row counts).
std::string ScatteredName(size_t Row, size_t Rows) {
  return CustomerName((Row * 7919u) % Rows);
}

// The keys searched: spread evenly over the names, so a scan reads half the rows on average.
std::vector<std::string> Probes(size_t Rows) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < 64; ++i)
    keys.push_back(CustomerName((i * 2654435761u) % Rows));
  return keys;
}

struct Fixture {
  Fixture(size_t Rows, bool Sorted) : Sorted(Sorted) {
    ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
    ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 40);
    ds.FieldDefs().Add("CITY", db::TFieldType::ftString, 40);
    ds.CreateDataSet();
    // Unsorted, the index is set before the rows come in no order of it, so the data set
    // scans; sorted, the data set sorts the rows when the index is set.
    if (!Sorted)
      ds.SetIndexFieldNames("NAME");
    for (size_t i = 0; i < Rows; ++i)
      ds.AppendRecord({rtl::Variant(static_cast<int32_t>(i)), rtl::Variant(ScatteredName(i, Rows)),
                       rtl::Variant("Springfield")});
    if (Sorted)
      ds.SetIndexFieldNames("NAME");
    panel.SetDataSet(&ds);
  }
  bool Sorted;
  ib::TIBBufferDataSet ds{nullptr};
  QvlIBSet::TQVIBFindPanel panel{nullptr};
};

// One fixture per size for the whole run: building a million rows is not what is measured.
Fixture& FixtureFor(size_t Rows, bool Sorted) {
  static std::vector<std::unique_ptr<Fixture>> fixtures;
  for (auto& f : fixtures)
    if (static_cast<size_t>(f->ds.RecordCount()) == Rows && f->Sorted == Sorted)
      return *f;
  fixtures.push_back(std::make_unique<Fixture>(Rows, Sorted));
  return *fixtures.back();
}

void FindKeys(benchmark::State& State, bool Sorted) {
  const size_t rows = static_cast<size_t>(State.range(0));
  Fixture& f = FixtureFor(rows, Sorted);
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

void IBFindKey(benchmark::State& State) {
  FindKeys(State, false);
}

void IBSortedFindKey(benchmark::State& State) {
  FindKeys(State, true);
}

void IBScanFloor(benchmark::State& State) {
  const size_t rows = static_cast<size_t>(State.range(0));
  std::string bytes;
  std::vector<uint64_t> ends;
  ends.reserve(rows);
  for (size_t r = 0; r < rows; ++r) {
    bytes += ScatteredName(r, rows);
    ends.push_back(bytes.size());
  }
  const std::vector<std::string> keys = Probes(rows);
  size_t i = 0;
  for (auto _ : State) {
    const std::string& key = keys[i++ % keys.size()];
    uint64_t head, tail;
    std::memcpy(&head, key.data(), sizeof head);
    std::memcpy(&tail, key.data() + 8, sizeof tail);
    size_t found = rows;
    uint64_t begin = 0;
    for (size_t r = 0; r < rows; ++r) {
      const char* text = bytes.data() + begin;
      uint64_t h, t;
      std::memcpy(&h, text, sizeof h);
      std::memcpy(&t, text + 8, sizeof t);
      if (ends[r] - begin == 16 && h == head && t == tail) {
        found = r;
        break;
      }
      begin = ends[r];
    }
    benchmark::DoNotOptimize(found);
  }
}

} // namespace

BENCHMARK(IBFindKey)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IBScanFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IBSortedFindKey)->Arg(1000)->Arg(100000)->Arg(1000000);
