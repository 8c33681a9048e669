#!/usr/bin/env bash
# The whole process of a Firebird search at a million rows: `qvhost search QuorvelIB7
# --database FILE LAST FIRST` for the last key of the name index (start, load the module, open
# the table on the keyed cursor, search, print) beside isql-fb running the same indexed SELECT
# on the same file, both on the embedded engine. Reports the medians of wall-clock time and of
# peak resident memory. Targets: within 1.5x of isql-fb's time and 2x its memory.
#
#   bash bench/FirebirdSearch.sh [BUILD_FOLDER] [ROWS] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost target), ROWS to 1000000, RUNS
# to 11. The database (the samples' schema: CUSTOMERS with LAST_NAME in UNICODE_CI and the
# index BY_NAME on LAST_NAME, FIRST_NAME; ID is left without its primary key, so that BY_NAME
# is the table's only index, which the search takes when none is named) is built once and kept
# in ${XDG_CACHE_HOME:-~/.cache}/quorvel/. Times and peak memory come from RUNS pairs of runs
# under /usr/bin/time, search and isql-fb one after the other; the ratio is the median of the
# pairs' ratios, which a changing load on the machine disturbs least.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
rows="${2:-1000000}"
runs="${3:-11}"
qvhost="$build/bin/qvhost"
[[ -x "$qvhost" ]] || { echo "missing $qvhost: build the release preset first" >&2; exit 1; }
command -v isql-fb >/dev/null || { echo "missing isql-fb (package firebird3.0-utils)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/qv-fb-search-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The embedded engine's lock files: a private folder of this run.
export FIREBIRD_LOCK="$work/lock"
mkdir -m 0700 "$FIREBIRD_LOCK"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel"
mkdir -p "$cache"
file="$cache/bench-customers-$rows.fdb"
if [[ ! -f "$file" ]]; then
  echo "building $file ($rows rows)" >&2
  partial="$file.partial"
  rm -f "$partial"
  isql-fb -q -ch UTF8 >/dev/null <<SQL
CREATE DATABASE '$partial' DEFAULT CHARACTER SET UTF8;
CREATE TABLE "CUSTOMERS" ("ID" INTEGER NOT NULL,
  "LAST_NAME" VARCHAR(30) COLLATE UNICODE_CI, "FIRST_NAME" VARCHAR(30), "CITY" VARCHAR(30));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $rows) DO BEGIN
    INSERT INTO "CUSTOMERS" VALUES (:I, 'Name ' || LPAD(MOD(:I * 7919, $rows), 7, '0'),
      'Jan', 'Krakow');
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
CREATE INDEX "BY_NAME" ON "CUSTOMERS" ("LAST_NAME", "FIRST_NAME");
COMMIT;
SQL
  mv "$partial" "$file"
fi

# The last key of the index.
last="$(printf 'Name %07d' $((rows - 1)))"
search=("$qvhost" search QuorvelIB7 --database "$file" "$last" Jan)
cat >"$work/select.sql" <<SQL
SELECT FIRST 1 "ID", "LAST_NAME", "FIRST_NAME", "CITY" FROM "CUSTOMERS"
  WHERE "LAST_NAME" = '$last' AND "FIRST_NAME" = 'Jan' ORDER BY "LAST_NAME", "FIRST_NAME";
SQL
floor=(isql-fb -q -ch UTF8 -i "$work/select.sql" "$file")
"${search[@]}"
"${floor[@]}"

# RUNS pairs of runs (see PairedRuns.sh).
. "$here/bench/PairedRuns.sh"
paired_runs "$work" isql-fb "$rows" "$runs" 1.5 2
