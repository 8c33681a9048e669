// Forms: top-level windowed controls. A form is hidden until shown; ShowModal runs it until a
// button (or the program) gives it a modal result. Without a widget set a form cannot be shown:
// ShowModal answers mrCancel at once, as if the user had closed it.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/vcl/Controls.h>

namespace vcl {

// A form: a top-level window that holds controls.
class QV_VCL_EXPORT TCustomForm : public TWinControl {
  QV_CLASS(TCustomForm)
public:
  // A hidden form of 320 by 240 pixels.
  explicit TCustomForm(TComponent* Owner);
  ~TCustomForm() override;

  // Shows the form modally and answers its modal result (mrCancel when it was closed without
  // one, or when there is no widget set). The result is reset before the run.
  int ShowModal();
  int ModalResult() const noexcept { return ModalResult_; }
  // Sets the modal result; a result other than mrNone ends a modal run.
  void SetModalResult(int Value);

  void CreateParams(TCreateParams& Params) override;

private:
  int ModalResult_ = 0; // mrNone while the form runs
  bool Modal_ = false;  // ShowModal is running
};

// The form that Control stands on (Control itself when it is one), or null.
QV_VCL_EXPORT TCustomForm* GetParentForm(TControl* Control) noexcept;

} // namespace vcl
