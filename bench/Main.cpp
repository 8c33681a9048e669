// qv_bench's entry: Google Benchmark's run, then what the benchmarks gave to AtRunEnd.
#include "RunEnd.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace qvbench {
namespace {

std::vector<std::function<void()>>& Closes() {
  static std::vector<std::function<void()>> closes;
  return closes;
}

} // namespace

void AtRunEnd(std::function<void()> Close) {
  Closes().push_back(std::move(Close));
}

} // namespace qvbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  auto& closes = qvbench::Closes();
  while (!closes.empty()) {
    const std::function<void()> close = std::move(closes.back());
    closes.pop_back();
    close();
  }
  benchmark::Shutdown();
  return 0;
}
