#!/usr/bin/env bash
# Usage: CompletionTest.sh COMPLETION QVHOST
# Drives qvhost's bash completion as bash does (COMP_WORDS, COMP_CWORD, then the function
# registered for qvhost) and checks what it offers: commands, options, option values, module
# names from the modules folders, and tables and indexes that qvhost describe lists for the
# named database. Runs in a fresh temporary folder, removed on every path.
set -euo pipefail
completion=$1 qvhost=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-completion-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME"
unset QUORVEL_MODULE_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck disable=SC1090
source "$completion"
function=$(complete -p qvhost | sed -n 's/.*-F \([^ ]*\) qvhost$/\1/p')
[ -n "$function" ] || fail "$completion registers no function for qvhost"

# offers "WORD... (the last one the word being completed)" "EXPECTED...": the completion of the
# command line is exactly the words EXPECTED (in any order).
offers() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ "$line" == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$qvhost
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  # As bash calls it: in the user's shell, without this script's errexit.
  set +e
  "$function" qvhost "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  set -e
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ')
  local want
  want=$(printf '%s\n' $expected | sort -u | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "[$line]: offered [$got], expected [$want]"
}

"$qvhost" sample "$work/data" >/dev/null
sqlite3 "$work/two.sqlite" "CREATE TABLE ORDERS (ID INTEGER PRIMARY KEY, DAY TEXT);
  CREATE INDEX BY_DAY ON ORDERS (DAY); CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY);"
mkdir "$work/modules" "$work/folder"
touch "$work/modules/libMyFinder.so" "$work/modules/notamodule.txt"

cases=(
  "qvhost |palette search describe sample"
  "qvhost s|search sample"
  "qvhost --|--help --version --color"
  "qvhost --color |auto always never"
  "qvhost --color a|auto always"
  "qvhost search |QuorvelAdo7 QuorvelClient7 QuorvelIB7"
  "qvhost search QuorvelA|QuorvelAdo7"
  "qvhost palette QuorvelIB7 Q|QuorvelAdo7 QuorvelClient7 QuorvelIB7"
  "qvhost search QuorvelAdo7 --n|--nearest"
  "qvhost search QuorvelAdo7 --in|--index --index-fields"
  "qvhost search QuorvelAdo7 --format |text json csv"
  "qvhost describe QuorvelAdo7 --|--help --color --database --table --user --connect-timeout"
  "qvhost palette --|--help --color --export"
  "qvhost search QuorvelAdo7 Müller |"
  "qvhost search QuorvelAdo7 --database $work/data/customers.sqlite --table |CUSTOMERS"
  "qvhost search QuorvelAdo7 --database $work/data/customers.sqlite --index |sqlite_primary_key BY_NAME"
  "qvhost search QuorvelAdo7 --database $work/two.sqlite --table |ORDERS ITEMS"
  "qvhost search QuorvelAdo7 --database $work/two.sqlite --table I|ITEMS"
  "qvhost search QuorvelAdo7 --database $work/two.sqlite --table ORDERS --index |BY_DAY sqlite_primary_key"
  "qvhost describe QuorvelClient7 --database $work/data/customers.cds --table |customers"
  "qvhost search QuorvelIB7 --database $work/data/customers.fdb --table |CUSTOMERS"
  "qvhost search QuorvelAdo7 --database $work/none.sqlite --table |"
  "qvhost search --table |"
  "qvhost sample $work/fol|$work/folder"
)
for case in "${cases[@]}"; do
  offers "${case%%|*}" "${case#*|}"
done
# A folder of QUORVEL_MODULE_PATH adds its modules' names.
QUORVEL_MODULE_PATH="$work/none:$work/modules" offers "qvhost describe " \
  "MyFinder QuorvelAdo7 QuorvelClient7 QuorvelIB7"
echo "completion: ${#cases[@]} command lines and a module path, each offered what it should be"
