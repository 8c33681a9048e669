# ADO keyed search on a server cursor over a MariaDB table, through the ADO find index, beside
# one prepared indexed SELECT through the client library on the same socket. Both run on a
# private server the benchmark starts (the tests' fixture), or skip when it is not installed.
if(TARGET qvtest_servers)
  find_path(QV_BENCH_MARIADB_INCLUDE mysql.h PATH_SUFFIXES mariadb REQUIRED)
  find_library(QV_BENCH_MARIADB_LIB mariadb REQUIRED)
  list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MariaBench.cpp)
  list(APPEND QV_BENCH_LIBS QuorvelAdo7 ado qvtest_servers ${QV_BENCH_MARIADB_LIB})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/MariaBench.cpp PROPERTIES
    INCLUDE_DIRECTORIES ${QV_BENCH_MARIADB_INCLUDE})
endif()
