// The find form's window.
#include "FormWindow.h"

#include "DatabaseChoice.h"
#include "ErrorReport.h"
#include "IndexChoice.h"

#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/vcl/Component.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <span>
#include <vector>

namespace qvform {

namespace {

// A new component of Class, which must derive from T; raises rtl::Exception naming the class.
template <class T> std::unique_ptr<T> CreateAs(rtl::TClassRef Class) {
  // Made without an owner, so this pointer alone owns the component and frees it when the check
  // below throws.
  std::unique_ptr<vcl::TComponent> made(vcl::CreateComponent(Class, nullptr));
  if (!rtl::IsA<T>(made.get()))
    throw rtl::Exception("the class [" + std::string(Class->Name) + "] is no " +
                         std::string(T::ClassInfo()->Name));
  // The IsA check above makes this downcast valid; ownership passes on without a gap.
  return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

constexpr int RowHeight = 22;
constexpr int WheelRows = 3; // records per notch of the wheel

// What a key box of a field of Type takes as typed: digits and a sign for integers, the
// locale's and the C decimal separators for numbers, digits and the date and time separators
// of the locale's and of the ISO form for dates and times; any text otherwise (null).
QValidator* KeyValidator(db::TFieldType Type, QObject* Parent) {
  using db::TFieldType;
  QString pattern;
  switch (Type) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftLargeint:
  case TFieldType::ftWord:
    pattern = QStringLiteral("[-+]?[0-9]*");
    break;
  case TFieldType::ftFloat:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD: {
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    pattern = QStringLiteral("[-+]?[0-9]*([.%1][0-9]*)?([eE][-+]?[0-9]*)?").arg(point);
    break;
  }
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime:
    pattern = QStringLiteral("[0-9./: T-]*");
    break;
  default:
    return nullptr;
  }
  return new QRegularExpressionValidator(QRegularExpression(pattern), Parent);
}

// The grouped digits of Number in the locale ("1,000,000").
QString Grouped(int64_t Number) {
  return QLocale().toString(static_cast<qlonglong>(Number));
}

// Centres the first top-level window shown while it is installed on the form Form: the frame
// as large as the window with the form's own frame margins.
class TCentreOnShow final : public QObject {
public:
  explicit TCentreOnShow(QWidget& Form) : Form_(Form) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (Done_ || Event->type() != QEvent::Show || widget == nullptr || !widget->isWindow() ||
        widget == &Form_)
      return false;
    Done_ = true;
    widget->adjustSize();
    const QSize margins = Form_.frameGeometry().size() - Form_.geometry().size();
    QRect frame(QPoint(), widget->size() + margins);
    frame.moveCenter(Form_.frameGeometry().center());
    widget->move(frame.topLeft());
    return false;
  }

private:
  QWidget& Form_;
  bool Done_ = false;
};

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
  face.OnSearched = [this] {
    const QString status = QString::fromStdString(Panel_->Face().Status());
    Searched_ = status.isEmpty() ? QStringLiteral("found") : status;
    if (auto* label = PanelWidget_->findChild<QLabel*>(QStringLiteral("Status")))
      label->setToolTip(status);
    ShowCurrent();
  };
  face.OnError = [this](const std::string& Message) { ShowError(QString::fromStdString(Message)); };
  PanelWidget_ = WidgetSet.Widget(Panel_->Handle());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* indexRow = new QHBoxLayout();
  auto* indexLabel = new QLabel(QStringLiteral("&Index:"), central);
  Indexes_ = new QComboBox(central);
  Indexes_->setObjectName(QStringLiteral("Index"));
  Indexes_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Indexes_->setMinimumContentsLength(8);
  Indexes_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  indexLabel->setBuddy(Indexes_);
  if (const db::TIndexDefs* defs = DataSet_.CurrentIndexDefs())
    for (const db::TIndexDef& def : *defs)
      Indexes_->addItem(QString::fromStdString(IndexLabel(def)), QString::fromStdString(def.Name));
  Indexes_->setCurrentIndex(
      Indexes_->findData(QString::fromStdString(DataSet_.CurrentIndexName())));
  indexRow->addWidget(indexLabel);
  indexRow->addWidget(Indexes_);
  indexRow->addStretch();
  layout->addLayout(indexRow);
  // The panel's controls stand where the module put them; the area lets the window be
  // narrower than the panel and scrolls it sideways then.
  PanelArea_ = new QScrollArea(central);
  PanelArea_->setObjectName(QStringLiteral("PanelArea"));
  PanelArea_->setFrameShape(QFrame::NoFrame);
  PanelArea_->setFocusPolicy(Qt::NoFocus);
  PanelArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PanelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  PanelArea_->setWidget(PanelWidget_);
  PanelArea_->setWidgetResizable(false);
  layout->addWidget(PanelArea_);
  PanelWidget_->show();

  Model_ = new vclqt::TDataSetModel(DataSet_, this);
  Model_->OnError = [this](const std::string& Message) {
    ShowError(QString::fromStdString(Message));
  };
  Model_->SetExactPositions(KnowsPositions(DataSet_));
  Model_->EstimateCount = [this] { return EstimatedRecordCount(DataSet_); };
  Model_->SeekNearest = [this](const rtl::Variant& Key) {
    Panel_->FindIndex().FindNearest(rtl::VarArrayOf({Key}));
  };
  Model_->Reload();
  auto* gridRow = new QHBoxLayout();
  gridRow->setSpacing(0);
  Grid_ = new QTableView(central);
  Grid_->setObjectName(QStringLiteral("Grid"));
  Grid_->setModel(Model_);
  Grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_->setTabKeyNavigation(false); // Tab leaves the grid
  Grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  Grid_->verticalHeader()->setVisible(false);
  Grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid_->verticalHeader()->setDefaultSectionSize(RowHeight);
  Grid_->horizontalHeader()->setStretchLastSection(true);
  Grid_->horizontalHeader()->setSectionsClickable(true);
  Grid_->horizontalHeader()->setSortIndicatorShown(true);
  connect(Grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int Section) { SortByColumn(Section); });
  Grid_->setMinimumSize(64, 2 * RowHeight); // the window shrinks to a small screen
  Grid_->installEventFilter(this);
  Grid_->viewport()->installEventFilter(this);
  Scroll_ = new QScrollBar(Qt::Vertical, central);
  Scroll_->setObjectName(QStringLiteral("Scroll"));
  Scroll_->setTracking(false); // a drag goes to its place when the thumb is let go
  Scroll_->setFocusPolicy(Qt::NoFocus);
  Scroll_->setMinimumHeight(2 * RowHeight);
  gridRow->addWidget(Grid_, 1);
  gridRow->addWidget(Scroll_);
  layout->addLayout(gridRow, 1);
  setCentralWidget(central);
  FitColumns();

  Status_ = new QLabel(this);
  Status_->setObjectName(QStringLiteral("StatusLine"));
  statusBar()->addWidget(Status_, 1);
  BuildMenus();

  connect(Indexes_, qOverload<int>(&QComboBox::activated), this,
          [this](int Item) { ChooseIndex(Indexes_->itemData(Item).toString()); });
  connect(Grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& Current) {
            if (!Showing_ && Current.isValid())
              Moved(Current.row());
          });
  connect(Scroll_, &QScrollBar::actionTriggered, this,
          [this](int Action) { ScrollAction(Action); });
  connect(Scroll_, &QScrollBar::sliderReleased, this, [this] {
    const double last = std::max(1, Scroll_->maximum());
    Model_->SeekFraction(Scroll_->sliderPosition() / last);
    ShowCurrent(0);
  });
  FitPanel();
  // At most the screen's room, so that a scale factor never opens it beyond the screen.
  QSize size(OpenWidth, OpenHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
  KeyBoxesChanged();
  ShowSortOrder();
  ShowCurrent();
}

// Runs before the base class deletes the child widgets, so the panel and dialog go while the
// layout around them still stands.
TFormWindow::~TFormWindow() {
  Dialog_.reset();
  Panel_.reset();
}

void TFormWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open = file->addAction(QStringLiteral("&Open..."));
  open->setObjectName(QStringLiteral("Open"));
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open a database"), QString(),
        QStringLiteral("Databases (*.fdb *.gdb *.sqlite *.sqlite3 *.db *.db3 *.cds);;"
                       "All files (*)"));
    if (!chosen.isEmpty() && OnOpenDatabase)
      OnOpenDatabase(chosen.toStdString());
  });
  QAction* connection = file->addAction(QStringLiteral("Open &Connection..."));
  connection->setObjectName(QStringLiteral("OpenConnection"));
  connect(connection, &QAction::triggered, this, [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Open a connection"),
        QStringLiteral("ADO connection string (Provider=SQLite;Data Source=...):"),
        QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty() && OnOpenDatabase)
      OnOpenDatabase(text.toStdString());
  });
  Recent_ = file->addMenu(QStringLiteral("&Recent"));
  Recent_->setObjectName(QStringLiteral("Recent"));
  connect(Recent_, &QMenu::aboutToShow, this, [this] { FillRecent(); });
  FillRecent();
  file->addSeparator();
  QAction* closing = file->addAction(QStringLiteral("&Close"));
  closing->setObjectName(QStringLiteral("Close"));
  closing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(closing, &QAction::triggered, this, &QWidget::close);
  QAction* quit = file->addAction(QStringLiteral("&Quit"));
  quit->setObjectName(QStringLiteral("Quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, [this] {
    close();
    QApplication::quit();
  });

  QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
  QAction* find = search->addAction(QStringLiteral("&Find..."));
  find->setObjectName(QStringLiteral("FindDialog"));
  find->setShortcut(QKeySequence::Find);
  find->setEnabled(DialogClass_ != nullptr);
  connect(find, &QAction::triggered, this, [this] { OpenFindDialog(); });
  QAction* keyBox = search->addAction(QStringLiteral("&Key box"));
  keyBox->setObjectName(QStringLiteral("KeyBox"));
  keyBox->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  connect(keyBox, &QAction::triggered, this, [this] {
    if (QLineEdit* box = FirstKeyBox()) {
      box->setFocus(Qt::ShortcutFocusReason);
      box->selectAll();
    }
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* about = help->addAction(QStringLiteral("&About"));
  about->setObjectName(QStringLiteral("About"));
  connect(about, &QAction::triggered, this, [this] {
    QMessageBox box(QMessageBox::Information, QStringLiteral("About qvform"),
                    QStringLiteral("qvform: a find form over a table, searched through a "
                                   "module's find panel."),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setInformativeText(QString::fromStdString(AboutText()));
    box.exec();
  });
}

void TFormWindow::FillRecent() {
  Recent_->clear();
  for (const std::string& database : RecentDatabases()) {
    QAction* item = Recent_->addAction(QString::fromStdString(database));
    connect(item, &QAction::triggered, this, [this, database] {
      if (OnOpenDatabase)
        OnOpenDatabase(database);
    });
  }
  Recent_->setEnabled(!Recent_->isEmpty());
}

QLineEdit* TFormWindow::FirstKeyBox() const {
  return PanelWidget_->findChild<QLineEdit*>(QStringLiteral("Key0"));
}

void TFormWindow::FitPanel() {
  PanelWidget_->resize(Panel_->Width(), Panel_->Height());
  PanelArea_->setFixedHeight(Panel_->Height() +
                             (Panel_->Width() > PanelArea_->width()
                                  ? PanelArea_->horizontalScrollBar()->sizeHint().height()
                                  : 0));
}

// Columns as wide as their header and the values of the first window, within bounds: a text
// column without a declared size gets the room its data takes.
void TFormWindow::FitColumns() {
  const QFontMetrics metrics(Grid_->font());
  const QFontMetrics header(Grid_->horizontalHeader()->font());
  const int rows = std::min(Model_->rowCount(), 200);
  for (int c = 0; c < Model_->columnCount(); ++c) {
    int width = header.horizontalAdvance(Model_->headerData(c, Qt::Horizontal).toString()) + 24;
    // The first window may hold only small numbers: room for nine digits and a sign.
    if (Model_->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight)
      width = std::max(width, metrics.horizontalAdvance(QStringLiteral("-000000000")) + 16);
    for (int r = 0; r < rows; ++r)
      width =
          std::max(width, metrics.horizontalAdvance(Model_->index(r, c).data().toString()) + 16);
    Grid_->setColumnWidth(c, std::clamp(width, 48, 320));
  }
}

// After the panel made its boxes: each takes what its field's type takes, the first has the
// focus, and Tab goes index chooser, boxes, buttons, grid.
void TFormWindow::KeyBoxesChanged() {
  Qvlset::TFindPanelFace& face = Panel_->Face();
  QWidget* previous = Indexes_;
  for (int i = 0; i < face.BoxCount(); ++i) {
    auto* box = PanelWidget_->findChild<QLineEdit*>("Key" + QString::number(i));
    if (box == nullptr)
      continue;
    const Qvlindex::TIndexFieldDef def = Panel_->FindIndex().GetItem(i);
    if (def.Field != nullptr && box->validator() == nullptr)
      box->setValidator(KeyValidator(def.Field->DataType(), box));
    QWidget::setTabOrder(previous, box);
    previous = box;
  }
  for (const char* name : {"Find", "Nearest"})
    if (auto* button = PanelWidget_->findChild<QPushButton*>(QString::fromLatin1(name))) {
      QWidget::setTabOrder(previous, button);
      previous = button;
    }
  QWidget::setTabOrder(previous, Grid_);
  if (QLineEdit* first = FirstKeyBox())
    first->setFocus(Qt::OtherFocusReason);
}

int TFormWindow::PageRows() const {
  return std::max(1, Grid_->viewport()->height() / RowHeight);
}

// The current record's line in the grid (0 the top), or -1 when it is not in view.
int TFormWindow::CurrentLine() const {
  const int row = Grid_->currentIndex().row();
  const int top = Grid_->rowAt(0);
  if (row < 0 || top < 0 || row < top || row >= top + PageRows())
    return -1;
  return row - top;
}

void TFormWindow::ShowCurrent(int Line) {
  const int page = PageRows();
  // A page before the record and a page after its page: a page step in either direction
  // finds its rows in the window read around the record.
  Model_->SetWindowSize(page + vclqt::TDataSetModel::EdgeRows,
                        2 * page + 2 * vclqt::TDataSetModel::EdgeRows + 1);
  const int row = Model_->CurrentRow();
  if (row >= 0) {
    Showing_ = true;
    const QModelIndex index = Model_->index(
        row, Grid_->currentIndex().isValid() ? std::max(0, Grid_->currentIndex().column()) : 0);
    Grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    if (Line >= 0)
      Grid_->verticalScrollBar()->setValue(row - std::min(Line, page - 1));
    Grid_->scrollTo(index, QAbstractItemView::EnsureVisible);
    Showing_ = false;
  }
  UpdateScroll();
  UpdateStatus();
}

void TFormWindow::StepBy(int Rows) {
  const int line = CurrentLine();
  Model_->StepBy(Rows);
  ShowCurrent(line);
}

// The scrollbar stands for the whole table: its value is the position of the grid's top line,
// its page the grid's height in rows.
void TFormWindow::UpdateScroll() {
  const vclqt::TDataSetModel::TPosition at = Model_->Position();
  const int page = PageRows();
  const int line = std::max(0, CurrentLine());
  const QSignalBlocker blocker(Scroll_);
  if (at.Row < 0) {
    Scroll_->setRange(0, 0);
    return;
  }
  // QScrollBar counts in int: a larger table is shown in proportion.
  const double scale = at.Count > 1000000000 ? static_cast<double>(at.Count) / 1e9 : 1.0;
  const int maximum = static_cast<int>(std::max<int64_t>(at.Count - page, 0) / scale);
  Scroll_->setRange(0, maximum);
  Scroll_->setPageStep(std::max(1, static_cast<int>(page / scale)));
  Scroll_->setSingleStep(1);
  Scroll_->setValue(static_cast<int>(std::clamp<int64_t>(at.Row - line, 0, maximum) / scale));
}

void TFormWindow::UpdateStatus() {
  const vclqt::TDataSetModel::TPosition at = Model_->Position();
  QString text;
  if (at.Row < 0)
    text = QStringLiteral("no records");
  else
    text = QStringLiteral("%1record %2 of %3%4")
               .arg(at.Exact ? QString() : QStringLiteral("about "), Grouped(at.Row + 1),
                    at.Exact && !at.CountExact ? QStringLiteral("about ") : QString(),
                    Grouped(at.Count));
  text += QStringLiteral(" · index %1").arg(Indexes_->currentText());
  if (!Searched_.isEmpty())
    text += QStringLiteral(" · last search: %1").arg(Searched_);
  Status_->setText(text);
}

QString TFormWindow::StatusText() const {
  return Status_->text();
}

void TFormWindow::SortByColumn(int Section) {
  const std::string field = Model_->headerData(Section, Qt::Horizontal).toString().toStdString();
  const std::string current = DataSet_.CurrentIndexName();
  const std::string ascending = IndexLeadingWith(DataSet_, field, false);
  const std::string descending = IndexLeadingWith(DataSet_, field, true);
  std::string chosen = ascending.empty() ? descending : ascending;
  if (current == ascending && !descending.empty())
    chosen = descending;
  else if (current == descending && !ascending.empty())
    chosen = ascending;
  if (chosen.empty()) {
    Searched_ = QStringLiteral("cannot sort by %1: no index leads with it")
                    .arg(QString::fromStdString(field));
    ShowSortOrder();
    UpdateStatus();
    return;
  }
  if (chosen != current)
    ChooseIndex(QString::fromStdString(chosen));
  ShowSortOrder();
}

// The header's arrow on the column the current index leads with, in its direction.
void TFormWindow::ShowSortOrder() {
  QHeaderView* header = Grid_->horizontalHeader();
  const std::string names = DataSet_.CurrentIndexFieldNames();
  const QString leading = QString::fromStdString(names.substr(0, names.find(';')));
  const Qt::SortOrder order = LeadsDescending(DataSet_, DataSet_.CurrentIndexName())
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  for (int c = 0; c < Model_->columnCount(); ++c)
    if (Model_->headerData(c, Qt::Horizontal).toString().compare(leading, Qt::CaseInsensitive) ==
        0) {
      header->setSortIndicator(c, order);
      return;
    }
  header->setSortIndicator(-1, Qt::AscendingOrder);
}

void TFormWindow::ScrollAction(int Action) {
  const int page = PageRows();
  switch (Action) {
  case QAbstractSlider::SliderSingleStepAdd:
    StepBy(1);
    break;
  case QAbstractSlider::SliderSingleStepSub:
    StepBy(-1);
    break;
  case QAbstractSlider::SliderPageStepAdd:
    StepBy(page);
    break;
  case QAbstractSlider::SliderPageStepSub:
    StepBy(-page);
    break;
  case QAbstractSlider::SliderToMinimum:
    Model_->GoFirst();
    ShowCurrent(0);
    break;
  case QAbstractSlider::SliderToMaximum:
    Model_->GoLast();
    ShowCurrent(page - 1);
    break;
  default:
    return; // a drag goes on at its release
  }
  Scroll_->setSliderPosition(Scroll_->value());
}

bool TFormWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Grid_->viewport() && Event->type() == QEvent::Wheel) {
    const int notches = static_cast<QWheelEvent*>(Event)->angleDelta().y() / 120;
    if (notches != 0)
      StepBy(-notches * WheelRows);
    return true;
  }
  if (Watched == Grid_->viewport() && Event->type() == QEvent::Resize) {
    // After the grid has its new height: the current record in view, where it was.
    QTimer::singleShot(0, this, [this] { ShowCurrent(); });
    return false;
  }
  if (Watched == Grid_ && Event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(Event);
    const bool control = key->modifiers().testFlag(Qt::ControlModifier);
    switch (key->key()) {
    case Qt::Key_PageDown:
      StepBy(PageRows());
      return true;
    case Qt::Key_PageUp:
      StepBy(-PageRows());
      return true;
    case Qt::Key_Home:
      if (!control)
        return false;
      Model_->GoFirst();
      ShowCurrent(0);
      return true;
    case Qt::Key_End:
      if (!control)
        return false;
      Model_->GoLast();
      ShowCurrent(PageRows() - 1);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // At the window's edge the grid has no row to go to: step the cursor instead.
      const int row = Grid_->currentIndex().row();
      const bool up = key->key() == Qt::Key_Up;
      if ((up && row <= 0) || (!up && row >= Model_->rowCount() - 1)) {
        StepBy(up ? -1 : 1);
        return true;
      }
      return false;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true; // Enter in the grid searches nothing
    case Qt::Key_Tab:
      if (control) {
        focusNextChild();
        return true;
      }
      return false;
    default:
      return false;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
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
  if (!Model_->NearEdge(Row)) {
    UpdateScroll();
    UpdateStatus();
    return;
  }
  QTimer::singleShot(0, this, [this] {
    const int line = CurrentLine();
    Model_->Recentre();
    ShowCurrent(line);
  });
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
    Qvlset::TDBCustomFindPanel& inner = Dialog_->Panel();
    const int values = std::min(Panel_->ValueCount(), inner.ValueCount());
    for (int i = 0; i < values; ++i)
      inner.SetKeyText(i, Panel_->KeyText(i));
    // Centred on the form: placed as its window is shown, before a window manager maps it.
    TCentreOnShow centre(*this);
    qApp->installEventFilter(&centre);
    found = Dialog_->Execute();
    if (found) {
      for (int i = 0; i < values; ++i)
        Panel_->SetKeyText(i, inner.KeyText(i));
      Panel_->Face().Sync();
      Searched_ = QStringLiteral("found (find dialog)");
    }
  } catch (const rtl::Exception& error) {
    ShowError(QString::fromStdString(error.Message()));
  }
  ShowCurrent();
  return found;
}

namespace {

// The values of the current record's fields, to know it again in another order.
std::vector<rtl::Variant> RecordValues(db::TDataSet& DataSet) {
  std::vector<rtl::Variant> values;
  for (int c = 0; c < DataSet.FieldCount(); ++c)
    values.push_back(DataSet.Fields(c).Value());
  return values;
}

} // namespace

// The record that was current (Values, at Bookmark) becomes current again in the new order: by
// its bookmark where the family keeps bookmarks across orders, else by a nearest search on the
// new index's fields and the few steps over records of equal keys.
void TFormWindow::FindAgain(const db::TBookmark& Bookmark,
                            const std::vector<rtl::Variant>& Values) {
  constexpr int EqualKeySteps = 1000;
  if (Values.empty())
    return;
  try {
    DataSet_.GotoBookmark(Bookmark);
  } catch (const rtl::Exception&) {
    // sought by its key below
  }
  if (RecordValues(DataSet_) == Values)
    return;
  std::vector<rtl::Variant> key;
  const std::string names = DataSet_.CurrentIndexFieldNames();
  for (size_t at = 0; at <= names.size();) {
    const size_t end = std::min(names.find(';', at), names.size());
    if (const db::TField* field = DataSet_.FindField(names.substr(at, end - at)))
      for (int c = 0; c < DataSet_.FieldCount(); ++c)
        if (&DataSet_.Fields(c) == field)
          key.push_back(Values[static_cast<size_t>(c)]);
    at = end + 1;
  }
  if (key.empty())
    return;
  Panel_->FindIndex().FindNearest(rtl::VarArrayOf(std::span<const rtl::Variant>(key)));
  for (int step = 0; step < EqualKeySteps && RecordValues(DataSet_) != Values; ++step) {
    DataSet_.Next();
    if (DataSet_.Eof())
      break;
  }
}

void TFormWindow::ChooseIndex(const QString& Name) {
  const std::string before = DataSet_.CurrentIndexName();
  db::TBookmark current;
  std::vector<rtl::Variant> values;
  try {
    if (DataSet_.Active() && !DataSet_.IsEmpty()) {
      current = DataSet_.GetBookmark();
      values = RecordValues(DataSet_);
    }
    UseIndex(DataSet_, Name.toStdString());
  } catch (const rtl::Exception& error) {
    ShowError(QString::fromStdString(error.Message()));
  }
  Indexes_->setCurrentIndex(
      Indexes_->findData(QString::fromStdString(DataSet_.CurrentIndexName())));
  Panel_->LayoutChanged();
  try {
    if (DataSet_.CurrentIndexName() != before)
      FindAgain(current, values);
  } catch (const rtl::Exception& error) {
    ShowError(QString::fromStdString(error.Message()));
  }
  Model_->Reload();
  FitPanel();
  FitColumns();
  KeyBoxesChanged();
  ShowSortOrder();
  ShowCurrent(PageRows() / 2);
}

} // namespace qvform
