# The InterBase family over Firebird: the engine layer (src/client: the client API of
# libfbclient behind RAII guards, one status-vector converter, the XSQLDA wrapper, connections,
# transactions and statements) and the components on it (TIBDatabase, TIBTransaction, TIBQuery,
# TIBTable). Included by this folder's CMakeLists.txt, which compiles the sources into the
# interbase library; the private headers live beside them (the tests reach them as
# "client/..." from src/).
set(QV_IB_CLIENT_SOURCES
  src/IBBufferedRows.cpp
  src/IBCollatedScan.cpp
  src/IBCollation.cpp
  src/IBColumnDescription.cpp
  src/IBDatabase.cpp
  src/IBKeyedCursor.cpp
  src/IBKeyedLastKey.cpp
  src/IBOrderBy.cpp
  src/IBParams.cpp
  src/IBQuery.cpp
  src/IBSqlLexer.cpp
  src/IBStatementDataSet.cpp
  src/IBTable.cpp
  src/client/IBConnection.cpp
  src/client/IBEmbedded.cpp
  src/client/IBEngineSection.cpp
  src/client/IBError.cpp
  src/client/IBLastKey.cpp
  src/client/IBRowEstimate.cpp
  src/client/IBSqlda.cpp
  src/client/IBStatement.cpp
  src/client/IBStatus.cpp
  src/client/IBTransaction.cpp)

# Firebird's client library and ibase.h (Debian: firebird-dev, libfbclient2), as one imported
# target visible to the whole tree, so that the benchmark's floor links the same library
# (cmake/FindFirebird.cmake, which the installed package uses too).
if(NOT TARGET Firebird::fbclient)
  find_package(Firebird REQUIRED GLOBAL)
endif()
# ICU's collator compares the buffered rows' text as the engine's Unicode collations do.
set(QV_IB_CLIENT_LIBS Firebird::fbclient ICU::i18n ICU::uc)
