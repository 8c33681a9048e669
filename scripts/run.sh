#!/usr/bin/env bash
# Builds the release build and runs the main job: the host loads the three add-on modules and
# shows the palette page "QV Addition" with their pictures, then the InterBase find panel
# searches customers in a Firebird database (embedded engine, created on first use).
# Usage: scripts/run.sh [database file]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target qvhost ib_find_demo
./build/release/bin/qvhost palette
./build/release/bin/ib_find_demo "$@"
