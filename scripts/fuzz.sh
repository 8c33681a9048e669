#!/usr/bin/env bash
# Runs the libFuzzer targets of the clang build (cmake --preset clang && cmake --build
# --preset clang; the preset fuzz is the same build).
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]   e.g. scripts/fuzz.sh locate 600
# QV_FUZZ_SEED fixes libFuzzer's seed (default: a new one each run), so that a short smoke walks
# the same inputs every time and a new finding shows in a longer run, not as a random failure.
# Each target starts from its seeds in fuzz/corpus/TARGET and keeps what it finds in a scratch
# corpus (build/clang/corpus/TARGET); a crash leaves its input in build/clang/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
if [ "$target" = all ]; then
  targets=$(ls fuzz/corpus)
else
  targets=$target
fi
mkdir -p build/clang/crashes
for t in $targets; do
  program=build/clang/bin/fuzz_$t
  [ -x "$program" ] || { echo "no fuzz target $program: build the clang preset" >&2; exit 1; }
  mkdir -p "build/clang/corpus/$t"
  echo "== fuzz_$t for ${seconds}s"
  log=build/clang/$t.log
  status=0
  "$program" -seed="${QV_FUZZ_SEED:-0}" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/clang/crashes/$t-" "build/clang/corpus/$t" "fuzz/corpus/$t" \
    >"$log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20 >&2 || true
    echo "fuzz_$t found a fault (exit $status): see $log and build/clang/crashes/" >&2
    exit 1
  fi
done
