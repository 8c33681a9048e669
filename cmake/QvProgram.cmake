# qv_program(NAME SOURCES... [LINKS libs...])
# Builds one of the tree's programs that load the add-on modules (qvhost, qvform). The modules
# are loaded, never linked: building the program builds those that exist, so that it finds them
# in the build tree. In the sanitizer build the program gets the leak checker's settings for the
# libraries not ours that it opens (tests/support/SanitizerHooks.cpp): the embedded Firebird
# engine, libpq, and Qt with what it loads.
include_guard(GLOBAL)

function(qv_program name)
  cmake_parse_arguments(QV "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${QV_SOURCES})
  target_link_libraries(${name} PRIVATE ${QV_LINKS})
  if(QV_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/SanitizerHooks.cpp)
  endif()
  foreach(module QuorvelIB7 QuorvelAdo7 QuorvelClient7)
    if(TARGET ${module})
      add_dependencies(${name} ${module})
    endif()
  endforeach()
endfunction()
