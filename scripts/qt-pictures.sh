#!/usr/bin/env bash
# Makes the two pictures of the guide's Qt sections: the example Qt application after typing
# "Ro" into its find panel (docs/qt-application.png, on Qt's offscreen platform), and Qt
# Designer's widget box with the group "QV Addition" (docs/designer-widget-box.png, Designer on
# a private Xvfb with openbox; the test probe saves the box once it lists the group).
# Usage: scripts/qt-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target qt_find_demo qvdesigner qvdesigner_probe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" ./build/release/bin/qt_find_demo \
  "$work/customers.sqlite" --type Ro --screenshot "$PWD/docs/qt-application.png" >/dev/null
echo "wrote docs/qt-application.png"
plugin=$(find build/release -path '*/qt6/plugins/designer/libquorvel-designer.so' -print -quit)
bash tests/designer/DesignerWidgetBox.sh "$plugin" \
  build/release/tests/designer/probe/libqvdesigner_probe.so "$PWD/docs/designer-widget-box.png" \
  >/dev/null
echo "wrote docs/designer-widget-box.png"
