# Client data set keyed search, through the client find index, beside std::lower_bound over
# sorted strings; and client data set files loaded and saved beside reading and writing the
# same bytes.
list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ClientBench.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/ClientFileBench.cpp)
list(APPEND QV_BENCH_LIBS QuorvelClient7 Libdeflate::Libdeflate)

# The file of the whole-process benchmark (ClientSearch.sh), and its floor.
add_executable(qv_client_file ${CMAKE_CURRENT_SOURCE_DIR}/ClientSampleFile.cpp)
target_link_libraries(qv_client_file PRIVATE clientdata Libdeflate::Libdeflate)
