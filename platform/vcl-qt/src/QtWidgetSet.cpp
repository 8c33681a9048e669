// The Qt widgets behind the seam, and the way the user's events go back to the controls.
#include <quorvel/vcl-qt/QtWidgetSet.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QtGlobal>

#include <exception>
#include <unordered_map>

namespace vclqt {

namespace {

using vcl::TMessage;
using vcl::TWinControl;

using TErrorHandler = std::function<void(const std::string&)>;

// Hands Message to Control's WndProc; what it raises goes to Errors, never into Qt.
intptr_t Deliver(TWinControl& Control, TMessage Message, const TErrorHandler& Errors) noexcept {
  // The function is noexcept, so an exception from Errors itself would end the program: an error
  // handler must not raise.
  try {
    Control.WndProc(Message);
    // Message is this function's own copy; WndProc takes it by reference and leaves its answer in
    // Result.
    return Message.Result;
  } catch (const std::exception& error) {
    Errors(error.what());
  } catch (...) {
    Errors("unknown error");
  }
  // A control that raised counts as not having handled the message, so an edit box still gets the
  // key.
  return 0;
}

// The key code of the seam for a Qt key: Enter and Escape by their codes, others as Qt has them.
int KeyCode(int QtKey) noexcept {
  // Qt has one code for the main Enter key and another for the keypad's; the control sees both as
  // VK_RETURN.
  if (QtKey == Qt::Key_Return || QtKey == Qt::Key_Enter)
    return vcl::VK_RETURN;
  if (QtKey == Qt::Key_Escape)
    return vcl::VK_ESCAPE;
  return QtKey;
}

// A panel: tells its control that it is painted, then draws as a plain widget.
class TPanelWidget final : public QWidget {
public:
  TPanelWidget(TWinControl& Control, const TErrorHandler& Errors, QWidget* Parent)
      : QWidget(Parent), Control_(Control), Errors_(Errors) {}

protected:
  void paintEvent(QPaintEvent* Event) override {
    // The control's answer is not used: the plain widget painting follows even when the control
    // raised.
    Deliver(Control_, TMessage{vcl::QM_PAINT, 0, 0, 0}, Errors_);
    QWidget::paintEvent(Event);
  }

private:
  TWinControl& Control_;
  const TErrorHandler& Errors_;
};

// An edit box: each key goes to the control first; a key the control handles stays from the box.
class TEditWidget final : public QLineEdit {
public:
  TEditWidget(TWinControl& Control, const TErrorHandler& Errors, QWidget* Parent)
      : QLineEdit(Parent), Control_(Control), Errors_(Errors) {
    // setText emits textChanged but not textEdited, so text set by the program does not come back
    // as a message. The message carries no text; GetText supplies it.
    connect(this, &QLineEdit::textEdited, this, [this] {
      Deliver(Control_, TMessage{vcl::QM_TEXTCHANGED, 0, 0, 0}, Errors_);
    });
  }

protected:
  void keyPressEvent(QKeyEvent* Event) override {
    const TMessage message{vcl::QM_KEYDOWN, KeyCode(Event->key()), 0, 0};
    if (Deliver(Control_, message, Errors_) == 1) {
      // Accepting the event stops Qt from offering the key to the parent, where Escape would close
      // a dialog.
      Event->accept();
      return;
    }
    QLineEdit::keyPressEvent(Event);
  }

private:
  TWinControl& Control_;
  const TErrorHandler& Errors_;
};

} // namespace

struct TQtWidgetSet::TState {
  std::unordered_map<vcl::THandle, QPointer<QWidget>> Widgets; // by handle
  vcl::THandle Last = 0;                                       // the last handle given
  QPointer<QWidget> DialogParent; // what a form without a parent opens over
  // The message is passed as an argument to "%s", so percent signs in it are not taken as a
  // format.
  TErrorHandler Errors = [](const std::string& Message) { qWarning("%s", Message.c_str()); };
};

TQtWidgetSet::TQtWidgetSet() : State_(std::make_unique<TState>()) {}

TQtWidgetSet::~TQtWidgetSet() {
  // Deleting a widget also deletes its Qt children. Their QPointers are null by the time the loop
  // reaches them, and deleting null does nothing, so the order of the map does not matter.
  for (auto& [handle, widget] : State_->Widgets)
    delete widget.data();
}

QWidget* TQtWidgetSet::Widget(vcl::THandle Handle) const noexcept {
  const auto it = State_->Widgets.find(Handle);
  return it == State_->Widgets.end() ? nullptr : it->second.data();
}

void TQtWidgetSet::SetErrorHandler(std::function<void(const std::string&)> Handler) {
  // Assigns in place because the widgets hold references to this object. Handler must be callable:
  // Deliver calls it without a test.
  State_->Errors = std::move(Handler);
}

void TQtWidgetSet::SetDialogParent(QWidget* Parent) {
  State_->DialogParent = Parent;
}

QWidget* TQtWidgetSet::DialogParent() const noexcept {
  return State_->DialogParent.data();
}

vcl::THandle TQtWidgetSet::CreateHandle(TWinControl& Control, const vcl::TCreateParams& Params,
                                        vcl::THandle Parent) {
  QWidget* parent = Widget(Parent);
  const TErrorHandler& errors = State_->Errors;
  const QString text = QString::fromStdString(Params.Caption);
  QWidget* widget = nullptr;
  switch (Params.WindowClass) {
  case vcl::TWindowClass::wcLabel:
    widget = new QLabel(text, parent);
    break;
  case vcl::TWindowClass::wcEdit: {
    auto* edit = new TEditWidget(Control, errors, parent);
    edit->setText(text);
    widget = edit;
    break;
  }
  case vcl::TWindowClass::wcButton: {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [&Control, &errors] {
      Deliver(Control, TMessage{vcl::QM_CLICK, 0, 0, 0}, errors);
    });
    widget = button;
    break;
  }
  case vcl::TWindowClass::wcForm: {
    auto* dialog = new QDialog(parent != nullptr ? parent : State_->DialogParent.data());
    dialog->setWindowTitle(text);
    widget = dialog;
    break;
  }
  case vcl::TWindowClass::wcPanel:
    widget = new TPanelWidget(Control, errors, parent);
    break;
  }
  widget->setObjectName(QString::fromStdString(Control.Name()));
  widget->hide();
  widget->setGeometry(Params.X, Params.Y, Params.Width, Params.Height);
  const vcl::THandle handle = ++State_->Last;
  State_->Widgets.emplace(handle, widget);
  return handle;
}

void TQtWidgetSet::DestroyHandle(vcl::THandle Handle) noexcept {
  const auto it = State_->Widgets.find(Handle);
  if (it == State_->Widgets.end())
    return;
  // Qt children go with the widget; their own entries stay behind with null pointers, so a later
  // DestroyHandle for them is harmless.
  delete it->second.data(); // null when Qt deleted it with a parent
  State_->Widgets.erase(it);
}

void TQtWidgetSet::SetBounds(vcl::THandle Handle, const vcl::TRect& Bounds) {
  if (QWidget* widget = Widget(Handle))
    widget->setGeometry(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left,
                        Bounds.Bottom - Bounds.Top);
}

void TQtWidgetSet::SetVisible(vcl::THandle Handle, bool Visible) {
  if (QWidget* widget = Widget(Handle))
    widget->setVisible(Visible);
}

void TQtWidgetSet::SetEnabled(vcl::THandle Handle, bool Enabled) {
  if (QWidget* widget = Widget(Handle))
    widget->setEnabled(Enabled);
}

void TQtWidgetSet::SetText(vcl::THandle Handle, const std::string& Text) {
  QWidget* widget = Widget(Handle);
  const QString text = QString::fromStdString(Text);
  // qobject_cast answers null for a null widget, so a handle without a widget falls through to the
  // last test and nothing happens. Panels and forms take the text as their window title. GetText
  // has to read from the same places.
  if (auto* label = qobject_cast<QLabel*>(widget))
    label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setText(text);
  else if (auto* button = qobject_cast<QPushButton*>(widget))
    button->setText(text);
  else if (widget != nullptr)
    widget->setWindowTitle(text);
}

std::string TQtWidgetSet::GetText(vcl::THandle Handle) {
  QWidget* widget = Widget(Handle);
  if (auto* label = qobject_cast<QLabel*>(widget))
    return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    return edit->text().toStdString();
  if (auto* button = qobject_cast<QPushButton*>(widget))
    return button->text().toStdString();
  return widget != nullptr ? widget->windowTitle().toStdString() : std::string();
}

void TQtWidgetSet::SetFocus(vcl::THandle Handle) {
  if (QWidget* widget = Widget(Handle))
    widget->setFocus(Qt::OtherFocusReason);
}

void TQtWidgetSet::Invalidate(vcl::THandle Handle) {
  // Only schedules a repaint; Qt sends the paint event later from its event loop and may merge
  // several requests into one.
  if (QWidget* widget = Widget(Handle))
    widget->update();
}

int TQtWidgetSet::ShowModal(vcl::THandle Handle) {
  auto* dialog = qobject_cast<QDialog*>(Widget(Handle));
  // A handle that is no form answers mrCancel at once, without waiting.
  if (dialog == nullptr)
    return vcl::mrCancel;
  // exec runs its own event loop and returns when the dialog is finished, so other handlers run
  // during this call.
  const int result = dialog->exec();
  // Escape and the window's close button end the dialog as Rejected, which is 0. Other results are
  // those given to EndModal and pass through unchanged.
  return result == QDialog::Rejected ? vcl::mrCancel : result;
}

void TQtWidgetSet::EndModal(vcl::THandle Handle, int Result) {
  // done hides the dialog and makes exec in ShowModal return Result. The widget stays until
  // DestroyHandle, so the form can be shown again.
  if (auto* dialog = qobject_cast<QDialog*>(Widget(Handle)))
    dialog->done(Result);
}

} // namespace vclqt
