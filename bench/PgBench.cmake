# ADO keyed search on a server cursor over a PostgreSQL table, through the ADO find index, beside
# one prepared indexed SELECT through libpq on the same socket. Both run on a private cluster
# the benchmark starts (the tests' fixture), or skip when the server is not installed.
if(TARGET qvtest_servers)
  find_package(PostgreSQL REQUIRED)
  list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PgBench.cpp)
  list(APPEND QV_BENCH_LIBS QuorvelAdo7 ado qvtest_servers PostgreSQL::PostgreSQL)
endif()
