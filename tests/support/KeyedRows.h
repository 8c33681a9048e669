// Tables of N keyed rows for the find form's tests and benchmarks, made in one statement where
// the engine can: ID 0..N-1, CITY "City <ID mod 977> of the far north", K "K" and the ID in
// seven digits (unique, in ID order), indexed on K.
#pragma once

#include <quorvel/ado/ADODB.h>
#include <quorvel/clientdata/ClientDataSet.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace qvtest {

inline std::string KeyOf(int64_t Id) {
  char text[24];
  std::snprintf(text, sizeof text, "K%07lld", static_cast<long long>(Id));
  return text;
}

inline std::string CityOf(int64_t Id) {
  return "City " + std::to_string(Id % 977) + " of the far north";
}

// Creates the table t (id, city, k) with its index ik on k in the SQLite database Connection is
// open on: one INSERT ... SELECT from a recursive CTE.
inline void MakeSqliteKeyedRows(ado::TADOConnection& Connection, int64_t N) {
  Connection.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, city TEXT, k TEXT NOT NULL)");
  Connection.Execute("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                     std::to_string(N - 1) +
                     ") INSERT INTO t (id, city, k) SELECT x, printf('City %d of the far north', "
                     "x % 977), printf('K%07d', x) FROM n");
  Connection.Execute("CREATE INDEX ik ON t (k)");
}

// Makes Data a client data set of the rows (ID, CITY, K) in memory, ordered by its index BY_K,
// at the first record.
inline void MakeClientKeyedRows(cds::TClientDataSet& Data, int64_t N) {
  Data.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
  Data.FieldDefs().Add("CITY", db::TFieldType::ftString, 32);
  Data.FieldDefs().Add("K", db::TFieldType::ftString, 8);
  Data.CreateDataSet();
  for (int64_t i = 0; i < N; ++i) {
    Data.Append();
    Data.Fields(0).SetValue(rtl::Variant(static_cast<int32_t>(i)));
    Data.Fields(1).SetValue(rtl::Variant(CityOf(i)));
    Data.Fields(2).SetValue(rtl::Variant(KeyOf(i)));
    Data.Post();
  }
  Data.AddIndex("BY_K", "K");
  Data.SetIndexName("BY_K");
  Data.First();
}

} // namespace qvtest
