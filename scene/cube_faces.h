// The faces of a lattice cube as the reference draws them, and which of
// their triangles can be left out because other faces of the same cube
// decide every pixel they would cover.
#pragma once

#include <array>

#include "scene/lattice.h"

constexpr int kFacesPerCube = 2 * kPolygonsPerCube;
constexpr int kTrianglesPerCube = 2 * kFacesPerCube;

// A face of the cube, as a pair of its polygon's fan triangles, each with
// its corners as 3-bit numbers (dx | dy << 1 | dz << 2), and whether the
// fan's winding runs against the face's outward normal.
struct Face {
  int corners[2][3];
  bool reversed;
};

// The six faces in drawing order: each polygon's first face, then its
// second. Fan triangle k of a polygon has corners (k, k+1, 0).
std::array<Face, kFacesPerCube> MakeFaces();

// A cube's corners in window coordinates, indexed by corner number: x and
// y in pixels, z the window depth (0 near to 1 far).
using CornerWindows = double[8][3];

// Triangle sets below: bit 2f + t for triangle t of face f, which is
// triangle 2f + t of the cube in drawing order.

// Which triangles of a cube can be left out because faces of the same cube
// drawn after them colour every pixel they would, while fragments simply
// overwrite; whole faces only, none when that is not certain.
unsigned OverdrawnTriangles(const CornerWindows& window);

// How far GL's own numbers for a cube's corners may lie from the window
// coordinates given, and what its depth buffer tells apart.
struct DepthTolerance {
  double position = 0;   // pixels, per coordinate, sub-pixel snapping included
  double depth = 0;      // window depth of a corner
  double depthStep = 0;  // the depth buffer's resolution, in window depth
  double extent = 0;     // the viewport's longest side, pixels
};

// Which triangles of a cube can be left out while the nearer fragment wins
// (depth test LESS or LEQUAL, depth written, fragments otherwise simply
// overwrite), because at every pixel centre each could cover, a face of
// the same cube turned towards the eye is nearer by more than GL's
// rounding: such a triangle never shows, whatever is drawn before or
// after it. Only triangles of faces turned away are candidates; none when
// the faces' turns are not clear. The cube must lie well inside the view
// volume (GL clips none of its triangles).
unsigned BehindTriangles(const CornerWindows& window, const DepthTolerance& tolerance);
