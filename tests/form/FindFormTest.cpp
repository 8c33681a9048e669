// The find form for each family, as an end user drives it with the keyboard: typing into the
// module's panel moves the grid's current record, Enter on an absent key keeps it and says "not
// found", the index chooser rebuilds the boxes, the find dialog (Ctrl+F) searches on OK and not
// on Cancel, and a database that cannot be opened is named, with the host's exit status. One test
// saves a picture of the form after a search; one pages and scrolls through a larger grid.
#include "QtFixture.h"

#include "DatabaseChoice.h"
#include "ErrorReport.h"
#include "FormSession.h"
#include "HostError.h"
#include "IndexChoice.h"
#include "SampleCustomers.h"
#include "SignalQuit.h"
#include "support/OdbcDrivers.h"
#include "support/TempFolder.h"
#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/clientdata/ClientDataSet.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <csignal>
#include <vector>

namespace {

using samples::TSampleFamily;

struct TFamilyCase {
  const char* Module;
  TSampleFamily Family;
  const char* File;
  bool Odbc = false; // the file opened through the ODBC provider and its SQLite driver
};

const TFamilyCase Families[] = {
    {"QuorvelIB7", TSampleFamily::InterBase, "customers.fdb"},
    {"QuorvelAdo7", TSampleFamily::Ado, "customers.sqlite"},
    {"QuorvelClient7", TSampleFamily::Client, "customers.cds"},
    {"QuorvelAdo7", TSampleFamily::Ado, "customers.sqlite", true},
};

// The case's name: its module, and how it reaches the file.
std::string CaseName(const TFamilyCase& Case) {
  return std::string(Case.Module) + (Case.Odbc ? "_ODBC" : "");
}

// A form over a fresh sample file of the family's, ordered by BY_NAME.
class FindFormTest : public qvtest::QtTest, public ::testing::WithParamInterface<TFamilyCase> {
protected:
  void SetUp() override {
    QtTest::SetUp();
    const std::string file = Folder.File(GetParam().File);
    samples::OpenSample(GetParam().Family, file); // makes the file, then closes it
    qvform::TFormOptions options;
    options.Module = GetParam().Module;
    options.Database.Database = GetParam().Odbc ? qvtest::OdbcSqliteConnectionString(file) : file;
    options.Database.Index = samples::ByNameIndex;
    Session = std::make_unique<qvform::TFormSession>(options, WidgetSet);
    Window().show();
  }
  void TearDown() override {
    Session.reset();
    QtTest::TearDown();
  }

  qvform::TFormWindow& Window() const { return Session->Window(); }
  // Looked up anew on each call, since a change of index replaces the boxes and a kept pointer
  // would dangle. Answers null when the index has no such field.
  QLineEdit* Box(int Index) const {
    return Window().PanelWidget().findChild<QLineEdit*>("Key" + QString::number(Index));
  }
  QString Status() const { return Window().PanelWidget().findChild<QLabel*>("Status")->text(); }
  // The grid's current row and its LAST_NAME as the grid shows it.
  int GridRow() const { return Window().Grid().currentIndex().row(); }
  // Reads through the grid's own model, not the data set, so that comparing it with Last() shows
  // whether the two agree. With no current cell the text is empty.
  QString GridLast() const {
    const QModelIndex at = Window().Grid().currentIndex();
    return at.sibling(at.row(), LastColumn()).data().toString();
  }
  // Finds the column by its header, so the tests do not depend on the order of fields in a
  // family's sample; -1 when none matches.
  int LastColumn() const {
    for (int c = 0; c < Window().Model().columnCount(); ++c)
      if (Window().Model().headerData(c, Qt::Horizontal).toString() == "LAST_NAME")
        return c;
    return -1;
  }
  std::string Last() const {
    return Session->Database().DataSet().FieldByName("LAST_NAME").AsString();
  }

  // Declared before Session and so destroyed after it: the folder outlives the database opened
  // inside it.
  qvtest::TTempFolder Folder;
  std::unique_ptr<qvform::TFormSession> Session;
};

TEST_P(FindFormTest, TypingMovesTheGridsCurrentRecord) {
  ASSERT_NE(Box(0), nullptr);
  ASSERT_NE(Box(1), nullptr);
  struct Step {
    const char* Typed;
    const char* Last;
  };
  // The steps share one box, and each \b erases a letter left by the step before: "N", then "Ro",
  // then "Ja". Reordering them would change what is typed.
  const Step steps[] = {{"N", "Nowak"}, {"\bRo", "Rossi"}, {"\b\bJa", "Jansen"}};
  for (const Step& s : steps) {
    qvtest::Type(Box(0), QString::fromUtf8(s.Typed));
    EXPECT_EQ(Last(), s.Last) << "after " << s.Typed;
    EXPECT_EQ(GridLast().toStdString(), s.Last) << "the grid follows the record";
    // RecNo counts from 1 and grid rows from 0. The two match only while the grid's first row is
    // the data set's first record.
    EXPECT_EQ(GridRow(), Session->Database().DataSet().RecNo() - 1);
    EXPECT_TRUE(Window().Grid().selectionModel()->isRowSelected(GridRow(), QModelIndex()));
  }
}

TEST_P(FindFormTest, EnterOnAnAbsentKeyKeepsTheRecordAndSaysNotFound) {
  qvtest::Type(Box(0), "Nowak");
  qvtest::Type(Box(1), "Zbigniew");
  // Taken after the typing, which already moves the record to the nearest match, and before Enter,
  // so that only the exact search is measured.
  const int row = GridRow();
  const std::string kept = Last();
  QTest::keyClick(Box(1), Qt::Key_Return);
  EXPECT_EQ(Status(), "not found");
  EXPECT_EQ(Last(), kept);
  EXPECT_EQ(GridRow(), row);

  // Eight backspaces erase the eight letters of "Zbigniew"; the first box still holds "Nowak", so
  // Enter looks for Nowak, Piotr.
  qvtest::Type(Box(1), "\b\b\b\b\b\b\b\bPiotr");
  QTest::keyClick(Box(1), Qt::Key_Return);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(GridLast(), "Nowak");
}

TEST_P(FindFormTest, PickingAnotherIndexRebuildsTheBoxes) {
  QComboBox& chooser = Window().IndexChooser();
  ASSERT_GE(chooser.count(), 1);
  EXPECT_EQ(chooser.currentData().toString(), "BY_NAME");
  EXPECT_EQ(chooser.currentText(), "BY_NAME (LAST_NAME, FIRST_NAME)");
  EXPECT_EQ(Window().PanelWidget().findChildren<QLineEdit*>().size(), 2);
  int other = -1;
  for (int i = 0; i < chooser.count(); ++i)
    if (chooser.itemData(i).toString() != "BY_NAME")
      other = i;
  if (other < 0)
    GTEST_SKIP() << "the sample of " << GetParam().Module << " has one index";
  EXPECT_EQ(chooser.itemText(other), "Primary key (ID)") << "not the engine's name";
  qvtest::Type(Box(0), "Nowak");
  ASSERT_EQ(Last(), "Nowak");
  Window().ChooseIndex(chooser.itemData(other).toString());
  EXPECT_EQ(Last(), "Nowak") << "the current record stays across the index change";
  EXPECT_EQ(GridLast(), "Nowak");
  EXPECT_EQ(Window().focusWidget(), Box(0)) << "the first key box has the focus after the change";
  EXPECT_EQ(Session->Database().DataSet().CurrentIndexName(),
            chooser.itemData(other).toString().toStdString());
  EXPECT_EQ(Window().PanelWidget().findChildren<QLineEdit*>().size(), 1);
  qvtest::Type(Box(0), "x");
  EXPECT_EQ(Box(0)->text(), "") << "a letter is not taken by a number box";
  qvtest::Type(Box(0), "7");
  EXPECT_EQ(Session->Database().DataSet().FieldByName("ID").AsInteger(), 7);
  EXPECT_EQ(GridLast(), QString::fromStdString(Last()))
      << "the grid reads its rows in the new order";
}

TEST_P(FindFormTest, TheFindDialogSearchesOnOkAndNotOnCancel) {
  auto* find = Window().findChild<QAction*>("FindDialog");
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));
  const std::string before = Last();
  // Queued before the trigger, because trigger() does not return until the modal dialog closes;
  // the step runs from the dialog's own event loop.
  qvtest::WhenModal([](QWidget* Modal) {
    ASSERT_NE(Modal, nullptr);
    qvtest::Type(Modal->findChild<QLineEdit*>("Key0"), "Rossi");
    QTest::mouseClick(Modal->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
  });
  find->trigger();
  EXPECT_EQ(Last(), before);

  qvtest::WhenModal([](QWidget* Modal) {
    ASSERT_NE(Modal, nullptr);
    QLineEdit* box = Modal->findChild<QLineEdit*>("Key0");
    // Clears whatever the cancelled run may have left, so that the key is exactly "Rossi".
    box->clear();
    qvtest::Type(box, "Rossi");
    qvtest::Type(Modal->findChild<QLineEdit*>("Key1"), "Giulia");
    QTest::keyClick(box, Qt::Key_Return);
  });
  find->trigger();
  EXPECT_EQ(Last(), "Rossi");
  EXPECT_EQ(GridLast(), "Rossi");
}

// A header click orders by an index that leads with the column, keeping the current record;
// a column that no index leads with says so.
TEST_P(FindFormTest, AHeaderClickSortsByAnIndexThatLeadsWithTheColumn) {
  QHeaderView* header = Window().Grid().horizontalHeader();
  const auto click = [&](const QString& Column) {
    for (int c = 0; c < Window().Model().columnCount(); ++c)
      if (Window().Model().headerData(c, Qt::Horizontal).toString() == Column) {
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return;
      }
    ADD_FAILURE() << "no column " << Column.toStdString();
  };
  db::TDataSet& data = Session->Database().DataSet();
  qvtest::Type(Box(0), "Nowak");
  click("CITY");
  EXPECT_EQ(data.CurrentIndexName(), "BY_NAME");
  EXPECT_TRUE(Window().StatusText().contains("cannot sort by CITY"))
      << Window().StatusText().toStdString();
  if (qvform::IndexLeadingWith(data, "ID", false).empty())
    GTEST_SKIP() << "the sample of " << GetParam().Module << " has no index on ID";
  click("ID");
  EXPECT_EQ(data.CurrentIndexName(), qvform::IndexLeadingWith(data, "ID", false));
  EXPECT_EQ(Last(), "Nowak") << "the current record stays";
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  click("LAST_NAME");
  EXPECT_EQ(data.CurrentIndexName(), "BY_NAME");
  EXPECT_EQ(Last(), "Nowak");
}

// The dialog starts where the panel is: centred on the form with the panel's typed values; the
// values that found the record come back to the panel.
TEST_P(FindFormTest, TheFindDialogOpensCentredWithThePanelsValuesAndGivesThemBack) {
  // Where a window manager places the form, it has done so before the dialog opens.
  if (!QTest::qWaitForWindowActive(&Window()))
    GTEST_SKIP() << "the window does not become active (no window manager)";
  qvtest::Type(Box(0), "Ross");
  QPoint centre;
  QString started;
  qvtest::WhenModal([&](QWidget* Modal) {
    ASSERT_NE(Modal, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Modal));
    centre = Modal->geometry().center();
    QLineEdit* box = Modal->findChild<QLineEdit*>("Key0");
    started = box->text();
    qvtest::Type(box, "i");
    qvtest::Type(Modal->findChild<QLineEdit*>("Key1"), "Giulia");
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_TRUE(Window().OpenFindDialog());
  EXPECT_EQ(started, "Ross") << "the dialog starts with the panel's values";
  // Client areas: the two frames' title bars differ by the decorations at most.
  const QPoint form = Window().geometry().center();
  EXPECT_LE((centre - form).manhattanLength(), 24)
      << "dialog centre " << centre.x() << "," << centre.y() << ", form " << form.x() << ","
      << form.y();
  EXPECT_EQ(Last(), "Rossi");
  EXPECT_EQ(Box(0)->text(), "Rossi") << "the panel shows the values that found the record";
  EXPECT_EQ(Box(1)->text(), "Giulia");
  EXPECT_TRUE(Window().StatusText().contains("find dialog")) << Window().StatusText().toStdString();
}

// File > Open, Recent and Help > About: another database of another family opens in place of
// the current one, a database that no module opens leaves the current one and says why, and
// About names every module with its version and description.
TEST_P(FindFormTest, OpeningAnotherDatabaseReplacesTheFormAndIsRemembered) {
  const std::string other =
      Folder.File(GetParam().Family == TSampleFamily::Client ? "other.sqlite" : "other.cds");
  samples::OpenSample(GetParam().Family == TSampleFamily::Client ? TSampleFamily::Ado
                                                                 : TSampleFamily::Client,
                      other);
  qvform::TFormRunner runner(WidgetSet, std::move(Session));
  ASSERT_TRUE(runner.Open(other));
  EXPECT_TRUE(runner.Session().Window().windowTitle().contains(QString::fromStdString(other)))
      << runner.Session().Window().windowTitle().toStdString();
  EXPECT_TRUE(runner.Session().Window().isVisible());
  EXPECT_EQ(qvform::RecentDatabases().front(), other);

  const std::string wrong = Folder.File("notes.txt");
  QString told;
  if (qvform::PersonCanAnswer(&runner.Session().Window()))
    qvtest::WhenModal([&told](QWidget* Modal) { // on a screen, the window shown: a box says it
      auto* box = qobject_cast<QMessageBox*>(Modal);
      ASSERT_NE(box, nullptr);
      told = box->informativeText();
      box->accept();
    });
  EXPECT_FALSE(runner.Open(wrong));
  if (qvform::PersonCanAnswer(&runner.Session().Window())) {
    EXPECT_TRUE(told.contains("notes.txt")) << told.toStdString();
  }
  EXPECT_TRUE(runner.Session().Window().windowTitle().contains(QString::fromStdString(other)))
      << "the current form stays";
  EXPECT_EQ(qvform::RecentDatabases().front(), other) << "a failed open is not remembered";

  QString about;
  qvtest::WhenModal([&about](QWidget* Modal) {
    auto* box = qobject_cast<QMessageBox*>(Modal);
    ASSERT_NE(box, nullptr);
    about = box->informativeText();
    box->accept();
  });
  runner.Session().Window().findChild<QAction*>("About")->trigger();
  for (const char* module : {"QuorvelIB7", "QuorvelAdo7", "QuorvelClient7"})
    EXPECT_TRUE(about.contains(QString::fromLatin1(module) + " ")) << about.toStdString();
  EXPECT_TRUE(about.contains("Quorvel Components")) << about.toStdString();
}

TEST(FindFormOpen, TheModuleComesFromTheDatabasesKind) {
  const struct {
    const char* Database;
    const char* Module;
  } cases[] = {
      {"/data/customers.fdb", "QuorvelIB7"},
      {"C.GDB", "QuorvelIB7"},
      {"/data/customers.sqlite", "QuorvelAdo7"},
      {"x.DB3", "QuorvelAdo7"},
      {"orders.cds", "QuorvelClient7"},
      {"Provider=SQLite;Data Source=x", "QuorvelAdo7"},
      {"Provider=ODBC;Driver={SQLite3};Database=x", "QuorvelAdo7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qvform::ModuleForDatabase(c.Database), c.Module) << c.Database;
  try {
    qvform::ModuleForDatabase("notes.txt");
    ADD_FAILURE() << "a text file has a module";
  } catch (const host::EUsageError& error) {
    EXPECT_NE(std::string(error.what()).find("notes.txt"), std::string::npos) << error.what();
  }
}

// Made after the database opened (as qvform does), the signal guard wins over any handler the
// family's engine put in place when it attached; the signal is raised before the loop runs.
TEST_P(FindFormTest, SigtermAndSigintCloseTheWindowAndEndTheLoop) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Window().show();
    const qvform::TSignalQuit ending;
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(QApplication::exec(), 128 + signal) << "signal " << signal;
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(ending.Received(), signal);
  }
}

// The keyboard as a person meets it: the first key box has the focus, so the first letters
// typed go there and not to the index chooser; Tab walks chooser, boxes, buttons, grid and out
// again; Ctrl+L comes back to the first box. Needs an active window: under X, a window manager.
TEST_P(FindFormTest, TheFirstKeyBoxHasTheFocusAndTabWalksTheForm) {
  if (!QTest::qWaitForWindowActive(&Window()))
    GTEST_SKIP() << "the window does not become active (no window manager)";
  ASSERT_EQ(QApplication::focusWidget(), Box(0));
  const std::string index = Session->Database().DataSet().CurrentIndexName();
  QTest::keyClicks(QApplication::focusWidget(), "S");
  EXPECT_EQ(Box(0)->text(), "S");
  EXPECT_EQ(Session->Database().DataSet().CurrentIndexName(), index) << "the chooser took it";

  const QWidget* find = Window().PanelWidget().findChild<QPushButton*>("Find");
  const QWidget* nearest = Window().PanelWidget().findChild<QPushButton*>("Nearest");
  const std::vector<const QWidget*> order = {
      Box(1), find, nearest, &Window().Grid(), &Window().IndexChooser(), Box(0)};
  for (const QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), expected)
        << "Tab went to " << QApplication::focusWidget()->objectName().toStdString();
  }
  Window().Grid().setFocus(); // from the grid, Ctrl+L returns to the first box
  QTest::keyClick(&Window().Grid(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), Box(0));
}

// At a scale factor of 2, 640 by 480 device pixels are 320 by 240 of these.
TEST_P(FindFormTest, TheWindowShrinksToAQuarterOfASmallScreen) {
  const QSize least = Window().minimumSizeHint().expandedTo(Window().minimumSize());
  EXPECT_LE(least.width(), 320) << "the panel's width holds the window";
  EXPECT_LE(least.height(), 240);
  Window().resize(320, 240);
  EXPECT_EQ(Window().size(), QSize(320, 240));
}

TEST_P(FindFormTest, ScreenshotAfterASearch) {
  qvtest::Type(Box(0), QString::fromUtf8("Mü"));
  QTest::qWait(20);
  const std::string file =
      std::string(QVTEST_OUTPUT_DIR) + "/form-" + CaseName(GetParam()) + ".png";
  ASSERT_TRUE(Window().grab().save(QString::fromStdString(file), "PNG")) << file;
  EXPECT_EQ(Last(), "Müller");
}

INSTANTIATE_TEST_SUITE_P(Families, FindFormTest, ::testing::ValuesIn(Families),
                         [](const auto& Info) { return CaseName(Info.param); });

TEST(FindFormOpen, ADatabaseThatCannotBeOpenedIsNamedWithTheHostsStatusAndNoBox) {
  qvtest::App();
  vclqt::TQtWidgetSet widgetSet;
  vcl::SetWidgetSet(&widgetSet);
  qvtest::TTempFolder folder;
  const struct {
    const char* Module;
    std::string Database;
    int Status;
  } cases[] = {
      {"QuorvelAdo7", folder.File("missing.sqlite"), 3},
      {"QuorvelClient7", "/dev/null", 3},
      {"QuorvelNone", folder.File("x.cds"), 4},
  };
  for (const auto& c : cases) {
    // Nobody can answer a box here (no terminal, no window shown): one that ran is a fault.
    bool boxShown = false;
    QTimer::singleShot(0, [&boxShown] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        boxShown = true;
        modal->close();
      }
    });
    qvform::TFormOptions options;
    options.Module = c.Module;
    options.Database.Database = c.Database;
    int status = -1;
    EXPECT_EQ(qvform::OpenFormSession(options, widgetSet, status), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(status, c.Status) << c.Module;
    EXPECT_FALSE(boxShown) << c.Module;
  }
  vcl::SetWidgetSet(nullptr);
}

TEST(FindFormOpen, AMessageBoxOnlyWherePersonCanAnswerIt) {
  const struct {
    const char* Platform;
    bool Shown, Input, Error, Box;
  } cases[] = {
      {"xcb", true, false, false, true},      {"xcb", false, true, true, true},
      {"wayland", false, true, true, true},   {"xcb", false, false, true, false},
      {"xcb", false, true, false, false},     {"xcb", false, false, false, false},
      {"offscreen", true, true, true, false}, {"minimal", true, true, true, false},
      {"", true, true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qvform::PersonCanAnswer(c.Platform, c.Shown, c.Input, c.Error), c.Box)
        << c.Platform << " shown " << c.Shown << " input " << c.Input << " error " << c.Error;
}

} // namespace

namespace {

// A grid over many records reads a window of them, and moving or scrolling in it moves the data
// set's cursor and reads the next window.
TEST(FindFormGrid, MovingAndScrollingMoveTheCursorAndReadOnlyWindows) {
  qvtest::App();
  vclqt::TQtWidgetSet widgetSet;
  vcl::SetWidgetSet(&widgetSet);
  cds::TClientDataSet data(nullptr);
  data.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
  data.CreateDataSet();
  for (int32_t id = 0; id < 5000; ++id) {
    data.Append();
    data.Fields(0).SetValue(rtl::Variant(id));
    data.Post();
  }
  data.AddIndex("BY_ID", "ID");
  data.SetIndexName("BY_ID");
  data.First();
  {
    qvform::TFormWindow window(widgetSet, data, Qvlset::TDBFindPanel::ClassInfo(), nullptr);
    window.show();
    QTest::qWait(20);
    QTableView& grid = window.Grid();
    EXPECT_LE(window.Model().rowCount(), vclqt::TDataSetModel::WindowRows) << "not the table";

    for (int i = 0; i < 150; ++i) {
      QTest::keyClick(&grid, Qt::Key_Down);
      QTest::qWait(0);
    }
    const int32_t paged = data.Fields(0).AsInteger();
    EXPECT_EQ(paged, 150) << "moving down went through the windows one record at a time";
    EXPECT_EQ(grid.currentIndex().data().toInt(), paged) << "the grid shows the current record";

    window.Scroll().triggerAction(QAbstractSlider::SliderToMinimum);
    QTest::qWait(1);
    const int32_t scrolled = data.Fields(0).AsInteger();
    EXPECT_LT(scrolled, paged) << "scrolling up moved the record into view";
    EXPECT_EQ(grid.currentIndex().data().toInt(), scrolled);
    EXPECT_LT(window.Model().WindowsRead(), 40);

    qvtest::Type(window.PanelWidget().findChild<QLineEdit*>("Key0"), "4321");
    EXPECT_EQ(data.Fields(0).AsInteger(), 4321);
    EXPECT_EQ(grid.currentIndex().data().toInt(), 4321);
  }
  vcl::SetWidgetSet(nullptr);
}

} // namespace
