# qv_library(NAME EXPORT_PREFIX prefix [HEADER_FOLDER folder] SOURCES... [DEPENDS libs...])
# Builds one shared library of the tree: hidden visibility, public headers in
# include/quorvel/<folder>/ (the folder is the library's name unless HEADER_FOLDER says
# otherwise), its own export macro <EXPORT_PREFIX>_EXPORT in the export header generated beside
# them, include/quorvel/<folder>/Export.h of the build folder. Users and the library's own
# sources alike include them as <quorvel/<folder>/...>: nothing the library installs or puts on
# an include path can meet a user's own folder or export header of the same name.
#
# The library's file carries the project's prefix and a shared-object name versioned from the
# project's version: the target rtl builds libquorvel-rtl.so.1.14. A library named after the
# suite already keeps its name (Quorvel7: libQuorvel7.so.1.14). rtl's LibraryFileName() applies
# the same rule, with the prefix and version given to it below. Others link the plain target
# name, or Quorvel::<name> as a program that takes the tree in with add_subdirectory() does.
include(GenerateExportHeader)
include(QvRunpath)

set(QV_LIBRARY_PREFIX quorvel-)
set(QV_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

function(qv_library name)
  cmake_parse_arguments(QV "" "EXPORT_PREFIX;HEADER_FOLDER" "SOURCES;DEPENDS;PRIVATE_DEPENDS"
                        ${ARGN})
  if(NOT QV_HEADER_FOLDER)
    set(QV_HEADER_FOLDER ${name})
  endif()
  set(export_header ${CMAKE_CURRENT_BINARY_DIR}/include/quorvel/${QV_HEADER_FOLDER}/Export.h)
  add_library(${name} SHARED ${QV_SOURCES})
  add_library(Quorvel::${name} ALIAS ${name})
  set(file ${QV_LIBRARY_PREFIX}${name})
  if(name MATCHES "^Quorvel")
    set(file ${name})
  endif()
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${file} VERSION ${PROJECT_VERSION} SOVERSION ${QV_SOVERSION})
  qv_runpath(${name} library)
  # The headers are C++20; a program that includes them needs it too.
  target_compile_features(${name} PUBLIC cxx_std_20)
  generate_export_header(${name}
    BASE_NAME ${QV_EXPORT_PREFIX}
    EXPORT_FILE_NAME ${export_header})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>)
  # What qv_install() installs of it (cmake/QvInstall.cmake).
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${name})
  set_target_properties(${name} PROPERTIES
    QV_HEADER_DIR ${CMAKE_CURRENT_SOURCE_DIR}/include
    QV_HEADER_FOLDER ${QV_HEADER_FOLDER}
    QV_EXPORT_HEADER ${export_header}
    QV_EXPORT_MACRO ${QV_EXPORT_PREFIX}_EXPORT)
  target_link_libraries(${name} PUBLIC ${QV_DEPENDS} PRIVATE ${QV_PRIVATE_DEPENDS})
  # Every library needs the C library by name, as the system's do, though it calls none of its
  # functions directly (a module may reach it through the C++ runtime alone): linking only what
  # is needed would leave it out.
  target_link_options(${name} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
  # Under clang's sanitizers a library leaves their runtime's symbols to the program that loads
  # it: clang links the runtime into programs only (GCC's is a shared library every one links).
  if(NOT (QV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# qv_test(NAME LABEL SOURCES... DEPENDS libs... [SERVER_CASES FILTER])
# One GoogleTest program per library, every case registered with CTest under the label. The
# cases the GoogleTest filter SERVER_CASES selects run on a server the test starts: they carry
# the label `servers` too.
function(qv_test name label)
  cmake_parse_arguments(QV "" "SERVER_CASES" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${QV_SOURCES})
  target_link_libraries(${name} PRIVATE ${QV_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(QV_SERVER_CASES)
    # Discovered in two runs; the second one's list gets its second label when CTest reads it.
    gtest_discover_tests(${name} TEST_FILTER "-${QV_SERVER_CASES}"
      PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "${QV_SERVER_CASES}" TEST_LIST ${name}_server_cases
      PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_server_labels.cmake)
    file(WRITE ${labels} "if(${name}_server_cases)\n"
      "  set_tests_properties(\${${name}_server_cases} PROPERTIES LABELS \"${label};servers\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
