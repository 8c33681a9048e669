# ADO keyed search on a server cursor over an SQLite file, through the ADO find index, beside one
# prepared indexed SELECT on the same file inside a held read transaction.
find_package(SQLite3 REQUIRED)
list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AdoBench.cpp)
list(APPEND QV_BENCH_LIBS QuorvelAdo7 ado SQLite::SQLite3)
