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
            ./include/quorvel/rtl/Class.h ./include/quorvel/rtl/Export.h \
            ./include/quorvel/QuorvelIB7/QvlIBSet.h ./include/quorvel/QuorvelIB7/Export.h \
            ./include/quorvel/vcl-qt/QtWidgetSet.h ./include/quorvel/vcl-qt/Export.h \
            ./lib/cmake/Quorvel/QuorvelConfig.cmake ./lib/cmake/Quorvel/QuorvelConfigVersion.cmake \
            ./lib/pkgconfig/quorvel-rtl.pc ./lib/pkgconfig/QuorvelIB7.pc \
            ./lib/libquorvel-qtfind.so.1.14 ./include/quorvel/qtfind/FindPanelWidget.h \
            ./include/quorvel/qtfind/QVAddition.h ./lib/pkgconfig/quorvel-qtfind.pc; do
  expect "$file" "$work/installed"
done
# Every header in a library's folder under include/quorvel/, none beside them nor elsewhere.
grep -v '^\./include/quorvel/[^/]*/' "$work/installed" >"$work/installed-elsewhere" || true
refuse '^\./include/|\.(h|hh|hpp)$' "$work/installed-elsewhere"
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
expect "-- path rtl.include=$prefix/include" "$work/paths.log"
refuse "include=.*/include/." "$work/paths.log"

step "a program with its own db library and export header, against the prefix"
# Its folder db/ and its db_export.h (generate_export_header of its target db) stand on the
# include path before the package's; each header included finds its own.
mkdir -p "$work/own-db-src/db" "$work/own-db-src/app"
cat >"$work/own-db-src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(OwnDb LANGUAGES CXX)
include(GenerateExportHeader)
find_package(Quorvel 1.14 REQUIRED COMPONENTS db)
add_library(db SHARED db/DataSet.cpp)
set_target_properties(db PROPERTIES CXX_VISIBILITY_PRESET hidden)
generate_export_header(db)
target_include_directories(db PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
add_executable(own_db app/main.cpp)
target_link_libraries(own_db PRIVATE db Quorvel::db)
CMAKE
cat >"$work/own-db-src/db/DataSet.h" <<'CPP'
#pragma once
#include "db_export.h"
DB_EXPORT const char* OwnDataSetName();
CPP
cat >"$work/own-db-src/db/DataSet.cpp" <<'CPP'
#include "db/DataSet.h"
const char* OwnDataSetName() { return "own"; }
CPP
cat >"$work/own-db-src/app/main.cpp" <<'CPP'
#include "db/DataSet.h"
#include "db_export.h"
#include <cstdio>
#include <quorvel/db/DataSet.h>
#include <quorvel/db/Export.h>
#include <quorvel/db/FieldType.h>
int main() {
  std::printf("%s %s\n", OwnDataSetName(), db::FieldTypeName(db::TFieldType::ftString));
}
CPP
"$cmake" -S "$work/own-db-src" -B "$work/own-db" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/own-db.log" 2>&1 && "$cmake" --build "$work/own-db" >>"$work/own-db.log" 2>&1 ||
  { cat "$work/own-db.log" >&2; fail "the program with its own db does not build"; }
LD_LIBRARY_PATH=$prefix/lib "$work/own-db/own_db" >"$work/own-db.out"
expect 'own String' "$work/own-db.out"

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
expect 'exact    STRAßE          -> #6 Straße, Uwe (Kassel)' "$work/ib_find_demo.out"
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

step "the Debian packages: built"
# The packaging build (the preset "deb": prefix /usr, multiarch folders, no RUNPATH), kept in
# the build folder so that a later run builds only what changed.
deb_build=$build/debian
(cd "$src" && "$cmake" --preset deb -B "$deb_build") >"$work/deb-configure.log" 2>&1 ||
  { cat "$work/deb-configure.log" >&2; fail "the packaging build does not configure"; }
"$cmake" --build "$deb_build" -j "$jobs" >"$work/deb-build.log" 2>&1 ||
  { tail -50 "$work/deb-build.log" >&2; fail "the packaging build does not build"; }
bash "$src/tests/package/RunpathCheck.sh" "$deb_build" >"$work/deb-runpaths.log" ||
  { cat "$work/deb-runpaths.log" >&2; fail "a search path of the packaging build is empty or relative"; }
"$cpack" -G DEB --config "$deb_build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$triplet
debs=("$work"/debs/*.deb)
package_of() { echo "$work/debs/$1_1.14.0_$(dpkg --print-architecture).deb"; }
rtl=$(package_of libquorvel-rtl1.14) base=$(package_of libquorvel7-1.14)
interbase=$(package_of libquorvel-interbase1.14) ado=$(package_of libquorvel-ado1.14)
modules=$(package_of quorvel-modules) dev=$(package_of libquorvel-dev) tools=$(package_of quorvel-tools)
for deb in "${debs[@]}"; do
  dpkg-deb -c "$deb" | awk '{print $6}' >"$deb.files"
  dpkg-deb -I "$deb" >"$deb.info"
  name=$(dpkg-deb -f "$deb" Package)
  # Every package carries its copyright file and changelog, and no maintainer script.
  expect "./usr/share/doc/$name/copyright" "$deb.files"
  expect "./usr/share/doc/$name/changelog.gz" "$deb.files"
  refuse ' (preinst|postinst|prerm|postrm) ' "$deb.info"
  refuse '^\./usr/lib/[^/]*\.so|^\./usr/lib/pkgconfig|^\./usr/lib/cmake' "$deb.files"
done
for library in rtl vcl vclqt db interbase ado clientdata qtfind; do
  deb=$(package_of libquorvel-${library}1.14)
  [ -f "$deb" ] || fail "no package of the library $library: $deb"
  # A library's package is named after its shared-object name, with shlibs and the trigger.
  expect "./$libdir/libquorvel-$library.so.1.14.0" "$deb.files"
  expect "libquorvel-$library 1.14 libquorvel-${library}1.14 (= 1.14.0)" <(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs)
  expect 'activate-noawait ldconfig' <(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers)
  refuse 'include/|\.pc$|cmake/|/bin/|\.so$|modules/' "$deb.files"
done
expect "./$libdir/libQuorvel7.so.1.14.0" "$base.files"
expect "./$libdir/quorvel/modules/libQuorvelIB7.so" "$modules.files"
expect './usr/include/quorvel/QuorvelIB7/QvlIBSet.h' "$dev.files"
expect './usr/include/quorvel/QuorvelIB7/Export.h' "$dev.files"
refuse '^\./usr/include/|\.(h|hh|hpp)$' <(grep -v -e '^\./usr/include/quorvel/[^/]*/' -e '/$' "$dev.files")
expect "./$libdir/cmake/Quorvel/QuorvelConfig.cmake" "$dev.files"
expect "./$libdir/pkgconfig/quorvel-rtl.pc" "$dev.files"
expect "./$libdir/libquorvel-rtl.so" "$dev.files"
refuse '\.so\.1\.14|/bin/|modules/' "$dev.files"
expect './usr/bin/qvhost' "$tools.files"
if [ -x "$build/bin/qvform" ]; then
  expect './usr/bin/qvform' "$tools.files"
  expect 'libqt6widgets6' <(grep '^ Depends:' "$tools.info")
fi
refuse '/lib/|include/' "$tools.files"
# What each package loads, from dpkg-shlibdeps; the tree's own packages at the exact version.
expect 'libicu' <(grep '^ Depends:' "$rtl.info")
expect 'libfbclient2' <(grep '^ Depends:' "$interbase.info")
expect 'libsqlite3-0' <(grep '^ Depends:' "$ado.info")
expect 'libdeflate0' <(grep '^ Depends:' "$(package_of libquorvel-clientdata1.14).info")
expect 'libquorvel-interbase1.14 (= 1.14.0)' <(grep '^ Depends:' "$modules.info")
expect 'libquorvel-rtl1.14 (= 1.14.0)' <(grep '^ Depends:' "$dev.info")
expect 'quorvel-modules (= 1.14.0)' <(grep '^ Depends:' "$dev.info")
# The public headers include no outside package but Qt (vclqt's and qtfind's): -dev pulls in
# Qt's development package and no other.
expect 'qt6-base-dev' <(grep '^ Depends:' "$dev.info")
refuse '[-]dev' <(grep '^ Depends:' "$dev.info" | sed 's/qt6-base-dev//')
# The Designer plugin, in Qt's plugin folder, where it is built.
if [ -n "$designer_plugin" ]; then
  designer=$(package_of libquorvel-qt6-designer)
  [ -f "$designer" ] || fail "no package of the Designer plugin: $designer"
  expect "./$libdir/qt6/plugins/designer/libquorvel-designer.so" "$designer.files"
  refuse 'include/|\.pc$|/bin/|modules/|libquorvel-rtl' "$designer.files"
  expect 'libquorvel-qtfind1.14 (= 1.14.0)' <(grep '^ Depends:' "$designer.info")
  expect 'libqt6core6' <(grep '^ Depends:' "$designer.info")
fi
expect 'quorvel-modules (= 1.14.0)' <(grep '^ Depends:' "$tools.info")
expect 'libquorvel7-1.14 (= 1.14.0)' <(grep '^ Depends:' "$tools.info")
# The embedded engine, libpq, libmariadb and libodbc are loaded at run time only: recommended,
# not dependencies.
refuse 'libpq|libmariadb|libodbc|firebird3.0-server-core' <(grep -h '^ Depends:' "$ado.info" "$interbase.info")
expect 'libpq5' <(grep '^ Recommends:' "$ado.info")
expect 'libmariadb3' <(grep '^ Recommends:' "$ado.info")
expect 'libodbc2' <(grep '^ Recommends:' "$ado.info")
expect 'firebird3.0-server-core' <(grep '^ Recommends:' "$interbase.info")
# Every file stripped, as Debian's are.
mkdir "$work/unpacked"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/unpacked"; done
while IFS= read -r -d '' file; do
  if file -b "$file" | grep -q 'not stripped'; then fail "$file is not stripped"; fi
done < <(find "$work/unpacked" -type f \( -name '*.so*' -o -perm -u+x \) -print0)
bash "$src/tests/package/RunpathCheck.sh" "$work/unpacked" >"$work/unpacked-runpaths.log" ||
  { cat "$work/unpacked-runpaths.log" >&2; fail "a search path of the packages is empty or relative"; }

step "the Debian packages: lintian"
# No error; every warning left is one the guide's packaging section names and justifies.
lintian_status=0
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 || lintian_status=$?
refuse '^E: ' "$work/lintian.log"
[ $lintian_status -le 1 ] || { cat "$work/lintian.log" >&2; fail "lintian failed ($lintian_status)"; }
sed -n '/^## Packaging/,/^## /p' "$src/docs/GUIDE.md" >"$work/packaging-section"
for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian.log" | sort -u); do
  expect "\`$tag\`" "$work/packaging-section"
done

step "the Debian packages: installed into a scratch root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root has no other package: the outside dependencies are the machine's own.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "${debs[@]}" \
  >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i into the scratch root"; }
status() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null || true; }
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  [ "$(status "$name")" = "ii " ] || fail "$name is [$(status "$name")] after dpkg -i, not installed"
done
export LD_LIBRARY_PATH=$root/$libdir
# The examples, built against the installed files with find_package and with pkg-config.
"$cmake" -S "$src/examples" -B "$work/examples-deb" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root/usr" >"$work/examples-deb.log" 2>&1 ||
  { cat "$work/examples-deb.log" >&2; fail "the examples do not configure against the packages"; }
"$cmake" --build "$work/examples-deb" -j "$jobs" >>"$work/examples-deb.log" 2>&1 ||
  { cat "$work/examples-deb.log" >&2; fail "the examples do not build against the packages"; }
sed "s|$src/examples||g" "$work/examples-deb/build.ninja" >"$work/examples-deb.ninja"
refuse "$src|$build" "$work/examples-deb.ninja"
"$work/examples-deb/module_host_demo" QuorvelIB7 >"$work/deb-host.out" 2>&1 ||
  { cat "$work/deb-host.out" >&2; fail "module_host_demo against the packages"; }
expect "$root/$libdir/quorvel/modules/libQuorvelIB7.so" "$work/deb-host.out"
expect 'exact    Müller, Karl    -> #3 Müller, Karl (Bern)' "$work/deb-host.out"
PKG_CONFIG_PATH=$root/$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR= \
  pkg-config --cflags --libs QuorvelClient7 >"$work/deb-flags"
refuse "$src|$build" "$work/deb-flags"
c++ -std=c++20 -o "$work/client-deb" "$src/examples/ClientFindDemo.cpp" $(cat "$work/deb-flags")
"$work/client-deb" "$work/deb-customers.cds" >"$work/client-deb.out"
expect 'exact    ROSSI, Giulia    -> #5 Rossi, Giulia (Torino)' "$work/client-deb.out"
# The manual pages, as man shows them, and the completion where bash-completion loads it.
for program in qvhost qvform; do
  [ -x "$root/usr/bin/$program" ] || continue
  expect "./usr/share/man/man1/$program.1.gz" "$tools.files"
  MANPATH=$root/usr/share/man MANWIDTH=100 man -P cat "$program" >"$work/$program.man" 2>"$work/$program.man.err" ||
    { cat "$work/$program.man.err" >&2; fail "man $program"; }
  [ ! -s "$work/$program.man.err" ] || { cat "$work/$program.man.err" >&2; fail "man $program warns"; }
  expect "$program - " "$work/$program.man"
done
expect './usr/share/bash-completion/completions/qvhost' "$tools.files"
bash "$src/tests/package/CompletionTest.sh" "$root/usr/share/bash-completion/completions/qvhost" \
  "$root/usr/bin/qvhost" >"$work/deb-completion.log" 2>&1 ||
  { cat "$work/deb-completion.log" >&2; fail "the packaged completion"; }
"$root/usr/bin/qvhost" palette >"$work/deb-palette.out"
expect 'Palette page "QV Addition": 6 components from 3 modules' "$work/deb-palette.out"
unset LD_LIBRARY_PATH

step "the Debian packages: removed"
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -r "${names[@]}" \
  >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log" >&2; fail "dpkg -r in the scratch root"; }
for name in "${names[@]}"; do
  # Removed whole: nothing left for a purge (no "rc").
  [ -z "$(status "$name" | tr -d ' ')" ] || [ "$(status "$name")" = "un " ] ||
    fail "$name is [$(status "$name")] after dpkg -r"
done
leftover=$(cd "$root" && find . -path ./var -prune -o -type f -print | head -5)
[ -z "$leftover" ] || fail "dpkg -r left files: $leftover"

echo "package: every check passed"
