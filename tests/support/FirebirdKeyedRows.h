// The keyed rows of KeyedRows.h in a Firebird database: the table T (ID, CITY, K) made with one
// INSERT ... SELECT over two sets of a thousand numbers (the engine's recursion stops at 1024
// levels), its index IK on K made after the rows so that the engine measures it; the primary
// key on ID is made before them and so is not measured.
#pragma once

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>

#include <cstdint>
#include <string>

namespace qvtest {

// Makes T with N rows (at most 1,000,000) in Database, each statement committed in Transaction
// (the database's default one).
inline void MakeFirebirdKeyedRows(ib::TIBDatabase& Database, ib::TIBTransaction& Transaction,
                                  int64_t N) {
  const auto run = [&](const std::string& Sql) {
    ib::TIBQuery query(nullptr);
    query.SetDatabase(&Database);
    query.SetSQL(Sql);
    query.ExecSQL();
    Transaction.Commit();
  };
  run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, CITY VARCHAR(40), "
      "K VARCHAR(8) NOT NULL)");
  run("INSERT INTO T (ID, CITY, K) WITH RECURSIVE D (X) AS (SELECT 0 FROM RDB$DATABASE "
      "UNION ALL SELECT X + 1 FROM D WHERE X < 999) SELECT A.X * 1000 + B.X, 'City ' || "
      "MOD(A.X * 1000 + B.X, 977) || ' of the far north', 'K' || LPAD(A.X * 1000 + B.X, 7, "
      "'0') FROM D A CROSS JOIN D B WHERE A.X * 1000 + B.X < " +
      std::to_string(N));
  run("CREATE INDEX IK ON T (K)");
}

} // namespace qvtest
