// The lattice geometry, the view transform and the GL state, read back from
// the real GL context of the main window.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "scene/lattice.h"
#include "tests/gl_fixture.h"

namespace {

using Mat4 = std::array<double, 16>;  // column-major, as GL stores matrices

// Returns a * b, which applies b to a vector first. Row r of column c is at index c * 4 + r.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  }
  return r;
}

// With edges at -1 and 1, 2n / (right - left) comes down to n. For n = 4 and f = 10, element 10 is
// -14/6 and element 14 is -80/6.
Mat4 Frustum(double n, double f) {
  // left -1, right 1, bottom -1, top 1
  return {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
}

// The offset fills the fourth column, elements 12 to 14.
Mat4 Translate(double x, double y, double z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

constexpr double kPi = 3.14159265358979323846;

// Turns the way glRotate does about +Y: at 90 degrees +X goes to -Z.
Mat4 RotateY(double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// Same convention about +X: at 90 degrees +Y goes to +Z.
Mat4 RotateX(double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

using SceneTest = MainWindowTest;

// The whole product, frustum included, is expected in the modelview matrix, while the projection
// stays the identity. FeedBack counts on that identity when it loads only the modelview matrix.
TEST_F(SceneTest, ResizeBuildsFrustumTranslateAndBothTurns) {
  struct View {
    float vNear, angleY, angleX;
  };
  // The rows cover negative angles, one beyond a full turn (400) and a near plane close to the far
  // one at 10, where the frustum's elements grow large.
  const View views[] = {{2.75f, 70, 30}, {0.25f, -45, 400}, {4, 123.5f, -10}, {9.75f, 0, 0}};
  for (const View& v : views) {
    vNear = v.vNear;
    angleY = v.angleY;
    angleX = v.angleX;
    Form1->FormResize(nullptr);
    const Mat4 expected =
        Multiply(Multiply(Multiply(Frustum(v.vNear, 10), Translate(0, 0, -5)), RotateY(v.angleY)),
                 RotateX(v.angleX));
    GLfloat modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; ++i) {
      // The tolerance grows with the element, as float error does. With near 9.75 and no turns,
      // element 14 is -79 * -5 - 780 = -385, which allows about 0.004.
      EXPECT_NEAR(modelView[i], expected[i], 1e-5 * (1 + std::fabs(expected[i])))
          << "element " << i << " near " << v.vNear;
      // Multiples of 5 are the diagonal of a 4x4 matrix.
      EXPECT_EQ(projection[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
  }
  GLint mode = 0, viewport[4] = {};
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], Form1->ClientWidth());
  EXPECT_EQ(viewport[3], Form1->ClientHeight());
  // Expected() scales by kTestWidth, so the real client width has to match it.
  EXPECT_EQ(Form1->ClientWidth(), kTestWidth);
}

// Checks the state as the fixture hands it over, before this test draws or resizes. GL's own
// default clear alpha is 0, so the 1 here shows that the colour was set.
TEST_F(SceneTest, CreateLeavesTheInitialGlState) {
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_SMOOTH));
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0, 0, 0, 1}));
  GLint depthBits = 0;
  GLboolean doubleBuffer = GL_FALSE;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
  EXPECT_GT(depthBits, 0);
  EXPECT_TRUE(doubleBuffer);
}

// For 20 the half extent is 10, so each axis has 21 positions and the lattice 21 * 21 * 21 = 9261.
// One step in y is 21 entries and one in z is 441, which puts the centre at 10 * 441 + 10 * 21 +
// 10 = 4630.
TEST(Lattice, VisitsEveryPositionWithXFastestAndZSlowest) {
  std::vector<std::array<float, 3>> seen;
  ForEachLatticePosition(20, [&](float x, float y, float z) { seen.push_back({x, y, z}); });
  ASSERT_EQ(seen.size(), 9261u);
  EXPECT_EQ(seen[0], (std::array<float, 3>{-1, -1, -1}));
  EXPECT_EQ(seen[1], (std::array<float, 3>{-0.9f, -1, -1}));
  EXPECT_EQ(seen[21], (std::array<float, 3>{-1, -0.9f, -1}));
  EXPECT_EQ(seen[441], (std::array<float, 3>{-1, -1, -0.9f}));
  EXPECT_EQ(seen[4630], (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(seen.back(), (std::array<float, 3>{1, 1, 1}));
  // Each coordinate is the integer quotient computed in floating point.
  EXPECT_EQ(seen[3][0], static_cast<float>(-7 / 10.0));
  EXPECT_EQ(LatticeHalfExtent(20), 10);
  EXPECT_EQ(LatticeHalfExtent(5), 2);  // 2.5 rounds to even
  EXPECT_EQ(LatticeHalfExtent(7), 4);  // 3.5 rounds to even
}

// One vertex as GL's feedback reports it: window position and colour.
struct FedVertex {
  float x, y, z, r, g, b;
};
using Triangle = std::array<FedVertex, 3>;

// Draws one cube in feedback mode, which returns transformed vertices instead of pixels, and
// splits the buffer into triangles. The modelview matrix is the identity meanwhile, so positions
// depend only on DrawCube's arguments. On overflow glRenderMode returns a negative count, the loop
// is skipped and the size check in ExpectTriangles fails.
std::vector<Triangle> FeedBack(float x, float y, float z, float s) {
  std::vector<GLfloat> buffer(4096);
  // GL needs the buffer set before it enters feedback mode.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glPushMatrix();
  glLoadIdentity();
  DrawCube(x, y, z, s);
  glPopMatrix();
  const GLint used = glRenderMode(GL_RENDER);
  std::vector<Triangle> triangles;
  for (GLint i = 0; i < used;) {
    EXPECT_EQ(buffer[i], GL_POLYGON_TOKEN);
    EXPECT_EQ(buffer[i + 1], 3.0f);
    Triangle t;
    for (int v = 0; v < 3; ++v) {
      // Past the token and the count, each vertex takes 7 floats: x, y, z, r, g, b and an alpha
      // that is dropped. A triangle is thus 2 + 3 * 7 = 23 floats.
      const GLfloat* p = &buffer[i + 2 + v * 7];
      t[v] = FedVertex{p[0], p[1], p[2], p[3], p[4], p[5]};
    }
    triangles.push_back(t);
    i += 2 + 3 * 7;
  }
  return triangles;
}

// The same triangle, whichever of its vertices GL reports first.
bool SameTriangle(const Triangle& a, const Triangle& b) {
  // x and y are in pixels but depth runs from 0 to 1, so depth gets the tighter limit.
  auto same = [](const FedVertex& p, const FedVertex& q) {
    return std::fabs(p.x - q.x) < 1e-3 && std::fabs(p.y - q.y) < 1e-3 &&
           std::fabs(p.z - q.z) < 1e-5 && std::fabs(p.r - q.r) < 1e-4 &&
           std::fabs(p.g - q.g) < 1e-4 && std::fabs(p.b - q.b) < 1e-4;
  };
  // Only rotations are tried, so a triangle with reversed winding does not match.
  for (int rot = 0; rot < 3; ++rot) {
    if (same(a[0], b[rot]) && same(a[1], b[(rot + 1) % 3]) && same(a[2], b[(rot + 2) % 3])) {
      return true;
    }
  }
  return false;
}

struct CubeCorner {
  int dx, dy, dz;  // 0 or 1 edges
  float r, g, b;   // colour when unlit
};

// Three polygons around the cube, six corners each, as the renderer must send them.
const CubeCorner kPolygons[3][6] = {
    {{0, 1, 1, 0, 1, 1},
     {1, 1, 1, 0, 1, 0},
     {1, 0, 1, 0, 1, 0},
     {0, 0, 1, 0, 1, 1},
     {0, 0, 0, 0, 0, 1},
     {0, 1, 0, 0, 0, 1}},
    {{0, 1, 0, 1, 0, 1},
     {0, 1, 1, 0, 0, 1},
     {1, 1, 1, 0, 0, 1},
     {1, 1, 0, 1, 0, 1},
     {1, 0, 0, 1, 0, 0},
     {0, 0, 0, 1, 0, 0}},
    {{1, 0, 0, 1, 1, 0},
     {1, 1, 0, 0, 1, 0},
     {1, 1, 1, 0, 1, 0},
     {1, 0, 1, 1, 1, 0},
     {0, 0, 1, 1, 0, 0},
     {0, 0, 0, 1, 0, 0}},
};

// Works out the triangles FeedBack should return for a cube and compares the two lists in drawing
// order.
class DrawCubeTest : public MainWindowTest {
 protected:
  // Expected fan triangles, coloured per vertex by `shade(polygon, corner)`.
  template <class Shade>
  std::vector<Triangle> Expected(float x, float y, float z, float s, Shade shade) {
    std::vector<Triangle> out;
    auto window = [&](const CubeCorner& c, int polygon) {
      // The translation holds the position and the corner adds it again.
      const double px = (x - s / 2.0) + (x + c.dx * s);
      const double py = (y - s / 2.0) + (y + c.dy * s);
      const double pz = (z - s / 2.0) + (z + c.dz * s);
      const std::array<float, 3> rgb = shade(polygon, c);
      // Maps -1..1 to the window, and depth to 0..1. For x = 0.25, s = 0.25 and dx = 1, px is
      // 0.125 + 0.5 = 0.625, which lands at 0.8125 of the width.
      return FedVertex{static_cast<float>((px + 1) / 2 * kTestWidth),
                       static_cast<float>((py + 1) / 2 * kTestHeight),
                       static_cast<float>((pz + 1) / 2),
                       rgb[0],
                       rgb[1],
                       rgb[2]};
    };
    // Six corners fan out from corner 0 into four triangles, twelve for the cube. The first two
    // cover one face and the last two its neighbour across the fold, so starting from another
    // corner would give different triangles.
    for (int p = 0; p < 3; ++p) {
      for (int k = 1; k <= 4; ++k) {
        out.push_back({window(kPolygons[p][0], p), window(kPolygons[p][k], p),
                       window(kPolygons[p][k + 1], p)});
      }
    }
    return out;
  }

  void ExpectTriangles(const std::vector<Triangle>& got, const std::vector<Triangle>& want) {
    // Must be an ASSERT: the loop below indexes got by want's size.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_TRUE(SameTriangle(got[i], want[i])) << "triangle " << i;
    }
  }
};

TEST_F(DrawCubeTest, SendsThreeFoldedPolygonsAsFansWithTheirColours) {
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  // Keeps the cube inside the clip volume, its largest coordinate being z at 0.25 + 0.625 = 0.875.
  // Clipping would change the vertices fed back.
  const float x = 0.25f, y = 0.125f, z = 0.375f, s = 0.25f;
  const auto got = FeedBack(x, y, z, s);
  glPopAttrib();
  ExpectTriangles(got, Expected(x, y, z, s, [](int, const CubeCorner& c) {
                    return std::array<float, 3>{c.r, c.g, c.b};
                  }));
}

TEST_F(DrawCubeTest, GivesEachPolygonItsUnnormalisedPositionDependentNormal) {
  // Three white directional lights along X, Y and Z, each into one colour
  // channel, turn each polygon's normal into its vertices' colour.
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
  // Otherwise the colours DrawCube sends could replace the material set below.
  glDisable(GL_COLOR_MATERIAL);
  const GLfloat zero[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  const GLfloat directions[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  const GLfloat colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  glPushMatrix();
  // GL transforms a light's position by the modelview matrix current at the call, so the identity
  // keeps the three directions on the axes.
  glLoadIdentity();
  for (int i = 0; i < 3; ++i) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    glEnable(light);
    glLightfv(light, GL_POSITION, directions[i]);
    glLightfv(light, GL_DIFFUSE, colours[i]);
    glLightfv(light, GL_AMBIENT, zero);
    glLightfv(light, GL_SPECULAR, zero);
  }
  glPopMatrix();
  const float x = 0.25f, y = 0.125f, z = 0.375f, s = 0.0625f;
  const auto got = FeedBack(x, y, z, s);
  glPopAttrib();
  // The lights yield each normal's x, y and z as red, green and blue. The first is (0.25, 0.125,
  // 0.3125): not of unit length, so normalising would change the colours, and within 0..1, so
  // nothing is clamped.
  const std::array<float, 3> normals[3] = {{x, y, z - s}, {x, y - s, z}, {x - s, y, z}};
  ExpectTriangles(
      got, Expected(x, y, z, s, [&](int polygon, const CubeCorner&) { return normals[polygon]; }));
}

TEST_F(SceneTest, PaintCountsAFrame) {
  // Both values are read before painting, since FormPaint may change either.
  const std::int32_t before = Form1->frameCount;
  const std::int32_t start = Form1->fpsStart;
  Form1->FormPaint(nullptr);
  // Either one more frame in the window, or the window closed on this frame.
  if (Form1->fpsStart == start) {
    EXPECT_EQ(Form1->frameCount, before + 1);
  } else {
    EXPECT_EQ(Form1->frameCount, 0);
    // The new window starts at the tick of the frame that closed the old one.
    EXPECT_EQ(Form1->fpsStart, Form1->frameTick);
  }
}

}  // namespace
