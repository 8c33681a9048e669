#!/bin/sh
# Runs a program under a window manager (openbox) on the X display the caller names in
# DISPLAY: without one, no Qt window becomes active and keyboard focus is never given. openbox
# says when it manages the screen (its start-up command), then the program runs; openbox is
# stopped after it, and the program's status is the script's.
set -u
ready=$(mktemp -d)
openbox --startup "touch $ready/up" >/dev/null 2>&1 &
wm=$!
while [ ! -e "$ready/up" ]; do
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "openbox did not start" >&2
    rm -rf "$ready"
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$wm"
wait "$wm" 2>/dev/null
rm -rf "$ready"
exit "$status"
