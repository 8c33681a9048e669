#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  libicu-dev libsqlite3-dev libdeflate-dev zlib1g-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-common
  firebird3.0-server firebird3.0-utils
  libpq-dev postgresql-15
  libmariadb-dev mariadb-server mariadb-client
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc odbc-mariadb
  binutils file
  time hyperfine
  clang-14 libclang-rt-14-dev llvm-14
  qt6-base-dev xvfb xauth fonts-dejavu-core
  qt6-tools-dev designer-qt6 openbox
  sqlite3
  lintian
  doxygen
  graphviz
  groff
  man-db
  bash-completion
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
