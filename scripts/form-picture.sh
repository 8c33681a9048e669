#!/usr/bin/env bash
# Makes the pictures of the find form that the README and the guide show: form/qvform.png (builds qvform,
# makes the sample customers in a temporary folder, opens the client data set module's form on
# them on Qt's offscreen platform, types "Mü" into the panel and saves the window), and
# form/qvform-million.png (the form over a client data set of 1,000,000 records after "K07" was
# typed, saved by the form's table test).
# Usage: scripts/form-picture.sh [PICTURE.png [MILLION.png]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
picture=$(realpath -m "${1:-form/qvform.png}")
million=$(realpath -m "${2:-form/qvform-million.png}")
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target qvform qvhost form_table_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
./build/release/bin/qvhost sample >/dev/null
./build/release/bin/qvform QuorvelClient7 --type "Mü" --screenshot "$picture"
echo "wrote $picture"
./build/release/bin/form_table_tests --gtest_filter='*APictureAtAMillionRows/Client' >/dev/null
cp build/release/tests/form/form-million-Client.png "$million"
echo "wrote $million"
