#!/usr/bin/env bash
# Builds the release build and runs the main job: the host loads the three add-on modules and
# shows the palette page "QV Addition" with their pictures; then each module, loaded by the host,
# searches the sample customers of its family through its find panel or dialog (a Firebird
# database on the embedded engine, an SQLite file, a client data set file, which "qvhost sample"
# makes first); last, the InterBase find panel program searches the Firebird customers.
# Usage: scripts/run.sh [Firebird database file for the demo]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target qvhost ib_find_demo
host=./build/release/bin/qvhost
"$host" palette
"$host" sample
search() {
  echo "\$ qvhost search $*"
  # Exit status 1 is "not found", which the demo shows on purpose.
  "$host" search "$@" || [ $? -eq 1 ]
}
search QuorvelIB7 Müller Karl
search QuorvelIB7 --nearest Ro
search QuorvelAdo7 --dialog Nowak Piotr
search QuorvelAdo7 --nearest Mo
search QuorvelClient7 STRASSE Uwe
search QuorvelClient7 --dialog --nearest Zeller
echo
./build/release/bin/ib_find_demo "$@"
