#include "scene/cube_faces.h"

#include <cmath>

namespace {

// How far a triangle's doubled area on the screen may move when GL snaps its
// corners to its sub-pixel grid (1/256 pixel, so up to 1/512 a coordinate)
// and rounds their positions: per pixel of the triangle's perimeter, and a
// little more; three times the bound.
constexpr double kSnapShift = 4.0 / 256;
constexpr double kSnapArea = 0.01;  // pixels squared

const std::array<Face, kFacesPerCube> kFaces = MakeFaces();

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
// (when fragments simply overwrite) before the cube is done. Which way a
// face turns is read from its winding on the screen, which must be clear
// beyond the corners' snapping to GL's sub-pixel grid for every triangle.
unsigned HiddenFaces(const double window[8][2]) {
  // +1 or -1 by which way each face turns: faces turned the same way (towards
  // the eye or away) get the same sign, whichever it is.
  int turn[kFacesPerCube];
  for (int f = 0; f < kFacesPerCube; ++f) {
    int sign = 0;
    for (int t = 0; t < 2; ++t) {
      const double* a = window[kFaces[f].corners[t][0]];
      const double* b = window[kFaces[f].corners[t][1]];
      const double* c = window[kFaces[f].corners[t][2]];
      const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
      // Measured along the axes, which is at least the Euclidean perimeter.
      const double perimeter = std::fabs(b[0] - a[0]) + std::fabs(b[1] - a[1]) +
                               std::fabs(c[0] - b[0]) + std::fabs(c[1] - b[1]) +
                               std::fabs(a[0] - c[0]) + std::fabs(a[1] - c[1]);
      const double margin = kSnapShift * perimeter + kSnapArea;
      const int triangleSign = cross > margin ? 1 : cross < -margin ? -1 : 0;
      if (triangleSign == 0 || (t == 1 && triangleSign != sign)) return 0;
      sign = triangleSign;
    }
    turn[f] = kFaces[f].reversed ? -sign : sign;
  }
  // The first face drawn of each kind.
  int first[2] = {kFacesPerCube, kFacesPerCube};
  for (int f = kFacesPerCube - 1; f >= 0; --f) first[turn[f] > 0] = f;
  if (first[0] == kFacesPerCube || first[1] == kFacesPerCube) return 0;
  unsigned hidden = 0;
  for (int f = 0; f < kFacesPerCube; ++f) {
    if (f < first[turn[f] > 0 ? 0 : 1]) hidden |= 1u << f;
  }
  return hidden;
}
