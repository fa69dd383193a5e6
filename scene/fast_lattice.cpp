// Buffer objects (OpenGL 1.5), vertex programs (ARB_vertex_program) and
// sync objects (OpenGL 3.2) are declared by GL's own extension header.
#include "scene/fast_lattice.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scene/lattice.h"
#include "scene/view_state.h"

LatticePath latticePath = LatticePath::kFast;
std::size_t latticePolygonsPerDraw = kPolygonsPerDrawForViewport;

std::size_t PolygonsPerDrawForViewport(double pixels) {
  // Measured on llvmpipe with two cores: the best from 1152 to all polygons
  // in one draw went from 1152 at 400 x 420 to 4608 at 1280 x 720 and all
  // of the default view's at 1920 x 1080.
  constexpr double kPolygonsPerPixel = 1152.0 / (400 * 420);
  return static_cast<std::size_t>(std::max(1152.0, pixels * kPolygonsPerPixel));
}

bool DrawLattice(std::int32_t gridCount, float size) {
  switch (latticePath) {
    case LatticePath::kReference:
      DrawLatticeImmediate(gridCount, size);
      return true;
    case LatticePath::kFast:
      return DrawLatticeFast(gridCount, size);
    case LatticePath::kNone:
      break;
  }
  return true;
}

float LitLevel(float eyeNormalZ) {
  // Light-model ambient times the material ambient, plus light 0's diffuse
  // (white, direction +z in eye space) times the material diffuse; light 0
  // has no ambient and the material no specular or emission. fmax turns a
  // NaN (an infinite cube) into no diffuse light rather than undefined
  // behaviour further on.
  const float diffuse = std::fmax(0.0f, eyeNormalZ);
  return std::fmin(1.0f, 0.2f + diffuse);
}

void TranslatedColumn(const float m[16], const float t[3], float column[4]) {
  // The build never contracts a product and a sum into one rounding
  // (-ffp-contract=off), so each step rounds as GL's own C code does.
  for (int r = 0; r < 4; ++r) {
    float sum = m[r] * t[0];
    sum = sum + m[4 + r] * t[1];
    sum = sum + m[8 + r] * t[2];
    column[r] = sum + m[12 + r];
  }
}

namespace {

inline unsigned Sides(const double clip[4], const double slack[4]) {
  const double x = clip[0], y = clip[1], z = clip[2], w = clip[3];
  const double sx = slack[0] + slack[3], sy = slack[1] + slack[3], sz = slack[2] + slack[3];
  unsigned sides = 0;
  if (x - w > sx) sides |= 1u << 0;
  if (-x - w > sx) sides |= 1u << 1;
  if (y - w > sy) sides |= 1u << 2;
  if (-y - w > sy) sides |= 1u << 3;
  if (z - w > sz) sides |= 1u << 4;
  if (-z - w > sz) sides |= 1u << 5;
  return sides;
}

}  // namespace

unsigned OutsideSides(const double clip[4], const double slack[4]) { return Sides(clip, slack); }

namespace {

using Clock = std::chrono::steady_clock;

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

// How far a triangle's doubled area on the screen may move when GL snaps its
// corners to its sub-pixel grid (1/256 pixel, so up to 1/512 a coordinate)
// and rounds their positions: per pixel of the triangle's perimeter, and a
// little more; three times the bound.
constexpr double kSnapShift = 4.0 / 256;
constexpr double kSnapArea = 0.01;  // pixels squared

// Pacing: the GL work of one slice should take about this long, and no more
// than this many slices are queued, so that a close is noticed and the
// queue drained within a small fraction of a second whatever a frame costs.
constexpr double kSliceTargetMs = 20;
constexpr std::size_t kMaxSlicesInFlight = 2;
constexpr GLuint64 kWaitStepNs = 5'000'000;
// A slice's cost in pixel-sized units: the pixels its cubes' projected
// bounds cover, plus a polygon's setup counted as this many pixels.
constexpr double kPolygonCost = 400;
// Units per millisecond assumed before any slice has been measured: low,
// so that the first slices of a run are small.
constexpr double kInitialRate = 2000;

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

// Bit for bit: GL's arithmetic tells -0 from 0, and a NaN equals itself.
bool SameBits(const GLfloat* a, const GLfloat* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (Bits(a[i]) != Bits(b[i])) return false;
  }
  return true;
}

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

  bool operator==(const View& o) const {
    return SameBits(modelView, o.modelView, 16) && SameBits(projection, o.projection, 16) &&
           std::equal(viewport, viewport + 4, o.viewport) && lit == o.lit &&
           overwrite == o.overwrite;
  }
};

bool FragmentsOverwrite() {
  for (GLenum test :
       {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_CULL_FACE}) {
    if (glIsEnabled(test)) return false;
  }
  GLint mode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  return mode[0] == GL_FILL && mode[1] == GL_FILL;
}

// The six faces of a cube in drawing order (each polygon's first face,
// then its second), as pairs of the polygon's fan triangles, with each
// triangle's corners as 3-bit numbers (dx | dy << 1 | dz << 2) and whether
// the fan's winding runs against the face's outward normal.
struct Face {
  int corners[2][3];
  bool reversed;
};

std::array<Face, 2 * kPolygonsPerCube> MakeFaces() {
  std::array<Face, 2 * kPolygonsPerCube> faces{};
  auto number = [](const CubeCorner& c) { return c.dx | c.dy << 1 | c.dz << 2; };
  for (int f = 0; f < 2 * kPolygonsPerCube; ++f) {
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
const std::array<Face, 2 * kPolygonsPerCube> kFaces = MakeFaces();

// Whether a corner lies inside all six sides of the view volume by more
// than GL's rounding (see OutsideSides): then GL clips none of the cube's
// triangles, and sends them to the rasteriser as they are.
bool WellInside(const double clip[4], const double slack[4]) {
  const double x = clip[0], y = clip[1], z = clip[2], w = clip[3];
  const double sx = slack[0] + slack[3], sy = slack[1] + slack[3], sz = slack[2] + slack[3];
  return x - w < -sx && -x - w < -sx && y - w < -sy && -y - w < -sy && z - w < -sz && -z - w < -sz;
}

// Which faces of a cube (bit f for face f in drawing order) can be left out
// because faces of the same cube drawn after them colour every pixel they
// would, given the corners' window positions; 0 when that is not certain.
//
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
  int turn[2 * kPolygonsPerCube];
  for (int f = 0; f < 2 * kPolygonsPerCube; ++f) {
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
  int first[2] = {2 * kPolygonsPerCube, 2 * kPolygonsPerCube};
  for (int f = 2 * kPolygonsPerCube - 1; f >= 0; --f) first[turn[f] > 0] = f;
  if (first[0] == 2 * kPolygonsPerCube || first[1] == 2 * kPolygonsPerCube) return 0;
  unsigned hidden = 0;
  for (int f = 0; f < 2 * kPolygonsPerCube; ++f) {
    if (f < first[turn[f] > 0 ? 0 : 1]) hidden |= 1u << f;
  }
  return hidden;
}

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
  // column and colour (kFrameFloats a vertex), the index buffer the
  // triangles of the cubes drawn, both rewritten in place when the view
  // changes: once a frame is finished no draw reads them any more.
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
  std::size_t frameHidden = 0;          // faces left out as hidden by later ones
};

Lattice lattice;
std::uint64_t buildCount = 0;
FastLatticeFrame lastFrame;
double sliceRate = kInitialRate;  // units per millisecond, learned from finished slices
double pacedCost = 0;             // the estimated cost of the latest frame drawn in slices

// What the current context offers, checked once a context.
struct Capabilities {
  bool bufferObjects = false, vertexPrograms = false, syncs = false;
};

// Entry points beyond OpenGL 1.1, which the GL library need not export (on
// Windows it exports 1.1 only): looked up by name for each context, grouped
// by the capability that needs them.
#define VELLUMRIG_BUFFER_FUNCTIONS(F)                     \
  F(PFNGLDRAWRANGEELEMENTSPROC, DrawRangeElements)        \
  F(PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTexture) \
  F(PFNGLGENBUFFERSPROC, GenBuffers)                      \
  F(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                \
  F(PFNGLISBUFFERPROC, IsBuffer)                          \
  F(PFNGLBINDBUFFERPROC, BindBuffer)                      \
  F(PFNGLBUFFERDATAPROC, BufferData)                      \
  F(PFNGLBUFFERSUBDATAPROC, BufferSubData)                \
  F(PFNGLMAPBUFFERPROC, MapBuffer)                        \
  F(PFNGLUNMAPBUFFERPROC, UnmapBuffer)
#define VELLUMRIG_SYNC_FUNCTIONS(F)  \
  F(PFNGLFENCESYNCPROC, FenceSync)   \
  F(PFNGLDELETESYNCPROC, DeleteSync) \
  F(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)
#define VELLUMRIG_PROGRAM_FUNCTIONS(F)             \
  F(PFNGLGENPROGRAMSARBPROC, GenProgramsARB)       \
  F(PFNGLDELETEPROGRAMSARBPROC, DeleteProgramsARB) \
  F(PFNGLBINDPROGRAMARBPROC, BindProgramARB)       \
  F(PFNGLPROGRAMSTRINGARBPROC, ProgramStringARB)   \
  F(PFNGLGETPROGRAMIVARBPROC, GetProgramivARB)     \
  F(PFNGLISPROGRAMARBPROC, IsProgramARB)

struct GlFunctions {
#define VELLUMRIG_DECLARE(type, name) type name = nullptr;
  VELLUMRIG_BUFFER_FUNCTIONS(VELLUMRIG_DECLARE)
  VELLUMRIG_SYNC_FUNCTIONS(VELLUMRIG_DECLARE)
  VELLUMRIG_PROGRAM_FUNCTIONS(VELLUMRIG_DECLARE)
#undef VELLUMRIG_DECLARE
};
GlFunctions gl;

// Loads one group; true when every function of it was found.
#define VELLUMRIG_LOAD(type, name)                                 \
  gl.name = reinterpret_cast<type>(wglGetProcAddress("gl" #name)); \
  found = found && gl.name != nullptr;
bool LoadBufferFunctions() {
  bool found = true;
  VELLUMRIG_BUFFER_FUNCTIONS(VELLUMRIG_LOAD)
  return found;
}
bool LoadSyncFunctions() {
  bool found = true;
  VELLUMRIG_SYNC_FUNCTIONS(VELLUMRIG_LOAD)
  return found;
}
bool LoadProgramFunctions() {
  bool found = true;
  VELLUMRIG_PROGRAM_FUNCTIONS(VELLUMRIG_LOAD)
  return found;
}
#undef VELLUMRIG_LOAD

bool HasExtension(const char* name) {
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

const Capabilities& ContextCapabilities() {
  static HGLRC checked = nullptr;
  static Capabilities has;
  HGLRC context = wglGetCurrentContext();
  if (context != checked) {
    checked = context;
    has = {};
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr) {
      char* end = nullptr;
      const long major = std::strtol(version, &end, 10);
      const long minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
      has.bufferObjects = (major > 1 || (major == 1 && minor >= 5)) && LoadBufferFunctions();
      has.syncs = (major > 3 || (major == 3 && minor >= 2) || HasExtension("GL_ARB_sync")) &&
                  LoadSyncFunctions();
      has.vertexPrograms = HasExtension("GL_ARB_vertex_program") && LoadProgramFunctions();
    }
  }
  return has;
}

// Column j of P x M as GL forms the model-view-projection matrix from the
// projection P and the model-view M (column-major, single precision, each
// row's products summed from the left), given M's column j. Both affine:
// GL takes the fourth row as (0, 0, 0, 1) and adds P's fourth column
// unscaled.
void ProjectedColumn(const GLfloat p[16], const float column[4], int j, bool affine, float out[4]) {
  for (int i = 0; i < 4; ++i) {
    if (affine && i == 3) {
      out[i] = j == 3 ? 1.0f : 0.0f;
      continue;
    }
    float sum = p[i] * column[0];
    sum = sum + p[4 + i] * column[1];
    sum = sum + p[8 + i] * column[2];
    out[i] = affine ? sum + (j == 3 ? p[12 + i] : 0.0f) : sum + p[12 + i] * column[3];
  }
}

bool AffineMatrix(const GLfloat m[16]) {
  return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

// Column 2 of the inverse of the column-major matrix m, rows 0..3. Mesa uses
// the identity when a matrix cannot be inverted, and so do we.
std::array<double, 4> InverseColumn2(const GLfloat m[16]) {
  // Gauss-Jordan elimination with partial pivoting on [m | I].
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    if (!(a[pivot][c] != 0) || !std::isfinite(a[pivot][c])) return {0, 0, 1, 0};
    if (pivot != c) std::swap(a[pivot], a[c]);
    const double inv = 1 / a[c][c];
    for (double& v : a[c]) v *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      if (f == 0) continue;
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return {a[0][6], a[1][6], a[2][6], a[3][6]};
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
    const float t[3] = {Store(x - half), Store(y - half), Store(z - half)};
    const float lo[3] = {x, y, z};
    const float hi[3] = {Store(double(x) + s), Store(double(y) + s), Store(double(z) + s)};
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
  l.build = ++buildCount;
  l.frameValid = false;
  l.drawn.clear();
  l.cost.clear();
  l.indexEnd.clear();
  l.drawn.shrink_to_fit();
  l.cost.shrink_to_fit();
  l.indexEnd.shrink_to_fit();
}

// Decides which cubes can show, in drawing order, with each one's estimated
// cost, and writes their matrix columns, lit colours and triangles into GL's
// buffers. False when GL could not take the data (then nothing is drawn
// from it).
bool PrepareFrame(Lattice& l, const View& view) {
  const GLfloat* m = view.modelView;
  const GLfloat* proj = view.projection;
  const bool affine = AffineMatrix(m) && AffineMatrix(proj);
  // The model-view-projection matrix's first three columns, as GL has them
  // for the current matrix and for every cube's (which differ from it only
  // in the fourth column).
  float mvp[3][4];
  for (int j = 0; j < 3; ++j) ProjectedColumn(proj, &m[j * 4], j, affine, mvp[j]);
  // For the lighting, below.
  const std::array<double, 4> inverse = view.lit ? InverseColumn2(m) : std::array<double, 4>{};
  const PolygonColours base[kPolygonsPerCube] = {BaseColours(0), BaseColours(1), BaseColours(2)};
  const double width = view.viewport[2], height = view.viewport[3];

  gl.BindBuffer(GL_ARRAY_BUFFER, l.frameBuffer);
  auto* frame = static_cast<float*>(gl.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.indexBuffer);
  auto* index = static_cast<GLuint*>(gl.MapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY));
  GLuint* const firstIndex = index;
  l.drawn.clear();
  l.cost.clear();
  l.indexEnd.clear();
  l.frameCost = 0;
  l.frameHidden = 0;
  if (frame != nullptr && index != nullptr) {
    for (std::size_t cube = 0; cube < l.cubes; ++cube) {
      const float* t = &l.translations[cube * 3];
      float translated[4], column[4];
      TranslatedColumn(m, t, translated);
      ProjectedColumn(proj, translated, 3, affine, column);

      // The corners in clip space, as sums of one term per axis, and for
      // each coordinate a bound on GL's rounding that holds for all eight.
      const float* lo = &l.corners[cube * 6];
      const float* hi = lo + 3;
      double term[3][2][4], slack[4];
      for (int r = 0; r < 4; ++r) {
        double largest = std::fabs(double(column[r]));
        for (int axis = 0; axis < 3; ++axis) {
          term[axis][0][r] = double(lo[axis]) * mvp[axis][r];
          term[axis][1][r] = double(hi[axis]) * mvp[axis][r];
          largest += std::max(std::fabs(term[axis][0][r]), std::fabs(term[axis][1][r]));
        }
        slack[r] = kRelativeSlack * largest + kAbsoluteSlack;
      }
      double clip[8][4];
      unsigned outside = ~0u;
      for (int corner = 0; corner < 8; ++corner) {
        const int i = corner & 1, j = (corner >> 1) & 1, k = corner >> 2;
        for (int r = 0; r < 4; ++r) {
          clip[corner][r] = term[0][i][r] + term[1][j][r] + term[2][k][r] + column[r];
        }
        outside &= Sides(clip[corner], slack);
      }
      if (outside != 0) continue;

      // The corners on the screen, in pixels, and the pixels the cube's
      // bounds cover there: all of them when a corner lies behind the eye.
      bool bounded = true;
      bool inside = view.overwrite;  // every corner well inside the view volume
      double left = 1, right = -1, bottom = 1, top = -1;
      double window[8][2];
      for (int corner = 0; corner < 8 && bounded; ++corner) {
        const double* c = clip[corner];
        inside = inside && WellInside(c, slack);
        if (!(c[3] > 1e-6 && std::isfinite(c[0]) && std::isfinite(c[1]))) {
          bounded = false;
          break;
        }
        const double x = c[0] / c[3], y = c[1] / c[3];
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
        window[corner][0] = (x + 1) * width / 2;
        window[corner][1] = (y + 1) * height / 2;
      }
      inside = inside && bounded;
      double pixels = width * height;
      if (bounded) {
        left = std::max(left, -1.0);
        right = std::min(right, 1.0);
        bottom = std::max(bottom, -1.0);
        top = std::min(top, 1.0);
        pixels = right > left && top > bottom ? (right - left) * (top - bottom) / 4 * pixels : 0;
      }
      l.drawn.push_back(static_cast<std::uint32_t>(cube));
      l.cost.push_back(static_cast<float>(pixels + kPolygonCost * kPolygonsPerCube));
      l.frameCost += l.cost.back();

      // GL lights the cube with its normals times the inverse of M T, M
      // the model-view matrix and T the cube's translation by t. That
      // inverse is T^-1 M^-1, whose row i (i < 3) is row i of M^-1 less
      // t_i times row 3, so the eye-space normal's z is n . (c - t m), c
      // the first three rows of column 2 of M^-1 and m its fourth row. Only
      // z matters: light 0 shines along +z and nothing is specular.
      const double c[3] = {inverse[0] - t[0] * inverse[3], inverse[1] - t[1] * inverse[3],
                           inverse[2] - t[2] * inverse[3]};
      float* out = frame + cube * kCornersPerCube * kFrameFloats;
      for (int p = 0; p < kPolygonsPerCube; ++p) {
        float level = 1;
        if (view.lit) {
          const float* n = &l.normals[(cube * kPolygonsPerCube + p) * 3];
          level = LitLevel(static_cast<float>(n[0] * c[0] + n[1] * c[1] + n[2] * c[2]));
        }
        for (int k = 0; k < kCornersPerPolygon; ++k) {
          out = std::copy(column, column + 4, out);
          for (int channel = 0; channel < 3; ++channel) *out++ = base[p][k * 3 + channel] * level;
        }
      }
      // GL draws a polygon as the fan from its first corner; llvmpipe sends
      // fan triangle k to the rasteriser as corners (k, k+1, 0), and so do
      // we, so that even the interpolation's rounding is the same. Each
      // face is two of these triangles, left out together when hidden.
      const unsigned hidden = inside ? HiddenFaces(window) : 0;
      const auto first = static_cast<GLuint>(cube * kCornersPerCube);
      for (GLuint p = 0; p < kPolygonsPerCube; ++p) {
        const GLuint corner0 = first + p * kCornersPerPolygon;
        for (GLuint k = 1; k <= kTrianglesPerPolygon; ++k) {
          if ((hidden >> (p * 2 + (k - 1) / 2)) & 1u) continue;
          *index++ = corner0 + k;
          *index++ = corner0 + k + 1;
          *index++ = corner0;
        }
      }
      for (unsigned h = hidden; h != 0; h &= h - 1) ++l.frameHidden;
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
  return stored;
}

// A slice of the drawn cubes, queued to GL with a fence after it.
struct Slice {
  GLsync fence = nullptr;
  double cost = 0;
  Clock::time_point issued;
};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Slices queued to GL and not yet known to be finished, oldest first.
class SliceQueue {
 public:
  ~SliceQueue() { Clear(); }
  SliceQueue() = default;
  SliceQueue(const SliceQueue&) = delete;
  SliceQueue& operator=(const SliceQueue&) = delete;

  void Push(double cost) {
    Slice s;
    s.fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Starts the rasteriser on the slice while the next one is prepared.
    glFlush();
    s.cost = cost;
    s.issued = Clock::now();
    queued_.push_back(s);
  }

  // Waits until no more than `most` slices are queued, learning from each
  // one that finishes how much GL gets through in a millisecond. False
  // when the program is being closed meanwhile.
  bool WaitUntilAtMost(std::size_t most) {
    // Slices that are already done cost nothing to notice.
    while (!queued_.empty() && Finished(queued_.front(), 0)) {
    }
    while (queued_.size() > most) {
      while (!Finished(queued_.front(), kWaitStepNs)) {
        if (QuitPending()) return false;
      }
    }
    return true;
  }

  void Clear() {
    for (Slice& s : queued_) gl.DeleteSync(s.fence);
    queued_.clear();
  }

 private:
  bool Finished(Slice& s, GLuint64 timeoutNs) {
    const GLenum status = s.fence == nullptr
                              ? GL_ALREADY_SIGNALED
                              : gl.ClientWaitSync(s.fence, GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs);
    if (status == GL_TIMEOUT_EXPIRED) return false;
    // The slice took at most the time since it was queued, including any
    // wait behind the one before and the delay in noticing: the rate is
    // never overestimated. It falls at once and grows at most fourfold.
    const double ms = std::max(Milliseconds(Clock::now() - s.issued), 0.05);
    const double rate = s.cost / ms;
    sliceRate = rate < sliceRate ? rate : std::min(rate, sliceRate * 4);
    gl.DeleteSync(s.fence);
    queued_.pop_front();
    return true;
  }

  std::deque<Slice> queued_;
};

// Draws the lattice as the reference does, cube by cube, but gives up
// between cubes when the program is being closed. Without fences, GL's queue
// is drained every so often so that giving up leaves little behind.
bool DrawReferenceUnlessClosing(std::int32_t gridCount, float size) {
  constexpr int kCubesBetweenChecks = 64;
  int sinceCheck = 0;
  bool closing = false;
  ForEachLatticePosition(gridCount, [&](float x, float y, float z) {
    if (closing) return;
    glPushMatrix();
    DrawCube(x, y, z, size);
    glPopMatrix();
    if (++sinceCheck == kCubesBetweenChecks) {
      sinceCheck = 0;
      glFinish();
      closing = QuitPending();
    }
  });
  return !closing;
}

void LeaveCurrentAsReference(const Lattice& l) {
  // The current normal and colour (and, with colour material on, the
  // material) as the reference's last cube leaves them: its third
  // polygon's normal and red.
  if (!l.normals.empty()) glNormal3fv(&l.normals[l.normals.size() - 3]);
  glColor3f(1, 0, 0);
}

}  // namespace

std::uint64_t FastLatticeBuildCount() { return buildCount; }

const FastLatticeFrame& LastFastLatticeFrame() { return lastFrame; }

bool DrawLatticeFast(std::int32_t gridCount, float size) {
  lastFrame = {};
  const bool lighting = glIsEnabled(GL_LIGHTING);
  const Capabilities& has = ContextCapabilities();
  if ((lighting && !(glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_COLOR_MATERIAL))) ||
      !has.bufferObjects || !has.vertexPrograms || !has.syncs) {
    const bool finished = DrawReferenceUnlessClosing(gridCount, size);
    lastFrame.abandoned = !finished;
    return finished;
  }
  // Put back when done: building and drawing bind our buffers and program.
  GLint arrayBuffer = 0, elementBuffer = 0, program = 0, clientTexture = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  gl.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &program);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
  auto restore = [&] {
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(program));
    gl.ClientActiveTexture(static_cast<GLenum>(clientTexture));
  };
  Lattice& l = lattice;
  if (!EnsureGlObjects(l)) {
    restore();
    const bool finished = DrawReferenceUnlessClosing(gridCount, size);
    lastFrame.abandoned = !finished;
    return finished;
  }
  if (!l.built || l.gridCount != gridCount || l.sizeBits != Bits(size)) {
    Build(l, gridCount, size);
  }
  View view;
  glGetFloatv(GL_MODELVIEW_MATRIX, view.modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
  glGetIntegerv(GL_VIEWPORT, view.viewport);
  view.lit = lighting;
  view.overwrite = FragmentsOverwrite();
  if (l.built && !(l.frameValid && l.frameBuild == l.build && l.frameView == view)) {
    PrepareFrame(l, view);
  }
  lastFrame.fast = true;
  lastFrame.cubes = l.cubes;
  lastFrame.drawnCubes = l.frameValid ? l.drawn.size() : 0;
  lastFrame.hiddenFaces = l.frameValid ? l.frameHidden : 0;
  if (lastFrame.drawnCubes == 0) {
    restore();
    LeaveCurrentAsReference(l);
    return true;
  }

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

  // Slices of the drawn cubes, each costing about what GL gets through in
  // kSliceTargetMs and holding no more than latticePolygonsPerDraw polygons
  // (at least one cube); with no cap, everything in one draw, unpaced.
  const std::size_t cubes = l.drawn.size();
  const std::size_t cap =
      latticePolygonsPerDraw == kPolygonsPerDrawForViewport
          ? PolygonsPerDrawForViewport(double(view.viewport[2]) * double(view.viewport[3]))
          : latticePolygonsPerDraw;
  auto indexStart = [&](std::size_t i) -> std::size_t { return i == 0 ? 0 : l.indexEnd[i - 1]; };
  // The cost estimate is rough, and its error depends on what is drawn: a
  // rate learned from small cubes may not hold for big ones. When a frame
  // is estimated to cost much more than the one before (bigger cubes, the
  // near plane moved in, a larger window), the first slices are small
  // again until the rate has been measured anew.
  if (cap != 0) {
    if (l.frameCost > 2 * pacedCost) sliceRate = std::min(sliceRate, kInitialRate);
    pacedCost = l.frameCost;
  }
  bool finished = true;
  {
    SliceQueue queue;
    std::size_t first = 0;
    while (first < cubes) {
      std::size_t end = cubes;
      double cost = 0;
      if (cap != 0) {
        if (!queue.WaitUntilAtMost(kMaxSlicesInFlight - 1) || QuitPending()) {
          finished = false;
          break;
        }
        const double budget = sliceRate * kSliceTargetMs;
        end = first;
        while (end < cubes &&
               (end == first || ((end - first + 1) * kPolygonsPerCube <= cap && cost < budget))) {
          cost += l.cost[end];
          ++end;
        }
      }
      const std::size_t lowCube = l.drawn[first];
      const std::size_t highCube = l.drawn[end - 1];
      gl.DrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(lowCube * kCornersPerCube),
                           static_cast<GLuint>((highCube + 1) * kCornersPerCube - 1),
                           static_cast<GLsizei>(indexStart(end) - indexStart(first)),
                           GL_UNSIGNED_INT,
                           reinterpret_cast<const GLvoid*>(  // NOLINT(performance-no-int-to-ptr)
                               indexStart(first) * sizeof(GLuint)));
      ++lastFrame.slices;
      if (cap != 0) queue.Push(cost);
      first = end;
    }
    // The frame is finished before it is shown, so that showing it never
    // waits long: a close meanwhile still drops it.
    if (finished && cap != 0) finished = queue.WaitUntilAtMost(0);
  }
  glDisable(GL_VERTEX_PROGRAM_ARB);
  glPopClientAttrib();
  restore();
  LeaveCurrentAsReference(l);
  lastFrame.abandoned = !finished;
  return finished;
}
