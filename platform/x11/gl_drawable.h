// What OpenGL draws into for a window of any size.
//
// GL draws into viewports no larger than GL_MAX_VIEWPORT_DIMS, and a driver
// gives a window it draws into buffers of the window's size, whether or not
// it can hold them: llvmpipe counts a buffer's bytes in 32 bits, rounded up
// to its 64-pixel tiles, so a window of 32705 x 32705 pixels or more wraps
// that count to 0, and its rasteriser then writes far beyond the buffer. So
// GL never draws into a window larger than its largest viewport: such a
// window gets a child window of that largest size, centred in it, for GL to
// draw into, and the rest of the window is painted black, the picture's
// background. The child has the window's visual, no cursor of its own and
// selects no input, so keys, buttons and the pointer's shape over it remain
// the window's.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace platform {

class GlDrawable {
 public:
  GlDrawable() = default;
  GlDrawable(const GlDrawable&) = delete;
  GlDrawable& operator=(const GlDrawable&) = delete;

  // Follows `window`, of `width` x `height` pixels, instead of any earlier
  // one. `childAllowed` false: the window may get no child (the root, where
  // a child would be a new window on the desktop); Fits() then tells
  // whether GL can draw into it.
  void Attach(::Display* display, Window window, int width, int height, bool childAllowed = true);
  // Destroys the child, if there is one, and forgets the window. Its owner
  // calls it before the display closes.
  void Detach();

  // Makes `context` current on what GL draws into. The first time, GL's
  // largest viewport is read, on a 1 x 1 unmapped child first when the
  // window is larger than the screen. False when GLX refuses.
  bool MakeCurrent(GLXContext context);
  // The window has a new size: the child follows it. When the context is
  // current on a drawable that changes, it is made current on the new one.
  // False when GLX refuses that.
  bool Resize(int width, int height);

  Window window() const { return window_; }
  Window drawable() const { return child_ != None ? child_ : window_; }
  bool IsChild(Window w) const { return w != None && w == child_; }
  // Whether GL can draw into the window (as it is, or through a child).
  bool Fits() const;
  // GL's largest viewport, 0 x 0 until a context has been made current.
  int maxWidth() const { return maxWidth_; }
  int maxHeight() const { return maxHeight_; }

  // Paints the window around the child black; for exposures of the window.
  void PaintMargins();

 private:
  bool Oversized() const;
  bool MakeCurrentOn(Window target);
  // Creates, moves or removes the child for the window's size, and makes
  // the context current again where the drawable changed.
  bool Fit();
  // Creates the child, or moves it, at GL's largest size centred in the
  // window, and maps it.
  void PlaceChild();

  ::Display* display_ = nullptr;
  Window window_ = None;
  Window child_ = None;
  bool childAllowed_ = true;
  bool childMapped_ = false;
  int width_ = 0, height_ = 0;
  int maxWidth_ = 0, maxHeight_ = 0;
  GLXContext context_ = nullptr;  // the context last made current here
  GC gc_ = nullptr;               // for the margins
};

}  // namespace platform
