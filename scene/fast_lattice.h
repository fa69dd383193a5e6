// The fast lattice renderer: the reference picture of DrawLatticeImmediate,
// sent to GL from buffer objects in a few large indexed draws, leaving out
// what cannot be seen.
//
// Exactness rests on giving GL the very numbers the reference gives it.
// The reference draws each cube under its own model-view matrix, the current
// matrix times a translation, and GL rounds that product in its own way.
// So the vertices stay in the cube's own coordinates, as DrawCube passes
// them, and a small vertex program transforms them as the fixed-function
// pipeline does, with the cube's translated matrix column that glTranslatef
// would have made, computed on the CPU with the same single-precision
// arithmetic: the same pixels are covered, and the same face wins each
// depth tie. GL lights each cube with the inverse of that projective
// matrix; the lit colours are computed on the CPU per polygon, with GL's
// formulas and the context's default light and material, and sent with the
// vertices. GL inverts each cube's matrix in single precision in its own
// way, so a lit colour may come out one level apart on a few pixels in ten
// thousand; unlit pictures are identical.
//
// A cube whose eight corners all lie outside the same clip plane draws no
// pixel and is skipped; so is, while fragments simply overwrite, a face
// that later faces of its own cube paint over, and, while the nearer
// fragment wins, a triangle turned away from the eye that its own cube's
// front is nearer than at every pixel centre it could cover, by more than
// GL's rounding (a plain back-face cull would not do: on each cube's
// outline back and front tie in depth, and the back face wins some ties).
// The rest is drawn in slices that each take a few tens of milliseconds,
// with a fence after each and at most two in flight, so that between
// slices the renderer can ask the platform whether the program is being
// closed and drop a frame nobody will see.
//
// Its parts: gl_functions.h (the entry points, per context),
// gl_arithmetic.h (GL's arithmetic repeated), cube_faces.h (the triangles
// a cube paints over or hides), lattice_buffers.h (the buffers and each
// frame's data), slice_pacer.h (the slices' size and pace); this file's
// frame puts them together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/slice_pacer.h"

// Most polygons in one of the fast renderer's slices. By default
// (kPolygonsPerDrawForViewport) it grows with the viewport: each slice is a
// scene of its own for llvmpipe, whose fixed cost grows with the pixels, while
// small slices let its rasteriser start early. 0 draws every visible
// polygon in one draw, with no pacing and no close checks (a measuring aid
// for tools). The default lattice has 27783 polygons.
constexpr std::size_t kPolygonsPerDrawForViewport = ~std::size_t{0};
extern std::size_t latticePolygonsPerDraw;  // kPolygonsPerDrawForViewport unless changed

// The most polygons in a slice for a viewport of `pixels` pixels, by
// default: 1152 for 400 x 420, in proportion to the pixels above that.
std::size_t PolygonsPerDrawForViewport(double pixels);

// Draws the same triangles, colours and final GL state as
// DrawLatticeImmediate(gridCount, size) would, with the current matrices and
// lighting state, except that cubes wholly outside the view are not sent,
// nor the triangles their own cube paints over or hides. Geometry is
// rebuilt only when gridCount or size change; each frame recomputes the
// cubes' matrix columns, visibility and lit colours when the matrices
// change. A lighting state the CPU lighting does not model (lighting on
// without light 0 or colour material), or a context without buffer
// objects, vertex programs or sync objects, falls back to the reference
// drawing, still checking for a close between cubes. Returns false when
// the frame was given up because the program is being closed.
bool DrawLatticeFast(std::int32_t gridCount, float size);

// How many times DrawLatticeFast has built its geometry, for tests that hold
// it to rebuilding only when the lattice changes.
std::uint64_t FastLatticeBuildCount();

// What the fast renderer did in its latest frame, for tests and tools.
struct FastLatticeFrame {
  bool fast = false;                // drawn from buffers (not the reference fallback)
  std::size_t cubes = 0;            // in the lattice
  std::size_t drawnCubes = 0;       // not culled
  std::size_t hiddenFaces = 0;      // of the drawn cubes, left out as painted over by later ones
  std::size_t behindTriangles = 0;  // of the drawn cubes, left out as behind their cube's front
  std::size_t slices = 0;           // draws issued
  // The paced slices as the pacer cut them, in drawn cubes (none for a
  // frame drawn in one draw, unpaced).
  std::vector<SlicePacer::Cut> cuts;
  bool abandoned = false;  // given up because the program is closing
};
const FastLatticeFrame& LastFastLatticeFrame();
