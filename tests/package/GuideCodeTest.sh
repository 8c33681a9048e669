#!/usr/bin/env bash
# Usage: GuideCodeTest.sh GUIDE BUILD_DIR CMAKE
# Compiles and links every ```cpp block of the guide against the build tree's package, with
# warnings as errors. The guide's convention: the #include lines (and blank lines) that open a
# block begin a file of their own and the rest of the block is the body of a function, unless
# the block defines main itself. Runs in a fresh temporary folder, removed on every path.
set -euo pipefail
guide=$1 build=$2 cmake=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-guide-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/src"
# block<N>.txt: the lines of the N-th ```cpp block; block<N>.line: where it starts in the guide.
awk -v out="$work/src" '
  /^```cpp[ \t]*$/ { ++n; inside = 1; print NR + 1 > (out "/block" n ".line"); next }
  inside && /^```/ { inside = 0; next }
  inside { print > (out "/block" n ".txt") }
' "$guide"
blocks=$(find "$work/src" -name 'block*.txt' | wc -l)
[ "$blocks" -gt 0 ] || fail "no \`\`\`cpp block in $guide"

{
  echo 'cmake_minimum_required(VERSION 3.25)'
  echo 'project(GuideCode LANGUAGES CXX)'
  echo 'find_package(Quorvel 1.14 REQUIRED)'
  echo 'add_compile_options(-Wall -Wextra -Werror)'
} >"$work/src/CMakeLists.txt"
for ((n = 1; n <= blocks; ++n)); do
  text=$work/src/block$n.txt cpp=$work/src/block$n.cpp
  line=$(cat "$work/src/block$n.line")
  if grep -qE '^int main\(' "$text"; then
    { echo "#line $line \"$guide\""; cat "$text"; } >"$cpp"
  else
    # The opening #include and blank lines, then the rest as a function's body.
    head=$(awk '!/^#include|^[ \t]*$/ { print NR - 1; exit }' "$text")
    [ -n "$head" ] || head=$(wc -l <"$text")
    {
      echo "#line $line \"$guide\""
      head -n "$head" "$text"
      echo "void GuideBlock$n();"
      echo "void GuideBlock$n() {"
      echo "#line $((line + head)) \"$guide\""
      tail -n +"$((head + 1))" "$text"
      echo "}"
      echo "int main() { return 0; }"
    } >"$cpp"
  fi
  echo "add_executable(block$n block$n.cpp)" >>"$work/src/CMakeLists.txt"
  echo "target_link_libraries(block$n PRIVATE \${Quorvel_LIBRARIES_ALL})" >>"$work/src/CMakeLists.txt"
done
# Every component's target: a block may use any of them.
sed -i 's/\${Quorvel_LIBRARIES_ALL}/Quorvel::rtl Quorvel::vcl Quorvel::vclqt Quorvel::qtfind Quorvel::db Quorvel::interbase Quorvel::ado Quorvel::clientdata Quorvel::Quorvel7 Quorvel::QuorvelIB7 Quorvel::QuorvelAdo7 Quorvel::QuorvelClient7/' \
  "$work/src/CMakeLists.txt"
"$cmake" -S "$work/src" -B "$work/build" -G Ninja -DQuorvel_DIR="$build" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the guide's code did not configure"; }
"$cmake" --build "$work/build" -j 4 >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "a C++ block of the guide does not build"; }
echo "guide: $blocks C++ blocks build"
