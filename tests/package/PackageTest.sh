#!/usr/bin/env bash
# Usage: PackageTest.sh SOURCE_DIR BUILD_DIR CMAKE CPACK
# Runs in a fresh temporary folder, removed on every path. Each check says what it expected
# and stops the test on the first failure.
set -euo pipefail
src=$1 build=$2 cmake=$3 cpack=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME"
unset QUORVEL_MODULE_PATH
jobs=4

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
# expect TEXT FILE: FILE holds the line TEXT (a fixed string).
expect() { grep -qF -- "$1" "$2" || { cat "$2" >&2; fail "no [$1] in $2"; }; }
# refuse REGEX FILE: no line of FILE matches REGEX.
refuse() { if grep -qE -- "$1" "$2"; then grep -E -- "$1" "$2" >&2; fail "[$1] in $2"; fi; }

step "install into a temporary prefix"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"
(cd "$prefix" && find . \( -type f -o -type l \) | sort) >"$work/installed"
for file in ./lib/libquorvel-rtl.so.1.14 ./lib/libQuorvel7.so.1.14 \
            ./lib/quorvel/modules/libQuorvelIB7.so ./lib/quorvel/modules/libQuorvelAdo7.so \
            ./lib/quorvel/modules/libQuorvelClient7.so ./bin/qvhost \
            ./include/quorvel/rtl/Class.h ./include/quorvel/rtl_export.h \
            ./include/quorvel/QuorvelIB7/QvlIBSet.h ./include/quorvel/QuorvelIB7_export.h \
            ./lib/cmake/Quorvel/QuorvelConfig.cmake ./lib/cmake/Quorvel/QuorvelConfigVersion.cmake \
            ./lib/pkgconfig/quorvel-rtl.pc ./lib/pkgconfig/QuorvelIB7.pc \
            ./lib/libquorvel-qtfind.so.1.14 ./include/quorvel/qtfind/FindPanelWidget.h \
            ./include/quorvel/qtfind/QVAddition.h ./lib/pkgconfig/quorvel-qtfind.pc; do
  expect "$file" "$work/installed"
done
refuse '^\./include/[^q]' "$work/installed"  # every header under include/quorvel
refuse '/src/|\.cpp$' "$work/installed"
# Every file that loads libraries finds them relative to itself, never in the build tree nor in
# the current folder.
for elf in $(cd "$prefix" && find bin lib -type f \( -name '*.so*' -o -perm -u+x \)); do
  runpath=$(readelf -d "$prefix/$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case "$runpath" in '$ORIGIN'*) ;; *) fail "$elf has the RUNPATH [$runpath]" ;; esac
done
bash "$src/tests/package/RunpathCheck.sh" "$prefix" >"$work/runpaths.log" ||
  { cat "$work/runpaths.log" >&2; fail "a search path of the install is empty or relative"; }
readelf -d "$prefix/lib/libquorvel-db.so.1.14" >"$work/db.dynamic"
expect 'Library soname: [libquorvel-db.so.1.14]' "$work/db.dynamic"

step "the package configuration of the prefix"
# Every path the configuration sets lies in the prefix and exists, whatever is installed under
# /usr; the outside packages that the libraries link privately are not looked for (Qt is: the
# public headers of vclqt and qtfind include it); a component
# found leaves no failure message behind, though an earlier call left one.
mkdir "$work/paths-src"
cat >"$work/paths-src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Paths LANGUAGES CXX)
find_package(Quorvel 1.14 QUIET COMPONENTS QuorvelNone)
find_package(Quorvel 1.14 REQUIRED COMPONENTS QuorvelIB7 OPTIONAL_COMPONENTS QuorvelNone)
if(DEFINED Quorvel_NOT_FOUND_MESSAGE)
  message(FATAL_ERROR "Quorvel_NOT_FOUND_MESSAGE left set: ${Quorvel_NOT_FOUND_MESSAGE}")
endif()
find_package(Quorvel 1.14 REQUIRED)
set(paths "Quorvel_MODULE_DIR=${Quorvel_MODULE_DIR}")
foreach(component IN ITEMS rtl vcl vclqt db interbase ado clientdata Quorvel7 QuorvelIB7
                           QuorvelAdo7 QuorvelClient7 qtfind)
  get_target_property(location Quorvel::${component} IMPORTED_LOCATION_RELEASE)
  get_target_property(includes Quorvel::${component} INTERFACE_INCLUDE_DIRECTORIES)
  list(APPEND paths "${component}.location=${location}")
  foreach(include IN LISTS includes)
    list(APPEND paths "${component}.include=${include}")
  endforeach()
endforeach()
foreach(entry IN LISTS paths)
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  message(STATUS "path ${entry}")
  if(NOT path MATCHES "^${QV_PREFIX}/" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${entry}: not in [${QV_PREFIX}], or missing")
  endif()
endforeach()
CMAKE
"$cmake" -S "$work/paths-src" -B "$work/paths" -DCMAKE_PREFIX_PATH="$prefix" -DQV_PREFIX="$prefix" \
  -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_Firebird=TRUE \
  -DCMAKE_DISABLE_FIND_PACKAGE_Libdeflate=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_ICU=TRUE \
  -DCMAKE_DISABLE_FIND_PACKAGE_PostgreSQL=TRUE \
  >"$work/paths.log" 2>&1 || { cat "$work/paths.log" >&2; fail "the prefix's package configuration"; }
expect "-- path Quorvel_MODULE_DIR=$prefix/lib/quorvel/modules" "$work/paths.log"
expect "-- path QuorvelIB7.location=$prefix/lib/quorvel/modules/libQuorvelIB7.so" "$work/paths.log"
expect "-- path rtl.include=$prefix/include/quorvel" "$work/paths.log"

step "the examples against the installed package"
"$cmake" -S "$src/examples" -B "$work/examples" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/examples.log"
"$cmake" --build "$work/examples" -j "$jobs" >>"$work/examples.log"
# Built from the installed headers and libraries alone: no path into the tree but examples/.
sed "s|$src/examples||g" "$work/examples/build.ninja" >"$work/examples.ninja"
refuse "$src|$build" "$work/examples.ninja"
run() { # run NAME ARGS...: the example's output in $work/NAME.out
  local name=$1
  shift
  local status=0
  "$work/examples/$name" "$@" >"$work/$name.out" 2>&1 || status=$?
  [ $status -eq 0 ] || { cat "$work/$name.out" >&2; fail "$name $* exited with $status"; }
}
run ib_find_demo "$work/customers.fdb"
expect 'exact    Müller, Karl    -> #3 Müller, Karl (Bern)' "$work/ib_find_demo.out"
expect 'exact    STRASSE          -> #6 Straße, Uwe (Kassel)' "$work/ib_find_demo.out"
run ib_find_demo "$work/customers.fdb" # the database made by the first run, opened again
expect 'nearest  Ro               -> #5 Rossi, Giulia (Torino)' "$work/ib_find_demo.out"
run ado_find_demo
expect 'exact    NOWAK            -> #4 Nowak, Piotr (Kraków)' "$work/ado_find_demo.out"
expect 'exact    Nowak, Jan       -> not found' "$work/ado_find_demo.out"
run client_find_demo "$work/customers.cds"
run client_find_demo "$work/customers.cds"
expect 'exact    ROSSI, Giulia    -> #5 Rossi, Giulia (Torino)' "$work/client_find_demo.out"
expect 'nearest  Mo               -> #2 Müller, Jörg (Zürich)' "$work/client_find_demo.out"
for module in QuorvelClient7 QuorvelAdo7 QuorvelIB7; do
  run module_host_demo $module
  expect "Module $module (" "$work/module_host_demo.out"
  expect "$prefix/lib/quorvel/modules/lib$module.so" "$work/module_host_demo.out"
  expect 'exact    Müller, Karl    -> #3 Müller, Karl (Bern)' "$work/module_host_demo.out"
done
# The Qt application: its view follows the panel, the module loaded from the package's folder.
mkdir -m 700 "$work/runtime"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" run qt_find_demo "$work/qt.sqlite" --type Nowak
expect 'view     Nowak, Piotr (row 3)' "$work/qt_find_demo.out"
# The Designer plugin in Qt's plugin folder under the prefix, when it is built.
designer_plugin=$(grep -m1 '/qt6/plugins/designer/libquorvel-designer\.so$' "$work/installed" || true)
if [ -n "$(find "$build" -path '*/qt6/plugins/designer/libquorvel-designer.so' -print -quit)" ]; then
  [ -n "$designer_plugin" ] || fail "the Designer plugin is not installed"
fi
# A folder of QUORVEL_MODULE_PATH comes before the package's.
mkdir "$work/path"
cp "$prefix/lib/quorvel/modules/libQuorvelClient7.so" "$work/path/"
QUORVEL_MODULE_PATH="$work/none:$work/path" run module_host_demo
expect "$work/path/libQuorvelClient7.so" "$work/module_host_demo.out"

step "a component the package does not have"
mkdir "$work/unknown-src"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(U LANGUAGES CXX)\nfind_package(Quorvel 1.14 REQUIRED COMPONENTS QuorvelIB7 QuorvelNone)\n' \
  >"$work/unknown-src/CMakeLists.txt"
if "$cmake" -S "$work/unknown-src" -B "$work/unknown" -DCMAKE_PREFIX_PATH="$prefix" \
     >"$work/unknown.log" 2>&1; then
  fail "find_package accepted the component QuorvelNone"
fi
expect 'Quorvel has no component [QuorvelNone]' "$work/unknown.log"

step "the examples against the build tree"
"$cmake" -S "$src/examples" -B "$work/examples-build" -G Ninja -DQuorvel_DIR="$build" \
  >"$work/examples-build.log"
"$cmake" --build "$work/examples-build" -j "$jobs" --target module_host_demo \
  >>"$work/examples-build.log"
"$work/examples-build/module_host_demo" >"$work/build-host.out"
expect "$build/lib/quorvel/modules/libQuorvelClient7.so" "$work/build-host.out"

step "an example built with pkg-config"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs QuorvelClient7 >"$work/flags"
c++ -std=c++20 -o "$work/client-pc" "$src/examples/ClientFindDemo.cpp" $(cat "$work/flags")
# The prefix's libraries folder is no system one: the loader is told, as a user would.
LD_LIBRARY_PATH=$prefix/lib "$work/client-pc" >"$work/client-pc.out"
expect 'exact    Müller, Karl    -> #3 Müller, Karl (Bern)' "$work/client-pc.out"

step "the installed tree, moved"
mv "$prefix" "$work/moved"
"$work/moved/bin/qvhost" palette >"$work/palette.out"
expect 'Palette page "QV Addition": 6 components from 3 modules' "$work/palette.out"

step "the Debian packages"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log"
runtime=$(echo "$work"/debs/libquorvel1.14_1.14.0_*.deb)
dev=$(echo "$work"/debs/libquorvel-dev_1.14.0_*.deb)
tools=$(echo "$work"/debs/quorvel-tools_1.14.0_*.deb)
debs=("$runtime" "$dev" "$tools")
designer=
if [ -n "$designer_plugin" ]; then
  designer=$(echo "$work"/debs/libquorvel-qt6-designer_1.14.0_*.deb)
  debs+=("$designer")
fi
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "no package $deb"
  dpkg-deb -c "$deb" | awk '{print $6}' >"$deb.files"
  dpkg-deb -I "$deb" >"$deb.info"
done
expect './usr/lib/libquorvel-rtl.so.1.14.0' "$runtime.files"
expect './usr/lib/quorvel/modules/libQuorvelIB7.so' "$runtime.files"
refuse 'include/|\.pc$|cmake/|/bin/|libquorvel-rtl\.so$' "$runtime.files"
expect './usr/include/quorvel/QuorvelIB7/QvlIBSet.h' "$dev.files"
expect './usr/lib/cmake/Quorvel/QuorvelConfig.cmake' "$dev.files"
expect './usr/lib/pkgconfig/quorvel-rtl.pc' "$dev.files"
expect './usr/lib/libquorvel-rtl.so' "$dev.files"
refuse '\.so\.1\.14|/bin/|modules/' "$dev.files"
expect './usr/bin/qvhost' "$tools.files"
if [ -x "$build/bin/qvform" ]; then
  expect './usr/bin/qvform' "$tools.files"
  expect 'libqt6widgets6' <(grep '^ Depends:' "$tools.info")
fi
refuse '/lib/|include/' "$tools.files"
for dependency in libsqlite3-0 libfbclient2 libdeflate0 libicu libstdc++6; do
  expect "$dependency" <(grep '^ Depends:' "$runtime.info")
done
expect 'libquorvel1.14 (= 1.14.0)' <(grep '^ Depends:' "$dev.info")
# The public headers include no outside package but Qt (vclqt's and qtfind's): -dev pulls in
# Qt's development package and no other.
expect 'qt6-base-dev' <(grep '^ Depends:' "$dev.info")
refuse '[-]dev' <(grep '^ Depends:' "$dev.info" | sed 's/qt6-base-dev//')
expect 'libquorvel1.14 (= 1.14.0)' <(grep '^ Depends:' "$tools.info")
if [ -n "$designer" ]; then
  expect "./usr/${designer_plugin#./}" "$designer.files"
  refuse 'include/|\.pc$|/bin/|modules/|libquorvel-rtl' "$designer.files"
  refuse 'libquorvel-designer' "$runtime.files"
  expect 'libquorvel1.14 (= 1.14.0)' <(grep '^ Depends:' "$designer.info")
  expect 'libqt6core6' <(grep '^ Depends:' "$designer.info")
fi
# libpq is loaded only at a PostgreSQL open: recommended, not a dependency.
refuse 'libpq' <(grep '^ Depends:' "$runtime.info")
expect 'libpq5' <(grep '^ Recommends:' "$runtime.info")

echo "package: every check passed"
