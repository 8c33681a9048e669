# qv_docs()
# The build target "docs", when Doxygen is installed: the API reference in HTML
# (<build>/docs/html/index.html, with XML in <build>/docs/xml) from the public headers of every
# library that qv_library made, with the guides of docs/ and the client data set file format.
# A warning of Doxygen's fails the build. The headers' contract
# comments are plain "//" comments; cmake/DoxygenComments.awk hands them to Doxygen as
# documentation. Call it after every folder has made its targets.
include_guard(GLOBAL)

function(qv_docs)
  find_package(Doxygen QUIET)
  if(NOT DOXYGEN_FOUND)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  set(inputs)
  foreach(page README.md docs/ARCHITECTURE.md docs/GUIDE.md platform/clientdata/FORMAT.md)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${page})
      list(APPEND inputs ${PROJECT_SOURCE_DIR}/${page})
    endif()
  endforeach()
  set(strip)
  # The export macros mark what a library exports; the reference shows the declarations bare.
  set(macros "QV_CLASS(Self)=")
  foreach(library IN LISTS libraries)
    get_target_property(headers ${library} QV_HEADER_DIR)
    get_target_property(macro ${library} QV_EXPORT_MACRO)
    list(APPEND inputs ${headers})
    list(APPEND strip ${headers})
    list(APPEND macros "${macro}=")
  endforeach()
  set(DOXYGEN_PROJECT_NAME Quorvel)
  set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
  set(DOXYGEN_PROJECT_BRIEF "Database find components and the platform under them")
  set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
  set(DOXYGEN_FILE_PATTERNS *.h *.md)
  set(DOXYGEN_FILTER_PATTERNS "*.h=awk -f ${PROJECT_SOURCE_DIR}/cmake/DoxygenComments.awk")
  set(DOXYGEN_STRIP_FROM_INC_PATH ${strip})
  set(DOXYGEN_FULL_PATH_NAMES YES)
  set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR})
  set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/README.md)
  set(DOXYGEN_EXTRACT_ALL YES)
  set(DOXYGEN_EXTRACT_PRIVATE NO)
  set(DOXYGEN_WARN_IF_UNDOCUMENTED NO)
  # Every warning is printed and fails the build, as the compiler's do.
  set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
  set(DOXYGEN_QUIET YES)
  set(DOXYGEN_GENERATE_LATEX NO)
  # The XML beside the HTML, which the reference's test reads (every class described).
  set(DOXYGEN_GENERATE_XML YES)
  # The folders of the pictures the pages show (Doxygen looks for a picture by its file name
  # through these folders and all below them, so never the top, which holds the build).
  set(DOXYGEN_IMAGE_PATH ${PROJECT_SOURCE_DIR}/form ${PROJECT_SOURCE_DIR}/docs)
  set(DOXYGEN_ENABLE_PREPROCESSING YES)
  set(DOXYGEN_MACRO_EXPANSION YES)
  set(DOXYGEN_PREDEFINED ${macros})
  doxygen_add_docs(docs ${inputs} COMMENT "The API reference (Doxygen)")
  # The guide links to the example programs' folder and shows pictures of form/ by their paths
  # from docs/: both stand beside the pages as beside the guide.
  file(GLOB pictures ${PROJECT_SOURCE_DIR}/form/*.png)
  add_custom_command(TARGET docs POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/examples
            ${PROJECT_BINARY_DIR}/docs/examples
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs/form
    COMMAND ${CMAKE_COMMAND} -E copy ${pictures} ${PROJECT_BINARY_DIR}/docs/form)
endfunction()
