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
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" "$@"
done
