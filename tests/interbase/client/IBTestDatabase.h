// A database of the engine layer for one test: a fresh temporary folder holding a new database,
// on the embedded engine or the server (see IBEngines.h), with helpers that run a statement or
// read a query's rows. The folder and everything in it go with the fixture.
#pragma once

#include "IBEngines.h"
#include "IBTempFolder.h"

#include "client/IBConnection.h"
#include "client/IBStatement.h"
#include "client/IBTransaction.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ibtest {

using TRows = std::vector<std::vector<rtl::Variant>>;

// A fixture with a new database "test.fdb" attached as Db and no transaction running.
class TIBDatabaseTest : public TIBOnEngine {
protected:
  void SetUp() override {
    TIBOnEngine::SetUp();
    Db.Create(DatabasePath(), ib::client::TConnectParams{});
  }
  void TearDown() override {
    if (Db.Connected())
      Db.Drop();
    TIBOnEngine::TearDown();
  }

  std::string DatabasePath() const { return DatabaseName((Folder.Path() / "test.fdb").string()); }

  // Runs Sql with Params in a transaction of its own and commits it.
  void Execute(const std::string& Sql, std::initializer_list<rtl::Variant> Params = {}) {
    ib::client::TTransaction tr;
    tr.Start(Db);
    ib::client::TStatement st(Db, tr);
    st.Prepare(Sql);
    st.SetParams(Params);
    st.Execute();
    tr.Commit();
  }

  // Every row of Sql with Params, read in Transaction (one of its own when none is given).
  TRows Query(const std::string& Sql, std::initializer_list<rtl::Variant> Params = {},
              ib::client::TTransaction* Transaction = nullptr) {
    ib::client::TTransaction own;
    if (Transaction == nullptr) {
      own.Start(Db);
      Transaction = &own;
    }
    ib::client::TStatement st(Db, *Transaction);
    st.Prepare(Sql);
    st.SetParams(Params);
    st.Execute();
    TRows rows;
    std::vector<rtl::Variant> row;
    while (st.FetchRow(row))
      rows.push_back(row);
    return rows;
  }

  TTempFolder Folder;         // holds the database file
  ib::client::TConnection Db; // attached to the new database
};

} // namespace ibtest
