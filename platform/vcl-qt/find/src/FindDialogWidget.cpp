// The find dialog widget: the module's dialog, run over the application's window.
#include <quorvel/qtfind/FindDialogWidget.h>

#include "CreateAs.h"

#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/rtl/ScopeGuard.h>
#include <quorvel/vcl-qt/QtWidgetSet.h>

#include <QPainter>

namespace qtfind {

namespace {

// Wraps a dialog component in a widget that paints a small labelled face at design time and takes
// no room at run time. The base class decides when the component is made, bound and dropped, and
// does it through the overrides here. Execute runs the dialog over this widget's window and passes
// search results and errors on as signals.
constexpr int DesignWidth = 176; // the design-time face: the picture and the class name
constexpr int DesignHeight = 32;

} // namespace

TFindDialogWidget::TFindDialogWidget(QWidget* Parent)
    : TFindWidget(Qvlset::TDBFindDialog::ClassInfo(), Parent) {
  // The base constructor cannot reach this override, so the first size is set here.
  ShowState();
}

TFindDialogWidget::TFindDialogWidget(rtl::TClassRef DialogClass, QWidget* Parent)
    : TFindDialogWidget(Parent) {
  SetComponentClass(DialogClass);
}

TFindDialogWidget::~TFindDialogWidget() {
  DropComponent();
}

void TFindDialogWidget::MakeComponent(rtl::TClassRef Class) {
  Dialog_ = CreateAs<Qvlset::TDBFindDialog>(Class);
}

void TFindDialogWidget::DropComponent() noexcept {
  Dialog_.reset();
}

void TFindDialogWidget::BindComponent(db::TDataSet* DataSet) {
  Dialog_->SetDataSet(DataSet);
}

void TFindDialogWidget::SetPicture(const QPixmap& Picture) {
  Picture_ = Picture;
  update();
}

void TFindDialogWidget::ShowState() {
  // A non-visual component: no room on its form at run time.
  if (AtDesignTime())
    setFixedSize(DesignWidth, DesignHeight);
  else
    setFixedSize(0, 0);
  update();
}

QSize TFindDialogWidget::sizeHint() const {
  return AtDesignTime() ? QSize(DesignWidth, DesignHeight) : QSize(0, 0);
}

void TFindDialogWidget::paintEvent(QPaintEvent*) {
  if (!AtDesignTime())
    return;
  QPainter painter(this);
  // drawRect outlines one pixel beyond the size it is given, so 176 by 32 is shrunk to 175 by 31
  // to keep the right and bottom lines inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const int top = (height() - Picture_.height()) / 2;
  painter.drawPixmap(4, top, Picture_);
  // With a picture 24 pixels wide the text starts at 34, six pixels after the picture's right edge
  // at 28, and ends 4 short of the widget's edge.
  const QRect text = rect().adjusted(Picture_.width() + 10, 0, -4, 0);
  const QString caption = ComponentClass() != nullptr
                              ? QString::fromUtf8(ComponentClass()->Name.data(),
                                                  static_cast<int>(ComponentClass()->Name.size()))
                              : InactiveReason();
  if (!Active())
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
}

bool TFindDialogWidget::Execute() {
  vclqt::TQtWidgetSet* widgets = QtWidgetSet();
  if (!Active() || AtDesignTime() || !Dialog_ || widgets == nullptr)
    return false;
  QWidget* before = widgets->DialogParent();
  widgets->SetDialogParent(window());
  // Puts the earlier parent back on every way out, including exceptions that are not caught below.
  rtl::TScopeExit restore([widgets, before]() noexcept { widgets->SetDialogParent(before); });
  try {
    Qvlset::TFindPanelFace& face = Dialog_->Panel().Face();
    // Set on each run, replacing the handlers of the run before.
    face.OnSearched = [this] { Report(Dialog_->Panel().Face().Status()); };
    face.OnError = [this](const std::string& Message) {
      emit Failed(QString::fromStdString(Message));
    };
    return Dialog_->Execute();
  } catch (const rtl::Exception& error) {
    emit Failed(QString::fromStdString(error.Message()));
  }
  return false;
}

} // namespace qtfind
