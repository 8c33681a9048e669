// Client data set keyed search beside its floor. A data set of N records indexed on one string
// field (records added in shuffled key order, so that their storage order says nothing about
// key order) is searched for probe keys spread over it, one in ten absent: ClientFindKey and
// ClientFindNearest search it as the suite does, through the client find index's FindKey and
// FindNearest (which fill the data set's search key and go to it); LowerBoundFloor runs
// std::lower_bound over a sorted std::vector<std::string> of the same keys with the same
// probes and an equality test (ClientFindKey's floor), NearestFloor the same >= lookup without
// it (ClientFindNearest's floor). Each case also reports the bytes per record the data
// set holds against the raw bytes of its field values and the budget of twice those plus 8
// bytes per record per index.
#include "KeyProbes.h"

#include <quorvel/QuorvelClient7/QvlClientSet.h>
#include <quorvel/clientdata/ClientDataSet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qvbench::KeyOf;
using qvbench::ProbeCount;

struct TCorpus {
  std::vector<std::string> Sorted;              // every key, sorted: the floor's data
  std::vector<std::string> Probes;              // the keys searched, in search order
  std::vector<rtl::Variant> Keys;               // the same probes as key arrays of one element
  std::unique_ptr<cds::TClientDataSet> DataSet; // the records, indexed on Key
  std::unique_ptr<QvlClientSet::TQVClientFindPanel> Panel; // searches DataSet
  double RawBytesPerRecord = 0;                            // bytes of field values per record
};

// The corpus for N records, made once per N and kept for every case that asks for it.
TCorpus& CorpusFor(size_t N) {
  static std::map<size_t, std::unique_ptr<TCorpus>> corpora;
  std::unique_ptr<TCorpus>& slot = corpora[N];
  if (slot)
    return *slot;
  slot = std::make_unique<TCorpus>();
  TCorpus& c = *slot;
  std::mt19937_64 random(N);
  c.Sorted.reserve(N);
  size_t raw = 0;
  for (size_t i = 0; i < N; ++i) {
    c.Sorted.push_back(KeyOf(2 * i));
    raw += c.Sorted.back().size();
  }
  c.RawBytesPerRecord = static_cast<double>(raw) / static_cast<double>(N);
  qvbench::TProbes probes = qvbench::MakeProbes(N, random);
  c.Probes = std::move(probes.Texts);
  c.Keys = std::move(probes.Keys);

  std::vector<size_t> order(N);
  for (size_t i = 0; i < N; ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  c.DataSet = std::make_unique<cds::TClientDataSet>(nullptr);
  cds::TClientDataSet& set = *c.DataSet;
  set.FieldDefs().Add("Key", db::TFieldType::ftString, 20);
  set.CreateDataSet();
  db::TField& key = set.Fields(0);
  for (size_t i : order) {
    set.Append();
    key.SetValue(rtl::Variant(c.Sorted[i]));
    set.Post();
  }
  set.SetIndexFieldNames("Key");
  c.Panel = std::make_unique<QvlClientSet::TQVClientFindPanel>(nullptr);
  c.Panel->SetDataSet(&set);
  return c;
}

void ReportMemory(benchmark::State& State, const TCorpus& C, size_t N) {
  const double perRecord = static_cast<double>(C.DataSet->MemoryUsage()) / static_cast<double>(N);
  State.counters["bytes_per_row"] = perRecord;
  State.counters["raw_bytes_per_row"] = C.RawBytesPerRecord;
  State.counters["budget_per_row"] = 2 * C.RawBytesPerRecord + 8;
}

// A search case: Find(index, key) for every probe in turn.
template <class Find> void ClientFind(benchmark::State& State, Find&& Search) {
  const size_t n = static_cast<size_t>(State.range(0));
  TCorpus& c = CorpusFor(n);
  Qvlset::TQVFindIndex& index = c.Panel->FindIndex();
  qvbench::SearchProbes(State, c.Keys, [&](const rtl::Variant& Key) { return Search(index, Key); });
  ReportMemory(State, c, n);
}

void ClientFindKey(benchmark::State& State) {
  ClientFind(State, [](Qvlset::TQVFindIndex& Index, const rtl::Variant& Key) {
    return Index.FindKey(Key);
  });
}

void ClientFindNearest(benchmark::State& State) {
  ClientFind(State, [](Qvlset::TQVFindIndex& Index, const rtl::Variant& Key) {
    Index.FindNearest(Key);
    return false;
  });
}

void LowerBoundFloor(benchmark::State& State) {
  const TCorpus& c = CorpusFor(static_cast<size_t>(State.range(0)));
  qvbench::SearchProbes(State, c.Probes, [&](const std::string& Probe) {
    const auto it = std::lower_bound(c.Sorted.begin(), c.Sorted.end(), Probe);
    return it != c.Sorted.end() && *it == Probe;
  });
}

// The floor of the nearest search: the first key not less than the probe (a >= lookup), or the
// last key when every key is less, as GotoNearest answers.
void NearestFloor(benchmark::State& State) {
  const size_t n = static_cast<size_t>(State.range(0));
  const TCorpus& c = CorpusFor(n);
  size_t at = 0;
  qvbench::SearchProbes(State, c.Probes, [&](const std::string& Probe) {
    const auto it = std::lower_bound(c.Sorted.begin(), c.Sorted.end(), Probe);
    at += it == c.Sorted.end() ? n - 1 : static_cast<size_t>(it - c.Sorted.begin());
    return false;
  });
  benchmark::DoNotOptimize(at);
}

BENCHMARK(LowerBoundFloor)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(NearestFloor)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(ClientFindKey)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(ClientFindNearest)->Arg(1000)->Arg(100000)->Arg(1000000);

} // namespace
