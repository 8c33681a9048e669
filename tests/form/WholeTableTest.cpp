// The find form over a million records, as a person browses it: the scrollbar stands for the
// whole table (its thumb's place and size), and the wheel, the page keys, Ctrl+Home, Ctrl+End
// and a drag of the thumb reach every record, the first and the last included; the status line
// says where the record stands. On the ADO family (SQLite, and PostgreSQL on a private cluster,
// through a server cursor, positions estimated), the client family (in memory, positions
// exact) and the InterBase family (the embedded engine, and a private Firebird server, through
// a keyed cursor, positions and count estimated). Each table is made once per
// test program; the form over it is made for each test.
#include "QtFixture.h"

#include "FormWindow.h"
#include "support/FirebirdKeyedRows.h"
#include "support/FirebirdRowsWalked.h"
#include "support/FirebirdServer.h"
#include "support/KeyedRows.h"
#include "support/PostgresCluster.h"
#include "support/TempFolder.h"
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/QuorvelClient7/QvlClientSet.h>
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/ado/ADODB.h>
#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>
#include <quorvel/interbase/IBTable.h>
#include <quorvel/rtl/ScopeGuard.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 1000000;

// A data set of Rows records (ID 0.., CITY, K "K0000000"..) ordered by K, behind a panel class.
struct TTable {
  virtual ~TTable() = default;
  virtual db::TDataSet& DataSet() = 0;
  virtual rtl::TClassRef PanelClass() const = 0;
  virtual bool Exact() const = 0;
  // Whether the form counts the records (else it shows the engine's estimate).
  virtual bool CountExact() const { return true; }
};

// The ADO family: the rows of the database ConnectionString names, made there by Make (an
// open connection), read through a server cursor on the index ik of the table t.
struct TAdoTable final : TTable {
  TAdoTable(const std::string& ConnectionString,
            const std::function<void(ado::TADOConnection&)>& Make) {
    Connection.SetConnectionString(ConnectionString);
    Connection.Open();
    Make(Connection);
    Table.SetConnection(&Connection);
    Table.SetTableName("t");
    Table.SetCursorLocation(ado::TCursorLocation::clUseServer);
    Table.SetIndexName("ik");
    Table.Open();
  }
  db::TDataSet& DataSet() override { return Table; }
  rtl::TClassRef PanelClass() const override { return QvlAdoSet::TQVAdoFindPanel::ClassInfo(); }
  bool Exact() const override { return false; }
  ado::TADOConnection Connection{nullptr};
  ado::TADOTable Table{nullptr};
};

// On SQLite: a file of the test program's folder.
std::unique_ptr<TTable> SqliteTable() {
  static const qvtest::TTempFolder folder;
  const std::string file = folder.File("big.db");
  std::ofstream(file, std::ios::binary); // an empty file is an empty database
  return std::make_unique<TAdoTable>(
      "Provider=SQLite;Data Source=" + file,
      [](ado::TADOConnection& Connection) { qvtest::MakeSqliteKeyedRows(Connection, Rows); });
}

// On PostgreSQL (the test program's private cluster): the rows made on the server with one
// INSERT ... SELECT.
std::unique_ptr<TTable> PostgresTable() {
  return std::make_unique<TAdoTable>(
      qvtest::SharedPostgresCluster().ConnectionString(), [](ado::TADOConnection& Connection) {
        Connection.Execute("CREATE TABLE t (id integer PRIMARY KEY, city text, k text NOT NULL)");
        Connection.Execute("INSERT INTO t (id, city, k) SELECT x, 'City ' || x % 977 || ' of the "
                           "far north', 'K' || lpad(x::text, 7, '0') FROM generate_series(0, " +
                           std::to_string(Rows - 1) + ") AS x");
        Connection.Execute("CREATE INDEX ik ON t (k)");
        Connection.Execute("ANALYZE t");
      });
}

// The InterBase family on the embedded engine, or on the test program's private Firebird
// server: a Firebird database of the same rows, read through TIBTable's keyed cursor on the
// index IK.
struct TFirebirdTable final : TTable {
  explicit TFirebirdTable(bool OnServer) {
    const std::string file = Folder.File("big.fdb");
    if (OnServer) {
      qvtest::TFirebirdServer& server = qvtest::SharedFirebirdServer();
      Database.SetDatabaseName(server.DatabaseName(file));
      Database.Params() = {std::string("user_name=") + qvtest::TFirebirdServer::User,
                           "password=" + server.Password()};
    } else {
      Database.SetDatabaseName(file);
    }
    Database.SetDefaultTransaction(&Transaction);
    Database.CreateDatabase();
    qvtest::MakeFirebirdKeyedRows(Database, Transaction, Rows);
    Table.SetDatabase(&Database);
    Table.SetTableName("T");
    Table.IndexDefs().Update();
    Table.SetIndexName("IK");
    Table.Open();
  }
  ~TFirebirdTable() override { Table.Close(); }
  // The rows the attachment has read by walking a table: a count of the table, or a search for
  // its last key without an index, moves it by the table's rows.
  int64_t RowsWalked() { return qvtest::FirebirdRowsWalked(Database); }
  db::TDataSet& DataSet() override { return Table; }
  rtl::TClassRef PanelClass() const override { return QvlIBSet::TQVIBFindPanel::ClassInfo(); }
  bool Exact() const override { return false; }
  bool CountExact() const override { return false; }
  qvtest::TTempFolder Folder;
  ib::TIBDatabase Database{nullptr};
  ib::TIBTransaction Transaction{nullptr};
  ib::TIBTable Table{nullptr};
};

struct TClientTable final : TTable {
  TClientTable() { qvtest::MakeClientKeyedRows(Data, Rows); }
  db::TDataSet& DataSet() override { return Data; }
  rtl::TClassRef PanelClass() const override {
    return QvlClientSet::TQVClientFindPanel::ClassInfo();
  }
  bool Exact() const override { return true; }
  cds::TClientDataSet Data{nullptr};
};

// The families and where they run; the last two on servers the test program starts.
enum class TFamily { Sqlite, Client, Firebird, Postgres, FirebirdServer };

const char* NameOf(TFamily Family) {
  switch (Family) {
  case TFamily::Sqlite:
    return "Sqlite";
  case TFamily::Client:
    return "Client";
  case TFamily::Firebird:
    return "Firebird";
  case TFamily::Postgres:
    return "Postgres";
  case TFamily::FirebirdServer:
    return "FirebirdServer";
  }
  return "";
}

std::span<std::unique_ptr<TTable>, 5> Tables() {
  static std::unique_ptr<TTable> tables[5];
  return tables;
}

// Closes the tables; at exit, before the servers they were made on stop.
void ReleaseTables() {
  for (std::unique_ptr<TTable>& table : Tables())
    table.reset();
}

// The table of Family, made on first use and kept for the test program.
TTable& TableOf(TFamily Family) {
  std::unique_ptr<TTable>& slot = Tables()[static_cast<size_t>(Family)];
  if (!slot) {
    switch (Family) {
    case TFamily::Sqlite:
      slot = SqliteTable();
      break;
    case TFamily::Client:
      slot = std::make_unique<TClientTable>();
      break;
    case TFamily::Postgres:
      slot = PostgresTable();
      break;
    case TFamily::Firebird:
    case TFamily::FirebirdServer:
      slot = std::make_unique<TFirebirdTable>(Family == TFamily::FirebirdServer);
      break;
    }
    // After the server's own end is registered (when the table started it): so run before.
    std::atexit(ReleaseTables);
  }
  return *slot;
}

class WholeTableTest : public qvtest::QtTest, public ::testing::WithParamInterface<TFamily> {
protected:
  void SetUp() override {
    QtTest::SetUp();
    Table = &TableOf(GetParam());
    Table->DataSet().First();
    Window = std::make_unique<qvform::TFormWindow>(WidgetSet, Table->DataSet(), Table->PanelClass(),
                                                   nullptr);
    Window->show();
    QTest::qWait(1);
  }
  void TearDown() override {
    Window.reset();
    QtTest::TearDown();
  }
  int Id() const { return Table->DataSet().FieldByName("ID").AsInteger(); }
  int GridId() const {
    const QModelIndex at = Window->Grid().currentIndex();
    return at.sibling(at.row(), 0).data().toInt();
  }
  void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(&Window->Grid(), static_cast<Qt::Key>(Key), Modifiers);
  }
  void Wheel(int Notches) {
    QWidget* viewport = Window->Grid().viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * Notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  }
  void DragThumbTo(int Value) {
    QScrollBar& scroll = Window->Scroll();
    scroll.setSliderDown(true);
    scroll.setSliderPosition(Value);
    scroll.setSliderDown(false); // released: the form goes there
  }
  QScrollBar& Scroll() const { return Window->Scroll(); }

  TTable* Table = nullptr;
  std::unique_ptr<qvform::TFormWindow> Window;
};

TEST_P(WholeTableTest, TheThumbStandsForTheWholeTable) {
  EXPECT_EQ(Scroll().value(), 0);
  EXPECT_GE(Scroll().maximum(), Rows - 2 * Window->PageRows()) << "the range is the table";
  EXPECT_LE(Scroll().maximum(), Rows);
  EXPECT_EQ(Scroll().pageStep(), Window->PageRows()) << "the thumb is a page of the table";
  EXPECT_EQ(Window->StatusText().left(std::string_view("record 1 of").size()),
            QStringLiteral("record 1 of"))
      << Window->StatusText().toStdString();
  EXPECT_TRUE(Window->StatusText().contains(QLocale().toString(Rows)))
      << Window->StatusText().toStdString();
  EXPECT_EQ(Window->StatusText().contains(QStringLiteral(" of about ")), !Table->CountExact())
      << Window->StatusText().toStdString();

  // A record in the middle, found by the panel: the thumb in the middle.
  qvtest::Type(Window->FirstKeyBox(), "K0500000");
  ASSERT_EQ(Id(), 500000);
  const double place = static_cast<double>(Scroll().value()) / Scroll().maximum();
  EXPECT_NEAR(place, 0.5, 0.01);
  const QString status = Window->StatusText();
  EXPECT_EQ(status.startsWith(QStringLiteral("about ")), !Table->Exact()) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("last search: found"))) << status.toStdString();
  if (Table->Exact()) {
    EXPECT_TRUE(status.contains(QLocale().toString(500001))) << status.toStdString();
  }
}

TEST_P(WholeTableTest, ControlEndAndHomeReachTheLastAndTheFirstRecord) {
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Id(), Rows - 1);
  EXPECT_EQ(GridId(), Rows - 1) << "the grid shows the last record";
  EXPECT_EQ(Scroll().value(), Scroll().maximum());
  // Where the count is an estimate, so is the last record's place.
  EXPECT_TRUE(Window->StatusText().startsWith(
      QStringLiteral("%1record %2 of %2")
          .arg(Table->CountExact() ? QString() : QStringLiteral("about "),
               QLocale().toString(Rows))))
      << Window->StatusText().toStdString();
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Id(), 0);
  EXPECT_EQ(GridId(), 0);
  EXPECT_EQ(Scroll().value(), 0);
}

TEST_P(WholeTableTest, PageDownAndUpMoveAPageAndKeepTheRecordsLine) {
  const int page = Window->PageRows();
  ASSERT_GT(page, 3);
  QTest::keyClick(&Window->Grid(), Qt::Key_Down);
  QTest::keyClick(&Window->Grid(), Qt::Key_Down);
  ASSERT_EQ(Id(), 2);
  const int line = Window->Grid().currentIndex().row() - Window->Grid().rowAt(0);
  for (int i = 1; i <= 100; ++i) {
    Key(Qt::Key_PageDown);
    ASSERT_EQ(Id(), 2 + i * page) << "page down " << i;
    ASSERT_EQ(GridId(), Id());
    EXPECT_EQ(Window->Grid().currentIndex().row() - Window->Grid().rowAt(0), line)
        << "the record keeps its line";
  }
  Key(Qt::Key_PageUp);
  EXPECT_EQ(Id(), 2 + 99 * page);
}

TEST_P(WholeTableTest, TheWheelGoesOnThroughTheWholeTable) {
  for (int i = 0; i < 60; ++i)
    Wheel(-1);
  EXPECT_EQ(Id(), 180) << "three records a notch, and on past any window";
  EXPECT_EQ(GridId(), 180);
  Wheel(100);
  EXPECT_EQ(Id(), 0);
}

TEST_P(WholeTableTest, DraggingTheThumbGoesThereAndToTheEnds) {
  DragThumbTo(Scroll().maximum());
  EXPECT_EQ(Id(), Rows - 1) << "the thumb at the bottom is the last record";
  EXPECT_EQ(Scroll().value(), Scroll().maximum()) << "the view stays at the bottom";
  DragThumbTo(Scroll().maximum() / 4);
  EXPECT_NEAR(Id(), Rows / 4, Rows / 100);
  EXPECT_EQ(GridId(), Id());
  EXPECT_NEAR(Scroll().value(), Scroll().maximum() / 4, Rows / 100);
  DragThumbTo(0);
  EXPECT_EQ(Id(), 0);
}

TEST_P(WholeTableTest, TheScrollbarsArrowsAndTrackStepAndPage) {
  Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Id(), 1);
  Scroll().triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Id(), 1 + Window->PageRows());
  Scroll().triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Id(), Rows - 1);
}

TEST_P(WholeTableTest, AResizeKeepsTheCurrentRecordInView) {
  for (int i = 0; i < 5; ++i)
    Key(Qt::Key_PageDown);
  QTest::keyClick(&Window->Grid(), Qt::Key_Down);
  const int id = Id();
  for (const QSize size : {QSize(700, 300), QSize(820, 900), QSize(500, 260)}) {
    Window->resize(size);
    QTest::qWait(1);
    QApplication::processEvents();
    const int row = Window->Grid().currentIndex().row();
    const int top = Window->Grid().rowAt(0);
    EXPECT_EQ(Id(), id);
    EXPECT_EQ(GridId(), id);
    EXPECT_GE(row, top) << size.width() << "x" << size.height();
    EXPECT_LT(row, top + Window->PageRows()) << size.width() << "x" << size.height();
  }
}

// A text column without a declared size (SQLite's TEXT) is as wide as its data.
TEST_P(WholeTableTest, ColumnsAreAsWideAsTheirData) {
  const QTableView& grid = Window->Grid();
  const QFontMetrics metrics(grid.font());
  for (const int column : {0, 1}) { // the last one stretches
    const QString value = Window->Model().index(0, column).data().toString();
    EXPECT_GE(grid.columnWidth(column), metrics.horizontalAdvance(value)) << value.toStdString();
  }
}

TEST_P(WholeTableTest, APictureAtAMillionRows) {
  qvtest::Type(Window->FirstKeyBox(), "K07");
  QTest::qWait(1);
  const std::string file =
      std::string(QVTEST_OUTPUT_DIR) + "/form-million-" + NameOf(GetParam()) + ".png";
  EXPECT_TRUE(Window->grab().save(QString::fromStdString(file), "PNG")) << file;
}

// The InterBase form neither counts the table nor walks it for its last key, at the start nor
// at an index change: the engine's counter of rows walked stays far below the table's rows.
// The status line shows the engine's estimate.
class InterBaseWholeTableTest : public qvtest::QtTest {};

TEST_F(InterBaseWholeTableTest, TheFormStartsWithoutWalkingTheTable) {
  auto& table = static_cast<TFirebirdTable&>(TableOf(TFamily::Firebird));
  table.Table.First();
  const int64_t before = table.RowsWalked();
  qvform::TFormWindow window(WidgetSet, table.Table, table.PanelClass(), nullptr);
  window.show();
  QTest::qWait(1);
  EXPECT_LT(table.RowsWalked() - before, Rows / 100) << "the form's start walked the table";
  EXPECT_TRUE(window.StatusText().startsWith(
      QStringLiteral("record 1 of about %1 ").arg(QLocale().toString(Rows))))
      << window.StatusText().toStdString();
  const int64_t changing = table.RowsWalked();
  window.ChooseIndex(QStringLiteral("RDB$PRIMARY1"));
  window.ChooseIndex(QStringLiteral("IK"));
  EXPECT_LT(table.RowsWalked() - changing, Rows / 100) << "an index change walked the table";
  // The counter sees a count: the measure is not blind.
  const int64_t counting = table.RowsWalked();
  EXPECT_EQ(table.Table.RecordCount(), Rows);
  EXPECT_GE(table.RowsWalked() - counting, Rows);
}

// Paging down reads on in the engine's window of rows: the grid's window comes back to the
// current record over the rows it read, without a statement that opens a new one.
TEST_F(InterBaseWholeTableTest, PagingDownRunsNoStatementPerPage) {
  auto& table = static_cast<TFirebirdTable&>(TableOf(TFamily::Firebird));
  int statements = 0;
  table.Table.SetStatementHook([&statements] { ++statements; });
  const rtl::TScopeExit unhook([&table]() noexcept { table.Table.SetStatementHook(nullptr); });
  // Once, not per page, the grid's model reads the key range: the first key and the last, which
  // probes of the index find. Its statements are counted here.
  table.Table.Last();
  table.Table.First();
  const int keyRange = statements;
  qvform::TFormWindow window(WidgetSet, table.Table, table.PanelClass(), nullptr);
  window.show();
  QTest::qWait(1);
  statements = 0;
  for (int i = 0; i < 100; ++i)
    QTest::keyClick(&window.Grid(), Qt::Key_PageDown);
  EXPECT_EQ(table.Table.FieldByName("ID").AsInteger(), 100 * window.PageRows());
  EXPECT_LT(statements - keyRange, 10) << "statements for 100 pages";
}

// Ctrl+End finds the last key by probes of the index and shows the page before it by steps
// on the index: the engine walks no row of the table and reads few index rows, and sorts none.
TEST_F(InterBaseWholeTableTest, ControlEndReadsNoTableRow) {
  auto& table = static_cast<TFirebirdTable&>(TableOf(TFamily::Firebird));
  table.Table.First();
  qvform::TFormWindow window(WidgetSet, table.Table, table.PanelClass(), nullptr);
  window.show();
  QTest::qWait(1);
  std::vector<std::string> plans;
  table.Table.SetProbePlanHook([&plans](const std::string& Plan) { plans.push_back(Plan); });
  const rtl::TScopeExit unhook([&table]() noexcept { table.Table.SetProbePlanHook(nullptr); });
  const int64_t walked = table.RowsWalked();
  const int64_t read = qvtest::FirebirdIndexReads(table.Database);
  QTest::keyClick(&window.Grid(), Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(table.Table.FieldByName("ID").AsInteger(), Rows - 1);
  EXPECT_EQ(table.RowsWalked() - walked, 0) << "Ctrl+End walked the table";
  EXPECT_LT(qvtest::FirebirdIndexReads(table.Database) - read, 1000);
  EXPECT_FALSE(plans.empty());
  for (const std::string& plan : plans) {
    EXPECT_EQ(plan.find("SORT"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("NATURAL"), std::string::npos) << plan;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, WholeTableTest,
                         ::testing::Values(TFamily::Sqlite, TFamily::Client, TFamily::Firebird,
                                           TFamily::Postgres, TFamily::FirebirdServer),
                         [](const auto& Info) { return std::string(NameOf(Info.param)); });

} // namespace
