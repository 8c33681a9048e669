#!/usr/bin/env bash
# The whole process of a MariaDB search at a million rows: `qvhost search QuorvelAdo7
# --database "Provider=MariaDB;..." --index BY_NAME LAST FIRST` for the last key of the name index (start, load
# the module, load the client library, connect over loopback TCP with a password, read the
# table's structure, open the keyed cursor, search, print) beside the server's own client
# (`mariadb`) running the same indexed SELECT with the same login. Reports the median of the
# pairs' ratios of wall-clock time and of peak resident memory, and hyperfine's summary of both
# commands. Target: within 1.25x of the client's time.
#
#   bash bench/MariaSearch.sh [BUILD_FOLDER] [ROWS] [RUNS]
#
# BUILD_FOLDER defaults to build/release (built with the qvhost target), ROWS to 1000000, RUNS
# to 21. The server's data folder (CUSTOMERS with its primary key ID and the index BY_NAME on
# LAST_NAME, FIRST_NAME) is made once and kept in /var/tmp/quorvel/, with the account's random
# password in ${XDG_CACHE_HOME:-~/.cache}/quorvel/, in a file only its owner reads. Each run
# starts the server on a free loopback port and a socket in a fresh folder, and stops it on
# every path. The password reaches both programs through MYSQL_PWD, never their command lines.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
rows="${2:-1000000}"
runs="${3:-21}"
qvhost="$build/bin/qvhost"
[[ -x "$qvhost" ]] || { echo "missing $qvhost: build the release preset first" >&2; exit 1; }
for program in mariadbd mariadb-install-db mariadb; do
  command -v "$program" >/dev/null || { echo "missing $program (package mariadb-server)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "missing hyperfine (package hyperfine)" >&2; exit 1; }
for v in $(compgen -e | grep '^MYSQL' || true); do unset "$v"; done

# The server refuses root unless told to run as it.
as_user=()
[[ $(id -u) -eq 0 ]] && as_user=(--user=root)

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel"
mkdir -p "$cache" /var/tmp/quorvel
data="/var/tmp/quorvel/bench-maria-customers-$rows"
secret="$cache/bench-maria-customers-$rows.password"
work="$(mktemp -d "${TMPDIR:-/tmp}/qv-maria-search-XXXXXX")"
server_pid=""
stop() {
  if [[ -n "$server_pid" ]]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT

admin() { mariadb --no-defaults -S "$work/sock" -uroot "$@"; }

start() { # on a free loopback port (retried when one is taken meanwhile)
  local attempt i
  for attempt in 1 2 3 4 5; do
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    mariadbd --no-defaults --datadir="$data/data" --tmpdir="$work" --socket="$work/sock" \
      --port="$port" \
      --bind-address=127.0.0.1 --pid-file="$work/pid" --log-error="$work/server.log" \
      --skip-name-resolve "${as_user[@]}" </dev/null >/dev/null 2>&1 &
    server_pid=$!
    for ((i = 0; i < 600; ++i)); do
      kill -0 "$server_pid" 2>/dev/null || break
      admin -e "SELECT 1" >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  done
  cat "$work/server.log" >&2
  return 1
}

if [[ ! -f "$data/ready" ]]; then
  echo "building $data ($rows rows)" >&2
  rm -rf "$data" "$secret"
  mkdir -m 0700 "$data"
  mariadb-install-db --no-defaults --datadir="$data/data" --tmpdir="$work" \
    --auth-root-authentication-method=normal --skip-test-db "${as_user[@]}" >/dev/null
  (umask 077 && python3 -c 'import secrets; print("Qv" + secrets.token_hex(16))' >"$secret")
  start
  # The password is random hexadecimal: it cannot close the quotes it stands in.
  admin <<SQL
CREATE DATABASE qv_bench CHARACTER SET utf8mb4;
CREATE USER 'qv_bench'@'127.0.0.1' IDENTIFIED BY '$(cat "$secret")';
GRANT ALL ON qv_bench.* TO 'qv_bench'@'127.0.0.1';
USE qv_bench;
CREATE TABLE CUSTOMERS (ID integer PRIMARY KEY, LAST_NAME varchar(30), FIRST_NAME varchar(30),
  CITY varchar(30));
INSERT INTO CUSTOMERS SELECT seq, concat('Name ', lpad((seq * 7919) % $rows, 7, '0')), 'Jan',
  'Krakow' FROM seq_1_to_$rows;
CREATE INDEX BY_NAME ON CUSTOMERS (LAST_NAME, FIRST_NAME);
ANALYZE TABLE CUSTOMERS;
SQL
  touch "$data/ready"
else
  start
fi

export MYSQL_PWD="$(cat "$secret")"
# The last key of the index.
last="$(printf 'Name %07d' $((rows - 1)))"
search=("$qvhost" search QuorvelAdo7 --database
  "Provider=MariaDB;Host=127.0.0.1;Port=$port;Database=qv_bench;User ID=qv_bench"
  --index BY_NAME "$last" Jan)
select="SELECT ID, LAST_NAME, FIRST_NAME, CITY FROM CUSTOMERS WHERE LAST_NAME = '$last' AND FIRST_NAME = 'Jan' ORDER BY LAST_NAME, FIRST_NAME LIMIT 1"
floor=(mariadb --no-defaults -h127.0.0.1 -P"$port" -uqv_bench qv_bench -e "$select")
"${search[@]}"
"${floor[@]}"

# RUNS pairs of runs (see PairedRuns.sh).
. "$here/bench/PairedRuns.sh"
paired_runs "$work" mariadb "$rows" "$runs" 1.25
# hyperfine's own view of both (its runs are not interleaved: a cross-check of the pairs).
q() { printf '%q ' "$@"; }
hyperfine -N --style basic --warmup 3 --runs "$runs" -n qvhost "$(q "${search[@]}")" \
  -n mariadb "$(q "${floor[@]}")" | grep -v '^ *$'
