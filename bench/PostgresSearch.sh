#!/usr/bin/env bash
# The whole process of a PostgreSQL search at a million rows: `qvhost search QuorvelAdo7
# --database "Provider=PostgreSQL;..." LAST FIRST` for the last key of the name index (start,
# load the module, connect over loopback TCP with a password, read the table's structure, open
# the keyed cursor, search, print) beside the psql program itself (not Debian's wrapper script)
# running the same indexed SELECT with the same login. Reports the median of the pairs' ratios
# of wall-clock time and of peak resident memory, and hyperfine's summary of both commands.
# Target: within 1.15x of psql's time.
#
#   bash bench/PostgresSearch.sh [BUILD_FOLDER] [ROWS] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost target), ROWS to 1000000, RUNS
# to 21. The cluster (CUSTOMERS with the index BY_NAME on LAST_NAME, FIRST_NAME as the table's
# only index, which the search takes when none is named) is made once and kept in
# /var/tmp/quorvel/ (a folder the server's account can enter), with the role's random password
# in ${XDG_CACHE_HOME:-~/.cache}/quorvel/, in a file only its owner reads. Each run starts the cluster on a free loopback port and stops it on every path.
# The password reaches both programs through PGPASSWORD, never their command lines.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
rows="${2:-1000000}"
runs="${3:-21}"
qvhost="$build/bin/qvhost"
bin=/usr/lib/postgresql/15/bin
[[ -x "$qvhost" ]] || { echo "missing $qvhost: build the release preset first" >&2; exit 1; }
[[ -x "$bin/postgres" ]] || { echo "missing $bin/postgres (package postgresql-15)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "missing hyperfine (package hyperfine)" >&2; exit 1; }
for v in $(compgen -e | grep '^PG' || true); do unset "$v"; done

# The server refuses root: then it runs as the account the package makes.
as_server=()
owner="$(id -un)"
if [[ $(id -u) -eq 0 ]]; then
  as_server=(runuser -u postgres --)
  owner=postgres
fi
server() { (cd /tmp && "${as_server[@]}" "$@"); }

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel"
mkdir -p "$cache"
mkdir -p /var/tmp/quorvel
cluster="/var/tmp/quorvel/bench-pg-customers-$rows"
secret="$cache/bench-pg-customers-$rows.password"
work="$(mktemp -d "${TMPDIR:-/tmp}/qv-pg-search-XXXXXX")"
chown "$owner" "$work"
started=""
stop() {
  [[ -n "$started" ]] && server "$bin/pg_ctl" -D "$started" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop EXIT

start() { # DATA: starts it on a free loopback port (retried when one is taken meanwhile)
  local attempt
  for attempt in 1 2 3 4 5; do
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    if server "$bin/pg_ctl" -D "$1" -l "$work/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$work" \
      start >/dev/null; then
      started="$1"
      return 0
    fi
  done
  cat "$work/server.log" >&2
  return 1
}
admin() { server "$bin/psql" -X -w -q -v ON_ERROR_STOP=1 -h "$work" -p "$port" -U postgres "$@"; }

if [[ ! -f "$cluster/ready" ]]; then
  echo "building $cluster ($rows rows)" >&2
  rm -rf "$cluster" "$secret"
  mkdir -m 0700 "$cluster"
  chown "$owner" "$cluster"
  server "$bin/initdb" -D "$cluster/data" -U postgres -A trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 -N >/dev/null
  echo "fsync = off" >>"$cluster/data/postgresql.conf"
  (umask 077 && python3 -c 'import secrets; print("Qv" + secrets.token_hex(16))' >"$secret")
  start "$cluster/data"
  # The password goes in as a bound psql variable, quoted by psql, never spliced by hand.
  admin -d postgres -v pw="$(cat "$secret")" <<'SQL'
CREATE ROLE qv_bench LOGIN PASSWORD :'pw';
CREATE DATABASE qv_bench OWNER qv_bench ENCODING 'UTF8' TEMPLATE template0;
SQL
  admin -d qv_bench <<SQL
CREATE TABLE "CUSTOMERS" ("ID" integer NOT NULL, "LAST_NAME" varchar(30),
  "FIRST_NAME" varchar(30), "CITY" varchar(30));
INSERT INTO "CUSTOMERS" SELECT i, 'Name ' || lpad(((i::bigint * 7919) % $rows)::text, 7, '0'),
  'Jan', 'Krakow' FROM generate_series(1, $rows) AS i;
CREATE INDEX "BY_NAME" ON "CUSTOMERS" ("LAST_NAME", "FIRST_NAME");
ALTER TABLE "CUSTOMERS" OWNER TO qv_bench;
VACUUM ANALYZE "CUSTOMERS";
SQL
  touch "$cluster/ready"
else
  start "$cluster/data"
fi

export PGPASSWORD="$(cat "$secret")"
# The last key of the index.
last="$(printf 'Name %07d' $((rows - 1)))"
search=("$qvhost" search QuorvelAdo7 --database
  "Provider=PostgreSQL;Host=127.0.0.1;Port=$port;Database=qv_bench;User ID=qv_bench"
  "$last" Jan)
select="SELECT \"ID\", \"LAST_NAME\", \"FIRST_NAME\", \"CITY\" FROM \"CUSTOMERS\" WHERE \"LAST_NAME\" = '$last' AND \"FIRST_NAME\" = 'Jan' ORDER BY \"LAST_NAME\", \"FIRST_NAME\" LIMIT 1"
floor=("$bin/psql" -X -w -q -h 127.0.0.1 -p "$port" -U qv_bench -d qv_bench -c "$select")
"${search[@]}"
"${floor[@]}"

# RUNS pairs of runs (see PairedRuns.sh).
. "$here/bench/PairedRuns.sh"
paired_runs "$work" psql "$rows" "$runs" 1.15
# hyperfine's own view of both (its runs are not interleaved: a cross-check of the pairs).
q() { printf '%q ' "$@"; }
hyperfine -N --style basic --warmup 3 --runs "$runs" -n qvhost "$(q "${search[@]}")" \
  -n psql "$(q "${floor[@]}")" | grep -v '^ *$'
