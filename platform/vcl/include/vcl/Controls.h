// Controls: components with bounds, a parent and (for windowed controls) children. There is no
// screen on this platform's servers and tests, so a control keeps its geometry and state and
// draws nothing; the painting and window operations are hooks a descendant may fill in.
#pragma once

#include "vcl_export.h"

#include "vcl/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

struct TPoint {
  int X = 0; // horizontal, pixels to the right of the origin
  int Y = 0; // vertical, pixels below the origin
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0; // edges; Right and Bottom exclusive
};

using THandle = std::uintptr_t; // a window or device-context handle; 0 for none

enum class TDragMode { dmManual, dmAutomatic };

struct TMessage {
  unsigned Msg = 0; // the message identifier
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0; // what the handler answers
};

struct TCreateParams {
  std::string Caption; // the window text
  unsigned Style = 0;  // window style bits
  int X = 0, Y = 0, Width = 0, Height = 0;
};

struct TAlignInfo {
  int ControlIndex = 0; // the position of the control being aligned
};

class TBasicAction;
class TDragImageList;
class TWinControl;

class QV_VCL_EXPORT TControl : public TComponent {
  QV_CLASS(TControl)
public:
  explicit TControl(TComponent* Owner);
  // Leaves its parent's list of controls.
  ~TControl() override;

  TWinControl* Parent() const noexcept { return Parent_; }
  int Left() const noexcept { return Left_; }
  int Top() const noexcept { return Top_; }
  int Width() const noexcept { return Width_; }
  int Height() const noexcept { return Height_; }
  bool Visible() const noexcept { return Visible_; }
  void SetVisible(bool Value) { Visible_ = Value; }
  const std::string& Caption() const noexcept { return Caption_; }
  void SetCaption(const std::string& Value) { Caption_ = Value; }
  bool Enabled() { return GetEnabled(); }

  // Virtual operations in slot order, after TComponent's.
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  virtual TBasicAction* GetAction();
  virtual TPoint GetClientOrigin();
  virtual TRect GetClientRect();
  virtual THandle GetDeviceContext(THandle& WindowHandle);
  virtual TDragImageList* GetDragImages();
  virtual bool GetEnabled();
  virtual bool GetFloating();
  virtual rtl::TClassRef GetFloatingDockSiteClass();
  virtual void SetAutoSize(bool Value);
  virtual void SetDragMode(TDragMode Value);
  virtual void SetEnabled(bool Value);
  // Moves the control into NewParent's list of controls (null: into none). Raises
  // EComponentError when NewParent is the control itself or lies inside it.
  virtual void SetParent(TWinControl* NewParent);
  virtual void SetParentBiDiMode(bool Value);
  virtual void SetBiDiMode(int Value);
  virtual void WndProc(TMessage& Message);
  virtual void InitiateAction();
  virtual void Invalidate();
  virtual void Repaint();
  // Sets the bounds; a negative width or height becomes 0.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  virtual void Update();

protected:
  bool AutoSize_ = false; // the control sizes itself to its content

private:
  friend class TWinControl;
  TWinControl* Parent_ = nullptr; // the windowed control that shows this one; not an owner
  int Left_ = 0, Top_ = 0, Width_ = 0, Height_ = 0;
  bool Visible_ = true;
  bool Enabled_ = true;
  TDragMode DragMode_ = TDragMode::dmManual;
  std::string Caption_;
};

class QV_VCL_EXPORT TWinControl : public TControl {
  QV_CLASS(TWinControl)
public:
  explicit TWinControl(TComponent* Owner);
  // Its child controls stay alive (their owner destroys them) but lose their parent.
  ~TWinControl() override;

  int ControlCount() const noexcept { return static_cast<int>(Controls_.size()); }
  // The child control at Index; raises rtl::EListError outside [0, ControlCount).
  TControl* Controls(int Index) const;
  bool Focused() const noexcept { return Focused_; }

  // Virtual operations in slot order, after TControl's.
  virtual void AdjustClientRect(TRect& Rect);
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void CreateHandle();
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void CreateWnd();
  virtual bool CustomAlignInsertBefore(TControl* C1, TControl* C2);
  virtual void CustomAlignPosition(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth,
                                   int& NewHeight, TRect& AlignRect, TAlignInfo& AlignInfo);
  virtual void DestroyWindowHandle();
  virtual void DestroyWnd();
  virtual TRect GetControlExtents();
  virtual void PaintWindow(THandle DC);
  virtual void SetParentBackground(bool Value);
  virtual void ShowControl(TControl* AControl);
  virtual void SetFocus();

private:
  friend class TControl;
  std::vector<TControl*> Controls_; // shown inside this control, in z-order; not owned
  bool Focused_ = false;
  bool ParentBackground_ = true;
};

class QV_VCL_EXPORT TCustomControl : public TWinControl {
  QV_CLASS(TCustomControl)
public:
  explicit TCustomControl(TComponent* Owner);
  ~TCustomControl() override;

  // Virtual operation after TWinControl's: draws the control's face.
  virtual void Paint();
};

} // namespace vcl
