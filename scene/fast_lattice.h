// The fast lattice renderer: the reference picture of DrawLatticeImmediate,
// sent to GL from buffer objects in a few large indexed draws.
//
// The cubes' translations are folded into the vertices, so the model-view
// matrix is never changed. Because GL lights each cube's normals with the
// inverse of the whole projective model-view x translate matrix, folding
// would change the shading; instead the lighting the reference gets from GL
// is computed on the CPU per polygon, with GL's formulas and the context's
// default light and material, and the draw sends pre-lit colours with
// lighting disabled.
#pragma once

#include <cstddef>
#include <cstdint>

// Which renderer FormPaint draws the lattice with.
enum class LatticePath {
  kReference,  // DrawLatticeImmediate
  kFast,       // DrawLatticeFast
  kNone,       // nothing: a baseline for measuring the rest of a frame
};
extern LatticePath latticePath;  // kFast unless a tool or test changes it

// Polygons in each of the fast renderer's draws, with a flush between draws;
// 0 draws them all at once. The default lattice has 27783.
extern std::size_t latticePolygonsPerDraw;  // 2304 unless a tool changes it

// Draws the lattice with the renderer latticePath names.
void DrawLattice(std::int32_t gridCount, float size);

// Draws the same triangles, colours and final GL state as
// DrawLatticeImmediate(gridCount, size) would, with the current model-view
// matrix and lighting state. Geometry is rebuilt only when gridCount or size
// change; each frame recomputes the lit colours from the model-view matrix.
// A lighting state the CPU lighting does not model (lighting on without
// light 0 or colour material), or a context older than OpenGL 1.5, falls
// back to the reference renderer.
void DrawLatticeFast(std::int32_t gridCount, float size);

// How many times DrawLatticeFast has built its geometry, for tests that hold
// it to rebuilding only when the lattice changes.
std::uint64_t FastLatticeBuildCount();

// The lit brightness GL gives a polygon whose eye-space normal has z
// component `eyeNormalZ` under the context's default light 0 and light-model
// ambient, for a vertex colour channel of 1: 0.2 + max(0, z), at most 1.
// A channel of 0 stays 0.
float LitLevel(float eyeNormalZ);
