# Tests of the Firebird engine layer: connections, transactions, statements and the type
# mapping, each on a database created in a fresh temporary folder. Included by this folder's
# CMakeLists.txt into the interbase test program.
set(QV_IB_CLIENT_TESTS
  client/IBConnectionTest.cpp
  client/IBSanitizerHooks.cpp
  client/IBStatementTest.cpp
  client/IBTypesTest.cpp)
set(QV_IB_CLIENT_TEST_LIBS Firebird::fbclient)
