// Controls: geometry, parent and child lists, enabled and focus state, and the window a
// windowed control gets from the widget set when one is installed.
#include <quorvel/vcl/Controls.h>

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/vcl/WidgetSet.h>

#include <algorithm>

namespace vcl {

// Keeps geometry, state and parent links in the controls' own fields and mirrors them into
// widget-set windows where these exist. A window is made on demand: HandleNeeded sees to the
// parent's window first, then CreateWnd collects the parameters, makes the window and goes on to
// the visible windowed children. DestroyWnd takes windows down in the opposite order. A Handle_ of
// 0 means there is no window, and changes then stay in the fields until CreateWnd reads them.
QV_DEFINE_COMPONENT(TControl, TComponent)
QV_DEFINE_COMPONENT(TWinControl, TControl)
QV_DEFINE_COMPONENT(TCustomControl, TWinControl)

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() {
  // Parent_ is already null when the parent was destroyed first, so its list is not touched then.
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
// Adds up positions along the parent chain: a control at (10, 20) inside a parentless one at (100,
// 50) answers (110, 70).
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
  // Walks up from the new parent before any link changes, so a refusal leaves both child lists as
  // they were. A loop of parents would keep GetClientOrigin from ever ending.
  for (const TControl* c = NewParent; c != nullptr; c = c->Parent_)
    if (c == this)
      throw EComponentError("control " + rtl::Quoted(Name()) + " cannot be placed inside itself");
  if (Parent_ != nullptr) {
    auto& siblings = Parent_->Controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  Parent_ = NewParent;
  if (Parent_ != nullptr)
    Parent_->Controls_.push_back(this);
}

void TControl::SetVisible(bool Value) {
  // Stored before the call below, because VisibleChanged reads Visible() to decide what to do.
  Visible_ = Value;
  if (auto* windowed = rtl::DynCast<TWinControl>(this))
    windowed->VisibleChanged();
}

void TControl::SetCaption(const std::string& Value) {
  Caption_ = Value;
  if (auto* windowed = rtl::DynCast<TWinControl>(this))
    windowed->CaptionChanged();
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
  // CanResize gets references, so an override may adjust the size that is stored; answering false
  // refuses the new position as well.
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
  if (Handle_ != 0)
    TWinControl::DestroyWnd();
  // Children are detached, not deleted. Those this control also owns are destroyed later, in
  // ~TComponent, when Controls_ no longer exists; the null Parent_ keeps their destructors away
  // from it.
  for (TControl* child : Controls_)
    child->Parent_ = nullptr;
}

TControl* TWinControl::Controls(int Index) const {
  rtl::CheckListIndex(Index, ControlCount(), "Controls");
  return Controls_[static_cast<size_t>(Index)];
}

THandle TWinControl::Handle() {
  HandleNeeded();
  return Handle_;
}

void TWinControl::HandleNeeded() {
  if (Handle_ != 0 || WidgetSet() == nullptr)
    return;
  if (Parent() != nullptr && !Parent()->HandleAllocated()) {
    Parent()->HandleNeeded(); // makes the windows of its visible children, this one among them
    // A visible child got its window during the parent's CreateWnd; a hidden one was passed over
    // there and is made below.
    if (Handle_ != 0)
      return;
  }
  CreateHandle();
}

void TWinControl::VisibleChanged() {
  if (WidgetSet() == nullptr)
    return;
  // A child whose parent has no window yet waits: the parent's CreateWnd will make it.
  if (Handle_ == 0 && Visible() && (Parent() == nullptr || Parent()->HandleAllocated())) {
    HandleNeeded(); // a child window is shown as it is made
    // CreateWnd has already shown a child's window, but leaves a top-level one hidden, so that one
    // goes on to SetVisible.
    if (Parent() != nullptr)
      return;
  }
  if (Handle_ != 0)
    WidgetSet()->SetVisible(Handle_, Visible());
}

void TWinControl::CaptionChanged() {
  if (Handle_ != 0)
    WidgetSet()->SetText(Handle_, Caption());
}

void TWinControl::CaptionFromWindow(const std::string& Text) {
  // Writes the field directly, since SetCaption would send the text back to the window it came
  // from.
  Caption_ = Text;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Reads the stored values back because the base may have changed or refused the request. If
  // CanResize agrees, (10, 20, 100, -5) gives the window the rectangle 10, 20, 110, 20.
  if (Handle_ != 0)
    WidgetSet()->SetBounds(Handle_, TRect{Left(), Top(), Left() + Width(), Top() + Height()});
}

void TWinControl::SetEnabled(bool Value) {
  TControl::SetEnabled(Value);
  if (Handle_ != 0)
    WidgetSet()->SetEnabled(Handle_, Value);
}

// A window lives inside its parent's window: moving the control takes its window down, and the
// new parent's window (when it has one) makes it again.
void TWinControl::SetParent(TWinControl* NewParent) {
  // Without this exit, setting the same parent again would destroy the window and make a new one.
  if (NewParent == Parent())
    return;
  if (Handle_ != 0)
    DestroyWnd();
  TControl::SetParent(NewParent);
  if (Visible() && NewParent != nullptr && NewParent->HandleAllocated())
    HandleNeeded();
}

void TWinControl::Invalidate() {
  if (Handle_ != 0)
    WidgetSet()->Invalidate(Handle_);
}

void TWinControl::AdjustClientRect(TRect&) {}
void TWinControl::AlignControls(TControl*, TRect&) {}
void TWinControl::CreateHandle() {
  if (Handle_ == 0)
    CreateWnd();
}
// Fills in caption and bounds; an override calls this first and then adds its own, as TCustomForm
// does with its window class.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Caption();
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
}
void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  Handle_ = WidgetSet()->CreateHandle(*this, Params, Parent() != nullptr ? Parent()->Handle_ : 0);
}
// The window, then the windows of the visible windowed children inside it; a child window is
// shown with its parent, a top-level window only when asked to.
void TWinControl::CreateWnd() {
  if (WidgetSet() == nullptr)
    return;
  TCreateParams params;
  CreateParams(params);
  // Must come before the loop over the children, which need this Handle_ as the parent of their
  // own windows.
  CreateWindowHandle(params);
  WidgetSet()->SetEnabled(Handle_, GetEnabled());
  for (TControl* child : Controls_) {
    auto* windowed = rtl::DynCast<TWinControl>(child);
    if (windowed != nullptr && windowed->Visible())
      windowed->HandleNeeded();
  }
  if (Parent() != nullptr && Visible())
    WidgetSet()->SetVisible(Handle_, true);
}
bool TWinControl::CustomAlignInsertBefore(TControl*, TControl*) {
  return false;
}
void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&, TRect&, TAlignInfo&) {}
void TWinControl::DestroyWindowHandle() {
  WidgetSet()->DestroyHandle(Handle_);
  Handle_ = 0;
}
// The children's windows go first, so that none is left inside a window that is gone.
void TWinControl::DestroyWnd() {
  // Ends the recursion quietly for children that never got a window. The child lists stay as they
  // are, so CreateWnd can build everything again.
  if (Handle_ == 0)
    return;
  for (TControl* child : Controls_)
    if (auto* windowed = rtl::DynCast<TWinControl>(child))
      windowed->DestroyWnd();
  DestroyWindowHandle();
}
TRect TWinControl::GetControlExtents() {
  TRect extents{};
  bool first = true;
  for (TControl* c : Controls_) {
    const TRect r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    // The first child sets the starting rectangle, so the zero one does not stretch the result to
    // the origin. Children at 10, 10, 50, 30 and 40, 5, 90, 25 give 10, 5, 90, 30; no children
    // give all zeros.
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
  // Asking for focus on a disabled or hidden control clears the flag and leaves the window alone.
  Focused_ = GetEnabled() && Visible();
  if (Focused_ && Handle_ != 0)
    WidgetSet()->SetFocus(Handle_);
}

TCustomControl::TCustomControl(TComponent* Owner) : TWinControl(Owner) {}
TCustomControl::~TCustomControl() = default;
void TCustomControl::WndProc(TMessage& Message) {
  if (Message.Msg == QM_PAINT) {
    Paint();
    Message.Result = 1;
    // Returns without the inherited handler, as TControl's would set Result back to 0.
    return;
  }
  TWinControl::WndProc(Message);
}
void TCustomControl::Paint() {}

} // namespace vcl
