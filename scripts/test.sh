#!/usr/bin/env bash
# Builds and runs every test in three builds: release (GCC), sanitize (GCC, address and
# undefined-behaviour sanitizers) and clang (clang-14, the same sanitizers, and the libFuzzer
# targets), with the API reference in the release build (Doxygen's warnings are errors); then
# runs each fuzz target briefly. Each phase prints how long it took.
# Usage: scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -L ado
# QV_JOBS sets the parallel jobs of the builds and the tests (scripts/jobs.sh: by default the
# number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
times=()
started=$SECONDS
# took PHASE: reports and records the time since the last phase ended.
took() {
  times+=("$1 $((SECONDS - started)) s")
  echo "== $1: $((SECONDS - started)) s"
  started=$SECONDS
}
for preset in release sanitize clang; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # Loading a library must run nothing of ours: no library may carry a static constructor.
  with_constructors=$(find "build/$preset/lib" -name '*.so' | while read -r lib; do
    nm "$lib" 2>/dev/null | grep -q '_GLOBAL__sub_I' && echo "$lib"; done || true)
  if [ -n "$with_constructors" ]; then
    echo "static constructors in: $with_constructors" >&2
    exit 1
  fi
  # Every file of ours is compiled with warnings as errors, none with an exception.
  without_werror=$(grep '"command"' "build/$preset/compile_commands.json" |
    awk '!/ -Werror / || /-Wno-error/' || true)
  if [ -n "$without_werror" ]; then
    echo "compiled without -Werror: $without_werror" >&2
    exit 1
  fi
  # The API reference, Doxygen's warnings being errors too.
  if [ "$preset" = release ]; then
    cmake --build --preset release --target docs
  fi
  took "$preset build"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" "$@"
  took "$preset tests"
done
# The fuzz targets of the clang build, each run briefly from its seeds.
if [ $# -eq 0 ]; then
  echo "== fuzz smoke"
  QV_FUZZ_SEED=1 bash scripts/fuzz.sh all 15
  took "fuzz smoke"
fi
echo "== phase times"
printf '   %s\n' "${times[@]}"
