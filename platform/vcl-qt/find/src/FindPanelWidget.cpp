// The find panel widget: the module's panel with its window inside a Qt widget.
#include <quorvel/qtfind/FindPanelWidget.h>

#include "CreateAs.h"

#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/vcl-qt/QtWidgetSet.h>

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace qtfind {

namespace {

// Hosts a panel component's own window inside a Qt widget, with a label below it that gives the
// reason while the widget is inactive. MakeComponent creates the panel and adopts its window;
// binding, layout changes, state changes and resizes of that window all end in Fit, which places
// the label and tells the layout to ask for sizeHint again. The panel can exist without a window,
// so uses of the window check for null.
constexpr int ReasonGap = 2; // between the panel and the reason below it

} // namespace

TFindPanelWidget::TFindPanelWidget(QWidget* Parent)
    : TFindWidget(Qvlset::TDBCustomFindPanel::ClassInfo(), Parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  Reason_ = new QLabel(this);
  Reason_->setObjectName(QStringLiteral("InactiveReason"));
  Reason_->setWordWrap(true);
  Reason_->setEnabled(false);
  // Needs the label made above, because ShowState writes to it.
  ShowState();
}

TFindPanelWidget::TFindPanelWidget(rtl::TClassRef PanelClass, QWidget* Parent)
    : TFindPanelWidget(Parent) {
  SetComponentClass(PanelClass);
}

TFindPanelWidget::~TFindPanelWidget() {
  DropComponent();
}

void TFindPanelWidget::MakeComponent(rtl::TClassRef Class) {
  Panel_ = CreateAs<Qvlset::TDBCustomFindPanel>(Class);
  Qvlset::TFindPanelFace& face = Panel_->Face();
  face.OnSearched = [this] { Report(Panel_->Face().Status()); };
  face.OnError = [this](const std::string& Message) {
    emit Failed(QString::fromStdString(Message));
  };
  vclqt::TQtWidgetSet* widgets = QtWidgetSet();
  if (widgets == nullptr)
    return;
  PanelWindow_ = widgets->Widget(Panel_->Handle());
  if (PanelWindow_ == nullptr)
    return;
  // setParent hides the window, so show has to follow it.
  PanelWindow_->setParent(this);
  PanelWindow_->move(0, 0);
  PanelWindow_->installEventFilter(this);
  PanelWindow_->show();
}

void TFindPanelWidget::DropComponent() noexcept {
  // The filter and the pointer go before the panel, so that no event or size query reaches a
  // window that is being destroyed.
  if (PanelWindow_ != nullptr)
    PanelWindow_->removeEventFilter(this);
  PanelWindow_ = nullptr;
  Panel_.reset(); // its window goes with it
}

void TFindPanelWidget::BindComponent(db::TDataSet* DataSet) {
  Panel_->SetDataSet(DataSet);
  if (PanelWindow_ != nullptr)
    Panel_->Face().Sync();
  Fit();
}

void TFindPanelWidget::LayoutChanged() {
  if (!Panel_)
    return;
  Panel_->LayoutChanged();
  if (PanelWindow_ != nullptr)
    Panel_->Face().Sync();
  Fit();
}

void TFindPanelWidget::ShowState() {
  const bool inactive = !Active();
  if (PanelWindow_ != nullptr)
    PanelWindow_->setEnabled(!inactive);
  Reason_->setText(InactiveReason());
  Reason_->setVisible(inactive);
  Fit();
}

void TFindPanelWidget::Fit() {
  const QSize panel = PanelWindow_ != nullptr ? PanelWindow_->size() : QSize(0, 0);
  // A panel 200 by 30 still gives a width of 320: the label then sits at 4, 32 and is 312 wide,
  // its height following from the wrapped text.
  const int width = std::max(panel.width(), 320);
  Reason_->setGeometry(4, panel.height() + ReasonGap, width - 8,
                       Reason_->heightForWidth(width - 8));
  updateGeometry();
}

QSize TFindPanelWidget::sizeHint() const {
  const QSize panel = PanelWindow_ != nullptr ? PanelWindow_->size() : QSize(0, 0);
  const int width = std::max(panel.width(), 320);
  // isVisibleTo also answers correctly before this widget itself is shown. With a panel 30 high
  // and a label 18 high the hint is 50; without the label it is 30.
  const int reason = Reason_->isVisibleTo(this) ? ReasonGap + Reason_->height() : 0;
  return {width, panel.height() + reason};
}

QSize TFindPanelWidget::minimumSizeHint() const {
  return sizeHint();
}

bool TFindPanelWidget::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PanelWindow_ && Event->type() == QEvent::Resize)
    Fit();
  // The event is passed on, so the panel's window still handles its own resize.
  return TFindWidget::eventFilter(Watched, Event);
}

} // namespace qtfind
