// Controls without a screen: geometry, parent and child lists, enabled and focus state. The
// window and painting hooks do nothing here.
#include "vcl/Controls.h"

#include "rtl/Exception.h"

#include <algorithm>

namespace vcl {

QV_DEFINE_COMPONENT(TControl, TComponent)
QV_DEFINE_COMPONENT(TWinControl, TControl)
QV_DEFINE_COMPONENT(TCustomControl, TWinControl)

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() {
  if (Parent_ != nullptr) {
    auto& siblings = Parent_->Controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

bool TControl::CanResize(int&, int&) {
  return true;
}
bool TControl::CanAutoSize(int&, int&) {
  return true;
}
void TControl::ConstrainedResize(int&, int&, int&, int&) {}
TBasicAction* TControl::GetAction() {
  return nullptr;
}
TPoint TControl::GetClientOrigin() {
  TPoint origin{Left_, Top_};
  if (Parent_ != nullptr) {
    const TPoint parent = Parent_->GetClientOrigin();
    origin.X += parent.X;
    origin.Y += parent.Y;
  }
  return origin;
}
TRect TControl::GetClientRect() {
  return TRect{0, 0, Width_, Height_};
}
THandle TControl::GetDeviceContext(THandle& WindowHandle) {
  WindowHandle = 0;
  return 0;
}
TDragImageList* TControl::GetDragImages() {
  return nullptr;
}
bool TControl::GetEnabled() {
  return Enabled_;
}
bool TControl::GetFloating() {
  return false;
}
rtl::TClassRef TControl::GetFloatingDockSiteClass() {
  return nullptr;
}
void TControl::SetAutoSize(bool Value) {
  AutoSize_ = Value;
}
void TControl::SetDragMode(TDragMode Value) {
  DragMode_ = Value;
}
void TControl::SetEnabled(bool Value) {
  Enabled_ = Value;
}

void TControl::SetParent(TWinControl* NewParent) {
  if (NewParent == Parent_)
    return;
  for (const TControl* c = NewParent; c != nullptr; c = c->Parent_)
    if (c == this)
      throw EComponentError("control '" + Name() + "' cannot be placed inside itself");
  if (Parent_ != nullptr) {
    auto& siblings = Parent_->Controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  Parent_ = NewParent;
  if (Parent_ != nullptr)
    Parent_->Controls_.push_back(this);
}

void TControl::SetParentBiDiMode(bool) {}
void TControl::SetBiDiMode(int) {}
void TControl::WndProc(TMessage& Message) {
  Message.Result = 0;
}
void TControl::InitiateAction() {}
void TControl::Invalidate() {}
void TControl::Repaint() {}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  int width = std::max(AWidth, 0);
  int height = std::max(AHeight, 0);
  if (!CanResize(width, height))
    return;
  Left_ = ALeft;
  Top_ = ATop;
  Width_ = width;
  Height_ = height;
}

void TControl::Update() {}

TWinControl::TWinControl(TComponent* Owner) : TControl(Owner) {}

TWinControl::~TWinControl() {
  for (TControl* child : Controls_)
    child->Parent_ = nullptr;
}

TControl* TWinControl::Controls(int Index) const {
  rtl::CheckListIndex(Index, ControlCount(), "Controls");
  return Controls_[static_cast<size_t>(Index)];
}

void TWinControl::AdjustClientRect(TRect&) {}
void TWinControl::AlignControls(TControl*, TRect&) {}
void TWinControl::CreateHandle() {}
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Caption();
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
}
void TWinControl::CreateWindowHandle(const TCreateParams&) {}
void TWinControl::CreateWnd() {}
bool TWinControl::CustomAlignInsertBefore(TControl*, TControl*) {
  return false;
}
void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&, TRect&, TAlignInfo&) {}
void TWinControl::DestroyWindowHandle() {}
void TWinControl::DestroyWnd() {}
TRect TWinControl::GetControlExtents() {
  TRect extents{};
  bool first = true;
  for (TControl* c : Controls_) {
    const TRect r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (first) {
      extents = r;
      first = false;
      continue;
    }
    extents.Left = std::min(extents.Left, r.Left);
    extents.Top = std::min(extents.Top, r.Top);
    extents.Right = std::max(extents.Right, r.Right);
    extents.Bottom = std::max(extents.Bottom, r.Bottom);
  }
  return extents;
}
void TWinControl::PaintWindow(THandle) {}
void TWinControl::SetParentBackground(bool Value) {
  ParentBackground_ = Value;
}
void TWinControl::ShowControl(TControl* AControl) {
  if (AControl != nullptr)
    AControl->SetVisible(true);
}
void TWinControl::SetFocus() {
  Focused_ = GetEnabled() && Visible();
}

TCustomControl::TCustomControl(TComponent* Owner) : TWinControl(Owner) {}
TCustomControl::~TCustomControl() = default;
void TCustomControl::Paint() {}

} // namespace vcl
