# End-to-end tests of the InterBase find module on real Firebird tables (embedded, and on a
# private server for the cases that run on both engines), with the engine's
# leak-checker suppressions (the program opens the embedded engine too). Included by this
# folder's CMakeLists.txt into the QuorvelIB7 test program.
set(QV_IB_FIREBIRD_TESTS
  FirebirdFindTest.cpp
  FirebirdCollationFindTest.cpp
  FirebirdQueryCollationTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/SanitizerHooks.cpp)
set(QV_IB_FIREBIRD_TEST_LIBS qvtest_servers)
