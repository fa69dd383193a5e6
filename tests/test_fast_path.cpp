// The fast lattice renderer against the immediate-mode reference: the same
// picture on the real window for every kind of view, and the same GL state
// left behind.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/capture.h"
#include "scene/fast_lattice.h"
#include "tests/gl_fixture.h"

namespace {

class FastPathTest : public MainWindowTest {
 protected:
  void TearDown() override {
    latticePath = LatticePath::kFast;
    latticePolygonsPerDraw = kDefaultPolygonsPerDraw;
  }
  const std::size_t kDefaultPolygonsPerDraw = latticePolygonsPerDraw;

  // Paints one frame with `path` and reads back what the window shows.
  static std::vector<std::uint8_t> Frame(LatticePath path) {
    latticePath = path;
    Form1->FormPaint(nullptr);
    glFinish();
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    EXPECT_TRUE(platform::CaptureWindow(Form1->Handle(), width, height, rgb));
    EXPECT_EQ(width, kTestWidth);
    EXPECT_EQ(height, kTestHeight);
    return rgb;
  }
};

// Pixels of which some channel differs by more than 2 levels.
int DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 2) {
        ++count;
        break;
      }
    }
  }
  return count;
}

int LitPixels(const std::vector<std::uint8_t>& rgb) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    count += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
  return count;
}

struct View {
  const char* name;
  float size, vNear, angleY, angleX;
  std::int32_t gridCount;
  bool depth, light;
  bool picture;  // the reference shows something
};

constexpr float kSize = 0.03125f;
const View kViews[] = {
    {"default", kSize, 2.75f, 70, 30, 20, false, true, true},
    {"depth on", kSize, 2.75f, 70, 30, 20, true, true, true},
    {"lighting off", kSize, 2.75f, 70, 30, 20, false, false, true},
    {"depth on, lighting off", kSize, 2.75f, 70, 30, 20, true, false, true},
    {"cubes x4", kSize * 4, 2.75f, 70, 30, 20, false, true, true},
    {"cubes x4, depth on", kSize * 4, 2.75f, 70, 30, 20, true, true, true},
    {"cubes /4", kSize / 4, 2.75f, 70, 30, 20, false, true, true},
    {"near 4", kSize, 4, 70, 30, 20, false, true, true},
    {"near 0.25", kSize, 0.25f, 70, 30, 20, true, true, true},
    {"negative angles", kSize, 2.75f, -123.5f, -400, 20, false, true, true},
    {"large angles", kSize, 2.75f, 1000, 725.25f, 20, true, true, true},
    {"near = far", kSize, 10, 70, 30, 20, false, true, false},
    {"near beyond far", kSize, 12.5f, 70, 30, 20, true, true, false},
    {"cubes of size 0", 0, 2.75f, 70, 30, 20, false, true, false},
    {"smaller lattice", kSize * 8, 2.75f, 10, 20, 5, false, true, true},
};

TEST_F(FastPathTest, DrawsTheReferencePictureForEveryView) {
  const int allowed = kTestWidth * kTestHeight / 1000;  // 0.1 % of the pixels
  for (const View& v : kViews) {
    SCOPED_TRACE(v.name);
    SetViewStateDefaults();
    if (v.depth) Press('1');
    if (!v.light) Press('L');
    size = v.size;
    vNear = v.vNear;
    angleY = v.angleY;
    angleX = v.angleX;
    gridCount = v.gridCount;
    Form1->FormResize(nullptr);
    const std::vector<std::uint8_t> reference = Frame(LatticePath::kReference);
    const std::vector<std::uint8_t> fast = Frame(LatticePath::kFast);
    ASSERT_EQ(fast.size(), reference.size());
    if (v.picture) {
      EXPECT_GT(LitPixels(reference), 2 * allowed);
    } else {
      EXPECT_EQ(LitPixels(reference), 0);
    }
    EXPECT_LE(DifferingPixels(reference, fast), allowed);
    // Put the capabilities back for the next view.
    if (v.depth) Press('1');
    if (!v.light) Press('L');
  }
}

TEST_F(FastPathTest, DrawsTheSamePictureWhateverItsDrawSize) {
  Press('1');  // depth on, so that an overlap between draws would show
  size = kSize * 4;
  Form1->FormResize(nullptr);
  const std::vector<std::uint8_t> reference = Frame(LatticePath::kReference);
  // All at once (32-bit indices), a polygon a draw, a remainder, more than all.
  for (std::size_t perDraw :
       {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{40000}}) {
    SCOPED_TRACE(perDraw);
    latticePolygonsPerDraw = perDraw;
    EXPECT_LE(DifferingPixels(reference, Frame(LatticePath::kFast)),
              kTestWidth * kTestHeight / 1000);
  }
  Press('1');
}

TEST_F(FastPathTest, InfiniteCubesDrawWithoutCrashingAndTheLatticeComesBack) {
  size = std::numeric_limits<float>::infinity();
  Form1->FormResize(nullptr);
  Frame(LatticePath::kReference);
  Frame(LatticePath::kFast);
  Press('1');
  Frame(LatticePath::kFast);
  size = kSize;
  Form1->FormResize(nullptr);
  EXPECT_LE(DifferingPixels(Frame(LatticePath::kReference), Frame(LatticePath::kFast)),
            kTestWidth * kTestHeight / 1000);
}

// The GL state a frame could disturb, read back from the context.
struct GlState {
  std::vector<GLboolean> capabilities, arrays;
  std::array<void*, 2> pointers;  // vertex and colour arrays
  std::array<GLint, 4>
      depths;  // matrix mode, model-view stack, attribute and client attribute stacks
  std::array<GLint, 2> buffers;  // array and element array bindings
  std::array<GLfloat, 16> modelView, projection;
  std::array<GLfloat, 4> colour;
  std::array<GLfloat, 3> normal;
  std::array<GLfloat, 4> ambient, diffuse;  // front material

  static GlState Read() {
    static const GLenum kCapabilities[] = {
        GL_LIGHTING,    GL_LIGHT0,       GL_LIGHT1,      GL_COLOR_MATERIAL,
        GL_DEPTH_TEST,  GL_NORMALIZE,    GL_CULL_FACE,   GL_POLYGON_SMOOTH,
        GL_LINE_SMOOTH, GL_BLEND,        GL_TEXTURE_2D,  GL_ALPHA_TEST,
        GL_FOG,         GL_SCISSOR_TEST, GL_STENCIL_TEST};
    static const GLenum kArrays[] = {GL_VERTEX_ARRAY,        GL_COLOR_ARRAY, GL_NORMAL_ARRAY,
                                     GL_TEXTURE_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY};
    GlState s{};
    for (GLenum c : kCapabilities) s.capabilities.push_back(glIsEnabled(c));
    for (GLenum a : kArrays) s.arrays.push_back(glIsEnabled(a));
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &s.pointers[0]);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &s.pointers[1]);
    glGetIntegerv(GL_MATRIX_MODE, &s.depths[0]);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.depths[1]);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.depths[2]);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &s.depths[3]);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.buffers[0]);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.buffers[1]);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
    glGetFloatv(GL_CURRENT_NORMAL, s.normal.data());
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, s.ambient.data());
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, s.diffuse.data());
    return s;
  }
  // Everything but the current colour, normal and material, which a frame
  // sets as the reference's last vertex leaves them.
  bool SameSettings(const GlState& o) const {
    return capabilities == o.capabilities && arrays == o.arrays && pointers == o.pointers &&
           depths == o.depths && buffers == o.buffers && modelView == o.modelView &&
           projection == o.projection;
  }
  bool SameCurrent(const GlState& o) const {
    return colour == o.colour && normal == o.normal && ambient == o.ambient && diffuse == o.diffuse;
  }
};

TEST_F(FastPathTest, LeavesTheGlStateAsTheReferenceDoes) {
  const struct {
    bool depth, light;
  } modes[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const auto& m : modes) {
    SCOPED_TRACE(testing::Message() << "depth " << m.depth << ", light " << m.light);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (m.depth) Press('1');
    if (!m.light) Press('L');
    // A new size for each mode, so that the fast frame also builds its geometry.
    size = Store(double(size) * 2);
    Form1->FormResize(nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // unrelated state, to see nothing else moves
    const GlState before = GlState::Read();
    Frame(LatticePath::kReference);
    const GlState reference = GlState::Read();
    // Something the fast frame must overwrite, as the reference does.
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    glNormal3f(7, 8, 9);
    const std::uint64_t builds = FastLatticeBuildCount();
    Frame(LatticePath::kFast);
    const GlState fast = GlState::Read();
    EXPECT_EQ(FastLatticeBuildCount(), builds + 1);
    EXPECT_TRUE(fast.SameSettings(before));
    EXPECT_TRUE(fast.SameCurrent(reference));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (m.depth) Press('1');
    if (!m.light) Press('L');
  }
}

TEST_F(FastPathTest, BuildsGeometryOnlyWhenTheCubesOrTheLatticeChange) {
  latticePath = LatticePath::kFast;
  Form1->FormPaint(nullptr);
  const std::uint64_t built = FastLatticeBuildCount();
  for (int i = 0; i < 3; ++i) {
    Form1->Timer2Timer(nullptr);  // turns the view
    Press('L');
    Press('1');
    Form1->FormPaint(nullptr);
  }
  EXPECT_EQ(FastLatticeBuildCount(), built);
  Press('3');
  Form1->FormPaint(nullptr);
  Form1->FormPaint(nullptr);
  EXPECT_EQ(FastLatticeBuildCount(), built + 1);
  gridCount = 6;
  Form1->FormPaint(nullptr);
  EXPECT_EQ(FastLatticeBuildCount(), built + 2);
  Press('1');  // back to depth off; lighting was switched an odd number of times
  Press('L');
}

}  // namespace
