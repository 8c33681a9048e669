# ModuleCycle beside DlopenFloor: loading, starting, registering, stopping and unloading the
# add-on modules through the module runtime, against opening and closing the same files alone.
# Included by bench/CMakeLists.txt.
set(qv_bench_modules)
foreach(module QuorvelIB7 QuorvelAdo7 QuorvelClient7)
  if(TARGET ${module} AND EXISTS ${PROJECT_SOURCE_DIR}/${module}/${module}Row.cpp)
    list(APPEND qv_bench_modules ${module})
  endif()
endforeach()

if(qv_bench_modules)
  # Copies in a folder of their own: qv_bench links some modules for their families' cases, and
  # opening a file that is mapped already would measure nothing. The platform libraries and the
  # base module are linked, as in the host, so the copies find what they require mapped.
  set(copies ${CMAKE_CURRENT_BINARY_DIR}/modules)
  set(copied)
  foreach(module ${qv_bench_modules})
    set(copy ${copies}/lib${module}.so)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${copies}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${module}> ${copy}
      DEPENDS ${module}
      COMMENT "Copying ${module} for ModuleCycle"
      VERBATIM)
    list(APPEND copied ${copy})
  endforeach()
  add_custom_target(qv_bench_module_copies DEPENDS ${copied})
  cmake_language(DEFER CALL add_dependencies qv_bench qv_bench_module_copies)

  list(JOIN qv_bench_modules "," module_names)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ModuleBench.cpp PROPERTIES
    COMPILE_DEFINITIONS "QV_BENCH_MODULE_DIR=\"${copies}\";QV_BENCH_MODULES=\"${module_names}\"")
  list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModuleBench.cpp)
  list(APPEND QV_BENCH_LIBS rtl vcl db Quorvel7 interbase ado clientdata)
endif()
