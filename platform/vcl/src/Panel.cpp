// The plain panel: a custom control with a default size.
#include <quorvel/vcl/Panel.h>

namespace vcl {

QV_DEFINE_COMPONENT(TCustomPanel, TCustomControl)

TCustomPanel::TCustomPanel(TComponent* Owner) : TCustomControl(Owner) {
  SetBounds(0, 0, 185, 41);
}

TCustomPanel::~TCustomPanel() = default;

void TCustomPanel::Paint() {}

} // namespace vcl
