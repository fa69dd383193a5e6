#include "platform/x11/gl_drawable.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/x11/connection.h"
#include "platform/x11/screens.h"

namespace platform {

void GlDrawable::Attach(::Display* display, Window window, int width, int height, Child child) {
  Detach();
  display_ = display;
  window_ = window;
  width_ = width;
  height_ = height;
  childPolicy_ = child;
  windowSeen_ = true;
}

void GlDrawable::Detach() {
  if (display_ != nullptr) {
    // The window may be gone already, and the child with it.
    if (child_ != None) TrapXErrors([&] { XDestroyWindow(display_, child_); });
    if (gc_ != nullptr) XFreeGC(display_, gc_);
  }
  window_ = None;
  child_ = None;
  childMapped_ = false;
  childSeen_ = true;
  gc_ = nullptr;
  context_ = nullptr;
}

bool GlDrawable::Oversized() const {
  return maxWidth_ > 0 && (width_ > maxWidth_ || height_ > maxHeight_);
}

bool GlDrawable::UsesChild() const {
  switch (childPolicy_) {
    case Child::kNever:
      return false;
    case Child::kWhenOversized:
      return Oversized();
    case Child::kAlways:
      return true;
  }
  return false;
}

bool GlDrawable::Fits() const { return childPolicy_ != Child::kNever || !Oversized(); }

void GlDrawable::CreateChild(int x, int y, int width, int height) {
  if (child_ != None) return;
  TrapXErrors([&] {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0;
    attrs.event_mask = ExposureMask | VisibilityChangeMask;
    child_ = XCreateWindow(display_, window_, x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWEventMask, &attrs);
  });
}

bool GlDrawable::MakeCurrent(GLXContext context) {
  if (window_ == None || context == nullptr) return false;
  context_ = context;
  if (maxWidth_ == 0) {
    // A window of the program's own no larger than the screen is one the
    // driver draws into on this display; a larger one is not handed to GL
    // before GL's limit is known, which a stand-in child tells, unmapped and
    // 1 x 1. Where GL always draws into the child, the stand-in is that
    // child, sized and mapped once the limit is known.
    const Rect screen = RootRect(display_, DefaultScreen(display_));
    const bool standIn =
        childPolicy_ == Child::kAlways || (childPolicy_ == Child::kWhenOversized &&
                                           (width_ > screen.width || height_ > screen.height));
    if (standIn) CreateChild(0, 0, 1, 1);
    if (!MakeCurrentOn(drawable())) return false;
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    // A context that answers nothing sensible leaves the window as it is.
    maxWidth_ = dims[0] > 0 ? dims[0] : 1 << 30;
    maxHeight_ = dims[1] > 0 ? dims[1] : 1 << 30;
    return Fit();
  }
  if (UsesChild()) PlaceChild();
  return MakeCurrentOn(drawable());
}

bool GlDrawable::MakeCurrentOn(Window target) {
  Bool made = False;
  const int error = TrapXErrors([&] { made = glXMakeCurrent(display_, target, context_); });
  return made && error == 0;
}

bool GlDrawable::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  return Fit();
}

bool GlDrawable::Fit() {
  if (window_ == None || maxWidth_ == 0) return true;
  const bool useChild = UsesChild();
  if (useChild) PlaceChild();
  bool made = true;
  // Moved to the new drawable before the old one goes. A window the owner
  // may not draw into (!Fits()) keeps the context as it is: the owner stops.
  const Window target = useChild ? child_ : window_;
  if (Fits() && context_ != nullptr && glXGetCurrentContext() == context_ &&
      glXGetCurrentDrawable() != target) {
    made = MakeCurrentOn(target);
  }
  if (!useChild && child_ != None) {
    TrapXErrors([&] { XDestroyWindow(display_, child_); });
    child_ = None;
    childMapped_ = false;
    childSeen_ = true;
  }
  return made;
}

void GlDrawable::PlaceChild() {
  const int w = std::min(width_, maxWidth_);
  const int h = std::min(height_, maxHeight_);
  const int x = (width_ - w) / 2;
  const int y = (height_ - h) / 2;
  CreateChild(x, y, w, h);
  TrapXErrors([&] {
    XMoveResizeWindow(display_, child_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // Below the window's other children (the status bar, or a host's own).
    XLowerWindow(display_, child_);
    if (!childMapped_) XMapWindow(display_, child_);
  });
  childMapped_ = true;
  PaintMargins();
}

void GlDrawable::NoteVisibility(Window w, int state) {
  const bool seen = state != VisibilityFullyObscured;
  if (w == None) return;
  if (w == child_) childSeen_ = seen;
  if (w == window_) windowSeen_ = seen;
}

void GlDrawable::PaintMargins() {
  if (child_ == None || !childMapped_) return;
  const int w = std::min(width_, maxWidth_);
  const int h = std::min(height_, maxHeight_);
  if (w == width_ && h == height_) return;
  const int x = (width_ - w) / 2;
  const int y = (height_ - h) / 2;
  // Above, below, left and right of the child.
  XRectangle margins[4] = {
      {0, 0, static_cast<unsigned short>(width_), static_cast<unsigned short>(y)},
      {0, static_cast<short>(y + h), static_cast<unsigned short>(width_),
       static_cast<unsigned short>(height_ - y - h)},
      {0, static_cast<short>(y), static_cast<unsigned short>(x), static_cast<unsigned short>(h)},
      {static_cast<short>(x + w), static_cast<short>(y),
       static_cast<unsigned short>(width_ - x - w), static_cast<unsigned short>(h)},
  };
  TrapXErrors([&] {
    if (gc_ == nullptr) {
      XGCValues values{};
      values.foreground = 0;
      gc_ = XCreateGC(display_, window_, GCForeground, &values);
    }
    XFillRectangles(display_, window_, gc_, margins, 4);
  });
}

}  // namespace platform
