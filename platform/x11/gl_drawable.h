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
//
// A window another client made (a screen-saver host's) is sized by that
// client, whenever it likes: a ConfigureNotify tells a size the window had,
// not the one the server gives the driver when it next asks, so choosing
// between the window and the child by the last event handled may hand GL a
// window that has meanwhile grown past what it draws (a host toggling
// between a small and a huge size did that). GL therefore always draws into
// a child of such a window: a window this client alone sizes, never larger
// than GL draws, however the host's window changes and in whatever order its
// events come. At sizes GL draws, the child covers the window exactly, so
// the picture is the same as drawn into the window itself.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace platform {

class GlDrawable {
 public:
  GlDrawable() = default;
  GlDrawable(const GlDrawable&) = delete;
  GlDrawable& operator=(const GlDrawable&) = delete;

  // When GL draws into a child of the window rather than the window itself.
  enum class Child {
    // Never: the root, where a child would be a new window on the desktop;
    // Fits() then tells whether GL can draw into it.
    kNever,
    // When the window is larger than GL draws: the program's own windows,
    // whose size the program asks for and learns of before it draws.
    kWhenOversized,
    // Always: a window another client made and sizes.
    kAlways,
  };

  // Follows `window`, of `width` x `height` pixels, instead of any earlier
  // one.
  void Attach(::Display* display, Window window, int width, int height,
              Child child = Child::kWhenOversized);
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

  // A VisibilityNotify of the window or the child (`state`, Xlib's
  // Visibility* value); others are ignored.
  void NoteVisibility(Window w, int state);
  // Whether what GL draws into can be seen: not fully obscured, as far as
  // the server has told. A window no VisibilityNotify has come for yet (the
  // root never gets one) counts as seen.
  bool Seen() const { return child_ != None ? childSeen_ : windowSeen_; }

  // Paints the window around the child black; for exposures of the window.
  // Nothing where the child covers the window.
  void PaintMargins();

 private:
  bool Oversized() const;
  // Whether GL draws into the child at the window's present size.
  bool UsesChild() const;
  // Creates the child, 1 x 1 and unmapped, where there is none yet.
  void CreateChild(int x, int y, int width, int height);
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
  Child childPolicy_ = Child::kWhenOversized;
  bool childMapped_ = false;
  bool windowSeen_ = true, childSeen_ = true;  // see Seen()
  int width_ = 0, height_ = 0;
  int maxWidth_ = 0, maxHeight_ = 0;
  GLXContext context_ = nullptr;  // the context last made current here
  GC gc_ = nullptr;               // for the margins
};

}  // namespace platform
