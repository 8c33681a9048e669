// Panels: plain windowed controls that group other controls under an optional caption.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/vcl/Controls.h>

namespace vcl {

// A panel: a windowed control that groups the controls inside it.
class QV_VCL_EXPORT TCustomPanel : public TCustomControl {
  QV_CLASS(TCustomPanel)
public:
  // A new panel is 185 by 41 pixels, like a panel dropped on a form.
  explicit TCustomPanel(TComponent* Owner);
  ~TCustomPanel() override;

  void Paint() override;
};

} // namespace vcl
