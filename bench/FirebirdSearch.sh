#!/usr/bin/env bash
# The whole process of a Firebird search at a million rows: `qvhost search QuorvelIB7
# --database FILE LAST FIRST` for the last key of the name index (start, load the module, open
# the table on the keyed cursor, search, print) beside isql-fb running the same indexed SELECT
# on the same file, both on the embedded engine. Then the nearest search on the same index
# (LAST_NAME is in UNICODE_CI), `qvhost search QuorvelIB7 --database DB --nearest KEY` for a key
# in the middle, the last key and an absent one, each typed in lower case, beside isql-fb's
# SELECT FIRST 1 ... WHERE LAST_NAME >= KEY ORDER BY the index's fields: on the embedded engine,
# then the exact and the nearest searches on a private Firebird server that the script starts
# on a free loopback port (and stops on every path), logging in as SYSDBA with the server's
# random password in ISC_PASSWORD.
# Reports the medians of wall-clock time and of peak resident memory. Targets: within 1.5x of
# isql-fb's time (1.15x for the exact search on the server) and 2x its memory.
#
#   bash bench/FirebirdSearch.sh [BUILD_FOLDER] [ROWS] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost target), ROWS to 1000000, RUNS
# to 11. The database (the samples' schema: CUSTOMERS with LAST_NAME in UNICODE_CI and the
# index BY_NAME on LAST_NAME, FIRST_NAME; ID is left without its primary key, so that BY_NAME
# is the table's only index, which the search takes when none is named) is built once and kept
# in ${XDG_CACHE_HOME:-~/.cache}/quorvel/. Times and peak memory come from RUNS pairs of runs
# under /usr/bin/time, search and isql-fb one after the other; the ratio is the median of the
# pairs' ratios, which a changing load on the machine disturbs least. The server opens the file
# only after the embedded runs are done, and is stopped before the script ends.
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
server_pid=""
stop() {
  if [[ -n "$server_pid" ]]; then
    # SIGTERM, up to 5 s for it to go, then SIGKILL (the server sometimes ignores SIGTERM).
    kill -TERM "$server_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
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

# RUNS pairs of runs (see PairedRuns.sh).
. "$here/bench/PairedRuns.sh"

# The last key of the index.
last="$(printf 'Name %07d' $((rows - 1)))"
# exact_rows ENGINE TARGET DATABASE [QVHOST_OPTION...]: the exact search beside isql-fb, within
# TARGET times its time.
exact_rows() {
  local engine="$1" target="$2" db="$3"
  shift 3
  search=("$qvhost" search QuorvelIB7 --database "$db" "$@" "$last" Jan)
  cat >"$work/select.sql" <<SQL
SELECT FIRST 1 "ID", "LAST_NAME", "FIRST_NAME", "CITY" FROM "CUSTOMERS"
  WHERE "LAST_NAME" = '$last' AND "FIRST_NAME" = 'Jan' ORDER BY "LAST_NAME", "FIRST_NAME";
SQL
  floor=(isql-fb -q -ch UTF8 -i "$work/select.sql" "$db")
  "${search[@]}"
  "${floor[@]}"
  echo "exact search, last key, $engine"
  paired_runs "$work" isql-fb "$rows" "$runs" "$target" 2
}
exact_rows embedded 1.5 "$file"

# The nearest keys, in lower case: the middle one, the last one, one between two names.
declare -A nearest=(
  [middle]="$(printf 'name %07d' $((rows / 2)))"
  [last]="$(printf 'name %07d' $((rows - 1)))"
  [absent]="$(printf 'name %07dx' $((rows / 2)))"
)
# nearest_rows ENGINE DATABASE [QVHOST_OPTION...]: the three nearest searches beside isql-fb.
nearest_rows() {
  local engine="$1" db="$2" which
  shift 2
  for which in middle last absent; do
    local key="${nearest[$which]}"
    search=("$qvhost" search QuorvelIB7 --database "$db" "$@" --nearest "$key")
    cat >"$work/select.sql" <<SQL
SELECT FIRST 1 "ID", "LAST_NAME", "FIRST_NAME", "CITY" FROM "CUSTOMERS"
  WHERE "LAST_NAME" >= '$key' ORDER BY "LAST_NAME", "FIRST_NAME";
SQL
    floor=(isql-fb -q -ch UTF8 -i "$work/select.sql" "$db")
    "${search[@]}" >"$work/search.out"
    "${floor[@]}" >"$work/floor.out"
    echo "nearest search, $which key ($key), $engine: $(grep -o 'Name [0-9]*' "$work/search.out" | head -1)"
    paired_runs "$work" isql-fb "$rows" "$runs" 1.5 2
  done
}
nearest_rows embedded "$file"

# A private server (see /work/shared/notes/servers.md for the facts it rests on): its own
# configuration, security database and lock folder in the run's folder, on a free loopback port.
base="$work/server"
mkdir -p "$base/lock"
ln -s /usr/lib/x86_64-linux-gnu/firebird/3.0/intl "$base/intl"
cp /etc/firebird/3.0/plugins.conf "$base/"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$base/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $base/security3.fdb
CONF
password="$(python3 -c 'import secrets; print("Qv" + secrets.token_hex(8))')"
(unset ISC_USER ISC_PASSWORD
  echo "create database '$base/security3.fdb'; create user SYSDBA password '$password';" |
    FIREBIRD="$base" FIREBIRD_LOCK="$base/lock" isql-fb -q >/dev/null)
FIREBIRD="$base" FIREBIRD_LOCK="$base/lock" /usr/sbin/firebird </dev/null >"$base/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.1)" 2>/dev/null && break
  sleep 0.1
done
export ISC_USER=SYSDBA ISC_PASSWORD="$password"
# A copy of its own, which no embedded engine of another run opens meanwhile.
cp "$file" "$work/customers.fdb"
exact_rows server 1.15 "localhost/$port:$work/customers.fdb" --user SYSDBA
nearest_rows server "localhost/$port:$work/customers.fdb" --user SYSDBA
