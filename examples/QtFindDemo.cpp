// A Qt application of one's own with the ADO module's find panel: a main window with the
// application's own table view over the customers of an SQLite file (vclqt::TDataSetModel),
// the find panel above it and the module's find dialog on Search > Find (Ctrl+F). The view
// follows each search made in the panel or the dialog; a row the user picks becomes the
// current record the panel searches from. The module is loaded by name (qtfind::TFindModules).
//
// Usage: qt_find_demo [DATABASE.sqlite] [--type TEXT] [--screenshot PICTURE.png]
// The file is made with a table CUSTOMERS when it is not there; without one, the program makes
// it in a temporary folder. --type types TEXT into the panel's first box key by key, as a user
// would, and prints where the data set and the view stand; --screenshot saves the window then
// and quits; without either the window stays until it is closed.
#include "AdoCustomers.h"

#include <quorvel/qtfind/FindDialogWidget.h>
#include <quorvel/qtfind/FindModules.h>
#include <quorvel/qtfind/FindPanelWidget.h>
#include <quorvel/vcl-qt/DataSetModel.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <string>

namespace {

class TCustomersWindow final : public QMainWindow {
public:
  explicit TCustomersWindow(db::TDataSet& Customers) {
    setWindowTitle(QStringLiteral("Customers"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    Panel = new qtfind::TFindPanelWidget(central);
    Panel->setModule(QStringLiteral("QuorvelAdo7"));
    Panel->SetDataSet(&Customers);
    layout->addWidget(Panel);

    Model = new vclqt::TDataSetModel(Customers, this);
    View = new QTableView(central);
    View->setModel(Model);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->verticalHeader()->setVisible(false);
    View->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(View, 1);

    Dialog = new qtfind::TFindDialogWidget(central);
    Dialog->setModule(QStringLiteral("QuorvelAdo7"));
    Dialog->SetDataSet(&Customers);
    layout->addWidget(Dialog);
    setCentralWidget(central);

    QAction* find =
        menuBar()->addMenu(QStringLiteral("&Search"))->addAction(QStringLiteral("&Find..."));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, Dialog, [this] { Dialog->Execute(); });

    // The panel and the dialog moved the data set: the view shows where.
    for (qtfind::TFindWidget* searcher :
         {static_cast<qtfind::TFindWidget*>(Panel), static_cast<qtfind::TFindWidget*>(Dialog)}) {
      connect(searcher, &qtfind::TFindWidget::Searched, this, [this](bool Found) {
        ShowCurrent();
        statusBar()->showMessage(Found ? QString() : QStringLiteral("not found"));
      });
      connect(searcher, &qtfind::TFindWidget::Failed, this,
              [this](const QString& Message) { statusBar()->showMessage(Message); });
    }
    // The user picked a row: it becomes the current record.
    connect(View->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) {
              if (!Showing && Current.isValid())
                Picked(Current.row());
            });
    if (!Panel->Active())
      statusBar()->showMessage(Panel->InactiveReason());
    resize(640, 420);
    ShowCurrent();
  }

  // Selects the current record's row and scrolls it into view.
  void ShowCurrent() {
    const int row = Model->CurrentRow();
    if (row < 0)
      return;
    Showing = true;
    const QModelIndex index = Model->index(row, 0);
    View->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    View->scrollTo(index);
    Showing = false;
  }

  // The text of the field called Field in the view's current row.
  QString ViewText(const char* Field) const {
    for (int c = 0; c < Model->columnCount(); ++c)
      if (Model->headerData(c, Qt::Horizontal).toString() == QLatin1String(Field))
        return Model->index(View->currentIndex().row(), c).data().toString();
    return {};
  }

  qtfind::TFindPanelWidget* Panel = nullptr;
  qtfind::TFindDialogWidget* Dialog = nullptr;
  vclqt::TDataSetModel* Model = nullptr;
  QTableView* View = nullptr;

private:
  // Near an edge of the model's window, it reads a new window around the row once the view's
  // own signal is over.
  void Picked(int Row) {
    Model->MoveTo(Row);
    if (Model->NearEdge(Row))
      QTimer::singleShot(0, this, [this] {
        Model->Reload();
        ShowCurrent();
      });
  }

  bool Showing = false; // ShowCurrent runs: the view's own signal moves nothing
};

// Types Text into Box key by key, as the user would: each letter's key (Qt::Key_A for 'a'),
// any other character as an unknown key with its text.
void TypeInto(QWidget& Box, const QString& Text) {
  for (const QChar c : Text) {
    const char16_t upper = c.toUpper().unicode();
    const int key = upper < 0x80 ? static_cast<int>(upper) : static_cast<int>(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&Box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&Box, &release);
  }
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString type;
  QString screenshot;
  std::string file;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--type") && i + 1 < args.size())
      type = args[++i];
    else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
      screenshot = args[++i];
    else
      file = args[i].toStdString();
  }
  try {
    char* fileArgv[] = {argv[0], file.data(), nullptr};
    const examples::TExampleFile database(file.empty() ? 1 : 2, fileArgv, "customers.sqlite");
    qtfind::TFindModules modules; // loads the module; outlives the window
    ado::TADOConnection connection(nullptr);
    examples::OpenCustomerFile(connection, database.Path());
    const auto customers = examples::OpenCustomers(connection);

    TCustomersWindow window(*customers);
    window.show();
    if (!window.Panel->Active()) {
      std::fprintf(stderr, "qt_find_demo: %s\n",
                   window.Panel->InactiveReason().toUtf8().constData());
      return 1;
    }
    if (type.isEmpty() && screenshot.isEmpty())
      return QApplication::exec();
    if (!type.isEmpty()) {
      QLineEdit* box = window.Panel->findChild<QLineEdit*>(QStringLiteral("Key0"));
      if (box == nullptr)
        throw std::runtime_error("the panel has no box to type into");
      box->setFocus();
      TypeInto(*box, type);
      std::printf("typed    %s\n", type.toUtf8().constData());
      std::printf("data set %s, %s\n", customers->FieldByName("LAST_NAME").AsString().c_str(),
                  customers->FieldByName("FIRST_NAME").AsString().c_str());
      std::printf("view     %s, %s (row %d)\n", window.ViewText("LAST_NAME").toUtf8().constData(),
                  window.ViewText("FIRST_NAME").toUtf8().constData(),
                  window.View->currentIndex().row());
    }
    if (!screenshot.isEmpty() && !window.grab().save(screenshot))
      throw std::runtime_error("cannot write the picture " + screenshot.toStdString());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qt_find_demo: %s\n", error.what());
    return 1;
  }
}
