// The keys and probes of the keyed-search benchmarks, alike for every family so that their
// figures compare: row I of a corpus holds the key "KEY" and nine digits of 2 * I (twelve
// bytes; odd numbers are absent), and a run searches ProbeCount probe keys spread over the N
// rows, one in ten absent, each case and its floor the same probes in the same order.
#pragma once

#include <quorvel/rtl/Variant.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qvbench {

inline constexpr size_t ProbeCount = 4096;

// The key of row I.
inline std::string KeyOf(uint64_t I) {
  char text[32];
  std::snprintf(text, sizeof text, "KEY%09llu", static_cast<unsigned long long>(I));
  return text;
}

struct TProbes {
  std::vector<std::string> Texts; // the keys searched, in search order
  std::vector<rtl::Variant> Keys; // the same as key arrays of one element, as the suite passes
};

// The probes over N rows, drawn from Random (which the caller may go on using).
inline TProbes MakeProbes(size_t N, std::mt19937_64& Random) {
  TProbes probes;
  for (size_t p = 0; p < ProbeCount; ++p) {
    const uint64_t i = Random() % N;
    probes.Texts.push_back(KeyOf(p % 10 == 9 ? 2 * i + 1 : 2 * i));
    probes.Keys.push_back(rtl::VarArrayOf({rtl::Variant(probes.Texts.back())}));
  }
  return probes;
}

// The timed loop of a search case: Search(Probes[p]) for each probe in turn, once per
// iteration; answers how many of the searches answered true.
template <class Probe, class Search>
size_t SearchProbes(benchmark::State& State, const std::vector<Probe>& Probes, Search&& Find) {
  size_t p = 0, found = 0;
  for (auto _ : State) {
    found += static_cast<bool>(Find(Probes[p]));
    p = (p + 1) % ProbeCount;
  }
  benchmark::DoNotOptimize(found);
  return found;
}

} // namespace qvbench
