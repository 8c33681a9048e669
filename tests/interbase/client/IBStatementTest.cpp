// Statements and transactions of the engine layer: parameters that hold quotes and SQL stay
// data, work rolled back leaves nothing, transaction options reach the engine, and the
// statement kinds that return rows without a cursor, and the plan the engine tells.
#include "IBTestDatabase.h"

#include <quorvel/interbase/IBError.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Exception.h>

#include <ibase.h>

#include <string>

namespace {

using ib::client::TStatement;
using ib::client::TStatementType;
using ib::client::TTransaction;
using rtl::Variant;

class IBStatementTest : public ibtest::TIBDatabaseTest {
protected:
  void SetUp() override {
    TIBDatabaseTest::SetUp();
    Execute("CREATE TABLE PEOPLE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60))");
  }

  int64_t Count(TTransaction* Transaction = nullptr) {
    return Query("SELECT COUNT(*) FROM PEOPLE", {}, Transaction).at(0).at(0).AsInt64();
  }
};
QV_IB_ON_EVERY_ENGINE(IBStatementTest);

TEST_P(IBStatementTest, ParametersHoldingQuotesAndSqlStayData) {
  const char* names[] = {
      "O'Brien", "'); DROP TABLE PEOPLE; --", "\" OR 1=1 --", "x' OR '1'='1", ":name ? @p",
  };
  int32_t id = 0;
  for (const char* name : names)
    Execute("INSERT INTO PEOPLE (ID, NAME) VALUES (?, ?)", {Variant(++id), Variant(name)});
  EXPECT_EQ(Count(), 5);
  id = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const ibtest::TRows rows = Query("SELECT ID FROM PEOPLE WHERE NAME = ?", {Variant(name)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsInteger(), ++id);
  }
}

TEST_P(IBStatementTest, RollbackLeavesNothing) {
  {
    TTransaction tr;
    tr.Start(Db);
    TStatement st(Db, tr);
    st.Prepare("INSERT INTO PEOPLE (ID, NAME) VALUES (?, ?)");
    for (int32_t id = 1; id <= 3; ++id) {
      st.SetParams(std::initializer_list<Variant>{Variant(id), Variant("n")});
      st.Execute();
    }
    EXPECT_EQ(Count(&tr), 3);
    tr.Rollback();
    EXPECT_FALSE(tr.Active());
  }
  EXPECT_EQ(Count(), 0);

  // A transaction that goes out of scope unfinished is rolled back as well.
  {
    TTransaction tr;
    tr.Start(Db);
    TStatement st(Db, tr);
    st.Prepare("INSERT INTO PEOPLE (ID, NAME) VALUES (1, 'kept?')");
    st.Execute();
  }
  EXPECT_EQ(Count(), 0);
}

// Closing the connection with a transaction open rolls the transaction back; the transaction
// object learns it from the engine when it is ended.
TEST_P(IBStatementTest, ClosingTheDatabaseRollsBackOpenTransactions) {
  TTransaction tr;
  tr.Start(Db);
  TStatement st(Db, tr);
  st.Prepare("INSERT INTO PEOPLE (ID, NAME) VALUES (1, 'lost')");
  st.Execute();
  Db.Detach();
  EXPECT_FALSE(Db.Connected());
  EXPECT_THROW(tr.Commit(), ib::EIBInterBaseError);
  Db.Attach(DatabasePath(), ib::client::TConnectParams{});
  EXPECT_EQ(Count(), 0);
}

TEST_P(IBStatementTest, CommitRetainingKeepsTheTransactionAndPublishesItsWork) {
  TTransaction writer;
  writer.Start(Db);
  TStatement st(Db, writer);
  st.Prepare("INSERT INTO PEOPLE (ID, NAME) VALUES (?, 'n')");
  st.SetParam(0, Variant(int32_t{1}));
  st.Execute();
  writer.CommitRetaining();
  ASSERT_TRUE(writer.Active());
  EXPECT_EQ(Count(), 1);
  st.SetParam(0, Variant(int32_t{2}));
  st.Execute();
  writer.Rollback();
  EXPECT_EQ(Count(), 1);
}

// The options reach the engine: a read-only transaction cannot write, and a snapshot does not
// see what another transaction commits after it started while read committed does.
TEST_P(IBStatementTest, TransactionOptionsReachTheEngine) {
  TTransaction reader;
  const std::string readOnly[] = {"read", "isc_tpb_concurrency"};
  reader.Start(Db, readOnly);
  TStatement st(Db, reader);
  st.Prepare("INSERT INTO PEOPLE (ID, NAME) VALUES (1, 'n')");
  try {
    st.Execute();
    ADD_FAILURE() << "a read-only transaction wrote";
  } catch (const ib::EIBInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), isc_read_only_trans) << e.Message();
  }
  reader.Rollback();

  TTransaction snapshot;
  snapshot.Start(Db);
  TTransaction committed;
  const std::string readCommitted[] = {"read_committed", "rec_version", "NOWAIT"};
  committed.Start(Db, readCommitted);
  EXPECT_EQ(Count(&snapshot), 0);
  Execute("INSERT INTO PEOPLE (ID, NAME) VALUES (1, 'n')");
  EXPECT_EQ(Count(&snapshot), 0);
  EXPECT_EQ(Count(&committed), 1);
}

TEST_P(IBStatementTest, UnknownTransactionOptionIsNamed) {
  for (const char* name : {"read_commited", "lock_timeout=soon", "nowait=1"}) {
    const std::vector<std::string> option{name};
    TTransaction tr;
    try {
      tr.Start(Db, option);
      ADD_FAILURE() << option[0] << " accepted";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(option[0]), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(tr.Active());
  }
}

TEST_P(IBStatementTest, StatementKindsAndRowCounts) {
  TTransaction tr;
  tr.Start(Db);
  TStatement st(Db, tr);
  st.Prepare("INSERT INTO PEOPLE (ID, NAME) SELECT RDB$RELATION_ID, RDB$RELATION_NAME "
             "FROM RDB$RELATIONS WHERE RDB$RELATION_ID < 5");
  EXPECT_EQ(st.Type(), TStatementType::Insert);
  st.Execute();
  EXPECT_EQ(st.RowsAffected(), 5);

  st.Prepare("UPDATE PEOPLE SET NAME = ? WHERE ID >= ?");
  EXPECT_EQ(st.Type(), TStatementType::Update);
  EXPECT_EQ(st.ParamCount(), 2);
  EXPECT_EQ(st.ParamInfo(0).Type, ib::client::TSqlType::VarChar);
  st.SetParams(std::initializer_list<Variant>{Variant("x"), Variant(int32_t{3})});
  st.Execute();
  EXPECT_EQ(st.RowsAffected(), 2);

  // RETURNING gives its one row without a cursor.
  st.Prepare("DELETE FROM PEOPLE WHERE ID = ? RETURNING NAME");
  st.SetParam(0, Variant(int32_t{4}));
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Value(0).AsString(), "x");
  EXPECT_FALSE(st.Fetch());

  st.Prepare("SELECT ID FROM PEOPLE ORDER BY ID");
  EXPECT_EQ(st.Type(), TStatementType::Select);
  st.Execute();
  std::vector<int32_t> ids;
  while (st.Fetch())
    ids.push_back(st.Value(0).AsInteger());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(st.CursorOpen());
  EXPECT_THROW(st.Fetch(), db::EDatabaseError);

  // Executing again reopens the cursor from the first row.
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Value(0).AsInteger(), 0);
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Value(0).AsInteger(), 0);
}

TEST_P(IBStatementTest, ParameterPositionsAreChecked) {
  TTransaction tr;
  tr.Start(Db);
  TStatement st(Db, tr);
  st.Prepare("SELECT NAME FROM PEOPLE WHERE ID = ?");
  EXPECT_THROW(st.SetParam(1, Variant(int32_t{1})), rtl::EListError);
  EXPECT_THROW(st.SetParam(-1, Variant(int32_t{1})), rtl::EListError);
  EXPECT_THROW(st.ColumnInfo(1), rtl::EListError);
  const Variant array = rtl::VarArrayOf({Variant(int32_t{1})});
  st.SetParam(0, array);
  try {
    st.Execute();
    ADD_FAILURE() << "an array became a parameter";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(e.Message().find("Parameter 1"), std::string::npos) << e.Message();
  }
}

// The plan names the index that orders the rows, or the sort; a long plan comes whole.
TEST_P(IBStatementTest, ThePlanTellsAnIndexWalkFromASort) {
  Execute("CREATE INDEX PEOPLE_BY_NAME ON PEOPLE (NAME)");
  TTransaction tr;
  tr.Start(Db);
  TStatement st(Db, tr);
  EXPECT_THROW(st.Plan(), db::EDatabaseError); // nothing prepared
  st.Prepare("SELECT * FROM PEOPLE ORDER BY NAME");
  EXPECT_EQ(st.Plan(), "PLAN (PEOPLE ORDER PEOPLE_BY_NAME)");
  st.Prepare("SELECT * FROM PEOPLE ORDER BY NAME DESC");
  EXPECT_EQ(st.Plan(), "PLAN SORT (PEOPLE NATURAL)");
  st.Prepare("INSERT INTO PEOPLE (ID) VALUES (1)");
  EXPECT_EQ(st.Plan(), "");
  // A union of many selects: a plan longer than the first answer holds.
  std::string sql = "SELECT ID FROM PEOPLE WHERE NAME = 'x'";
  for (int i = 0; i < 80; ++i)
    sql += " UNION ALL SELECT ID FROM PEOPLE WHERE NAME = 'x'";
  st.Prepare(sql);
  const std::string plan = st.Plan();
  EXPECT_GT(plan.size(), 1024u);
  size_t indexes = 0;
  for (size_t at = plan.find("PEOPLE_BY_NAME"); at != std::string::npos;
       at = plan.find("PEOPLE_BY_NAME", at + 1))
    ++indexes;
  EXPECT_EQ(indexes, 81u) << plan;
}

} // namespace
