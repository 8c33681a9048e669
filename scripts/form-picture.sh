#!/usr/bin/env bash
# Makes the picture of the find form that the README shows (form/qvform.png): builds qvform,
# makes the sample customers in a temporary folder, opens the client data set module's form on
# them on Qt's offscreen platform, types "Mü" into the panel and saves the window.
# Usage: scripts/form-picture.sh [PICTURE.png]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
picture=$(realpath -m "${1:-form/qvform.png}")
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target qvform qvhost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
./build/release/bin/qvhost sample >/dev/null
./build/release/bin/qvform QuorvelClient7 --type "Mü" --screenshot "$picture"
echo "wrote $picture"
