// Forms: top-level windows and their modal runs.
#include <quorvel/vcl/Forms.h>

#include <quorvel/vcl/WidgetSet.h>

namespace vcl {

// Runs a form modally through the installed widget set and settles its result: ShowModal marks the
// run, SetModalResult ends it while the mark is set, and GetParentForm lets a control find the
// form around it.
QV_DEFINE_COMPONENT(TCustomForm, TWinControl)

TCustomForm::TCustomForm(TComponent* Owner) : TWinControl(Owner) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() = default;

int TCustomForm::ShowModal() {
  ModalResult_ = mrNone;
  if (WidgetSet() == nullptr)
    return mrCancel;
  const THandle handle = Handle();
  Modal_ = true;
  const int result = WidgetSet()->ShowModal(handle);
  Modal_ = false;
  // A value set through SetModalResult wins over the widget set's. With neither, the run counts as
  // cancelled, so a caller does not get mrNone back.
  if (ModalResult_ == mrNone)
    ModalResult_ = result == mrNone ? mrCancel : result;
  return ModalResult_;
}

void TCustomForm::SetModalResult(int Value) {
  ModalResult_ = Value;
  if (Modal_ && Value != mrNone && HandleAllocated())
    WidgetSet()->EndModal(Handle(), Value);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = TWindowClass::wcForm;
}

TCustomForm* GetParentForm(TControl* Control) noexcept {
  for (TControl* c = Control; c != nullptr; c = c->Parent())
    if (auto* form = rtl::DynCast<TCustomForm>(c))
      return form;
  return nullptr;
}

} // namespace vcl
