# Functions for the module CMakeLists (the top level includes this file): call them on the
# module target.
include_guard(GLOBAL)

set(QV_FRAME_DIR ${PROJECT_SOURCE_DIR}/frame CACHE INTERNAL "The module frame's source folder")

# qv_module_pictures(TARGET LABEL letters PANEL class DIALOG class)
# Composes the module's palette pictures at build time from frame/pictures and compiles them
# into TARGET as the bitmap resources named by the upper-case class names, answered there by
# frame::ModulePictures().
function(qv_module_pictures target)
  cmake_parse_arguments(QV "" "LABEL;PANEL;DIALOG" "" ${ARGN})
  if(NOT QV_LABEL OR NOT QV_PANEL OR NOT QV_DIALOG)
    message(FATAL_ERROR "qv_module_pictures(${target}): LABEL, PANEL and DIALOG are required")
  endif()
  set(art ${QV_FRAME_DIR}/pictures)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}Pictures.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND qv_picgen ${art} ${QV_LABEL} ${QV_PANEL} ${QV_DIALOG} ${out}
    DEPENDS qv_picgen ${art}/binoculars.txt ${art}/window.txt ${art}/letters.txt
    COMMENT "Composing the palette pictures of ${target} (${QV_LABEL})"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# qv_module(TARGET ROW row.cpp LABEL letters PANEL class DIALOG class)
# Makes the library TARGET (made with qv_library) a loadable module: compiles its row and its
# palette pictures in, links the frame's table and entry points in, binds the module's own
# names inside the module (so no other library's definitions stand in for them), keeps what
# static libraries bring in hidden, and puts it in
# the modules' folder, from which it finds its required libraries (cmake/QvRunpath.cmake). A
# module is loaded by its file name, lib<TARGET>.so, so that file carries no version of its own
# (its table does).
function(qv_module target)
  cmake_parse_arguments(QV "" "ROW;LABEL;PANEL;DIALOG" "" ${ARGN})
  if(NOT QV_ROW)
    message(FATAL_ERROR "qv_module(${target}): ROW is required")
  endif()
  target_sources(${target} PRIVATE ${QV_ROW})
  target_link_libraries(${target} PRIVATE qvframe)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
  # What the module takes in from static libraries (its family's opening of a user database)
  # stays inside it, the C++ library's template statics among it.
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  qv_module_pictures(${target} LABEL ${QV_LABEL} PANEL ${QV_PANEL} DIALOG ${QV_DIALOG})
  qv_runpath(${target} module)
  set_property(TARGET ${target} PROPERTY VERSION)
  set_property(TARGET ${target} PROPERTY SOVERSION)
  set_property(TARGET ${target} PROPERTY QV_MODULE TRUE)
endfunction()
