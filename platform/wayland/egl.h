// EGL on the compositor's connection, for every window's GL: the display
// and the largest buffer GL draws into. egl.cpp also holds WaylandWindow's
// side of GL (wayland_window.h): its binding, the frame buffer GL draws into
// and the swap that copies it to each surface.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace platform {

// The EGL display over the compositor's connection, initialised on first
// use; EGL_NO_DISPLAY when EGL cannot draw there (`why` says why).
EGLDisplay WaylandEglDisplay(std::string& why);
// Ends EGL's use of the connection, if it began; before the connection
// closes.
void WaylandEglTerminate();

// The largest frame buffer and window buffer GL draws into, pixels across
// and down: the smallest of its largest viewport, renderbuffer and texture
// (a driver's window buffer is a texture). Asked once, of a context made
// for the question, current on no surface: the sizes are known before the
// form's context exists. A context that cannot be made leaves llvmpipe's
// 16384, and the form's own set-up says why GL cannot draw.
void GlLargest(int& width, int& height);

}  // namespace platform
