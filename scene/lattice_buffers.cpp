#include "scene/lattice_buffers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

bool FragmentsOverwrite() {
  for (GLenum test :
       {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_CULL_FACE}) {
    if (glIsEnabled(test)) return false;
  }
  GLint mode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  return mode[0] == GL_FILL && mode[1] == GL_FILL;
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
  ++l.build;
  l.frameValid = false;
  l.drawn.clear();
  l.cost.clear();
  l.indexEnd.clear();
  l.drawn.shrink_to_fit();
  l.cost.shrink_to_fit();
  l.indexEnd.shrink_to_fit();
}

// Decides which cubes can show and writes their per-frame data (see
// PrepareLattice).
void PrepareFrame(Lattice& l, const View& view) {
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
        outside &= OutsideSides(clip[corner], slack);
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
}

}  // namespace

bool View::operator==(const View& o) const {
  return SameBits(modelView, o.modelView, 16) && SameBits(projection, o.projection, 16) &&
         std::equal(viewport, viewport + 4, o.viewport) && lit == o.lit && overwrite == o.overwrite;
}

View CurrentView(bool lit) {
  View view;
  glGetFloatv(GL_MODELVIEW_MATRIX, view.modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
  glGetIntegerv(GL_VIEWPORT, view.viewport);
  view.lit = lit;
  view.overwrite = FragmentsOverwrite();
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
