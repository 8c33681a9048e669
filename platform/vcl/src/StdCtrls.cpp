// The standard controls: their window classes and what they do with the widget set's messages.
#include <quorvel/vcl/StdCtrls.h>

#include <quorvel/vcl/Forms.h>
#include <quorvel/vcl/WidgetSet.h>

namespace vcl {

// Binds three controls to their native window classes, set after the base has filled the creation
// parameters. Messages for the edit and the button enter through WndProc, which answers the ones
// it knows in Result and leaves the others to TWinControl. A click runs the button's handler first
// and may then end the modal run of the form around it.
QV_DEFINE_COMPONENT(TLabel, TWinControl)
QV_DEFINE_COMPONENT(TEdit, TWinControl)
QV_DEFINE_COMPONENT(TButton, TWinControl)

TLabel::TLabel(TComponent* Owner) : TWinControl(Owner) {
  SetBounds(0, 0, 65, 17);
}
TLabel::~TLabel() = default;

void TLabel::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = TWindowClass::wcLabel;
}

TEdit::TEdit(TComponent* Owner) : TWinControl(Owner) {
  SetBounds(0, 0, 121, 23);
}
TEdit::~TEdit() = default;

void TEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = TWindowClass::wcEdit;
}

void TEdit::WndProc(TMessage& Message) {
  if (Message.Msg == QM_TEXTCHANGED) {
    // The caption is refreshed before OnChange runs, so that a handler reads the new text.
    if (HandleAllocated())
      CaptionFromWindow(WidgetSet()->GetText(Handle()));
    if (OnChange)
      OnChange();
    Message.Result = 1;
    return;
  }
  if (Message.Msg == QM_KEYDOWN) {
    int key = static_cast<int>(Message.WParam);
    if (OnKeyDown)
      OnKeyDown(key);
    // Key is tested after the handler: one that sets it to 0 has consumed the key, and Result
    // becomes 1.
    Message.Result = key == 0 ? 1 : 0;
    return;
  }
  TWinControl::WndProc(Message);
}

TButton::TButton(TComponent* Owner) : TWinControl(Owner) {
  SetBounds(0, 0, 75, 25);
}
TButton::~TButton() = default;

void TButton::Click() {
  if (OnClick)
    OnClick();
  if (ModalResult_ == mrNone)
    return;
  if (TCustomForm* form = GetParentForm(this))
    form->SetModalResult(ModalResult_);
}

void TButton::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = TWindowClass::wcButton;
}

void TButton::WndProc(TMessage& Message) {
  if (Message.Msg == QM_CLICK) {
    Click();
    Message.Result = 1;
    return;
  }
  TWinControl::WndProc(Message);
}

} // namespace vcl
