#include "scene/lattice_buffers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include "scene/cube_faces.h"
#include "scene/gl_arithmetic.h"
#include "scene/gl_functions.h"
#include "scene/lattice.h"
#include "scene/view_state.h"

namespace {

constexpr int kTrianglesPerPolygon = kCornersPerPolygon - 2;
constexpr int kCornersPerCube = kPolygonsPerCube * kCornersPerPolygon;  // vertices a cube
constexpr int kIndicesPerPolygon = kTrianglesPerPolygon * 3;            // 12
constexpr int kIndicesPerCube = kPolygonsPerCube * kIndicesPerPolygon;  // 36
constexpr int kFrameFloats = 7;  // a vertex's per-frame data: matrix column (4), colour (3)

// A bound on the relative rounding error of GL's single-precision
// transformation of a corner: four roundings of at most 2^-24 each, here
// with a fourfold margin, relative to the sum of the terms' magnitudes.
constexpr double kRelativeSlack = 1e-6;
// And an absolute one, for terms that underflow.
constexpr double kAbsoluteSlack = 1e-30;

// A slice's cost in pixel-sized units: the pixels its cubes' projected
// bounds cover, plus a polygon's setup counted as this many pixels.
constexpr double kPolygonCost = 400;

// The vertex program: a corner, given in its cube's own coordinates, goes
// to clip space exactly as the fixed-function pipeline would take it there
// under the cube's own model-view matrix. The pipeline multiplies the
// columns of the model-view-projection matrix by the vertex's coordinates
// and sums them from the left; the first three columns are the current
// matrix's, the fourth is the cube's translated one, which comes with the
// vertex as texture coordinate set 0. The colour is already lit.
constexpr char kVertexProgram[] =
    "!!ARBvp1.0\n"
    "PARAM mvp[3] = { state.matrix.mvp.transpose.row[0..2] };\n"
    "TEMP p;\n"
    "MUL p, mvp[0], vertex.position.x;\n"
    "MAD p, mvp[1], vertex.position.y, p;\n"
    "MAD p, mvp[2], vertex.position.z, p;\n"
    "MAD result.position, vertex.texcoord[0], vertex.position.w, p;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

// The unlit colours of one cube polygon's six corners, r g b each.
using PolygonColours = std::array<float, kCornersPerPolygon * 3>;

PolygonColours BaseColours(int polygon) {
  PolygonColours c{};
  for (int k = 0; k < kCornersPerPolygon; ++k) {
    const PaletteColour& colour = CornerColour(polygon, k);
    c[k * 3 + 0] = colour.r;
    c[k * 3 + 1] = colour.g;
    c[k * 3 + 2] = colour.b;
  }
  return c;
}

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

bool SameBits(const GLfloat* a, const GLfloat* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (Bits(a[i]) != Bits(b[i])) return false;
  }
  return true;
}

// Whether fragments replace the pixel's colour, nothing else kept, but for
// the depth test.
bool FragmentsReplaceButForDepth() {
  for (GLenum test : {GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_CULL_FACE}) {
    if (glIsEnabled(test)) return false;
  }
  GLint mode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  return mode[0] == GL_FILL && mode[1] == GL_FILL;
}

// Whether the depth test lets the strictly nearer fragment win, as
// View::nearerWins says.
bool NearerFragmentWins(GLint depthBits) {
  if (!glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_POLYGON_OFFSET_FILL) || depthBits <= 0) {
    return false;
  }
  GLint function = 0, sampleBuffers = 0;
  GLboolean writes = GL_FALSE;
  GLfloat range[2] = {};
  glGetIntegerv(GL_DEPTH_FUNC, &function);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  glGetFloatv(GL_DEPTH_RANGE, range);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  return (function == GL_LESS || function == GL_LEQUAL) && writes == GL_TRUE && range[0] == 0 &&
         range[1] == 1 && sampleBuffers == 0;
}

void Build(Lattice& l, std::int32_t gridCount, float size) {
  const std::int32_t n = LatticeHalfExtent(gridCount);
  const std::size_t side = n < 0 ? 0 : static_cast<std::size_t>(2 * n + 1);
  const std::size_t cubes = side * side * side;
  // Reserved exactly: growing by doubling would hold up to twice the memory.
  l.translations.clear();
  l.corners.clear();
  l.normals.clear();
  l.translations.reserve(cubes * 3);
  l.corners.reserve(cubes * 6);
  l.normals.reserve(cubes * kPolygonsPerCube * 3);
  const std::size_t vertices = cubes * kCornersPerCube;
  // Positions are written straight into GL's store, or through a copy if GL
  // cannot map it.
  const std::size_t positionFloats = vertices * 3;
  gl.BindBuffer(GL_ARRAY_BUFFER, l.positionBuffer);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positionFloats * sizeof(float)), nullptr,
                GL_STATIC_DRAW);
  auto* position = positionFloats == 0
                       ? nullptr
                       : static_cast<float*>(gl.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  std::vector<float> unmapped;
  if (position == nullptr) {
    unmapped.resize(positionFloats);
    position = unmapped.data();
  }
  const float s = size;
  const double half = s / 2.0;
  ForEachLatticePosition(gridCount, [&](float x, float y, float z) {
    // The same single-precision values DrawCube passes to GL.
    const float t[3] = {RoundToFloat(x - half), RoundToFloat(y - half), RoundToFloat(z - half)};
    const float lo[3] = {x, y, z};
    const float hi[3] = {RoundToFloat(double(x) + s), RoundToFloat(double(y) + s),
                         RoundToFloat(double(z) + s)};
    l.translations.insert(l.translations.end(), t, t + 3);
    l.corners.insert(l.corners.end(), lo, lo + 3);
    l.corners.insert(l.corners.end(), hi, hi + 3);
    for (int p = 0; p < kPolygonsPerCube; ++p) {
      float normal[3];
      CubeNormal(p, x, y, z, s, normal);
      l.normals.insert(l.normals.end(), normal, normal + 3);
      for (const CubeCorner& c : kCubePolygons[p]) {
        *position++ = c.dx ? hi[0] : lo[0];
        *position++ = c.dy ? hi[1] : lo[1];
        *position++ = c.dz ? hi[2] : lo[2];
      }
    }
  });
  // A store GL lost while mapped is rebuilt on the next frame.
  bool stored = true;
  if (!unmapped.empty()) {
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(positionFloats * sizeof(float)),
                     unmapped.data());
  } else if (positionFloats != 0) {
    stored = gl.UnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, l.frameBuffer);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * kFrameFloats * sizeof(float)),
                nullptr, GL_DYNAMIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.indexBuffer);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                static_cast<GLsizeiptr>(cubes * kIndicesPerCube * sizeof(GLuint)), nullptr,
                GL_DYNAMIC_DRAW);
  l.cubes = cubes;
  l.gridCount = gridCount;
  l.sizeBits = Bits(size);
  l.built = stored;
  ++l.build;
  l.frameValid = false;
  l.drawn.clear();
  l.cost.clear();
  l.indexEnd.clear();
  l.outcome.clear();
  l.drawn.shrink_to_fit();
  l.cost.shrink_to_fit();
  l.indexEnd.shrink_to_fit();
  l.outcome.shrink_to_fit();
}

// What every cube of a frame shares.
struct FrameConstants {
  const GLfloat* modelView;
  const GLfloat* projection;
  bool affine;
  // The model-view-projection matrix's first three columns, as GL has them
  // for the current matrix and for every cube's (which differ from it only
  // in the fourth column).
  float mvp[3][4];
  std::array<double, 4> inverse;  // column 2 of the model-view's inverse, for lighting
  PolygonColours base[kPolygonsPerCube];
  double width, height;  // the viewport, pixels
  bool lit, overwrite, nearerWins;
  double depthStep;  // the depth buffer's resolution in window depth
};

FrameConstants MakeFrameConstants(const View& view) {
  FrameConstants f{};
  f.modelView = view.modelView;
  f.projection = view.projection;
  f.affine = AffineMatrix(view.modelView) && AffineMatrix(view.projection);
  for (int j = 0; j < 3; ++j) {
    ProjectedColumn(view.projection, &view.modelView[j * 4], j, f.affine, f.mvp[j]);
  }
  f.inverse = view.lit ? InverseColumn2(view.modelView) : std::array<double, 4>{};
  for (int p = 0; p < kPolygonsPerCube; ++p) f.base[p] = BaseColours(p);
  f.width = view.viewport[2];
  f.height = view.viewport[3];
  f.lit = view.lit;
  f.overwrite = view.overwrite;
  f.nearerWins = view.nearerWins;
  f.depthStep =
      view.depthBits >= 1 && view.depthBits < 53 ? 1 / (std::ldexp(1.0, view.depthBits) - 1) : 1;
  return f;
}

// A cube's corners in clip space, and for each coordinate a bound on GL's
// rounding that holds for all eight.
struct ClipCorners {
  float column[4];  // the cube's translated matrix column, projected
  double clip[8][4];
  double slack[4];
};

// Stage 1, clip culling: the cube's corners in clip space, as sums of one
// term per axis; false when all eight lie beyond the same side of the view
// volume (the cube draws no pixel).
inline bool ClipCube(const FrameConstants& f, const float* t, const float* lo, ClipCorners& c) {
  float translated[4];
  TranslatedColumn(f.modelView, t, translated);
  ProjectedColumn(f.projection, translated, 3, f.affine, c.column);
  const float* hi = lo + 3;
  double term[3][2][4];
  for (int r = 0; r < 4; ++r) {
    double largest = std::fabs(double(c.column[r]));
    for (int axis = 0; axis < 3; ++axis) {
      term[axis][0][r] = double(lo[axis]) * f.mvp[axis][r];
      term[axis][1][r] = double(hi[axis]) * f.mvp[axis][r];
      largest += std::max(std::fabs(term[axis][0][r]), std::fabs(term[axis][1][r]));
    }
    c.slack[r] = kRelativeSlack * largest + kAbsoluteSlack;
  }
  unsigned outside = ~0u;
  for (int corner = 0; corner < 8; ++corner) {
    const int i = corner & 1, j = (corner >> 1) & 1, k = corner >> 2;
    for (int r = 0; r < 4; ++r) {
      c.clip[corner][r] = term[0][i][r] + term[1][j][r] + term[2][k][r] + c.column[r];
    }
    outside &= OutsideSides(c.clip[corner], c.slack);
  }
  return outside == 0;
}

// Where a cube lands on the screen.
struct ScreenCube {
  CornerWindows window;  // valid when bounded
  bool bounded;          // every corner in front of the eye, finite
  bool inside;           // every corner well inside the view volume: GL clips nothing
  double pixels;         // the pixels the cube's bounds cover on the screen
  double nearestW;       // the least clip w of the corners
};

// Stage 2, screen bounds and cost: the corners in window coordinates and
// the pixels the cube's bounds cover: all of them when a corner lies behind
// the eye.
inline void ScreenBounds(const FrameConstants& f, const ClipCorners& c, ScreenCube& s) {
  s.bounded = true;
  s.inside = true;
  s.nearestW = std::numeric_limits<double>::infinity();
  double left = 1, right = -1, bottom = 1, top = -1;
  for (int corner = 0; corner < 8; ++corner) {
    const double* p = c.clip[corner];
    s.inside = s.inside && WellInside(p, c.slack);
    if (!(p[3] > 1e-6 && std::isfinite(p[0]) && std::isfinite(p[1]))) {
      s.bounded = false;
      break;
    }
    const double inverseW = 1 / p[3];
    const double x = p[0] * inverseW, y = p[1] * inverseW;
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
    s.nearestW = std::min(s.nearestW, p[3]);
    s.window[corner][0] = (x + 1) * f.width / 2;
    s.window[corner][1] = (y + 1) * f.height / 2;
    s.window[corner][2] = (p[2] * inverseW + 1) / 2;
  }
  s.inside = s.inside && s.bounded;
  s.pixels = f.width * f.height;
  if (s.bounded) {
    left = std::max(left, -1.0);
    right = std::min(right, 1.0);
    bottom = std::max(bottom, -1.0);
    top = std::min(top, 1.0);
    s.pixels = right > left && top > bottom ? (right - left) * (top - bottom) / 4 * s.pixels : 0;
  }
}

// Stage 3, lighting: each polygon's lit level (1 unlit). GL lights the cube
// with its normals times the inverse of M T, M the model-view matrix and T
// the cube's translation by t. That inverse is T^-1 M^-1, whose row i
// (i < 3) is row i of M^-1 less t_i times row 3, so the eye-space normal's
// z is n . (c - t m), c the first three rows of column 2 of M^-1 and m its
// fourth row. Only z matters: light 0 shines along +z and nothing is
// specular.
inline void LightLevels(const FrameConstants& f, const float* t, const float* normals,
                        float level[kPolygonsPerCube]) {
  if (!f.lit) {
    for (int p = 0; p < kPolygonsPerCube; ++p) level[p] = 1;
    return;
  }
  const double* inv = f.inverse.data();
  const double c[3] = {inv[0] - t[0] * inv[3], inv[1] - t[1] * inv[3], inv[2] - t[2] * inv[3]};
  for (int p = 0; p < kPolygonsPerCube; ++p) {
    const float* n = &normals[p * 3];
    level[p] = LitLevel(static_cast<float>(n[0] * c[0] + n[1] * c[1] + n[2] * c[2]));
  }
}

// Stage 4, vertices: each corner's matrix column and lit colour.
inline void WriteVertices(const FrameConstants& f, const float column[4],
                          const float level[kPolygonsPerCube], float* out) {
  for (int p = 0; p < kPolygonsPerCube; ++p) {
    for (int k = 0; k < kCornersPerPolygon; ++k) {
      out = std::copy(column, column + 4, out);
      for (int channel = 0; channel < 3; ++channel) *out++ = f.base[p][k * 3 + channel] * level[p];
    }
  }
}

// What GL may make of the corners of a cube that lies well inside the view
// volume, against this file's double-precision window coordinates: GL's
// clip coordinates are off by up to `slack`, the division by w and the
// viewport's scale and offset round a few times more, and the rasteriser
// snaps x and y to 1/256 pixel.
DepthTolerance CubeTolerance(const FrameConstants& f, const ClipCorners& c, const ScreenCube& s) {
  // Inside the view volume |x|, |y|, |z| <= w, so each of x / w, y / w and
  // z / w is off by at most (its slack + w's slack) / (w - w's slack).
  const double w = s.nearestW - c.slack[3];
  const double x = (c.slack[0] + c.slack[3]) / w, y = (c.slack[1] + c.slack[3]) / w;
  const double z = (c.slack[2] + c.slack[3]) / w;
  DepthTolerance tolerance;
  tolerance.extent = std::max(f.width, f.height);
  tolerance.position =
      1.0 / 512 + std::max(x * f.width, y * f.height) / 2 + 4 * 0x1p-24 * tolerance.extent;
  tolerance.depth = z / 2 + 4 * 0x1p-24;
  tolerance.depthStep = f.depthStep;
  return tolerance;
}

// Which of a cube's triangles (bit 2f + t for triangle t of face f) can be
// left out: while fragments simply overwrite, those its later faces paint
// over; while the nearer fragment wins, back triangles behind its front.
// Only for a cube GL clips nowhere.
inline unsigned LeftOutTriangles(const FrameConstants& f, const ClipCorners& c,
                                 const ScreenCube& s) {
  if (!s.inside) return 0;
  if (f.overwrite) return OverdrawnTriangles(s.window);
  if (f.nearerWins) return BehindTriangles(s.window, CubeTolerance(f, c, s));
  return 0;
}

// Stage 5, indices: the cube's triangles but those left out. GL draws a
// polygon as the fan from its first corner; llvmpipe sends fan triangle k
// to the rasteriser as corners (k, k+1, 0), and so do we, so that even the
// interpolation's rounding is the same.
inline GLuint* WriteIndices(GLuint firstCorner, unsigned leftOut, GLuint* index) {
  for (GLuint p = 0; p < kPolygonsPerCube; ++p) {
    const GLuint corner0 = firstCorner + p * kCornersPerPolygon;
    for (GLuint k = 1; k <= kTrianglesPerPolygon; ++k) {
      if ((leftOut >> (p * kTrianglesPerPolygon + k - 1)) & 1u) continue;
      *index++ = corner0 + k;
      *index++ = corner0 + k + 1;
      *index++ = corner0;
    }
  }
  return index;
}

int CountBits(unsigned bits) {
  int count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

// The lattice is prepared in blocks of this many cubes, dealt in turn to
// the threads preparing it: the cubes that can show are not spread evenly
// over the lattice (zoomed in, only those near the middle), its blocks are.
constexpr std::size_t kCubesPerBlock = 256;

// Stages 1 to 4 and the triangles to leave out, for blocks part, part +
// parts, part + 2 parts ... of the lattice: writes their cubes' vertices
// and, per cube, what stage 5 needs. Reads nothing but `f` and the
// lattice's geometry, and writes only these cubes' vertices and outcomes,
// so that the parts can be prepared side by side.
void PrepareCubes(const FrameConstants& f, const Lattice& l, std::size_t part, std::size_t parts,
                  float* frame, CubeOutcome* outcome) {
  ClipCorners c;
  ScreenCube s;
  for (std::size_t first = part * kCubesPerBlock; first < l.cubes;
       first += parts * kCubesPerBlock) {
    const std::size_t end = std::min(first + kCubesPerBlock, l.cubes);
    for (std::size_t cube = first; cube < end; ++cube) {
      CubeOutcome& o = outcome[cube];
      const float* t = &l.translations[cube * 3];
      o.drawn = ClipCube(f, t, &l.corners[cube * 6], c);
      if (!o.drawn) continue;
      ScreenBounds(f, c, s);
      o.cost = static_cast<float>(s.pixels + kPolygonCost * kPolygonsPerCube);
      float level[kPolygonsPerCube];
      LightLevels(f, t, &l.normals[cube * kPolygonsPerCube * 3], level);
      WriteVertices(f, c.column, level, frame + cube * kCornersPerCube * kFrameFloats);
      o.leftOut = LeftOutTriangles(f, c, s);
    }
  }
}

// Below this many cubes a second thread costs more to start than it saves.
constexpr std::size_t kCubesForTwoThreads = 2048;

// PrepareCubes for the whole lattice, half of its blocks on a thread of
// its own while this one does the others: GL's raster threads have
// finished the previous frame and wait for this one's triangles, so a core
// is free meanwhile. All on this thread when no thread can be started.
void PrepareAllCubes(const FrameConstants& f, Lattice& l, float* frame) {
  l.outcome.resize(l.cubes);
  CubeOutcome* outcome = l.outcome.data();
  std::thread second;
  if (l.cubes >= kCubesForTwoThreads) {
    try {
      second = std::thread(PrepareCubes, std::cref(f), std::cref(l), 1, 2, frame, outcome);
    } catch (const std::system_error&) {
    }
  }
  if (second.joinable()) {
    PrepareCubes(f, l, 0, 2, frame, outcome);
    second.join();
  } else {
    PrepareCubes(f, l, 0, 1, frame, outcome);
  }
}

// Decides which cubes can show and writes their per-frame data (see
// PrepareLattice).
void PrepareFrame(Lattice& l, const View& view) {
  const FrameConstants f = MakeFrameConstants(view);
  gl.BindBuffer(GL_ARRAY_BUFFER, l.frameBuffer);
  auto* frame = static_cast<float*>(gl.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.indexBuffer);
  auto* index = static_cast<GLuint*>(gl.MapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY));
  GLuint* const firstIndex = index;
  l.drawn.clear();
  l.cost.clear();
  l.indexEnd.clear();
  l.frameCost = 0;
  l.frameOverdrawn = 0;
  l.frameBehind = 0;
  if (frame != nullptr && index != nullptr) {
    PrepareAllCubes(f, l, frame);
    for (std::size_t cube = 0; cube < l.cubes; ++cube) {
      const CubeOutcome& o = l.outcome[cube];
      if (!o.drawn) continue;
      l.drawn.push_back(static_cast<std::uint32_t>(cube));
      l.cost.push_back(o.cost);
      l.frameCost += o.cost;
      (f.overwrite ? l.frameOverdrawn : l.frameBehind) += CountBits(o.leftOut);
      index = WriteIndices(static_cast<GLuint>(cube * kCornersPerCube), o.leftOut, index);
      l.indexEnd.push_back(static_cast<std::uint32_t>(index - firstIndex));
    }
  }
  // GL may lose a mapped store (and says so): then the frame is prepared
  // again next time.
  bool stored = frame != nullptr && index != nullptr;
  if (index != nullptr) stored = gl.UnmapBuffer(GL_ELEMENT_ARRAY_BUFFER) == GL_TRUE && stored;
  if (frame != nullptr) stored = gl.UnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE && stored;
  l.frameValid = stored;
  l.frameBuild = l.build;
  l.frameView = view;
}

}  // namespace

bool View::operator==(const View& o) const {
  return SameBits(modelView, o.modelView, 16) && SameBits(projection, o.projection, 16) &&
         std::equal(viewport, viewport + 4, o.viewport) && lit == o.lit &&
         overwrite == o.overwrite && nearerWins == o.nearerWins && depthBits == o.depthBits;
}

View CurrentView(bool lit) {
  View view;
  glGetFloatv(GL_MODELVIEW_MATRIX, view.modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
  glGetIntegerv(GL_VIEWPORT, view.viewport);
  view.lit = lit;
  const bool replace = FragmentsReplaceButForDepth();
  view.overwrite = replace && !glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_DEPTH_BITS, &view.depthBits);
  view.nearerWins = replace && NearerFragmentWins(view.depthBits);
  return view;
}

bool EnsureGlObjects(Lattice& l) {
  HGLRC context = wglGetCurrentContext();
  if (l.context == context && l.programRefused) return false;
  if (l.context == context && gl.IsBuffer(l.positionBuffer) && gl.IsProgramARB(l.program)) {
    return true;
  }
  // Names from another (destroyed) context mean nothing in this one.
  l.context = context;
  l.programRefused = false;
  l.built = false;
  l.frameValid = false;
  gl.GenBuffers(1, &l.positionBuffer);
  gl.GenBuffers(1, &l.frameBuffer);
  gl.GenBuffers(1, &l.indexBuffer);
  GLint previous = 0;
  gl.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &previous);
  gl.GenProgramsARB(1, &l.program);
  gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, l.program);
  gl.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                      static_cast<GLsizei>(std::strlen(kVertexProgram)), kVertexProgram);
  GLint errorAt = 0;
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
  gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(previous));
  if (errorAt != -1) {
    // Not asked again in this context: its frames are drawn as the
    // reference draws them.
    gl.DeleteBuffers(1, &l.positionBuffer);
    gl.DeleteBuffers(1, &l.frameBuffer);
    gl.DeleteBuffers(1, &l.indexBuffer);
    gl.DeleteProgramsARB(1, &l.program);
    l.program = 0;
    l.programRefused = true;
    return false;
  }
  return true;
}

void PrepareLattice(Lattice& l, std::int32_t gridCount, float size, const View& view) {
  if (!l.built || l.gridCount != gridCount || l.sizeBits != Bits(size)) {
    Build(l, gridCount, size);
  }
  if (l.built && !(l.frameValid && l.frameBuild == l.build && l.frameView == view)) {
    PrepareFrame(l, view);
  }
}

void BeginDrawing(const Lattice& l) {
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_INDEX_ARRAY);
  glDisableClientState(GL_EDGE_FLAG_ARRAY);
  gl.ClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.BindBuffer(GL_ARRAY_BUFFER, l.positionBuffer);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  gl.BindBuffer(GL_ARRAY_BUFFER, l.frameBuffer);
  constexpr GLsizei kStride = kFrameFloats * sizeof(float);
  glTexCoordPointer(4, GL_FLOAT, kStride, nullptr);
  // With a buffer bound, GL takes a byte offset as a pointer.
  glColorPointer(
      3, GL_FLOAT, kStride,
      reinterpret_cast<const GLvoid*>(4 * sizeof(float)));  // NOLINT(performance-no-int-to-ptr)
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.indexBuffer);
  gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, l.program);
  glEnable(GL_VERTEX_PROGRAM_ARB);
}

void EndDrawing() {
  glDisable(GL_VERTEX_PROGRAM_ARB);
  glPopClientAttrib();
}

void DrawCubes(const Lattice& l, std::size_t first, std::size_t end) {
  auto indexStart = [&](std::size_t i) -> std::size_t { return i == 0 ? 0 : l.indexEnd[i - 1]; };
  const std::size_t lowCube = l.drawn[first];
  const std::size_t highCube = l.drawn[end - 1];
  gl.DrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(lowCube * kCornersPerCube),
                       static_cast<GLuint>((highCube + 1) * kCornersPerCube - 1),
                       static_cast<GLsizei>(indexStart(end) - indexStart(first)), GL_UNSIGNED_INT,
                       reinterpret_cast<const GLvoid*>(  // NOLINT(performance-no-int-to-ptr)
                           indexStart(first) * sizeof(GLuint)));
}
