#!/usr/bin/env bash
# Usage: DesignerWidgetBox.sh PLUGIN PROBE [PICTURE]
# Starts Qt Designer on a private X server (Xvfb) with a window manager (openbox), with a
# plugin folder holding the Designer plugin PLUGIN and the test probe PROBE, which writes what
# Designer's widget box lists in the group "QV Addition" (and, given PICTURE, saves a picture of
# the box there) and quits Designer. Checks that Designer ran and quit cleanly and that the group
# lists the six components, each with its icon, enabled. Everything runs in a temporary folder;
# the servers are stopped on every path.
set -euo pipefail
plugin=$1 probe=$2 picture=${3:-}
designer=/usr/lib/qt6/bin/designer
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-designer-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/plugins/designer" "$work/home"
mkdir -m 700 "$work/runtime"
ln -s "$(realpath "$plugin")" "$work/plugins/designer/"
ln -s "$(realpath "$probe")" "$work/plugins/designer/"

# Xvfb writes its display number into the pipe once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 60 display <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$display
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

# run NAME [VAR=VALUE...]: Designer with the probe; what its widget box lists in $work/NAME.txt.
# Designer must quit cleanly, whatever the modules did.
run() {
  local name=$1
  shift
  local status=0
  env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$work/plugins" QV_PROBE_OUT="$work/$name.txt" "$@" \
    timeout 300 "$designer" >"$work/$name.log" 2>&1 || status=$?
  [ -f "$work/$name.txt" ] || { cat "$work/$name.log" >&2; fail "$name: the widget box never listed the group (designer exit $status)"; }
  cat "$work/$name.txt"
  [ "$status" -eq 0 ] || { cat "$work/$name.log" >&2; fail "$name: designer exited with $status"; }
  grep -qxF 'group QV Addition' "$work/$name.txt" || fail "$name: no group [QV Addition]"
}
# has NAME REGEX: the list of run NAME has an entry line matching REGEX.
has() { grep -qE "^entry $2" "$work/$1.txt" || fail "$1: no entry matching [$2]"; }

run box QV_PROBE_PICTURE="$picture"
for name in TQVIBFindPanel TQVIBFindDialog TQVAdoFindPanel TQVAdoFindDialog \
            TQVClientFindPanel TQVClientFindDialog; do
  has box "$name icon=yes enabled=yes tooltip=Quorvel Components \("
done
[ "$(grep -c '^entry ' "$work/box.txt")" -eq 6 ] || fail "the group lists other than six entries"
if [ -n "$picture" ]; then
  [ -s "$picture" ] || fail "no picture [$picture]"
fi

# A module that cannot be loaded: its entry says why, the others are there, Designer goes on.
mkdir "$work/broken"
echo "no module" >"$work/broken/libQuorvelIB7.so"
run broken QUORVEL_MODULE_PATH="$work/broken"
has broken "QuorvelIB7Unavailable icon=yes enabled=yes tooltip=module \[QuorvelIB7\] cannot be loaded: "
has broken "TQVAdoFindPanel icon=yes"
[ "$(grep -c '^entry ' "$work/broken.txt")" -eq 5 ] || fail "broken: other than five entries"
echo "designer: the widget box lists the group [QV Addition] with its six components"
