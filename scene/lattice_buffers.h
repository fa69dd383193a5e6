// The fast lattice renderer's data in GL's buffer objects: the cubes'
// corners, built when the lattice or the cube size change, and each frame's
// matrix columns, lit colours and triangles of the cubes that can show,
// prepared when the view changes; and the draws from them.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// What GL makes of the current matrices and viewport; a frame whose view
// equals the previous one reuses its per-frame data.
struct View {
  GLfloat modelView[16] = {};
  GLfloat projection[16] = {};
  GLint viewport[4] = {};
  bool lit = false;
  // Every fragment simply replaces the pixel's colour, and nothing else is
  // kept: no depth or stencil test, blending, alpha test or logic op, no
  // face culling, polygons filled.
  bool overwrite = false;
  // The nearer fragment wins and otherwise simply replaces the pixel: as
  // `overwrite` but for the depth test, which is on with LESS or LEQUAL,
  // writes depth, has a depth buffer of `depthBits` bits and the depth
  // range 0 to 1; no polygon offset and no multisampling.
  bool nearerWins = false;
  GLint depthBits = 0;

  // Bit for bit: GL's arithmetic tells -0 from 0, and a NaN equals itself.
  bool operator==(const View& o) const;
};

// The current context's view; `lit`: lighting is on.
View CurrentView(bool lit);

// What a frame's preparation decided for one cube of the lattice.
struct CubeOutcome {
  bool drawn = false;         // it can show
  float cost = 0;             // its estimated cost, when drawn
  std::uint32_t leftOut = 0;  // its triangles left out (bit 2 f + t for triangle t of face f)
};

struct Lattice {
  bool built = false;
  std::uint64_t build = 0;  // counts builds, to tell per-frame data apart
  std::int32_t gridCount = 0;
  std::uint32_t sizeBits = 0;  // the edge's bit pattern, so that a NaN edge compares equal
  std::size_t cubes = 0;
  // Per cube, as DrawCube gives them to GL: the translation (3), the
  // corners' lowest and highest coordinates (6) and the polygons' normals
  // (9).
  std::vector<float> translations, corners, normals;

  // GL's objects, which belong to `context`. The positions are static: the
  // corners in their cube's coordinates, 3 floats a vertex, 18 vertices a
  // cube in drawing order. The frame buffer holds each vertex's matrix
  // column and colour, the index buffer the triangles of the cubes drawn,
  // both rewritten in place when the view changes: once a frame is finished
  // no draw reads them any more.
  HGLRC context = nullptr;
  GLuint program = 0, positionBuffer = 0, frameBuffer = 0, indexBuffer = 0;
  bool programRefused = false;  // the context would not take the vertex program

  // The per-frame data in the buffers: for which view and build, and, in
  // drawing order, the cubes drawn and each one's estimated cost.
  bool frameValid = false;
  std::uint64_t frameBuild = 0;
  View frameView;
  std::vector<std::uint32_t> drawn;
  std::vector<float> cost;
  std::vector<std::uint32_t> indexEnd;  // where each drawn cube's triangles end in the index buffer
  double frameCost = 0;                 // the sum of cost
  std::size_t frameOverdrawn = 0;       // triangles left out as painted over by later ones
  std::size_t frameBehind = 0;          // triangles left out as behind their cube's front
  std::vector<CubeOutcome> outcome;  // per cube of the lattice, kept to spare a frame allocating it
};

// Makes the buffers and the vertex program in the current context, unless
// they are there already. False when the context refuses the program (it is
// then not asked again): its frames are to be drawn as the reference draws
// them. Needs buffer objects and vertex programs (ContextCapabilities).
bool EnsureGlObjects(Lattice& l);

// Builds the geometry when the lattice or the cube size changed, and
// prepares the frame's data when the view or the geometry changed: decides
// which cubes can show, in drawing order, with each one's estimated cost,
// and writes their matrix columns, lit colours and triangles into GL's
// buffers. Afterwards l.frameValid says whether GL took the data (else
// nothing is to be drawn from it; it is tried again next time).
//
// A cube's cost is an estimate of its GL work: the pixels its projected
// bounds cover, plus a polygon's setup counted as 400 pixels.
void PrepareLattice(Lattice& l, std::int32_t gridCount, float size, const View& view);

// Sets GL up to draw from the lattice's buffers with its vertex program, and
// back: client arrays (saved and restored), bindings and the program.
// The caller puts back the buffer and program bindings it found.
void BeginDrawing(const Lattice& l);
void EndDrawing();

// Draws the triangles of drawn cubes first to end - 1 (indices into
// l.drawn).
void DrawCubes(const Lattice& l, std::size_t first, std::size_t end);
