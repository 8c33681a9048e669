// What the ADO family's tests share: a fresh temporary folder per test for its database files,
// and a way to run SQL on a connection of the tests' own, beside the one under test.
#pragma once

#include "support/TempFolder.h"

#include "sqlite/Handles.h"
#include "sqlite/Values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace ado::sqlite {

// Lets GoogleTest show engine values in failure messages: 42, 'text', blob 'bytes', NULL.
inline void PrintTo(const TSqlValue& Value, std::ostream* Out) {
  switch (Value.Class) {
  case TStorageClass::Null:
    *Out << "NULL";
    break;
  case TStorageClass::Integer:
    *Out << Value.Integer;
    break;
  case TStorageClass::Float:
    *Out << Value.Float;
    break;
  case TStorageClass::Text:
    *Out << "'" << Value.Bytes << "'";
    break;
  case TStorageClass::Blob:
    *Out << "blob '" << Value.Bytes << "'";
    break;
  }
}

} // namespace ado::sqlite

namespace ado::test {

using TTempFolder = qvtest::TTempFolder;

// A database file made for a test: created, filled by Sql, and left closed.
inline std::string MakeDatabase(const TTempFolder& Folder, const std::string& Name,
                                const std::string& Sql) {
  const std::string path = Folder.File(Name);
  sqlite::TOpenOptions options;
  options.Create = true;
  sqlite::TConnection connection(path, options);
  connection.Execute(Sql);
  return path;
}

} // namespace ado::test
