// The ODBC provider on Debian's MariaDB driver, on the tests' private MariaDB server: values that
// travel exactly as parameters and back on every cursor, the server's errors with its SQLSTATE
// and error number, and index definitions as the driver names them (descending keys included).
// The server cursor's contract on this driver runs with every provider's
// (tests/ado/ServerCursorTest.cpp).
#include "support/AdoTable.h"
#include "support/FieldValues.h"
#include "support/MariaDbServer.h"
#include "support/OdbcDrivers.h"

#include "VariantPrinter.h"

#include "ado/ADODB.h"
#include "ado/ADOError.h"
#include "provider/Provider.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using ado::TCursorLocation;
using db::TFieldType;
using rtl::Variant;

class AdoOdbcMariaDb : public ::testing::Test {
protected:
  void SetUp() override {
    Server = &qvtest::SharedMariaDbServer();
    Connection.SetConnectionString(qvtest::OdbcMariaDbConnectionString(*Server));
    Connection.Open();
    Connection.Execute("DROP TABLE IF EXISTS `every type`, t");
  }

  qvtest::TMariaDbServer* Server = nullptr;
  ado::TADOConnection Connection{nullptr};
};

TEST_F(AdoOdbcMariaDb, ValuesTravelExactlyAsParametersAndBackOnEveryCursor) {
  Connection.Execute("CREATE TABLE `every type` (id integer PRIMARY KEY, s smallint, i integer, "
                     "l bigint, f double, n decimal(20, 4), v varchar(20), t text, d date, "
                     "tm time(3), ts datetime(3), y blob) CHARACTER SET utf8mb4");
  ado::TADOQuery insert(nullptr);
  insert.SetConnection(&Connection);
  insert.SetSQL("INSERT INTO `every type` VALUES (:id, :s, :i, :l, :f, :n, :v, :t, :d, :tm, :ts, "
                ":y)");
  struct TCase {
    const char* Field;
    Variant In;
    TFieldType Type;
  };
  const TCase cases[] = {
      {"s", Variant(int32_t{-32768}), TFieldType::ftSmallint},
      {"i", Variant(int32_t{2147483647}), TFieldType::ftInteger},
      {"l", Variant(int64_t{-9007199254740993}), TFieldType::ftLargeint},
      {"f", Variant(0.1), TFieldType::ftFloat},
      {"n", Variant(rtl::TDecimal{-12345678901234567, 4}), TFieldType::ftBCD},
      {"v", Variant("x' OR '1'='1; --"), TFieldType::ftString},
      {"t", Variant("Müller \"quoted\" \\ ? :n"), TFieldType::ftString},
      {"d", Variant::FromDateTime(rtl::EncodeDateTime(1999, 12, 31)), TFieldType::ftDate},
      {"tm", Variant::FromDateTime(rtl::EncodeDateTime(1899, 12, 30, 23, 59, 58, 5)),
       TFieldType::ftTime},
      {"ts", Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29, 13, 45, 7, 250)),
       TFieldType::ftDateTime},
      {"y", Variant(std::string("\0\x01\xff'", 4)), TFieldType::ftBlob},
  };
  insert.Parameters().SetValue("id", Variant(int32_t{1}));
  for (const TCase& c : cases)
    insert.Parameters().SetValue(c.Field, c.In);
  EXPECT_EQ(insert.ExecSQL(), 1);
  insert.Parameters().SetValue("id", Variant(int32_t{2}));
  for (const TCase& c : cases)
    insert.Parameters().SetValue(c.Field, Variant::Null());
  EXPECT_EQ(insert.ExecSQL(), 1);

  ado::TADOQuery query(nullptr);
  query.SetConnection(&Connection);
  query.SetSQL("SELECT * FROM `every type` ORDER BY id");
  query.Open();
  auto server = qvtest::OpenAdoTable(Connection, "every type", TCursorLocation::clUseServer);
  auto client = qvtest::OpenAdoTable(Connection, "every type", TCursorLocation::clUseClient);
  for (db::TDataSet* ds :
       std::initializer_list<db::TDataSet*>{&query, server.get(), client.get()}) {
    ds->First();
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Field);
      EXPECT_EQ(ds->FieldByName(c.Field).DataType(), c.Type);
      EXPECT_EQ(ds->FieldByName(c.Field).Value(), c.In);
    }
    ds->Next();
    for (const TCase& c : cases)
      EXPECT_TRUE(ds->FieldByName(c.Field).Value().IsNull()) << c.Field;
  }
}

TEST_F(AdoOdbcMariaDb, TheServersErrorsCarryItsSqlStateAndErrorNumber) {
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY); INSERT INTO t VALUES (1)");
  struct TCase {
    const char* Sql;
    const char* SqlState;
    int NativeCode; // the server's error number
  };
  const TCase cases[] = {
      {"INSERT INTO t VALUES (1)", "23000", 1062},
      {"SELECT * FROM no_such_table", "42S02", 1146},
      {"SELEC 1", "42000", 1064},
  };
  for (const TCase& c : cases) {
    try {
      Connection.Execute(c.Sql);
      ADD_FAILURE() << c.Sql;
    } catch (const ado::EADOError& e) {
      EXPECT_EQ(e.Provider(), "ODBC");
      EXPECT_EQ(e.SqlState(), c.SqlState) << e.Message();
      EXPECT_EQ(e.NativeCode(), c.NativeCode) << e.Message();
      EXPECT_EQ(e.Message().find(Server->Password()), std::string::npos) << e.Message();
    }
  }
}

TEST_F(AdoOdbcMariaDb, IndexDefsSayWhichKeysDescend) {
  Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY, a integer NOT NULL, b integer);"
                     "CREATE INDEX `by a desc` ON t (a DESC); CREATE INDEX `by a, b` ON t (a, b "
                     "DESC); CREATE UNIQUE INDEX `u b` ON t (b)");
  auto table = qvtest::OpenAdoTable(Connection, "t", TCursorLocation::clUseServer);
  using IO = db::TIndexOption;
  db::TIndexDefs& defs = table->IndexDefs();
  ASSERT_EQ(defs.Count(), 4);
  EXPECT_EQ(defs.Items(0).Name, "PRIMARY");
  EXPECT_EQ(defs.Items(0).Options, (db::TIndexOptions{IO::ixPrimary, IO::ixUnique}));
  EXPECT_EQ(defs.FindIndex("by a desc")->Options, db::TIndexOptions{IO::ixDescending});
  EXPECT_EQ(defs.FindIndex("by a, b")->Fields, "a;b");
  EXPECT_EQ(defs.FindIndex("by a, b")->DescFields, "b");
  EXPECT_EQ(defs.FindIndex("u b")->Options, db::TIndexOptions{IO::ixUnique});
  EXPECT_TRUE(Connection.Engine().Supports(ado::provider::TCapability::DescendingKeys));
  EXPECT_FALSE(Connection.Engine().Supports(ado::provider::TCapability::CaseInsensitiveKeys));
}

} // namespace
