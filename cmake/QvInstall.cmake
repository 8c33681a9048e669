# qv_install()
# Installs what the tree builds for a library user, once every folder has made its targets
# (the top-level CMakeLists calls it last), and describes it as a package; with QV_INSTALL off
# (the default for a project that takes the tree in) it does nothing:
#   - every library made with qv_library (recorded by it) into the libraries' folder, and every
#     module made with qv_module into QV_INSTALL_MODULEDIR; the versioned files and the modules
#     in the component "runtime", the unversioned link names in "development";
#   - each library's public headers and its generated export header in its folder
#     include/quorvel/<folder>/, included as <quorvel/<folder>/...> from the include folder
#     itself (/usr/include for a system install), so that nothing collides with another
#     package's headers nor with a user's own ("development");
#   - the programs qvhost and qvform, where they exist, with their manual pages and qvhost's
#     bash completion ("tools"); the Qt Designer plugin, where it exists, installs itself into
#     Qt's plugin folder ("designer");
#   - the CMake package Quorvel (imported targets Quorvel::<library>, a version file, the
#     outside packages each component's public headers need), for the install prefix and for
#     the build tree;
#   - a pkg-config file per library;
#   - with the tree at the top and the install prefix /usr, the Debian packages cpack -G DEB
#     makes of the install components (cmake/QvDebian.cmake).
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)
include(QvDebian)

# The packages that the tree's libraries may link for their users (as CMake imported targets),
# and the name under which the package configuration finds each again.
set(QV_PACKAGE_OF_ICU::uc ICU)
set(QV_PACKAGE_OF_ICU::i18n ICU)
set(QV_PACKAGE_OF_Qt6::Widgets Qt6)
set(QV_PACKAGE_OF_Qt6::Gui Qt6)
set(QV_PACKAGE_OF_Qt6::Core Qt6)
# The pkg-config name of each outside library a public header of the tree's includes.
set(QV_PKGCONFIG_OF_Qt6::Widgets Qt6Widgets)

# The file name (without "lib" and suffixes) of the library Target: its pkg-config name too.
function(qv_output_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Sets <out>_LIBRARIES to the tree's libraries that Target links, <out>_PUBLIC to those it
# links for its users too, and <out>_PACKAGES to the outside packages it links for its users
# (those its public headers include; what it links privately the loader finds at start).
function(qv_library_links target out)
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
  set(ours)
  set(ours_public)
  set(packages)
  foreach(link IN LISTS links)
    if(link IN_LIST libraries)
      list(APPEND ours ${link})
      if(link IN_LIST public)
        list(APPEND ours_public ${link})
      endif()
    elseif(DEFINED QV_PACKAGE_OF_${link} AND link IN_LIST public)
      list(APPEND packages ${QV_PACKAGE_OF_${link}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  set(${out}_LIBRARIES ${ours} PARENT_SCOPE)
  set(${out}_PUBLIC ${ours_public} PARENT_SCOPE)
  set(${out}_PACKAGES ${packages} PARENT_SCOPE)
endfunction()

# Sets Out to the tree's libraries that Target links, directly or through the static libraries
# of the tree it links.
function(qv_reached_libraries target out)
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  set(reached)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST libraries)
        list(APPEND reached ${link})
      elseif(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES reached)
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The manual page of Program (share/man/<program>.1), compressed as Debian's are, and its bash
# completion where there is one (share/bash-completion/<program>.in, told the modules folder
# as the program finds it): made into <build>/share, installed with the program.
function(qv_program_pages program)
  set(page ${PROJECT_SOURCE_DIR}/share/man/${program}.1)
  set(compressed ${PROJECT_BINARY_DIR}/share/man/man1/${program}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/man/man1
    COMMAND gzip -9n -c ${page} > ${compressed}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${program}(1)")
  add_custom_target(${program}_manual_page ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  set(completion ${PROJECT_SOURCE_DIR}/share/bash-completion/${program}.in)
  if(EXISTS ${completion})
    file(RELATIVE_PATH QV_MODULE_FOLDER_FROM_PROGRAM /prefix/${CMAKE_INSTALL_BINDIR}
         /prefix/${QV_INSTALL_MODULEDIR})
    configure_file(${completion} ${PROJECT_BINARY_DIR}/share/bash-completion/completions/${program}
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/share/bash-completion/completions/${program}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT tools)
  endif()
endfunction()

# Writes the pkg-config file of the library Target into the build tree and installs it.
function(qv_pkg_config target)
  qv_output_name(${target} file)
  qv_library_links(${target} links)
  set(requires)
  foreach(library IN LISTS links_PUBLIC)
    qv_output_name(${library} required)
    list(APPEND requires ${required})
  endforeach()
  get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS public)
    if(DEFINED QV_PKGCONFIG_OF_${link})
      list(APPEND requires ${QV_PKGCONFIG_OF_${link}})
    endif()
  endforeach()
  list(JOIN requires " " requires)
  if(requires)
    set(requires "Requires: ${requires}\n")
  endif()
  get_target_property(module ${target} QV_MODULE)
  if(module)
    set(folder ${QV_INSTALL_MODULEDIR})
    # A module lies outside the loader's folders: a program linking it must say where.
    set(libs "-L\${libdir} -Wl,-rpath,\${libdir} -l${file}")
  else()
    set(folder ${CMAKE_INSTALL_LIBDIR})
    set(libs "-L\${libdir} -l${file}")
  endif()
  file(RELATIVE_PATH up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${file}.pc)
  file(WRITE ${pc}
    "prefix=\${pcfiledir}/${up}\n"
    "libdir=\${prefix}/${folder}\n"
    "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n\n"
    "Name: ${file}\n"
    "Description: Quorvel components: the ${target} library (headers are C++20)\n"
    "Version: ${PROJECT_VERSION}\n"
    "${requires}"
    "Libs: ${libs}\n"
    "Cflags: -I\${includedir}\n")
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()

# Writes the package configuration into Folder, for a copy at Destination under Prefix (the
# install prefix, or the build tree), with the modules' folder ModuleDir relative to Prefix.
function(qv_package_config folder destination prefix module_dir)
  set(QV_CONFIG_MODULEDIR ${module_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
    ${folder}/QuorvelConfig.cmake
    INSTALL_DESTINATION ${destination}
    INSTALL_PREFIX ${prefix}
    PATH_VARS QV_CONFIG_MODULEDIR)
  write_basic_package_version_file(${folder}/QuorvelConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
endfunction()

function(qv_install)
  if(NOT QV_INSTALL)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  # The Debian packages, for a system install made by the tree on its own.
  set(debian OFF)
  if(PROJECT_IS_TOP_LEVEL AND CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(debian ON)
  endif()
  set(components)
  set(dev_packages)
  set(library_packages)
  set(module_packages)
  foreach(library IN LISTS libraries)
    get_target_property(module ${library} QV_MODULE)
    qv_library_links(${library} links)
    qv_debian_library_packages(needs ${links_LIBRARIES})
    if(module)
      set(destination ${QV_INSTALL_MODULEDIR})
      set(component modules)
      list(APPEND module_packages ${needs})
    else()
      set(destination ${CMAKE_INSTALL_LIBDIR})
      set(component lib${library})
      qv_debian_library_package(${library} package)
      list(APPEND library_packages ${package})
      if(debian)
        qv_debian_loaded_packages(${library} loads)
        qv_debian_package(COMPONENT ${component} NAME ${package} SECTION libs
          SUMMARY "Quorvel find components: the ${library} library"
          DESCRIPTION "The shared library ${library} of the Quorvel database find components."
          DEPENDS ${needs} OUTSIDE_DEPENDS ${loads}
          RECOMMENDS ${QV_DEBIAN_RECOMMENDS_${library}})
      endif()
    endif()
    install(TARGETS ${library} EXPORT QuorvelTargets
      LIBRARY DESTINATION ${destination} COMPONENT ${component} NAMELINK_COMPONENT development
      INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    get_target_property(headers ${library} QV_HEADER_DIR)
    get_target_property(folder ${library} QV_HEADER_FOLDER)
    get_target_property(export_header ${library} QV_EXPORT_HEADER)
    install(DIRECTORY ${headers}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
      COMPONENT development FILES_MATCHING PATTERN "*.h")
    install(FILES ${export_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel/${folder}
      COMPONENT development)
    qv_pkg_config(${library})

    # The component's entry in the package configuration: the tree's libraries it needs and
    # the outside packages its headers include.
    string(APPEND QV_CONFIG_COMPONENTS
      "set(_Quorvel_libraries_${library} \"${links_LIBRARIES}\")\n"
      "set(_Quorvel_packages_${library} \"${links_PACKAGES}\")\n")
    list(APPEND components ${library})
    foreach(package IN LISTS links_PACKAGES)
      list(APPEND dev_packages ${QV_DEBIAN_DEV_${package}})
    endforeach()
  endforeach()
  string(APPEND QV_CONFIG_COMPONENTS "set(_Quorvel_components \"${components}\")\n")

  set(tool_packages)
  foreach(program qvhost qvform)
    if(TARGET ${program})
      # Linked with the RUNPATH it is installed with (cmake/QvRunpath.cmake).
      qv_runpath(${program} program)
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
      qv_program_pages(${program})
      qv_reached_libraries(${program} reached)
      qv_debian_library_packages(reached ${reached})
      list(APPEND tool_packages ${reached})
    endif()
  endforeach()

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
  install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${package_dir}
    COMPONENT development)
  qv_package_config(${PROJECT_BINARY_DIR}/package ${package_dir} ${CMAKE_INSTALL_PREFIX}
                    ${QV_INSTALL_MODULEDIR})
  install(FILES ${PROJECT_BINARY_DIR}/package/QuorvelConfig.cmake
                ${PROJECT_BINARY_DIR}/package/QuorvelConfigVersion.cmake
    DESTINATION ${package_dir} COMPONENT development)
  # The build tree as a package: find_package(Quorvel) with Quorvel_DIR (or
  # CMAKE_PREFIX_PATH) naming the build folder uses the libraries where they were built.
  export(EXPORT QuorvelTargets NAMESPACE Quorvel:: FILE ${PROJECT_BINARY_DIR}/QuorvelTargets.cmake)
  qv_package_config(${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}
                    ${QV_INSTALL_MODULEDIR})

  if(debian)
    list(REMOVE_DUPLICATES module_packages)
    list(REMOVE_DUPLICATES tool_packages)
    list(REMOVE_DUPLICATES dev_packages)
    qv_debian_package(COMPONENT modules NAME quorvel-modules SECTION libs
      SUMMARY "Quorvel find components: the add-on modules"
      DESCRIPTION "The modules QuorvelIB7, QuorvelAdo7 and QuorvelClient7, which a host\n\
loads by name: find panels and dialogs for Firebird, ADO and client data sets."
      DEPENDS ${module_packages})
    qv_debian_package(COMPONENT development NAME libquorvel-dev SECTION libdevel
      SUMMARY "Quorvel find components: development files"
      DESCRIPTION "The headers, the link names, the CMake package Quorvel and a pkg-config\n\
file per library."
      DEPENDS ${library_packages} quorvel-modules OUTSIDE_DEPENDS ${dev_packages})
    qv_debian_package(COMPONENT tools NAME quorvel-tools SECTION utils
      SUMMARY "Quorvel find components: the host qvhost and the find form qvform"
      DESCRIPTION "qvhost loads the add-on modules, shows their palette, and searches and\n\
describes databases through them; qvform is a desktop find form over a table."
      DEPENDS ${tool_packages} quorvel-modules)
    if(TARGET qvdesigner)
      qv_reached_libraries(qvdesigner reached)
      qv_debian_library_packages(reached ${reached})
      qv_debian_package(COMPONENT designer NAME libquorvel-qt6-designer SECTION libs
        SUMMARY "Quorvel find components: the Qt Designer plugin"
        DESCRIPTION "The palette page QV Addition in Qt Designer, with the find panels and\n\
dialogs of the add-on modules."
        DEPENDS ${reached} quorvel-modules)
    endif()
    qv_debian_packages()
  endif()
endfunction()
