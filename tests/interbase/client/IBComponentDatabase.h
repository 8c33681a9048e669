// A database of the family's components for one test: a TIBDatabase created in a fresh
// temporary folder (on the embedded engine or the server, see IBEngines.h), with a
// TIBTransaction as its default transaction, and helpers that run a statement through a TIBQuery.
// The database is dropped and the folder removed afterwards.
#pragma once

#include "IBEngines.h"
#include "IBExec.h"
#include "IBTempFolder.h"

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ibtest {

class TIBComponentTest : public TIBOnEngine {
protected:
  void SetUp() override {
    TIBOnEngine::SetUp();
    Db.Rename("TestDb");
    Db.SetDatabaseName(DatabasePath());
    Db.CreateDatabase();
    Tr.Rename("TestTr");
    Db.SetDefaultTransaction(&Tr);
  }
  void TearDown() override {
    if (Db.Connected())
      Db.DropDatabase();
    TIBOnEngine::TearDown();
  }

  std::string DatabasePath() const {
    return DatabaseName((Folder.Path() / "components.fdb").string());
  }

  // Runs Sql with the named parameter values in the default transaction and commits it.
  void Exec(const std::string& Sql, const TNamedValues& Params = {}) {
    ExecSql(Db, Tr, Sql, Params);
  }

  // Runs Sql as it is written (no parameters), for EXECUTE BLOCK, and commits.
  void ExecBlock(const std::string& Sql) { ExecSql(Db, Tr, Sql, {}, false); }

  // The single value Sql selects, read in the default transaction.
  rtl::Variant Scalar(const std::string& Sql) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Db);
    query.SetSQL(Sql);
    query.Open();
    return query.Fields(0).Value();
  }

  TTempFolder Folder;             // holds the database file
  ib::TIBDatabase Db{nullptr};    // created in SetUp, dropped in TearDown
  ib::TIBTransaction Tr{nullptr}; // Db's default transaction
};

} // namespace ibtest
