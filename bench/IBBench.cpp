// InterBase keyed search over N buffered rows: FindKey of the InterBase find index, which scans,
// beside the floor of the same searches as a plain loop over the same text laid out as the
// data set keeps it (the values back to back, one end offset per row) and compared as tightly as
// a fixed width allows: the length, then the key's sixteen bytes as two words. The rows are in
// no order of their names. IBSortedFindKey searches a data set that sorted its rows by its
// index, so that it searches by halves, with the keys and probes every family's keyed search
// uses (KeyProbes.h: rows appended in shuffled order, probes spread at random, one in ten
// absent), so that it runs beside LowerBoundFloor (std::lower_bound over the same keys sorted,
// the same probes in the same order).
#include "KeyProbes.h"

#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/interbase/IBCustomDataSet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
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

// Rows (ID, NAME, CITY) of one size, for the scan: the names in no order, the index set before
// the rows come, so that the data set knows no order and scans.
struct TScanFixture {
  explicit TScanFixture(size_t Rows) {
    Define(ds);
    ds.SetIndexFieldNames("NAME");
    for (size_t i = 0; i < Rows; ++i)
      ds.AppendRecord({rtl::Variant(static_cast<int32_t>(i)), rtl::Variant(ScatteredName(i, Rows)),
                       rtl::Variant("Springfield")});
    panel.SetDataSet(&ds);
  }
  static void Define(ib::TIBBufferDataSet& Ds) {
    Ds.FieldDefs().Add("ID", db::TFieldType::ftInteger);
    Ds.FieldDefs().Add("NAME", db::TFieldType::ftString, 40);
    Ds.FieldDefs().Add("CITY", db::TFieldType::ftString, 40);
    Ds.CreateDataSet();
  }
  ib::TIBBufferDataSet ds{nullptr};
  QvlIBSet::TQVIBFindPanel panel{nullptr};
};

// The keyed-search corpus of N rows: the keys appended in shuffled order, then sorted by the
// index, and the probes LowerBoundFloor searches for the same N.
struct TSortedFixture {
  explicit TSortedFixture(size_t Rows) {
    std::mt19937_64 random(Rows);
    Keys = qvbench::MakeProbes(Rows, random).Keys;
    std::vector<size_t> order(Rows);
    for (size_t i = 0; i < Rows; ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    TScanFixture::Define(ds);
    for (size_t i : order)
      ds.AppendRecord({rtl::Variant(static_cast<int32_t>(i)), rtl::Variant(qvbench::KeyOf(2 * i)),
                       rtl::Variant("Springfield")});
    ds.SetIndexFieldNames("NAME");
    panel.SetDataSet(&ds);
  }
  std::vector<rtl::Variant> Keys; // the probes as key arrays of one element
  ib::TIBBufferDataSet ds{nullptr};
  QvlIBSet::TQVIBFindPanel panel{nullptr};
};

// One fixture per size for the whole run: building a million rows is not what is measured.
template <class TFixture> TFixture& FixtureFor(size_t Rows) {
  static std::map<size_t, std::unique_ptr<TFixture>> fixtures;
  std::unique_ptr<TFixture>& slot = fixtures[Rows];
  if (!slot)
    slot = std::make_unique<TFixture>(Rows);
  return *slot;
}

void IBFindKey(benchmark::State& State) {
  const size_t rows = static_cast<size_t>(State.range(0));
  TScanFixture& f = FixtureFor<TScanFixture>(rows);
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

void IBSortedFindKey(benchmark::State& State) {
  TSortedFixture& f = FixtureFor<TSortedFixture>(static_cast<size_t>(State.range(0)));
  Qvlset::TQVFindIndex& index = f.panel.FindIndex();
  qvbench::SearchProbes(State, f.Keys, [&](const rtl::Variant& Key) { return index.FindKey(Key); });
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
