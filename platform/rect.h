// The one rectangle of the platform layer's geometry: monitors on the root,
// widgets on their surfaces, parts of a client area. Which pixels it counts
// in is said where one is declared.
#pragma once

namespace platform {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  bool Contains(const Rect& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// The intersection of two rectangles (empty when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);

// A width x height box centred on `area` and cut down to the area's size
// where it is larger: wholly inside the area.
Rect CentredCutToFit(const Rect& area, int width, int height);
// A width x height box centred on `area`, its size kept: where it is larger
// than the area, its top left corner stays on the area's.
Rect CentredKeepingSize(const Rect& area, int width, int height);

}  // namespace platform
