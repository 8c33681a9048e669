// The widget set on Qt 6 Widgets. Each window class becomes one Qt widget: a panel a plain
// widget, a label a QLabel, an edit box a QLineEdit, a button a QPushButton, a form a QDialog.
// The widgets draw; what the user does goes back to the control as the seam's messages: a key
// pressed in an edit box (QM_KEYDOWN, before the box sees it; a control that handles it keeps
// it from the box), the text the user changed (QM_TEXTCHANGED, not for text the program sets),
// a button's click (QM_CLICK), a panel being painted (QM_PAINT).
//
// A QApplication must exist while handles do; the program makes it. A control's handler that
// raises does not unwind through Qt's event loop: the widget set catches it and hands its
// message to the error handler (by default written to the Qt log).
#pragma once

#include <quorvel/vcl-qt/Export.h>

#include <quorvel/vcl/WidgetSet.h>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vclqt {

// The widget set on Qt 6 Widgets: each windowed control's window is a Qt widget, as this file
// tells.
class QV_VCLQT_EXPORT TQtWidgetSet final : public vcl::TWidgetSet {
public:
  TQtWidgetSet();
  // Destroys the widgets still held; install another widget set (or none) first.
  ~TQtWidgetSet() override;

  // The widget of Handle, or null when the handle is not one of this widget set's or its
  // widget is gone (deleted with a Qt parent it was placed in).
  QWidget* Widget(vcl::THandle Handle) const noexcept;
  // Called with the message of an exception a control raised while handling a user's event.
  void SetErrorHandler(std::function<void(const std::string&)> Handler);
  // The window that a form made without a parent opens over (a modal find dialog over the
  // application's main window); null, the default: such a form is a window of its own. Not
  // owned; forgotten when it is deleted.
  void SetDialogParent(QWidget* Parent);
  QWidget* DialogParent() const noexcept;

  vcl::THandle CreateHandle(vcl::TWinControl& Control, const vcl::TCreateParams& Params,
                            vcl::THandle Parent) override;
  void DestroyHandle(vcl::THandle Handle) noexcept override;
  void SetBounds(vcl::THandle Handle, const vcl::TRect& Bounds) override;
  void SetVisible(vcl::THandle Handle, bool Visible) override;
  void SetEnabled(vcl::THandle Handle, bool Enabled) override;
  void SetText(vcl::THandle Handle, const std::string& Text) override;
  std::string GetText(vcl::THandle Handle) override;
  void SetFocus(vcl::THandle Handle) override;
  void Invalidate(vcl::THandle Handle) override;
  int ShowModal(vcl::THandle Handle) override;
  void EndModal(vcl::THandle Handle, int Result) override;

private:
  struct TState;
  std::unique_ptr<TState> State_; // the widgets by handle, and the error handler
};

} // namespace vclqt
