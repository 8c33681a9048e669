// The widget-set seam: how a windowed control gets a real window. A program that wants faces
// installs one widget set (SetWidgetSet); a windowed control then asks it for a window handle
// when the control is first shown and keeps the window's bounds, visibility, text, enabled
// state and focus in step with its own. The widget set draws and sends back what the user did
// as messages to the control's WndProc. Without a widget set every control stays headless:
// Handle() answers 0, and geometry and state live in the control alone.
//
// Handles are the widget set's own values; the controls only keep them and hand them back. All
// of it runs on the thread that drives the user interface.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/vcl/Controls.h>

#include <string>

namespace vcl {

// Messages a widget set sends to a control's WndProc. Key codes are those below.
inline constexpr unsigned QM_KEYDOWN = 0x0100;     // WParam: key code; Result 1: handled
inline constexpr unsigned QM_TEXTCHANGED = 0x0300; // the user changed the window's text
inline constexpr unsigned QM_CLICK = 0x0301;       // the user pressed the control (a button)
inline constexpr unsigned QM_PAINT = 0x000F;       // the window is being drawn

inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;

// Modal results: what a modal form answers.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// The interface a widget set implements. Each call gets a handle that CreateHandle answered and
// DestroyHandle has not yet taken back.
class QV_VCL_EXPORT TWidgetSet {
public:
  virtual ~TWidgetSet();

  // Makes the window of Control as Params describe it (its class, text, bounds), inside the
  // window Parent (0: a top-level window), hidden. Answers a handle that is not 0; raises
  // rtl::Exception when it cannot. Control outlives the handle.
  virtual THandle CreateHandle(TWinControl& Control, const TCreateParams& Params,
                               THandle Parent) = 0;
  // Destroys the window. The windows inside it are destroyed first by their own controls.
  virtual void DestroyHandle(THandle Handle) noexcept = 0;
  virtual void SetBounds(THandle Handle, const TRect& Bounds) = 0;
  virtual void SetVisible(THandle Handle, bool Visible) = 0;
  virtual void SetEnabled(THandle Handle, bool Enabled) = 0;
  // The window's text: a caption, a label's or an edit box's text. SetText sends no
  // QM_TEXTCHANGED back.
  virtual void SetText(THandle Handle, const std::string& Text) = 0;
  virtual std::string GetText(THandle Handle) = 0;
  virtual void SetFocus(THandle Handle) = 0;
  // Schedules a repaint of the window.
  virtual void Invalidate(THandle Handle) = 0;
  // Shows the top-level window Handle modally and answers the result given to EndModal.
  virtual int ShowModal(THandle Handle) = 0;
  // Ends the modal run of Handle with Result; nothing when it does not run modally.
  virtual void EndModal(THandle Handle, int Result) = 0;
};

// The widget set in use, or null (headless). Not owned.
QV_VCL_EXPORT TWidgetSet* WidgetSet() noexcept;
// Installs Value (null: none). Controls that already have handles must be gone, or be given
// none, before the widget set changes.
QV_VCL_EXPORT void SetWidgetSet(TWidgetSet* Value) noexcept;

} // namespace vcl
