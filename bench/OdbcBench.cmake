# ADO keyed search on a server cursor of the ODBC provider over a PostgreSQL table (the
# PostgreSQL driver), through the ADO find index, beside one prepared indexed SELECT through
# ODBC on the same driver and connection string. Both run on the PostgreSQL benchmarks'
# private cluster (PgCorpus.h), or skip when the server is not installed.
if(TARGET qvtest_servers)
  find_library(QV_ODBC_LIBRARY odbc REQUIRED)
  list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OdbcBench.cpp)
  list(APPEND QV_BENCH_LIBS QuorvelAdo7 ado qvtest_servers ${QV_ODBC_LIBRARY})
endif()
