// The cube lattice: where its cubes stand and how one cube is drawn.
#pragma once

#include <cstdint>

// Lattice steps on each side of the centre: gridCount / 2 rounded to
// nearest, ties to even.
std::int32_t LatticeHalfExtent(std::int32_t gridCount);

// Calls visit(x, y, z) for every lattice position in drawing order: z
// slowest, x fastest, each coordinate k / n for k = -n..n, so that the
// positions run from -1 to 1. With n = 0 the one position is the centre.
template <class Visit>
void ForEachLatticePosition(std::int32_t gridCount, Visit&& visit) {
  const std::int32_t n = LatticeHalfExtent(gridCount);
  const double d = n == 0 ? 1 : n;
  for (std::int32_t i = -n; i <= n; ++i) {
    for (std::int32_t j = -n; j <= n; ++j) {
      for (std::int32_t k = -n; k <= n; ++k) {
        visit(static_cast<float>(k / d), static_cast<float>(j / d), static_cast<float>(i / d));
      }
    }
  }
}

// Sets the current colour.
void Red();
void Green();
void Blue();
void Yellow();
void Magenta();
void Cyan();

struct PaletteColour {
  float r, g, b;    // 0 or 1 each
  void (*apply)();  // the routine that makes it the current colour
};

// One corner of a cube polygon.
struct CubeCorner {
  int dx, dy, dz;  // 1 where the corner lies at the position plus the edge, 0 at the position
  const PaletteColour* colourChange;  // set before this corner, or null to keep the current one
};

constexpr int kPolygonsPerCube = 3;
constexpr int kCornersPerPolygon = 6;

// The three polygons of a cube, corners in drawing order. Each runs around
// two adjacent faces, folded along their shared edge: the first the faces at
// dz = s and dx = 0, the second dy = s and dz = 0, the third dx = s and dy = 0.
extern const CubeCorner kCubePolygons[kPolygonsPerCube][kCornersPerPolygon];

// The colour a corner is drawn in: the last change at or before it.
const PaletteColour& CornerColour(int polygon, int corner);

// A polygon's normal for the cube at (x, y, z) with edge s: the position
// with one coordinate less the edge (z for the first polygon, then y, then x).
void CubeNormal(int polygon, float x, float y, float z, float s, float normal[3]);

// Draws one cube of edge s for lattice position (x, y, z) as three six-vertex
// polygons, each folded around two adjacent faces. Vertices are given
// relative to a translation that already holds the position, so the cube's
// centre lands at twice the position. The normals are deliberately left
// unnormalised and position-dependent: the lattice's shading comes from them.
void DrawCube(float x, float y, float z, float s);

// Draws the whole lattice in immediate mode, each cube between a matrix push
// and pop. This is the reference picture.
void DrawLatticeImmediate(std::int32_t gridCount, float size);
