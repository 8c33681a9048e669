# qv_debian_packages(DEV_PACKAGES), called by qv_install() when the tree is at the top.
include_guard(GLOBAL)

# The Debian package that brings the development files of each outside package that the
# package configuration finds (the names of cmake/QvInstall.cmake's table).
set(QV_DEBIAN_DEV_ICU libicu-dev)
set(QV_DEBIAN_DEV_Qt6 qt6-base-dev)

# The Debian packages: libquorvel1.14 (the libraries and modules), libquorvel-dev (headers,
# CMake and pkg-config files; DevPackages are the outside packages' development files that the
# package configuration finds), quorvel-tools (the programs), libquorvel-qt6-designer (the Qt
# Designer plugin, where it is built). dpkg-shlibdeps finds what the
# libraries and programs load from other Debian packages.
function(qv_debian_packages dev_packages)
  set(runtime libquorvel${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quorvel)
  set(CPACK_PACKAGE_VENDOR "Quorvel")
  set(CPACK_PACKAGE_CONTACT "Quorvel maintainers <maintainers@quorvel.invalid>")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvel database find components")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_COMPONENTS_ALL runtime development tools)
  if(TARGET qvdesigner)
    list(APPEND CPACK_COMPONENTS_ALL designer)
  endif()
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The tree's own libraries are in the runtime package, not in any package dpkg knows yet.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquorvel-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quorvel-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(same "(= ${PROJECT_VERSION})")
  list(TRANSFORM dev_packages PREPEND ", ")
  list(JOIN dev_packages "" dev_packages)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${runtime} ${same}${dev_packages}")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${runtime} ${same}")
  # The Qt Designer plugin, in Qt's plugin folder, as Debian ships one.
  set(CPACK_DEBIAN_DESIGNER_PACKAGE_NAME libquorvel-qt6-designer)
  set(CPACK_DEBIAN_DESIGNER_PACKAGE_DEPENDS "${runtime} ${same}")
  set(CPACK_COMPONENT_DESIGNER_DESCRIPTION
    "Quorvel find components: the Qt Designer plugin of the palette page QV Addition")
  # The embedded Firebird engine, which opens a database file without a server; libpq, which the
  # ADO family loads at its first PostgreSQL open (dpkg-shlibdeps cannot see it: nothing links it).
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "firebird3.0-server-core, libpq5")
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Quorvel find components: the libraries and the add-on modules")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Quorvel find components: headers, CMake package and pkg-config files")
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Quorvel find components: the host qvhost and qvform")
  include(CPack)
endfunction()
