# End-to-end tests of the InterBase find module on real Firebird tables, with the engine's
# leak-checker suppressions (the program opens the embedded engine too). Included by this
# folder's CMakeLists.txt into the QuorvelIB7 test program.
set(QV_IB_FIREBIRD_TESTS
  FirebirdFindTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/SanitizerHooks.cpp)
