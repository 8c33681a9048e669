#!/usr/bin/env bash
# The whole process of an SQLite search at a million rows: `qvhost search QuorvelAdo7
# --database FILE LAST FIRST` for the last key of the name index (start, load the module, open
# the file, read the table's structure, open the server cursor on the index, seek, print)
# beside the sqlite3 program running the same indexed SELECT on the same file. Reports the
# median of the pairs' ratios of wall-clock time and the median peak resident memories, and
# hyperfine's summary of both. Target: within 1.25x of sqlite3's time.
#
#   bash bench/SqliteSearch.sh [BUILD_FOLDER] [ROWS] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost target), ROWS to 1000000, RUNS
# to 201. The file (the samples' schema: CUSTOMERS with LAST_NAME in NOCASE and the index
# BY_NAME on LAST_NAME, FIRST_NAME; ID is left without its primary key, so that BY_NAME is the
# table's only index, which the search takes when none is named) is built once and kept in
# ${XDG_CACHE_HOME:-~/.cache}/quorvel/. The runs are timed as paired_spawns does (see
# PairedRuns.sh): a search takes a few milliseconds, of which /usr/bin/time would be much.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
rows="${2:-1000000}"
runs="${3:-201}"
qvhost="$build/bin/qvhost"
[[ -x "$qvhost" ]] || { echo "missing $qvhost: build the release preset first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing sqlite3 (package sqlite3)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "missing hyperfine (package hyperfine)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-sqlite-search-XXXXXX")"
trap 'rm -rf "$work"' EXIT

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel"
mkdir -p "$cache"
file="$cache/bench-customers-$rows.sqlite"
if [[ ! -f "$file" ]]; then
  echo "building $file ($rows rows)" >&2
  partial="$file.partial"
  rm -f "$partial"
  sqlite3 "$partial" <<SQL
CREATE TABLE "CUSTOMERS" ("ID" INTEGER NOT NULL, "LAST_NAME" TEXT COLLATE NOCASE,
  "FIRST_NAME" TEXT, "CITY" TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO "CUSTOMERS" SELECT i, printf('Name %07d', (i * 7919) % $rows), 'Jan', 'Krakow'
  FROM n;
CREATE INDEX "BY_NAME" ON "CUSTOMERS" ("LAST_NAME", "FIRST_NAME");
SQL
  mv "$partial" "$file"
fi

# The last key of the index.
last="$(printf 'Name %07d' $((rows - 1)))"
search=("$qvhost" search QuorvelAdo7 --database "$file" "$last" Jan)
select="SELECT \"ID\", \"LAST_NAME\", \"FIRST_NAME\", \"CITY\" FROM \"CUSTOMERS\" WHERE \"LAST_NAME\" = '$last' AND \"FIRST_NAME\" = 'Jan' ORDER BY \"LAST_NAME\", \"FIRST_NAME\" LIMIT 1"
floor=(sqlite3 -readonly "$file" "$select")
"${search[@]}"
"${floor[@]}"

# RUNS pairs of runs (see PairedRuns.sh).
. "$here/bench/PairedRuns.sh"
paired_spawns "$work" "search, rows $rows" sqlite3 "$runs" 1.25
# hyperfine's own view of both (its runs are not interleaved: a cross-check of the pairs).
q() { printf '%q ' "$@"; }
hyperfine -N --style basic --warmup 5 --runs "$runs" -n qvhost "$(q "${search[@]}")" \
  -n sqlite3 "$(q "${floor[@]}")" | grep -v '^ *$'
