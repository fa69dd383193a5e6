#include "scene/fast_lattice.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "scene/lattice.h"
#include "scene/view_state.h"

LatticePath latticePath = LatticePath::kFast;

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

// One corner of a cube polygon: offsets along x, y, z (0 or the edge) and
// its colour channels (0 or 1), in the order DrawCube sends them.
struct Corner {
  int dx, dy, dz;
  float r, g, b;
};

constexpr int kPolygonsPerCube = 3;
constexpr int kCornersPerPolygon = 6;
constexpr int kTrianglesPerPolygon = kCornersPerPolygon - 2;
// Polygons in each draw call: 2304 (9216 triangles) splits the default
// lattice's 27783 into 13 slices.
constexpr std::size_t kPolygonsPerDraw = 2304;

constexpr Corner kCorners[kPolygonsPerCube][kCornersPerPolygon] = {
    {{0, 1, 1, 0, 1, 1}, {1, 1, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0},
     {0, 0, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}},
    {{0, 1, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 1}, {1, 1, 1, 0, 0, 1},
     {1, 1, 0, 1, 0, 1}, {1, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}},
    {{1, 0, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 0}, {1, 1, 1, 0, 1, 0},
     {1, 0, 1, 1, 1, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 0, 1, 0, 0}},
};

// The unlit colours of one cube polygon's six corners, r g b each.
using PolygonColours = std::array<float, kCornersPerPolygon * 3>;

PolygonColours BaseColours(int polygon) {
  PolygonColours c{};
  for (int k = 0; k < kCornersPerPolygon; ++k) {
    c[k * 3 + 0] = kCorners[polygon][k].r;
    c[k * 3 + 1] = kCorners[polygon][k].g;
    c[k * 3 + 2] = kCorners[polygon][k].b;
  }
  return c;
}

struct Geometry {
  bool built = false;
  std::int32_t gridCount = 0;
  std::uint32_t sizeBits = 0;  // the edge's bit pattern, so that a NaN edge compares equal
  std::vector<float> positions;    // 3 a vertex, 6 vertices a polygon, in drawing order
  std::vector<float> colours;      // 3 a vertex, as drawn
  std::vector<GLuint> indices;     // 3 a triangle, 4 triangles a polygon
  std::vector<float> normals;      // 3 a polygon, as DrawCube gives them
  std::vector<float> translations; // 3 a cube, as DrawCube translates by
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
  g.positions.clear();
  g.normals.clear();
  g.translations.clear();
  g.indices.clear();
  // Reserved exactly: growing by doubling would hold up to twice the memory.
  const std::int32_t n = LatticeHalfExtent(gridCount);
  const std::size_t side = n < 0 ? 0 : static_cast<std::size_t>(2 * n + 1);
  const std::size_t polygons = side * side * side * kPolygonsPerCube;
  g.positions.reserve(polygons * kCornersPerPolygon * 3);
  g.normals.reserve(polygons * 3);
  g.translations.reserve(polygons / kPolygonsPerCube * 3);
  g.indices.reserve(polygons * kTrianglesPerPolygon * 3);
  const float s = size;
  const double half = s / 2.0;
  ForEachLatticePosition(gridCount, [&](float x, float y, float z) {
    // The same single-precision values DrawCube passes to GL.
    const float t[3] = {Store(x - half), Store(y - half), Store(z - half)};
    const float lo[3] = {x, y, z};
    const float hi[3] = {Store(double(x) + s), Store(double(y) + s), Store(double(z) + s)};
    g.translations.insert(g.translations.end(), t, t + 3);
    const float n[kPolygonsPerCube][3] = {{x, y, Store(double(z) - s)},
                                          {x, Store(double(y) - s), z},
                                          {Store(double(x) - s), y, z}};
    for (int p = 0; p < kPolygonsPerCube; ++p) {
      g.normals.insert(g.normals.end(), n[p], n[p] + 3);
      const auto first = static_cast<GLuint>(g.positions.size() / 3);
      for (const Corner& c : kCorners[p]) {
        g.positions.push_back(t[0] + (c.dx ? hi[0] : lo[0]));
        g.positions.push_back(t[1] + (c.dy ? hi[1] : lo[1]));
        g.positions.push_back(t[2] + (c.dz ? hi[2] : lo[2]));
      }
      // GL draws a polygon as the fan from its first corner; llvmpipe sends
      // fan triangle k to the rasteriser as corners (k, k+1, 0), and so do we,
      // so that even the interpolation's rounding is the same.
      for (GLuint k = 1; k <= kTrianglesPerPolygon; ++k) {
        g.indices.insert(g.indices.end(), {first + k, first + k + 1, first});
      }
    }
  });
  g.colours.assign(g.positions.size(), 0.0f);
  g.gridCount = gridCount;
  g.sizeBits = Bits(size);
  g.built = true;
  g.coloursValid = false;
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

void LightColours(Geometry& g, const GLfloat modelView[16]) {
  // GL lights each cube with its normal times the inverse of M T, M the
  // model-view matrix and T the cube's translation by t. That inverse is
  // T^-1 M^-1, whose row i (i < 3) is row i of M^-1 less t_i times row 3,
  // so the eye-space normal's z is n . (c - t m), c the first three rows of
  // column 2 of M^-1 and m its fourth row. Only z matters: light 0 shines
  // along +z and nothing is specular.
  const std::array<double, 4> col = InverseColumn2(modelView);
  const PolygonColours base[kPolygonsPerCube] = {BaseColours(0), BaseColours(1), BaseColours(2)};
  const std::size_t cubes = g.translations.size() / 3;
  float* out = g.colours.data();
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

void UnlitColours(Geometry& g) {
  const PolygonColours base[kPolygonsPerCube] = {BaseColours(0), BaseColours(1), BaseColours(2)};
  float* out = g.colours.data();
  const std::size_t polygons = g.normals.size() / 3;
  for (std::size_t i = 0; i < polygons; ++i) {
    const PolygonColours& b = base[i % kPolygonsPerCube];
    out = std::copy(b.begin(), b.end(), out);
  }
}

}  // namespace

std::uint64_t FastLatticeBuildCount() { return buildCount; }

void DrawLatticeFast(std::int32_t gridCount, float size) {
  const bool lighting = glIsEnabled(GL_LIGHTING);
  if (lighting && !(glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_COLOR_MATERIAL))) {
    DrawLatticeImmediate(gridCount, size);
    return;
  }
  Geometry& g = geometry;
  if (!g.built || g.gridCount != gridCount || g.sizeBits != Bits(size)) Build(g, gridCount, size);
  if (g.indices.empty()) return;

  if (lighting) {
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    if (!g.coloursValid || !g.coloursLit ||
        std::memcmp(modelView, g.coloursMatrix, sizeof modelView) != 0) {
      LightColours(g, modelView);
      std::memcpy(g.coloursMatrix, modelView, sizeof modelView);
    }
  } else if (!g.coloursValid || g.coloursLit) {
    UnlitColours(g);
  }
  g.coloursValid = true;
  g.coloursLit = lighting;

  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_INDEX_ARRAY);
  glDisableClientState(GL_EDGE_FLAG_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, g.positions.data());
  glColorPointer(3, GL_FLOAT, 0, g.colours.data());
  if (lighting) glDisable(GL_LIGHTING);
  // Drawn in slices with a flush between them: llvmpipe bins a whole
  // unflushed frame into one scene before rasterising any of it, so one draw
  // of everything leaves its rasteriser threads idle while it bins and
  // allocates (and frees) tens of megabytes of bins every frame. Flushed
  // slices are rasterised while the next is binned, in the same order.
  const std::size_t polygons = g.normals.size() / 3;
  for (std::size_t first = 0; first < polygons; first += kPolygonsPerDraw) {
    const std::size_t end = std::min(polygons, first + kPolygonsPerDraw);
    if (first != 0) glFlush();
    glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(first * kCornersPerPolygon),
                        static_cast<GLuint>(end * kCornersPerPolygon - 1),
                        static_cast<GLsizei>((end - first) * kTrianglesPerPolygon * 3),
                        GL_UNSIGNED_INT, &g.indices[first * kTrianglesPerPolygon * 3]);
  }
  if (lighting) glEnable(GL_LIGHTING);
  glPopClientAttrib();

  // Leave the current normal and colour (and, with colour material on, the
  // material) as the reference's last cube does: its third polygon's normal
  // and red.
  glNormal3fv(&g.normals[g.normals.size() - 3]);
  glColor3f(1, 0, 0);
}
