# Tests of the InterBase family over Firebird: the engine layer (connections, transactions,
# statements, the type mapping) and the components on it (database, transaction, query, table),
# each on a database created in a fresh temporary folder. Included by this folder's
# CMakeLists.txt into the interbase test program.
set(QV_IB_CLIENT_TESTS
  client/IBConnectionTest.cpp
  client/IBFetchProgressTest.cpp
  client/IBKeyedCompoundTest.cpp
  client/IBKeyedCursorTest.cpp
  client/IBLastKeyTest.cpp
  client/IBQueryTest.cpp
  client/IBRowEstimateTest.cpp
  client/IBSharedEngineTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/SanitizerHooks.cpp
  client/IBStatementTest.cpp
  client/IBTableOrderTest.cpp
  client/IBTableTest.cpp
  client/IBTypesTest.cpp)
set(QV_IB_CLIENT_TEST_LIBS Firebird::fbclient)
