// gtest's words for a rectangle that differs.
#pragma once

#include <ostream>

#include "platform/rect.h"

namespace platform {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
}  // namespace platform
