# Client data set keyed search, through the client find index, beside std::lower_bound over
# sorted strings; and client data set files loaded and saved beside reading and writing the
# same bytes.
find_package(ZLIB REQUIRED)
list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ClientBench.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/ClientFileBench.cpp)
list(APPEND QV_BENCH_LIBS QuorvelClient7 ZLIB::ZLIB)
