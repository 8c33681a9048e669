#!/usr/bin/env bash
# Builds the release and the sanitizer build and runs every test in both.
# Usage: scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -L ado
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in release sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # Loading a library must run nothing of ours: no library may carry a static constructor.
  with_constructors=$(for lib in "build/$preset"/lib/*.so; do
    nm "$lib" 2>/dev/null | grep -q '_GLOBAL__sub_I' && echo "$lib"; done || true)
  if [ -n "$with_constructors" ]; then
    echo "static constructors in: $with_constructors" >&2
    exit 1
  fi
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" "$@"
done
# The clang build: every library under clang's address and undefined-behaviour sanitizers,
# each fuzz target run briefly from its seeds.
if [ $# -eq 0 ]; then
  echo "== fuzz build and smoke"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  QV_FUZZ_SEED=1 bash scripts/fuzz.sh all 15
fi
