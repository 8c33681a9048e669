// The find form's keystroke beside its floor, on Qt's offscreen platform. A table of N rows
// keyed "K" and seven digits, one key per row, is shown in the find form (the module's find
// panel above the grid, 820 by 560 pixels); FormKeystroke types the last character of a key
// into the panel's box (the rest of the key is already there), which runs the module's nearest
// search, selects the record found in the grid, scrolls it into view, and paints what changed.
// FormKeystrokeAdo searches an SQLite file through a server cursor on the key's index;
// FormKeystrokeClient a client data set in memory indexed on the key; FormKeystrokeIB an
// embedded Firebird table through TIBTable's keyed cursor on the key's index. FormRepaintFloor
// paints a table view of the form grid's size over a model that computes its 1,000,000 rows, after
// a plain jump to a row: no search, no data set. The keys searched are spread over the table.
// FormScroll pages down (and, at the end, up) through the table, FormJumpToEnd jumps between
// its ends with Ctrl+End and Ctrl+Home; each step reads the grid's window there and repaints.
// FormStart makes the form over the open data set, shows it and paints its first rows: what a
// family counts or reads at the start shows as growth from 1,000 to 1,000,000 rows.
//
// Painting dominates; a keystroke that reread the grid, or walked the table to find the row,
// would grow with N instead.
#include "FormWindow.h"
#include "RunEnd.h"
#include "support/FirebirdKeyedRows.h"
#include "support/KeyedRows.h"
#include "support/TempFolder.h"

#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>
#include <quorvel/QuorvelClient7/QvlClientSet.h>
#include <quorvel/QuorvelIB7/QvlIBSet.h>
#include <quorvel/ado/ADODB.h>
#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBTable.h>
#include <quorvel/vcl/WidgetSet.h>

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

constexpr size_t ProbeCount = 1024;
constexpr int FloorRows = 1000000;

std::string RowKey(uint64_t I) {
  return qvtest::KeyOf(static_cast<int64_t>(I));
}

vclqt::TQtWidgetSet& Screen();

// A data set of N keyed rows behind a find form, for one family.
struct TFormCase {
  virtual ~TFormCase() = default;
  virtual db::TDataSet& DataSet() = 0;
  virtual rtl::TClassRef PanelClass() const = 0;
  // Makes the case's window over its data set.
  void MakeWindow() {
    Window = std::make_unique<qvform::TFormWindow>(Screen(), DataSet(), PanelClass(), nullptr);
  }
  std::unique_ptr<qvform::TFormWindow> Window; // made by the family, shown
  std::vector<std::string> Keys;               // the probes
};

// The application, its widget set and the form cases, made on first use, offscreen unless
// told otherwise. They are closed when the run ends, the windows before the widget set and the
// widget set before the application: at exit, Qt is gone before a function-static window.
struct TScreen {
  TScreen() {
    if (getenv("QT_QPA_PLATFORM") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    App = std::make_unique<QApplication>(Argc, Argv);
    vcl::SetWidgetSet(&WidgetSet);
  }
  ~TScreen() {
    Cases.clear();
    vcl::SetWidgetSet(nullptr);
  }
  int Argc = 1;
  char Name[9] = "qv_bench";
  char* Argv[2] = {Name, nullptr};
  std::unique_ptr<QApplication> App;
  vclqt::TQtWidgetSet WidgetSet;
  std::map<std::pair<std::type_index, size_t>, std::unique_ptr<TFormCase>> Cases;
};

TScreen& TheScreen() {
  static TScreen* screen = [] {
    auto* made = new TScreen();
    qvbench::AtRunEnd([made] { delete made; });
    return made;
  }();
  return *screen;
}

vclqt::TQtWidgetSet& Screen() {
  return TheScreen().WidgetSet;
}

// Keys of rows spread over a table of N rows, in search order.
std::vector<std::string> Probes(size_t N) {
  std::mt19937_64 random(N);
  std::vector<std::string> probes;
  for (size_t p = 0; p < ProbeCount; ++p)
    probes.push_back(RowKey(random() % N));
  return probes;
}

// The folder of the SQLite files, removed when the program ends.
const std::filesystem::path& BenchFolder() {
  static const qvtest::TTempFolder folder;
  return folder.Path();
}

struct TAdoCase final : TFormCase {
  explicit TAdoCase(size_t N) {
    const std::string file = (BenchFolder() / ("form-" + std::to_string(N) + ".db")).string();
    std::ofstream(file, std::ios::binary); // an empty file is an empty database
    Connection.SetConnectionString("Provider=SQLite;Data Source=" + file);
    Connection.Open();
    qvtest::MakeSqliteKeyedRows(Connection, static_cast<int64_t>(N));
    Table.SetConnection(&Connection);
    Table.SetTableName("t");
    Table.SetCursorLocation(ado::TCursorLocation::clUseServer);
    Table.SetIndexName("ik");
    Table.Open();
    MakeWindow();
  }
  ~TAdoCase() override { Window.reset(); }
  db::TDataSet& DataSet() override { return Table; }
  rtl::TClassRef PanelClass() const override { return QvlAdoSet::TQVAdoFindPanel::ClassInfo(); }
  ado::TADOConnection Connection{nullptr};
  ado::TADOTable Table{nullptr};
};

struct TClientCase final : TFormCase {
  explicit TClientCase(size_t N) {
    qvtest::MakeClientKeyedRows(Data, static_cast<int64_t>(N));
    MakeWindow();
  }
  ~TClientCase() override { Window.reset(); }
  db::TDataSet& DataSet() override { return Data; }
  rtl::TClassRef PanelClass() const override {
    return QvlClientSet::TQVClientFindPanel::ClassInfo();
  }
  cds::TClientDataSet Data{nullptr};
};

// An embedded Firebird database of the rows, read through TIBTable's keyed cursor on IK.
struct TIBCase final : TFormCase {
  explicit TIBCase(size_t N) {
    Database.SetDatabaseName((BenchFolder() / ("form-" + std::to_string(N) + ".fdb")).string());
    Database.SetDefaultTransaction(&Transaction);
    Database.CreateDatabase();
    qvtest::MakeFirebirdKeyedRows(Database, Transaction, static_cast<int64_t>(N));
    Table.SetDatabase(&Database);
    Table.SetTableName("T");
    Table.IndexDefs().Update();
    Table.SetIndexName("IK");
    Table.Open();
    MakeWindow();
  }
  ~TIBCase() override {
    Window.reset();
    Table.Close();
    if (Database.Connected())
      Database.DropDatabase();
  }
  db::TDataSet& DataSet() override { return Table; }
  rtl::TClassRef PanelClass() const override { return QvlIBSet::TQVIBFindPanel::ClassInfo(); }
  ib::TIBDatabase Database{nullptr};
  ib::TIBTransaction Transaction{nullptr};
  ib::TIBTable Table{nullptr};
};

template <class T> TFormCase& CaseFor(size_t N) {
  std::unique_ptr<TFormCase>& slot = TheScreen().Cases[{std::type_index(typeid(T)), N}];
  if (!slot) {
    slot = std::make_unique<T>(N);
    slot->Keys = Probes(N);
    slot->Window->show();
    QTest::qWait(20);
  }
  return *slot;
}

// One typed character per iteration: the key's first characters are put in the box (as the
// user typed them before), then its last one is typed.
template <class T> void FormKeystroke(benchmark::State& State) {
  const size_t n = static_cast<size_t>(State.range(0));
  TFormCase& c = CaseFor<T>(n);
  qvform::TFormWindow& window = *c.Window;
  auto* box = window.PanelWidget().findChild<QLineEdit*>(QStringLiteral("Key0"));
  if (box == nullptr) {
    State.SkipWithError("the panel has no box");
    return;
  }
  const long long windowsBefore = window.Model().WindowsRead();
  size_t p = 0;
  for (auto _ : State) {
    const std::string& key = c.Keys[p];
    const std::string head = key.substr(0, key.size() - 1);
    box->setText(QString::fromStdString(head));
    window.Panel().SetKeyText(0, head);
    QTest::keyClick(box, key.back());
    QApplication::processEvents();
    p = (p + 1) % ProbeCount;
  }
  if (window.Panel().Face().Status() != "")
    State.SkipWithError(window.Panel().Face().Status().c_str());
  State.counters["windows_read_per_keystroke"] =
      static_cast<double>(window.Model().WindowsRead() - windowsBefore) /
      static_cast<double>(State.iterations());
}

void FormKeystrokeAdo(benchmark::State& State) {
  FormKeystroke<TAdoCase>(State);
}
void FormKeystrokeClient(benchmark::State& State) {
  FormKeystroke<TClientCase>(State);
}

// One page down per iteration, from a key's record through the whole table: the grid's next
// page read and repainted, the record on its line; at the last page the pages go back up.
template <class T> void FormScroll(benchmark::State& State) {
  const size_t n = static_cast<size_t>(State.range(0));
  TFormCase& c = CaseFor<T>(n);
  qvform::TFormWindow& window = *c.Window;
  QTableView& grid = window.Grid();
  grid.setFocus();
  window.Model().GoFirst();
  window.ShowCurrent(0);
  QApplication::processEvents();
  Qt::Key key = Qt::Key_PageDown;
  for (auto _ : State) {
    QTest::keyClick(&grid, key);
    QApplication::processEvents();
    const vclqt::TDataSetModel::TPosition at = window.Model().Position();
    if (key == Qt::Key_PageDown && at.Row + window.PageRows() >= at.Count)
      key = Qt::Key_PageUp;
    else if (key == Qt::Key_PageUp && at.Row < window.PageRows())
      key = Qt::Key_PageDown;
  }
}

// Ctrl+End, then Ctrl+Home, one per iteration: a jump to an end of the table, repainted.
template <class T> void FormJumpToEnd(benchmark::State& State) {
  const size_t n = static_cast<size_t>(State.range(0));
  TFormCase& c = CaseFor<T>(n);
  qvform::TFormWindow& window = *c.Window;
  QTableView& grid = window.Grid();
  grid.setFocus();
  bool end = true;
  for (auto _ : State) {
    QTest::keyClick(&grid, end ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    end = !end;
  }
  window.Model().GoLast();
  if (window.Model().Position().Row + 1 != static_cast<int64_t>(n))
    State.SkipWithError("Ctrl+End did not reach the last record");
}

void FormScrollAdo(benchmark::State& State) {
  FormScroll<TAdoCase>(State);
}
void FormScrollClient(benchmark::State& State) {
  FormScroll<TClientCase>(State);
}
void FormJumpToEndAdo(benchmark::State& State) {
  FormJumpToEnd<TAdoCase>(State);
}
void FormJumpToEndClient(benchmark::State& State) {
  FormJumpToEnd<TClientCase>(State);
}

void FormKeystrokeIB(benchmark::State& State) {
  FormKeystroke<TIBCase>(State);
}
void FormScrollIB(benchmark::State& State) {
  FormScroll<TIBCase>(State);
}
void FormJumpToEndIB(benchmark::State& State) {
  FormJumpToEnd<TIBCase>(State);
}

// The form's start over an open data set, one per iteration: the window made (the panel, the
// grid's first window of records, the status line), shown and painted. The case's own window
// is hidden meanwhile; each window made is destroyed outside the timing.
template <class T> void FormStart(benchmark::State& State) {
  const size_t n = static_cast<size_t>(State.range(0));
  TFormCase& c = CaseFor<T>(n);
  c.Window->hide();
  for (auto _ : State) {
    c.DataSet().First();
    auto window =
        std::make_unique<qvform::TFormWindow>(Screen(), c.DataSet(), c.PanelClass(), nullptr);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
      State.SkipWithError("the window was not shown");
      break;
    }
    window->Grid().viewport()->repaint();
    QApplication::processEvents();
    State.PauseTiming();
    if (window->Grid().rowAt(0) != 0)
      State.SkipWithError("the first rows are not painted");
    window.reset();
    QApplication::processEvents();
    State.ResumeTiming();
  }
  c.Window->show();
}

void FormStartAdo(benchmark::State& State) {
  FormStart<TAdoCase>(State);
}
void FormStartClient(benchmark::State& State) {
  FormStart<TClientCase>(State);
}
void FormStartIB(benchmark::State& State) {
  FormStart<TIBCase>(State);
}

// Computes each cell; no storage.
class TComputedModel final : public QAbstractTableModel {
public:
  int rowCount(const QModelIndex& = QModelIndex()) const override { return FloorRows; }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 3; }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role != Qt::DisplayRole)
      return QVariant();
    switch (Index.column()) {
    case 0:
      return Index.row();
    case 1:
      return QString::fromStdString(qvtest::CityOf(Index.row()));
    default:
      return QString::fromStdString(RowKey(static_cast<uint64_t>(Index.row())));
    }
  }
};

void FormRepaintFloor(benchmark::State& State) {
  TFormCase& form = CaseFor<TClientCase>(1000); // for the grid's size
  TComputedModel model;
  QTableView view;
  view.setModel(&model);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.verticalHeader()->setDefaultSectionSize(22);
  view.horizontalHeader()->setStretchLastSection(true);
  view.resize(form.Window->Grid().size());
  view.show();
  QTest::qWait(20);
  std::mt19937_64 random(FloorRows);
  std::vector<int> rows;
  for (size_t p = 0; p < ProbeCount; ++p)
    rows.push_back(static_cast<int>(random() % FloorRows));
  size_t p = 0;
  for (auto _ : State) {
    const QModelIndex index = model.index(rows[p], 0);
    view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    view.scrollTo(index, QAbstractItemView::EnsureVisible);
    QApplication::processEvents();
    p = (p + 1) % ProbeCount;
  }
}

} // namespace

BENCHMARK(FormRepaintFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(FormKeystrokeAdo)
    ->Name("FormKeystroke/Ado")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormKeystrokeClient)
    ->Name("FormKeystroke/Client")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormScrollAdo)
    ->Name("FormScroll/Ado")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormScrollClient)
    ->Name("FormScroll/Client")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormJumpToEndAdo)
    ->Name("FormJumpToEnd/Ado")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormJumpToEndClient)
    ->Name("FormJumpToEnd/Client")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormKeystrokeIB)
    ->Name("FormKeystroke/IB")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormScrollIB)
    ->Name("FormScroll/IB")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormJumpToEndIB)
    ->Name("FormJumpToEnd/IB")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormStartAdo)
    ->Name("FormStart/Ado")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormStartClient)
    ->Name("FormStart/Client")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FormStartIB)
    ->Name("FormStart/IB")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
