// An OwnWindow's X input events as FormWindow deliveries: keys through the
// keyboard map, buttons, the wheel (buttons 4 and 5, a notch a press),
// pointer motion. The rules of what reaches the form are FormWindow's.
#include <X11/Xlib.h>

#include "platform/x11/connection.h"
#include "platform/x11/keyboard_map.h"
#include "platform/x11/own_window.h"
#include "platform/x11/statusbar_view.h"

namespace platform {
namespace {

TShiftState ShiftFromX(unsigned int state) {
  TShiftState s = 0;
  if (state & ShiftMask) s |= ssShift;
  if (state & Mod1Mask) s |= ssAlt;
  if (state & ControlMask) s |= ssCtrl;
  if (state & Button1Mask) s |= ssLeft;
  if (state & Button2Mask) s |= ssMiddle;
  if (state & Button3Mask) s |= ssRight;
  return s;
}

bool IsWheel(const XButtonEvent& e) { return e.button == Button4 || e.button == Button5; }

TMouseButton ButtonFromX(unsigned int button) {
  return button == Button1 ? mbLeft : button == Button2 ? mbMiddle : mbRight;
}

// Delivers a button event at (x, y) of the form's client area; false when
// the event stays with the status bar (`area`).
bool DeliverButtonEvent(FormWindow& window, const XButtonEvent& e, bool press, int x, int y,
                        FormWindow::Area area) {
  const TShiftState shift = ShiftFromX(e.state);
  if (IsWheel(e)) {
    // A press a notch; the release says nothing more.
    if (press) window.DeliverWheel(e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA, shift, x, y);
    return true;
  }
  if (e.button < Button1 || e.button > Button3) return true;
  return window.DeliverButton(ButtonFromX(e.button), press, shift, x, y, area);
}

}  // namespace

bool OwnWindow::HandleInput(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
      DeliverKey(KeyboardOf(Server().display).VirtualKey(event.xkey), ShiftFromX(event.xkey.state));
      return true;
    case ButtonPress:
    case ButtonRelease:
      DeliverButtonEvent(*this, event.xbutton, event.type == ButtonPress, event.xbutton.x,
                         event.xbutton.y, Area::kClient);
      return true;
    case MotionNotify:
      DeliverMotion(ShiftFromX(event.xmotion.state), event.xmotion.x, event.xmotion.y);
      return true;
    default:
      return false;
  }
}

void OwnWindow::HandleStatusBarEvent(const XEvent& event) {
  if (event.type == ButtonPress || event.type == ButtonRelease) {
    // In the form's client coordinates: the bar sits at the bottom of it.
    XWindowAttributes attrs;
    int top = 0;
    if (XGetWindowAttributes(Server().display, statusBar_->window(), &attrs)) top = attrs.y;
    if (DeliverButtonEvent(*this, event.xbutton, event.type == ButtonPress, event.xbutton.x,
                           event.xbutton.y + top, Area::kStatusBar)) {
      return;
    }
  }
  statusBar_->HandleEvent(event);
}

}  // namespace platform
