/*
 * Answers questions about monitors and the window manager by asking the X server anew on each
 * call, so a changed screen shows up without any cache to refresh. DialogArea chooses among the
 * rectangles of QueryMonitors, which falls back on RootRect, and all of them are in root
 * coordinates.
 */
#include "platform/x11/screens.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>

#include "platform/x11/connection.h"

namespace platform {

Rect RootRect(::Display* display, int screen) {
  Window root = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, RootWindow(display, screen), &root, &x, &y, &width, &height, &border,
                    &depth)) {
    return Rect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  }
  return Rect{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

std::vector<Rect> QueryMonitors(::Display* display, int screen) {
  std::vector<Rect> monitors;
  int eventBase = 0, errorBase = 0;
  if (XineramaQueryExtension(display, &eventBase, &errorBase)) {
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
    // In Xinerama's order: _NET_WM_FULLSCREEN_MONITORS names monitors by it.
    for (int i = 0; heads != nullptr && i < count; ++i) {
      monitors.push_back(Rect{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
    }
    if (heads != nullptr) XFree(heads);
  }
  // Also reached when the extension exists but is inactive and lists no heads. DialogArea indexes
  // the result and relies on its having an entry.
  if (monitors.empty()) monitors.push_back(RootRect(display, screen));
  return monitors;
}

Rect DialogArea(::Display* display, int screen, Window owner) {
  const std::vector<Rect> monitors = QueryMonitors(display, screen);
  const Window root = RootWindow(display, screen);
  Window rootReturn = None, child = None;
  int px = -1, py = -1, winX = 0, winY = 0;
  unsigned mask = 0;
  // False when the pointer is on another screen of the display: then it is
  // on none of these monitors.
  if (!XQueryPointer(display, root, &rootReturn, &child, &px, &py, &winX, &winY, &mask)) {
    // The coordinates may be relative to the other screen's root and could fall inside a monitor
    // here; -1 cannot, as root coordinates start at 0.
    px = py = -1;
  }
  Rect ownerRect;
  XWindowAttributes attributes;
  if (owner != None && XGetWindowAttributes(display, owner, &attributes) &&
      attributes.map_state == IsViewable) {
    // A window manager may have put the owner inside a frame, making attributes.x and y relative
    // to that frame. Translating the owner's 0,0 gives its place on the root.
    XTranslateCoordinates(display, owner, root, 0, 0, &ownerRect.x, &ownerRect.y, &child);
    ownerRect.width = attributes.width;
    ownerRect.height = attributes.height;
  }
  return monitors[DialogMonitor(monitors, ownerRect, px, py)];
}

bool WindowManagerSupports(Atom atom) {
  // A window manager that has exited can leave _NET_SUPPORTED behind on the root, so the list
  // counts only while one runs.
  if (!WindowManagerRunning()) return false;
  Connection& c = Server();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // _NET_SUPPORTED lists well under a thousand atoms.
  if (XGetWindowProperty(c.display, c.root, c.netSupported, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &after, &data) != Success) {
    return false;
  }
  bool found = false;
  // A missing property still returns Success, but with format 0 and no data, and so counts as
  // unsupported. Format-32 items arrive as longs, which is the size of an Atom.
  if (data != nullptr && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == atom;
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace platform
