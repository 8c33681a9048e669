// Controls: components with bounds, a parent and (for windowed controls) children. A control
// keeps its geometry and state itself; a windowed control also gets a real window from the
// widget set (quorvel/vcl/WidgetSet.h) when one is installed, and stays headless when none is, as
// on this platform's servers and tests.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/vcl/Component.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// A point in pixels.
struct TPoint {
  int X = 0; // horizontal, pixels to the right of the origin
  int Y = 0; // vertical, pixels below the origin
};

// A rectangle in pixels.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0; // edges; Right and Bottom exclusive
};

using THandle = std::uintptr_t; // a window or device-context handle; 0 for none

enum class TDragMode { dmManual, dmAutomatic };

// A message sent to a control: its identifier and two parameters.
struct TMessage {
  unsigned Msg = 0; // the message identifier
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0; // what the handler answers
};

// The kind of window a windowed control asks the widget set for.
enum class TWindowClass { wcPanel, wcLabel, wcEdit, wcButton, wcForm };

// What a windowed control asks the widget set for when it makes its window.
struct TCreateParams {
  TWindowClass WindowClass = TWindowClass::wcPanel; // what kind of window
  std::string Caption;                              // the window text
  unsigned Style = 0;                               // window style bits
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// What a control's alignment is told about the control being aligned.
struct TAlignInfo {
  int ControlIndex = 0; // the position of the control being aligned
};

class TBasicAction;
class TDragImageList;
class TWinControl;

// A visual component: a position and size within its parent, a caption, visibility and
// whether it is enabled.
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
  // A windowed control shown inside a parent with a window gets its own window here.
  void SetVisible(bool Value);
  const std::string& Caption() const noexcept { return Caption_; }
  void SetCaption(const std::string& Value);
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

// A control with a window of its own, which shows the controls inside it.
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
  // The window handle, made through the widget set first (HandleNeeded); 0 when no widget set
  // is installed.
  THandle Handle();
  bool HandleAllocated() const noexcept { return Handle_ != 0; }
  // Makes the control's window (its parent's first) when a widget set is installed and it has
  // none yet; nothing otherwise.
  void HandleNeeded();

  // The window follows these when the control has one.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetEnabled(bool Value) override;
  void SetParent(TWinControl* NewParent) override;
  void Invalidate() override;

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

protected:
  // Keeps Text as the control's caption without telling the window: the window changed it.
  void CaptionFromWindow(const std::string& Text);

private:
  friend class TControl;
  void VisibleChanged();
  void CaptionChanged();
  std::vector<TControl*> Controls_; // shown inside this control, in z-order; not owned
  THandle Handle_ = 0;              // the widget set's window; 0 for none
  bool Focused_ = false;
  bool ParentBackground_ = true;
};

// A windowed control that draws its own face (Paint).
class QV_VCL_EXPORT TCustomControl : public TWinControl {
  QV_CLASS(TCustomControl)
public:
  explicit TCustomControl(TComponent* Owner);
  ~TCustomControl() override;

  // Draws the face (Paint) when the widget set paints the window.
  void WndProc(TMessage& Message) override;

  // Virtual operation after TWinControl's: draws the control's face.
  virtual void Paint();
};

} // namespace vcl
