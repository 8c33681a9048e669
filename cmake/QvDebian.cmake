# The Debian packages that cpack -G DEB makes of a build for the prefix /usr (the preset "deb":
# libraries in /usr/lib/<triplet>, no RUNPATH, stripped). One package per install component:
#   - each library of the tree in a package named after its shared-object name, as Debian
#     names library packages (libquorvel-rtl.so.1.14 in libquorvel-rtl1.14), with its shlibs
#     file and the loader's trigger;
#   - the add-on modules (quorvel-modules), the headers, link names, CMake and pkg-config files
#     (libquorvel-dev), the programs with their manual pages and completion (quorvel-tools), the
#     Qt Designer plugin in Qt's plugin folder where it is built (libquorvel-qt6-designer).
# dpkg-shlibdeps finds what each package loads from other Debian packages; a package's
# dependencies on the tree's own packages are named here, at the exact version. Every package
# carries the copyright file and the changelog in /usr/share/doc/<package>.
#
# A package is one call:
#   qv_debian_package(COMPONENT c NAME n SECTION s SUMMARY line DESCRIPTION text
#                     [DEPENDS package...] [OUTSIDE_DEPENDS package...] [RECOMMENDS package...])
# where DEPENDS names the tree's own packages, OUTSIDE_DEPENDS and RECOMMENDS outside ones; qv_install() makes
# the calls for the libraries, the modules, the development files and the programs, and
# qv_debian_packages() describes them all to CPack.
include_guard(GLOBAL)

# The Debian package that brings the development files of each outside package that a public
# header includes (the names of cmake/QvInstall.cmake's table).
set(QV_DEBIAN_DEV_ICU libicu-dev)
set(QV_DEBIAN_DEV_Qt6 qt6-base-dev)

# What a library's package recommends: what the library loads at run time without linking it.
# The embedded Firebird engine, which opens a database file without a server; libpq, the
# MariaDB client library and unixODBC's driver manager, which the ADO family loads at its first
# PostgreSQL, MariaDB and ODBC open.
set(QV_DEBIAN_RECOMMENDS_interbase firebird3.0-server-core)
set(QV_DEBIAN_RECOMMENDS_ado libpq5 libmariadb3 libodbc2)

# Sets Out to the packages that the library Target's package depends on because the library
# loads them at run time without linking them (dpkg-shlibdeps cannot see those): ICU's, which
# rtl loads on its first text past ASCII, as the version the tree is built with.
function(qv_debian_loaded_packages target out)
  set(packages)
  if(target STREQUAL "rtl")
    string(REGEX MATCH "^[0-9]+" icu_major "${ICU_VERSION}")
    list(APPEND packages libicu${icu_major})
  endif()
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

# The package name Debian gives the library Target: its shared-object name, lower case, without
# ".so", a '-' before the version where the name ends in a digit.
function(qv_debian_library_package target out)
  qv_output_name(${target} file)
  string(TOLOWER "lib${file}" name)
  if(name MATCHES "[0-9]$")
    string(APPEND name "-")
  endif()
  set(${out} "${name}${QV_SOVERSION}" PARENT_SCOPE)
endfunction()

# Sets Out to the package names of the libraries Targets.
function(qv_debian_library_packages out)
  set(packages)
  foreach(target IN LISTS ARGN)
    qv_debian_library_package(${target} package)
    list(APPEND packages ${package})
  endforeach()
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

function(qv_debian_package)
  cmake_parse_arguments(QV "" "COMPONENT;NAME;SECTION;SUMMARY;DESCRIPTION"
                        "DEPENDS;OUTSIDE_DEPENDS;RECOMMENDS" ${ARGN})
  foreach(field NAME SECTION SUMMARY DESCRIPTION DEPENDS OUTSIDE_DEPENDS RECOMMENDS)
    set_property(GLOBAL PROPERTY QV_DEBIAN_${QV_COMPONENT}_${field} "${QV_${field}}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QV_DEBIAN_COMPONENTS ${QV_COMPONENT})
  # The copyright file and the changelog, compressed as Debian's are.
  set(doc ${PROJECT_BINARY_DIR}/debian)
  if(NOT EXISTS ${doc}/changelog.gz)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${doc}/changelog @ONLY)
    execute_process(COMMAND gzip -9n ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QV_NAME} COMPONENT ${QV_COMPONENT})
endfunction()

function(qv_debian_packages)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quorvel)
  set(CPACK_PACKAGE_VENDOR "Quorvel")
  set(CPACK_PACKAGE_CONTACT "Quorvel maintainers <maintainers@quorvel.org>")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # The tree's own libraries are in its packages, not in any package dpkg knows yet.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
  # CPack has each package with a shared library call ldconfig from postinst and postrm; the
  # script gives it the loader's trigger instead (cmake/QvDebianControl.cmake).
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/QvDebianControl.cmake)
  get_property(components GLOBAL PROPERTY QV_DEBIAN_COMPONENTS)
  set(CPACK_COMPONENTS_ALL ${components})
  foreach(component IN LISTS components)
    string(TOUPPER ${component} upper)
    foreach(field NAME SECTION SUMMARY DESCRIPTION DEPENDS OUTSIDE_DEPENDS RECOMMENDS)
      get_property(${field} GLOBAL PROPERTY QV_DEBIAN_${component}_${field})
    endforeach()
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${NAME})
    set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${SECTION})
    set(CPACK_DEBIAN_${upper}_DESCRIPTION "${SUMMARY}\n${DESCRIPTION}")
    list(TRANSFORM DEPENDS APPEND " (= ${PROJECT_VERSION})")
    list(APPEND DEPENDS ${OUTSIDE_DEPENDS})
    list(JOIN DEPENDS ", " DEPENDS)
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${DEPENDS}")
    list(JOIN RECOMMENDS ", " RECOMMENDS)
    set(CPACK_DEBIAN_${upper}_PACKAGE_RECOMMENDS "${RECOMMENDS}")
  endforeach()
  include(CPack)
endfunction()
