#!/usr/bin/env bash
# Usage: QtFindDemo.sh QT_FIND_DEMO
# The embedding example (examples/QtFindDemo.cpp) on Qt's offscreen platform: what is typed
# into its find panel moves the data set, and the example's own table view follows it to the
# same record. Runs in a temporary folder, removed on every path.
set -euo pipefail
demo=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-qtdemo-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
fail() { echo "FAIL: $*" >&2; exit 1; }

# check TYPED RECORD ROW: typing TYPED lands the data set and the view on RECORD, row ROW.
check() {
  "$demo" "$work/customers.sqlite" --type "$1" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "exit $? for [$1]"; }
  cat "$work/out"
  grep -qxF "data set $2" "$work/out" || fail "typing [$1]: the data set is not on [$2]"
  grep -qxF "view     $2 (row $3)" "$work/out" || fail "typing [$1]: the view is not on [$2], row $3"
}
check Nowak "Nowak, Piotr" 3
check "mü" "Müller, Jörg" 1 # the file made by the first run, opened again
check Str "Straße, Uwe" 5
echo "qt_find_demo: the view follows the panel"
