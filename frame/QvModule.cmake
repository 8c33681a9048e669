# Functions for the module CMakeLists: include this file, then call them on the module target.
include_guard(GLOBAL)

set(QV_FRAME_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "The module frame's source folder")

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
