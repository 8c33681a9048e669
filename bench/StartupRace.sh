#!/usr/bin/env bash
# The start-up of qvhost as a whole process: `qvhost --help` (parse the command line, write the
# help) and `qvhost --version` (find the three add-on modules and read each one's version from
# its file) beside `sqlite3 -version`, each pair run one after the other. Reports the median of
# the pairs' ratios of wall-clock time and the median peak resident memories, and hyperfine's
# summary of the three commands. Target: within 1.25x of sqlite3's time.
#
#   bash bench/StartupRace.sh [BUILD_FOLDER] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost target and the modules), RUNS
# to 501. No data is built; the commands write to /dev/null.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
runs="${2:-501}"
qvhost="$build/bin/qvhost"
[[ -x "$qvhost" ]] || { echo "missing $qvhost: build the release preset first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing sqlite3 (package sqlite3)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "missing hyperfine (package hyperfine)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-startup-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# RUNS pairs of each (see PairedRuns.sh).
. "$here/bench/PairedRuns.sh"
floor=(sqlite3 -version)
for option in --help --version; do
  search=("$qvhost" "$option")
  paired_spawns "$work" "qvhost $option" sqlite3 "$runs" 1.25
done
# hyperfine's own view (its runs are not interleaved: a cross-check of the pairs).
hyperfine -N --style basic --warmup 20 --runs "$runs" -n "qvhost --help" "$qvhost --help" \
  -n "qvhost --version" "$qvhost --version" -n sqlite3 "sqlite3 -version" | grep -v '^ *$'
