// The standard controls a face is made of: a label, an edit box and a push button. Each is a
// windowed control of its own window class; what the user does arrives from the widget set as
// messages and leaves as the control's events. Without a widget set they keep their text and
// state and nothing happens by itself; a program (or a test) may still call Click.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/vcl/Controls.h>

#include <functional>
#include <string>

namespace vcl {

// An event with no arguments.
using TNotifyEvent = std::function<void()>;
// A key pressed in a control; setting Key to 0 marks it handled.
using TKeyEvent = std::function<void(int& Key)>;

// A line of text beside other controls; its text is its caption.
class QV_VCL_EXPORT TLabel : public TWinControl {
  QV_CLASS(TLabel)
public:
  explicit TLabel(TComponent* Owner);
  ~TLabel() override;

  void CreateParams(TCreateParams& Params) override;
};

// A one-line edit box; its text is its caption.
class QV_VCL_EXPORT TEdit : public TWinControl {
  QV_CLASS(TEdit)
public:
  explicit TEdit(TComponent* Owner);
  ~TEdit() override;

  const std::string& Text() const noexcept { return Caption(); }
  // Sets the text as a program does: OnChange is not called.
  void SetText(const std::string& Value) { SetCaption(Value); }

  // Called after the user changed the text (QM_TEXTCHANGED), with Text already new.
  TNotifyEvent OnChange;
  // Called for each key the user presses in the box (QM_KEYDOWN).
  TKeyEvent OnKeyDown;

  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
};

// A push button. A click calls OnClick and, when the button has a modal result, ends the modal
// run of the form the button stands on with it.
class QV_VCL_EXPORT TButton : public TWinControl {
  QV_CLASS(TButton)
public:
  explicit TButton(TComponent* Owner);
  ~TButton() override;

  int ModalResult() const noexcept { return ModalResult_; }
  void SetModalResult(int Value) noexcept { ModalResult_ = Value; }
  // Presses the button, as the user does.
  void Click();

  TNotifyEvent OnClick;

  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

private:
  int ModalResult_ = 0; // mrNone: the button ends no modal run
};

} // namespace vcl
