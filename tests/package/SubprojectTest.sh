#!/usr/bin/env bash
# Usage: SubprojectTest.sh SOURCE_DIR CMAKE
# The source tree as a project takes it in, with add_subdirectory() and with FetchContent: the
# project builds what it asks for (no test, benchmark or example of the tree), compiles the tree
# without turning its warnings into errors, and its own install installs its own files only,
# after a build of its own target alone. Runs in a fresh temporary folder, removed on every path.
set -euo pipefail
src=$1 cmake=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-subproject-XXXXXX")
trap 'rm -rf "$work"' EXIT
jobs=4

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
expect() { grep -qF -- "$1" "$2" || { cat "$2" >&2; fail "no [$1] in $2"; }; }
refuse() { if grep -qE -- "$1" "$2"; then grep -E -- "$1" "$2" >&2; fail "[$1] in $2"; fi; }

for way in add_subdirectory FetchContent; do
  step "the tree taken in with $way"
  project=$work/$way-src build=$work/$way
  mkdir "$project"
  if [ $way = add_subdirectory ]; then
    take="add_subdirectory(\"$src\" quorvel)"
  else
    take="include(FetchContent)
FetchContent_Declare(quorvel SOURCE_DIR \"$src\")
FetchContent_MakeAvailable(quorvel)"
  fi
  cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Taking LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
$take
add_executable(app app.cpp)
target_link_libraries(app PRIVATE Quorvel::rtl)
install(TARGETS app)
CMAKE
  printf '#include <cstdio>\n#include <quorvel/rtl/Message.h>\nint main() { std::puts(rtl::Quoted("taken").c_str()); }\n' \
    >"$project/app.cpp"
  "$cmake" -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$build.log"
  "$cmake" --build "$build" -j "$jobs" --target app >>"$build.log"
  "$build/app" >"$build.out"
  expect '[taken]' "$build.out"
  "$cmake" --build "$build" --target help >"$build.targets"
  expect 'rtl' "$build.targets"
  refuse '^(rtl_tests|qv_bench|ib_find_demo):' "$build.targets"
  # The tree's sources are compiled with its warnings, none of them an error.
  grep -F '"command"' "$build/compile_commands.json" | grep -F "$src/platform/rtl/" \
    >"$build.commands" || fail "no command compiles the tree's rtl"
  expect ' -Wall ' "$build.commands"
  refuse ' -Werror( |$)|-Werror=' "$build.commands"
  # Its install, after a build of its own target alone, installs that target and nothing else.
  "$cmake" --install "$build" --prefix "$work/$way-prefix" >"$build.install.log" 2>&1 ||
    { cat "$build.install.log" >&2; fail "the taking project's install failed"; }
  (cd "$work/$way-prefix" && find . \( -type f -o -type l \) | sort) >"$build.installed"
  [ "$(cat "$build.installed")" = ./bin/app ] ||
    { cat "$build.installed" >&2; fail "the taking project installed more than its program"; }
done
echo "subproject: every check passed"
