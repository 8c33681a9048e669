#!/usr/bin/env bash
# The whole process of a client data set search at a million rows: `qvhost search
# QuorvelClient7 --database FILE Nowak Piotr` (start, load the module, load the file, search,
# print) beside its floor, a process that reads the same file and checks its sections'
# checksums (`qv_client_file check FILE`). Target: the search within 3x of the floor.
#
#   bash bench/ClientSearch.sh [BUILD_FOLDER] [ROWS] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost and qv_client_file targets),
# ROWS to 1000000, RUNS to 11. Medians come from hyperfine when it is installed, else from
# RUNS timed runs of each command.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/release}"
rows="${2:-1000000}"
runs="${3:-11}"
qvhost="$build/bin/qvhost"
maker="$build/bin/qv_client_file"
for program in "$qvhost" "$maker"; do
  [[ -x "$program" ]] || { echo "missing $program: build the release preset first" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-client-search-XXXXXX")"
trap 'rm -rf "$work"' EXIT
file="$work/customers.cds"
"$maker" make "$file" "$rows"
search=("$qvhost" search QuorvelClient7 --database "$file" Nowak Piotr)
floor=("$maker" check "$file")
"${search[@]}"
"${floor[@]}"

# The median of RUNS wall-clock runs of a command, in seconds.
median() {
  local times=() start end
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.4f\n", t[int((NR + 1) / 2)] / 1e9 }'
}

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 2 --runs "$runs" --export-json "$work/times.json" \
    --command-name search "${search[*]@Q}" --command-name floor "${floor[*]@Q}" >&2
  read -r searchTime floorTime < <(python3 -c '
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(r["search"], r["floor"])' "$work/times.json")
else
  median "${search[@]}" >/dev/null # warm the page cache
  searchTime=$(median "${search[@]}")
  floorTime=$(median "${floor[@]}")
fi
awk -v s="$searchTime" -v f="$floorTime" -v n="$rows" 'BEGIN {
  printf "rows %d: search %.1f ms, floor %.1f ms, ratio %.2f (target <= 3)\n", n, s * 1000, f * 1000, s / f
}'
