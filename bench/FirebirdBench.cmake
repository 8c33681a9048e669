# Reading a Firebird table through TIBQuery beside the same SELECT fetched straight on the
# engine's client API.
list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FirebirdBench.cpp)
list(APPEND QV_BENCH_LIBS interbase Firebird::fbclient)
