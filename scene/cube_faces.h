// The faces of a lattice cube as the reference draws them, and which of
// them a cube paints over itself.
#pragma once

#include <array>

#include "scene/lattice.h"

constexpr int kFacesPerCube = 2 * kPolygonsPerCube;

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

// Which faces of a cube (bit f for face f in drawing order) can be left out
// because faces of the same cube drawn after them colour every pixel they
// would, while fragments simply overwrite, given the window positions of the
// corners (indexed by corner number, in pixels); 0 when that is not certain.
unsigned HiddenFaces(const double window[8][2]);
