#include "scene/cube_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// How far a triangle's doubled area on the screen may move when GL snaps its
// corners to its sub-pixel grid (1/256 pixel, so up to 1/512 a coordinate)
// and rounds their positions: per pixel of the triangle's perimeter, and a
// little more; three times the bound.
constexpr double kSnapShift = 4.0 / 256;
constexpr double kSnapArea = 0.01;  // pixels squared

// Single precision's unit roundoff: GL's arithmetic on the screen is in
// floats.
constexpr double kUlp = 0x1p-24;
// What this file's own double-precision arithmetic may be off by, in window
// depth or pixels: far below any of GL's errors, counted all the same.
constexpr double kOwnRounding = 1e-9;

const std::array<Face, kFacesPerCube> kFaces = MakeFaces();

// std::ceil and std::floor (but for a zero's sign), through a conversion to
// an integer for numbers small enough for one: a few instructions fewer a
// row than the compiler's general sequence on processors without a
// rounding instruction (plain x86-64), 5 % of the check measured.
inline double Ceil(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::ceil(x);
  const double t = static_cast<double>(static_cast<std::int64_t>(x));  // rounded towards 0
  return t < x ? t + 1 : t;
}
inline double Floor(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::floor(x);
  const double t = static_cast<double>(static_cast<std::int64_t>(x));
  return t > x ? t - 1 : t;
}

// Twice the signed area of the screen triangle a b c.
inline double Cross(const double* a, const double* b, const double* c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
}

// +1 or -1 for each face by which way it turns: +1 where its outward normal
// runs counter-clockwise on the screen (y up), that is towards the eye, -1
// away. False unless every triangle's winding is clear beyond the corners'
// snapping to GL's sub-pixel grid, and the same for a face's two.
bool FaceTurns(const CornerWindows& window, int turn[kFacesPerCube]) {
  for (int f = 0; f < kFacesPerCube; ++f) {
    int sign = 0;
    for (int t = 0; t < 2; ++t) {
      const double* a = window[kFaces[f].corners[t][0]];
      const double* b = window[kFaces[f].corners[t][1]];
      const double* c = window[kFaces[f].corners[t][2]];
      const double cross = Cross(a, b, c);
      // Measured along the axes, which is at least the Euclidean perimeter.
      const double perimeter = std::fabs(b[0] - a[0]) + std::fabs(b[1] - a[1]) +
                               std::fabs(c[0] - b[0]) + std::fabs(c[1] - b[1]) +
                               std::fabs(a[0] - c[0]) + std::fabs(a[1] - c[1]);
      const double margin = kSnapShift * perimeter + kSnapArea;
      const int triangleSign = cross > margin ? 1 : cross < -margin ? -1 : 0;
      if (triangleSign == 0 || (t == 1 && triangleSign != sign)) return false;
      sign = triangleSign;
    }
    turn[f] = kFaces[f].reversed ? -sign : sign;
  }
  return true;
}

// A linear function of the window position, a x + b y + c.
struct Linear {
  double a, b, c;
  double At(double x, double y) const { return a * x + b * y + c; }
};

// A screen triangle with each corner moved by up to `grow` pixels along
// each axis lies within the triangle grown by a square of that size: its
// edges' half-planes moved out by the square's reach along their normals,
// within its bounding box grown as much. On a row (y fixed) that is an
// interval, bounded by x >= or <= u + v y from each edge; horizontal edges
// only bound the rows, which the box does already.
struct GrownTriangle {
  const double* corner[3];
  double grow;
  double lowU[3], lowV[3], highU[3], highV[3];
  int lows = 0, highs = 0;
  double left, right;

  GrownTriangle(const double* a, const double* b, const double* c, double by)
      : corner{a, b, c}, grow(by) {
    const double sigma = Cross(a, b, c) > 0 ? 1 : -1;
    left = std::min({a[0], b[0], c[0]}) - grow;
    right = std::max({a[0], b[0], c[0]}) + grow;
    for (int e = 0; e < 3; ++e) {
      const double* p = corner[e];
      const double* q = corner[(e + 1) % 3];
      // Inside: A x + B y + C >= 0.
      const double edgeA = -sigma * (q[1] - p[1]);
      const double edgeB = sigma * (q[0] - p[0]);
      const double edgeC = sigma * ((q[1] - p[1]) * p[0] - (q[0] - p[0]) * p[1]);
      if (edgeA == 0) continue;
      const double reach = grow * (std::fabs(edgeA) + std::fabs(edgeB));
      const double inverse = 1 / edgeA;
      const double u = (-reach - edgeC) * inverse, v = -edgeB * inverse;
      if (edgeA > 0) {
        lowU[lows] = u;
        lowV[lows++] = v;
      } else {
        highU[highs] = u;
        highV[highs++] = v;
      }
    }
  }

  // Whether `gap` is positive at every pixel centre (x and y at
  // half-integers) of the grown triangle. Only rows where it can fail are
  // looked at: a point of the grown triangle lies within `grow` of one of
  // the triangle's, where `gap` is at most (|a| + |b|) grow more, so those
  // rows lie within `grow` of the triangle's part where `gap` less that is
  // not positive. On each row a linear function is least at one end, so
  // the row's first or last pixel centre is checked, or both.
  bool PositiveAtPixelCentres(const Linear& gap) const {
    const double reach = (std::fabs(gap.a) + std::fabs(gap.b)) * grow;
    double value[3];
    for (int i = 0; i < 3; ++i) value[i] = gap.At(corner[i][0], corner[i][1]) - reach;
    double bottom = std::numeric_limits<double>::infinity(), top = -bottom;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const double* p = corner[i];
      const double* q = corner[j];
      if (value[i] <= 0) {
        bottom = std::min(bottom, p[1]);
        top = std::max(top, p[1]);
      }
      if ((value[i] <= 0) != (value[j] <= 0)) {
        const double y = p[1] + (q[1] - p[1]) * (value[i] / (value[i] - value[j]));
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
    }
    if (!(bottom <= top)) return true;
    const double pad = grow + kOwnRounding;
    // Rows j whose centre j + 0.5 lies in [bottom - pad, top + pad].
    const double firstRow = Ceil(bottom - pad - 0.5) + 0.5;
    const double lastRow = top + pad;
    for (double y = firstRow; y <= lastRow; ++y) {
      double low = left, high = right;
      for (int k = 0; k < lows; ++k) low = std::max(low, lowU[k] + lowV[k] * y);
      for (int k = 0; k < highs; ++k) high = std::min(high, highU[k] + highV[k] * y);
      const double first = Ceil(low - kOwnRounding - 0.5) + 0.5;
      const double last = Floor(high + kOwnRounding - 0.5) + 0.5;
      if (first > last) continue;
      if (gap.a >= 0 && !(gap.At(first, y) > 0)) return false;
      if (gap.a <= 0 && !(gap.At(last, y) > 0)) return false;
    }
    return true;
  }
};

}  // namespace

std::array<Face, kFacesPerCube> MakeFaces() {
  std::array<Face, kFacesPerCube> faces{};
  auto number = [](const CubeCorner& c) { return c.dx | c.dy << 1 | c.dz << 2; };
  for (int f = 0; f < kFacesPerCube; ++f) {
    const CubeCorner* polygon = kCubePolygons[f / 2];
    for (int t = 0; t < 2; ++t) {
      // Fan triangle k has corners (k, k+1, 0).
      const int k = (f % 2) * 2 + t + 1;
      faces[f].corners[t][0] = number(polygon[k]);
      faces[f].corners[t][1] = number(polygon[k + 1]);
      faces[f].corners[t][2] = number(polygon[0]);
    }
    // The face lies where one coordinate is the same for all its corners;
    // its outward normal points along + on that axis where the coordinate
    // is the position plus the edge (1), along - where it is the position.
    const CubeCorner& a = polygon[0];
    const CubeCorner& b = polygon[(f % 2) * 2 + 1];
    const CubeCorner& c = polygon[(f % 2) * 2 + 2];
    const int u[3] = {b.dx - a.dx, b.dy - a.dy, b.dz - a.dz};
    const int v[3] = {c.dx - a.dx, c.dy - a.dy, c.dz - a.dz};
    const int normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
    const int ac[3] = {a.dx, a.dy, a.dz}, bc[3] = {b.dx, b.dy, b.dz}, cc[3] = {c.dx, c.dy, c.dz};
    for (int axis = 0; axis < 3; ++axis) {
      if (ac[axis] == bc[axis] && bc[axis] == cc[axis]) {
        faces[f].reversed = (normal[axis] > 0) != (ac[axis] == 1);
      }
    }
  }
  return faces;
}

// A convex cube seen from outside shows each pixel of its outline twice:
// once through a face turned towards the eye, once through one turned away,
// and the faces of either kind cover the outline exactly once between them,
// as rasterised too, since they share their corners' snapped positions and
// the fill rule gives a pixel on a shared edge to one side only. So a face
// drawn before every face of the other kind is painted over completely
// (when fragments simply overwrite) before the cube is done.
unsigned OverdrawnTriangles(const CornerWindows& window) {
  int turn[kFacesPerCube];
  if (!FaceTurns(window, turn)) return 0;
  // The first face drawn of each kind.
  int first[2] = {kFacesPerCube, kFacesPerCube};
  for (int f = kFacesPerCube - 1; f >= 0; --f) first[turn[f] > 0] = f;
  if (first[0] == kFacesPerCube || first[1] == kFacesPerCube) return 0;
  unsigned overdrawn = 0;
  for (int f = 0; f < kFacesPerCube; ++f) {
    if (f < first[turn[f] > 0 ? 0 : 1]) overdrawn |= 3u << (2 * f);
  }
  return overdrawn;
}

// Every pixel a triangle turned away covers is covered by exactly one
// triangle turned towards the eye (as above), always drawn. So a triangle
// can go where, at each pixel centre it could cover, GL's depth for it
// exceeds GL's depth for whichever front triangle covers that centre by
// more than one step of the depth buffer, both ways rounded to it. Here, in
// window coordinates, a face is the plane z = P(x, y) through its corners;
// in exact arithmetic a front face's plane lies nearer than a back face's
// inside the outline except on their shared edges, and the gap B - F over a
// back triangle is least near those edges, never at a pixel centre it
// could cover unless that centre comes close to one. GL's depth at a pixel
// centre differs from P by:
// - its corners' own errors: a position off by up to d pixels per axis
//   (snapping, 1/512, and its rounding, tolerance.position) and a depth off
//   by e (tolerance.depth) move the interpolated depth at any point of the
//   triangle by at most e + (|Px| + |Py|) d, the point's barycentric
//   weights being positive and summing to 1;
// - the interpolation: GL sets up Px and Py from differences of the
//   corners and the reciprocal of the doubled area A, and evaluates
//   z0 + Px x + Py y in single precision. That is a few roundings of
//   numbers up to 1 + (|Px| + |Py|) X, X the viewport's longest side, plus
//   the set-up's error on the gradient, at most a few roundings of Z E / A
//   times the distance to the first corner (up to E), Z the triangle's
//   depth range and E its longest extent; each counted eight times here.
// And the depth buffer rounds each to its step (depthStep), so the gap must
// exceed two steps besides.
unsigned BehindTriangles(const CornerWindows& window, const DepthTolerance& tolerance) {
  int turn[kFacesPerCube];
  if (!FaceTurns(window, turn)) return 0;
  // Each face's plane, the sum of its gradient's magnitudes and the larger
  // of its two triangles' interpolation errors.
  Linear plane[kFacesPerCube];
  double slope[kFacesPerCube], rounding[kFacesPerCube];
  for (int f = 0; f < kFacesPerCube; ++f) {
    rounding[f] = 0;
    for (int t = 0; t < 2; ++t) {
      const double* a = window[kFaces[f].corners[t][0]];
      const double* b = window[kFaces[f].corners[t][1]];
      const double* c = window[kFaces[f].corners[t][2]];
      const double area = Cross(a, b, c);  // not 0: the turns are clear
      const double inverse = 1 / area;
      const double px = ((b[2] - a[2]) * (c[1] - a[1]) - (c[2] - a[2]) * (b[1] - a[1])) * inverse;
      const double py = ((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) * inverse;
      if (t == 0) {
        plane[f] = {px, py, a[2] - px * a[0] - py * a[1]};
        slope[f] = std::fabs(px) + std::fabs(py);
      }
      const double extent = std::max(std::max({a[0], b[0], c[0]}) - std::min({a[0], b[0], c[0]}),
                                     std::max({a[1], b[1], c[1]}) - std::min({a[1], b[1], c[1]}));
      const double depthRange = std::max({a[2], b[2], c[2]}) - std::min({a[2], b[2], c[2]});
      const double error = 8 * kUlp *
                           (1 + (std::fabs(px) + std::fabs(py)) * tolerance.extent +
                            depthRange * extent * extent * std::fabs(inverse));
      rounding[f] = std::max(rounding[f], error);
    }
  }
  const double grow = tolerance.position + kOwnRounding;
  unsigned behind = 0;
  for (int back = 0; back < kFacesPerCube; ++back) {
    if (turn[back] > 0) continue;
    for (int t = 0; t < 2; ++t) {
      const double* a = window[kFaces[back].corners[t][0]];
      const double* b = window[kFaces[back].corners[t][1]];
      const double* c = window[kFaces[back].corners[t][2]];
      const GrownTriangle grown(a, b, c, grow);
      // The gap to each front face less its margin must be positive at
      // every pixel centre GL's triangle could cover.
      bool clear = true;
      for (int front = 0; front < kFacesPerCube && clear; ++front) {
        if (turn[front] < 0) continue;
        const double margin = 2 * tolerance.depth +
                              (slope[back] + slope[front]) * tolerance.position + rounding[back] +
                              rounding[front] + 2 * tolerance.depthStep + kOwnRounding;
        const Linear gap{plane[back].a - plane[front].a, plane[back].b - plane[front].b,
                         plane[back].c - plane[front].c - margin};
        clear = grown.PositiveAtPixelCentres(gap);
      }
      if (clear) behind |= 1u << (2 * back + t);
    }
  }
  return behind;
}
