// Buffer objects (OpenGL 1.5) are declared by GL's own extension header.
#define GL_GLEXT_PROTOTYPES 1
#include "scene/fast_lattice.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "scene/lattice.h"
#include "scene/view_state.h"

LatticePath latticePath = LatticePath::kFast;
std::size_t latticePolygonsPerDraw = 2304;

void DrawLattice(std::int32_t gridCount, float size) {
  switch (latticePath) {
    case LatticePath::kReference:
      DrawLatticeImmediate(gridCount, size);
      break;
    case LatticePath::kFast:
      DrawLatticeFast(gridCount, size);
      break;
    case LatticePath::kNone:
      break;
  }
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

namespace {

constexpr int kTrianglesPerPolygon = kCornersPerPolygon - 2;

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

struct Geometry {
  bool built = false;
  std::int32_t gridCount = 0;
  std::uint32_t sizeBits = 0;  // the edge's bit pattern, so that a NaN edge compares equal
  std::size_t polygons = 0;
  std::vector<float> normals;       // 3 a polygon, as DrawCube gives them
  std::vector<float> translations;  // 3 a cube, as DrawCube translates by
  // GL's buffers, which belong to `context`: positions and colours (3
  // floats a vertex, 6 vertices a polygon, in drawing order; the colours are
  // written straight into GL's store when they change), and the triangles of
  // one slice of polygons (3 indices a triangle, counted from the slice's
  // first vertex), the same for every slice.
  HGLRC context = nullptr;
  std::size_t polygonsPerDraw = 0;  // polygons the index buffer covers
  GLenum indexType = GL_UNSIGNED_SHORT;
  // The colour store is kept and rewritten in place: a fresh store each
  // frame costs page faults, and once a frame has been swapped no draw reads
  // the old colours any more, so mapping does not wait.
  GLuint positionBuffer = 0, colourBuffer = 0, indexBuffer = 0;
  std::size_t colourStore = 0;  // floats the colour buffer has room for
  // What the colours were last computed for, so an unchanged view costs
  // nothing: lit or not, and the model-view matrix when lit.
  bool coloursValid = false;
  bool coloursLit = false;
  GLfloat coloursMatrix[16] = {};
};

Geometry geometry;
std::uint64_t buildCount = 0;

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

void Build(Geometry& g, std::int32_t gridCount, float size) {
  HGLRC context = wglGetCurrentContext();
  if (g.context != context || !glIsBuffer(g.positionBuffer)) {
    // Names from another (destroyed) context mean nothing in this one.
    g.context = context;
    glGenBuffers(1, &g.positionBuffer);
    glGenBuffers(1, &g.colourBuffer);
    glGenBuffers(1, &g.indexBuffer);
  }
  g.normals.clear();
  g.translations.clear();
  // Reserved exactly: growing by doubling would hold up to twice the memory.
  const std::int32_t n = LatticeHalfExtent(gridCount);
  const std::size_t side = n < 0 ? 0 : static_cast<std::size_t>(2 * n + 1);
  const std::size_t polygons = side * side * side * kPolygonsPerCube;
  // Positions are written straight into GL's store, or through a copy if GL
  // cannot map it.
  const std::size_t positionFloats = polygons * kCornersPerPolygon * 3;
  glBindBuffer(GL_ARRAY_BUFFER, g.positionBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positionFloats * sizeof(float)), nullptr,
               GL_STATIC_DRAW);
  auto* position = positionFloats == 0
                       ? nullptr
                       : static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  std::vector<float> unmapped;
  if (position == nullptr) {
    unmapped.resize(positionFloats);
    position = unmapped.data();
  }
  g.normals.reserve(polygons * 3);
  g.translations.reserve(polygons / kPolygonsPerCube * 3);
  const float s = size;
  const double half = s / 2.0;
  ForEachLatticePosition(gridCount, [&](float x, float y, float z) {
    // The same single-precision values DrawCube passes to GL.
    const float t[3] = {Store(x - half), Store(y - half), Store(z - half)};
    const float lo[3] = {x, y, z};
    const float hi[3] = {Store(double(x) + s), Store(double(y) + s), Store(double(z) + s)};
    g.translations.insert(g.translations.end(), t, t + 3);
    for (int p = 0; p < kPolygonsPerCube; ++p) {
      float n[3];
      CubeNormal(p, x, y, z, s, n);
      g.normals.insert(g.normals.end(), n, n + 3);
      for (const CubeCorner& c : kCubePolygons[p]) {
        *position++ = t[0] + (c.dx ? hi[0] : lo[0]);
        *position++ = t[1] + (c.dy ? hi[1] : lo[1]);
        *position++ = t[2] + (c.dz ? hi[2] : lo[2]);
      }
    }
  });
  // GL draws a polygon as the fan from its first corner; llvmpipe sends fan
  // triangle k to the rasteriser as corners (k, k+1, 0), and so do we, so
  // that even the interpolation's rounding is the same.
  g.polygonsPerDraw =
      latticePolygonsPerDraw == 0 ? polygons : std::min(polygons, latticePolygonsPerDraw);
  std::vector<GLuint> indices;
  indices.reserve(g.polygonsPerDraw * kTrianglesPerPolygon * 3);
  for (std::size_t p = 0; p < g.polygonsPerDraw; ++p) {
    const auto first = static_cast<GLuint>(p * kCornersPerPolygon);
    for (GLuint k = 1; k <= kTrianglesPerPolygon; ++k) {
      indices.insert(indices.end(), {first + k, first + k + 1, first});
    }
  }
  // 16 bits an index when they fit, as they do for the default slices.
  std::vector<GLushort> shortIndices;
  const void* indexData = indices.data();
  std::size_t indexBytes = indices.size() * sizeof(GLuint);
  g.indexType = GL_UNSIGNED_INT;
  if (g.polygonsPerDraw * kCornersPerPolygon <= 65536) {
    shortIndices.assign(indices.begin(), indices.end());
    indexData = shortIndices.data();
    indexBytes = shortIndices.size() * sizeof(GLushort);
    g.indexType = GL_UNSIGNED_SHORT;
  }
  // A store GL lost while mapped is rebuilt on the next frame.
  bool stored = true;
  if (!unmapped.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(positionFloats * sizeof(float)),
                    unmapped.data());
  } else if (positionFloats != 0) {
    stored = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indexData,
               GL_STATIC_DRAW);
  g.polygons = polygons;
  g.gridCount = gridCount;
  g.sizeBits = Bits(size);
  g.built = stored;
  g.coloursValid = false;
  g.colourStore = 0;
  ++buildCount;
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

void LightColours(const Geometry& g, const GLfloat modelView[16], float* out) {
  // GL lights each cube with its normal times the inverse of M T, M the
  // model-view matrix and T the cube's translation by t. That inverse is
  // T^-1 M^-1, whose row i (i < 3) is row i of M^-1 less t_i times row 3,
  // so the eye-space normal's z is n . (c - t m), c the first three rows of
  // column 2 of M^-1 and m its fourth row. Only z matters: light 0 shines
  // along +z and nothing is specular.
  const std::array<double, 4> col = InverseColumn2(modelView);
  const PolygonColours base[kPolygonsPerCube] = {BaseColours(0), BaseColours(1), BaseColours(2)};
  const std::size_t cubes = g.translations.size() / 3;
  for (std::size_t cube = 0; cube < cubes; ++cube) {
    const float* t = &g.translations[cube * 3];
    const double c[3] = {col[0] - t[0] * col[3], col[1] - t[1] * col[3], col[2] - t[2] * col[3]};
    for (int p = 0; p < kPolygonsPerCube; ++p) {
      const float* n = &g.normals[(cube * kPolygonsPerCube + p) * 3];
      const auto z = static_cast<float>(n[0] * c[0] + n[1] * c[1] + n[2] * c[2]);
      const float level = LitLevel(z);
      for (std::size_t k = 0; k < base[p].size(); ++k) *out++ = base[p][k] * level;
    }
  }
}

void UnlitColours(const Geometry& g, float* out) {
  const PolygonColours base[kPolygonsPerCube] = {BaseColours(0), BaseColours(1), BaseColours(2)};
  for (std::size_t i = 0; i < g.polygons; ++i) {
    const PolygonColours& b = base[i % kPolygonsPerCube];
    out = std::copy(b.begin(), b.end(), out);
  }
}

// Whether the current context has buffer objects (OpenGL 1.5), checked once
// a context. Without a context nothing is drawn anyway.
bool HasBufferObjects() {
  static HGLRC checked = nullptr;
  static bool has = false;
  HGLRC context = wglGetCurrentContext();
  if (context != checked) {
    checked = context;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    has = false;
    if (version != nullptr) {
      char* end = nullptr;
      const long major = std::strtol(version, &end, 10);
      const long minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
      has = major > 1 || (major == 1 && minor >= 5);
    }
  }
  return has;
}

}  // namespace

std::uint64_t FastLatticeBuildCount() { return buildCount; }

void DrawLatticeFast(std::int32_t gridCount, float size) {
  const bool lighting = glIsEnabled(GL_LIGHTING);
  if (lighting && !(glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_COLOR_MATERIAL))) {
    DrawLatticeImmediate(gridCount, size);
    return;
  }
  if (!HasBufferObjects()) {
    DrawLatticeImmediate(gridCount, size);
    return;
  }
  // Put back when done: building and drawing bind our buffers.
  GLint arrayBuffer = 0, elementBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  Geometry& g = geometry;
  // A context made after ours was destroyed may reuse its handle, but it
  // will not know our buffers.
  if (!g.built || g.context != wglGetCurrentContext() || !glIsBuffer(g.positionBuffer) ||
      g.gridCount != gridCount || g.sizeBits != Bits(size) ||
      (latticePolygonsPerDraw == 0
           ? g.polygonsPerDraw < g.polygons
           : g.polygonsPerDraw != std::min(g.polygons, latticePolygonsPerDraw))) {
    Build(g, gridCount, size);
  }
  if (g.polygons == 0) {
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    return;
  }

  GLfloat modelView[16];
  if (lighting) glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  if (!g.coloursValid || g.coloursLit != lighting ||
      (lighting && !std::equal(modelView, modelView + 16, g.coloursMatrix))) {
    const std::size_t floats = g.polygons * kCornersPerPolygon * 3;
    glBindBuffer(GL_ARRAY_BUFFER, g.colourBuffer);
    if (g.colourStore != floats) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), nullptr,
                   GL_DYNAMIC_DRAW);
      g.colourStore = floats;
    }
    auto* out = static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (out == nullptr) {
      g.coloursValid = false;
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
      DrawLatticeImmediate(gridCount, size);
      return;
    }
    if (lighting) {
      LightColours(g, modelView, out);
      std::memcpy(g.coloursMatrix, modelView, sizeof modelView);
    } else {
      UnlitColours(g, out);
    }
    // GL may lose a mapped store (and says so): then it is rewritten next frame.
    g.coloursValid = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    g.coloursLit = lighting;
  }
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_INDEX_ARRAY);
  glDisableClientState(GL_EDGE_FLAG_ARRAY);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
  if (lighting) glDisable(GL_LIGHTING);
  // Drawn in slices with a flush between them: llvmpipe bins a whole
  // unflushed frame into one scene before rasterising any of it, so one draw
  // of everything leaves its rasteriser threads idle while it bins and
  // allocates (and frees) tens of megabytes of bins every frame. Flushed
  // slices are rasterised while the next is binned, in the same order.
  for (std::size_t first = 0; first < g.polygons; first += g.polygonsPerDraw) {
    const std::size_t end = std::min(g.polygons, first + g.polygonsPerDraw);
    if (first != 0) glFlush();
    // Each slice's arrays start at its first vertex: the indices count from
    // there. With a buffer bound, GL takes the byte offset as a pointer.
    const auto* offset = reinterpret_cast<const GLvoid*>(  // NOLINT(performance-no-int-to-ptr)
        first * kCornersPerPolygon * 3 * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, g.positionBuffer);
    glVertexPointer(3, GL_FLOAT, 0, offset);
    glBindBuffer(GL_ARRAY_BUFFER, g.colourBuffer);
    glColorPointer(3, GL_FLOAT, 0, offset);
    glDrawRangeElements(
        GL_TRIANGLES, 0, static_cast<GLuint>((end - first) * kCornersPerPolygon - 1),
        static_cast<GLsizei>((end - first) * kTrianglesPerPolygon * 3), g.indexType, nullptr);
  }
  if (lighting) glEnable(GL_LIGHTING);
  glPopClientAttrib();
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));

  // Leave the current normal and colour (and, with colour material on, the
  // material) as the reference's last cube does: its third polygon's normal
  // and red.
  glNormal3fv(&g.normals[g.normals.size() - 3]);
  glColor3f(1, 0, 0);
}
