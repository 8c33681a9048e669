# qv_runpath(TARGET KIND)
# Where an installed file of the tree (KIND: library, module or program) lies in the build tree
# and where it finds the tree's libraries. The build tree has the install's layout
# (<build>/bin, <build>/<libdir>, <build>/<module dir>), so that one RUNPATH serves both: the
# file is linked with the RUNPATH it is installed with, and the install copies it unchanged.
# (CMake's in-place rewrite of a build RUNPATH at install time needs room in the file, which it
# makes with empty entries, and an empty entry makes the loader search the current folder.)
#
# With QV_RELOCATABLE (the default but for the prefix /usr) every entry is relative to the file
# itself ($ORIGIN), so that the build tree, an installed tree and a moved copy of either load
# their own libraries. Without it (a system install, as the Debian packages are) no file carries
# a RUNPATH: the libraries lie in a folder of the system's loader.
include_guard(GLOBAL)

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(qv_relocatable_default OFF)
else()
  set(qv_relocatable_default ON)
endif()
option(QV_RELOCATABLE "Installed files find the tree's libraries relative to themselves"
       ${qv_relocatable_default})

# The RUNPATH entry that leads from the folder From to the libraries' folder, both relative to
# the install prefix.
function(qv_runpath_to_libraries from out)
  file(RELATIVE_PATH up /${from} /${CMAKE_INSTALL_LIBDIR})
  string(REGEX REPLACE "/$" "" up "${up}")
  if(up)
    set(${out} "\$ORIGIN/${up}" PARENT_SCOPE)
  else()
    set(${out} "\$ORIGIN" PARENT_SCOPE)
  endif()
endfunction()

function(qv_runpath target kind)
  if(kind STREQUAL "library")
    set(folder ${CMAKE_INSTALL_LIBDIR})
    set(property LIBRARY_OUTPUT_DIRECTORY)
  elseif(kind STREQUAL "module")
    set(folder ${QV_INSTALL_MODULEDIR})
    set(property LIBRARY_OUTPUT_DIRECTORY)
  elseif(kind STREQUAL "program")
    set(folder ${CMAKE_INSTALL_BINDIR})
    set(property RUNTIME_OUTPUT_DIRECTORY)
  else()
    message(FATAL_ERROR "qv_runpath(${target}): unknown kind [${kind}]")
  endif()
  set(runpath "")
  if(QV_RELOCATABLE)
    qv_runpath_to_libraries(${folder} runpath)
  endif()
  set_target_properties(${target} PROPERTIES
    ${property} ${PROJECT_BINARY_DIR}/${folder}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${runpath}")
endfunction()
