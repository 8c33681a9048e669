# Reading a Firebird table through TIBQuery beside the same SELECT fetched straight on the
# engine's client API, and keyed searches on the keyed cursor beside one indexed SELECT.
list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FirebirdBench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FirebirdSeekBench.cpp)
list(APPEND QV_BENCH_LIBS interbase QuorvelIB7 Firebird::fbclient ICU::i18n ICU::uc)
