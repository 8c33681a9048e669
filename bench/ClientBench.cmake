# Client data set keyed search, through the client find index, beside std::lower_bound over
# sorted strings.
list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ClientBench.cpp)
list(APPEND QV_BENCH_LIBS QuorvelClient7)
