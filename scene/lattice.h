// The cube lattice: where its cubes stand and how one cube is drawn.
#pragma once

#include <cstdint>

// Lattice steps on each side of the centre: gridCount / 2 rounded to
// nearest, ties to even.
std::int32_t LatticeHalfExtent(std::int32_t gridCount);

// Calls visit(x, y, z) for every lattice position in drawing order: z
// slowest, x fastest, each coordinate k / n for k = -n..n, so that the
// positions run from -1 to 1.
template <class Visit>
void ForEachLatticePosition(std::int32_t gridCount, Visit&& visit) {
  const std::int32_t n = LatticeHalfExtent(gridCount);
  const double d = n;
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

// Draws one cube of edge s for lattice position (x, y, z) as three six-vertex
// polygons, each folded around two adjacent faces. Vertices are given
// relative to a translation that already holds the position, so the cube's
// centre lands at twice the position. The normals are deliberately left
// unnormalised and position-dependent: the lattice's shading comes from them.
void DrawCube(float x, float y, float z, float s);

// Draws the whole lattice in immediate mode, each cube between a matrix push
// and pop. This is the reference picture.
void DrawLatticeImmediate(std::int32_t gridCount, float size);
