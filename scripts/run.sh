#!/usr/bin/env bash
# Builds the release build and runs the main job: the InterBase find panel searching customers.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ib_find_demo
./build/release/bin/ib_find_demo "$@"
