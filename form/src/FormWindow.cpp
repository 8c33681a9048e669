// The find form's window.
#include "FormWindow.h"

#include "ErrorReport.h"
#include "IndexChoice.h"

#include "Quorvel7/QvlFace.h"
#include "rtl/Exception.h"
#include "vcl/Component.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace qvform {

namespace {

// A new component of Class, which must derive from T; raises rtl::Exception naming the class.
template <class T> std::unique_ptr<T> CreateAs(rtl::TClassRef Class) {
  std::unique_ptr<vcl::TComponent> made(vcl::CreateComponent(Class, nullptr));
  if (!rtl::IsA<T>(made.get()))
    throw rtl::Exception("the class [" + std::string(Class->Name) + "] is no " +
                         std::string(T::ClassInfo()->Name));
  return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

} // namespace

TFormWindow::TFormWindow(vclqt::TQtWidgetSet& WidgetSet, db::TDataSet& DataSet,
                         rtl::TClassRef PanelClass, rtl::TClassRef DialogClass, QWidget* Parent)
    : QMainWindow(Parent), DataSet_(DataSet), DialogClass_(DialogClass) {
  ShowError = [this](const QString& Message) {
    ReportError(this, QStringLiteral("The find form failed."), Message);
  };
  Panel_ = CreateAs<Qvlset::TDBCustomFindPanel>(PanelClass);
  Panel_->SetDataSet(&DataSet_);
  Qvlset::TFindPanelFace& face = Panel_->Face();
  face.OnSearched = [this] { ShowCurrent(); };
  face.OnError = [this](const std::string& Message) { ShowError(QString::fromStdString(Message)); };
  PanelWidget_ = WidgetSet.Widget(Panel_->Handle());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* indexRow = new QHBoxLayout();
  auto* indexLabel = new QLabel(QStringLiteral("&Index:"), central);
  Indexes_ = new QComboBox(central);
  Indexes_->setObjectName(QStringLiteral("Index"));
  indexLabel->setBuddy(Indexes_);
  for (const std::string& name : IndexNames(DataSet_))
    Indexes_->addItem(QString::fromStdString(name));
  Indexes_->setCurrentText(QString::fromStdString(DataSet_.CurrentIndexName()));
  indexRow->addWidget(indexLabel);
  indexRow->addWidget(Indexes_);
  indexRow->addStretch();
  layout->addLayout(indexRow);
  layout->addWidget(PanelWidget_);
  PanelWidget_->show();

  Model_ = new vclqt::TDataSetModel(DataSet_, this);
  Model_->OnError = [this](const std::string& Message) {
    ShowError(QString::fromStdString(Message));
  };
  Grid_ = new QTableView(central);
  Grid_->setObjectName(QStringLiteral("Grid"));
  Grid_->setModel(Model_);
  Grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_->verticalHeader()->setVisible(false);
  Grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid_->verticalHeader()->setDefaultSectionSize(22);
  Grid_->horizontalHeader()->setStretchLastSection(true);
  for (int c = 0; c < DataSet_.FieldCount(); ++c) {
    const int size = DataSet_.Fields(c).Size();
    Grid_->setColumnWidth(c, std::clamp(size > 0 ? size * 7 + 16 : 80, 60, 240));
  }
  layout->addWidget(Grid_, 1);
  setCentralWidget(central);

  QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
  QAction* find = search->addAction(QStringLiteral("&Find..."));
  find->setObjectName(QStringLiteral("FindDialog"));
  find->setShortcut(QKeySequence::Find);
  find->setEnabled(DialogClass_ != nullptr);
  connect(find, &QAction::triggered, this, [this] { OpenFindDialog(); });

  connect(Indexes_, &QComboBox::textActivated, this,
          [this](const QString& Name) { ChooseIndex(Name); });
  connect(Grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& Current) {
            if (!Showing_ && Current.isValid())
              Moved(Current.row());
          });
  connect(Grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Scrolled(); });
  FitPanel();
  resize(820, 560);
  ShowCurrent();
}

TFormWindow::~TFormWindow() {
  Dialog_.reset();
  Panel_.reset();
}

void TFormWindow::FitPanel() {
  PanelWidget_->setFixedHeight(Panel_->Height());
  PanelWidget_->setMinimumWidth(Panel_->Width());
}

void TFormWindow::ShowCurrent() {
  const int row = Model_->CurrentRow();
  if (row < 0)
    return;
  Showing_ = true;
  const QModelIndex index = Model_->index(row, 0);
  Grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
  Grid_->scrollTo(index, QAbstractItemView::EnsureVisible);
  Showing_ = false;
}

// The record at Row becomes current. Near an edge of the model's window with more records
// beyond, the model reads a new window around it once the grid's own signal is over.
void TFormWindow::Moved(int Row) {
  try {
    Model_->MoveTo(Row);
  } catch (const rtl::Exception& error) {
    ShowError(QString::fromStdString(error.Message()));
    return;
  }
  if (!Model_->NearEdge(Row))
    return;
  QTimer::singleShot(0, this, [this] {
    Model_->Reload();
    ShowCurrent();
  });
}

// A scroll that takes the current record out of view makes the nearest row in view current,
// so that the grid always shows the record the panel searches from.
void TFormWindow::Scrolled() {
  if (Showing_)
    return;
  const int row = Model_->CurrentRow();
  const int top = Grid_->rowAt(0);
  int bottom = Grid_->rowAt(Grid_->viewport()->height() - 1);
  if (bottom < 0)
    bottom = Model_->rowCount() - 1;
  if (row < 0 || top < 0 || (row >= top && row <= bottom))
    return;
  const int target = row < top ? top : bottom;
  Showing_ = true;
  Grid_->selectionModel()->setCurrentIndex(
      Model_->index(target, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Showing_ = false;
  Moved(target);
}

bool TFormWindow::OpenFindDialog() {
  if (DialogClass_ == nullptr)
    return false;
  bool found = false;
  try {
    if (!Dialog_) {
      Dialog_ = CreateAs<Qvlset::TDBFindDialog>(DialogClass_);
      Dialog_->SetDataSet(&DataSet_);
    }
    found = Dialog_->Execute();
  } catch (const rtl::Exception& error) {
    ShowError(QString::fromStdString(error.Message()));
  }
  ShowCurrent();
  return found;
}

void TFormWindow::ChooseIndex(const QString& Name) {
  const std::string before = DataSet_.CurrentIndexName();
  try {
    UseIndex(DataSet_, Name.toStdString());
  } catch (const rtl::Exception& error) {
    Indexes_->setCurrentText(QString::fromStdString(before));
    ShowError(QString::fromStdString(error.Message()));
  }
  Model_->Reload();
  Panel_->LayoutChanged();
  FitPanel();
  ShowCurrent();
}

} // namespace qvform
