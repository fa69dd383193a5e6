// The fast lattice renderer against the immediate-mode reference: the same
// picture on the real window for every kind of view, the same GL state left
// behind, GL's own matrix arithmetic repeated bit for bit, and the cubes out
// of view left out.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/capture.h"
#include "scene/fast_lattice.h"
#include "scene/gl_arithmetic.h"
#include "scene/lattice.h"
#include "scene/lattice_paths.h"
#include "tests/gl_fixture.h"

namespace {

// Every test leaves the window as it found it, also one that stops at a
// failed assertion: the tests change the view, the renderer's settings and
// GL state that no other test resets.
class FastPathTest : public MainWindowTest {
 protected:
  void TearDown() override {
    RestoreDefaults();
    glDisable(GL_BLEND);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    latticePath = LatticePath::kFast;
    latticePolygonsPerDraw = kDefaultPolygonsPerDraw;
  }
  const std::size_t kDefaultPolygonsPerDraw = latticePolygonsPerDraw;

  // Compares both renderers' pictures for 16 random turns, sizes and near
  // planes.
  static void DrawRandomTurns(std::uint32_t seed);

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

struct Difference {
  int pixels = 0;   // pixels of which some channel differs
  int largest = 0;  // the largest difference of a channel, levels
};

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c)
      most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
    if (most != 0) ++d.pixels;
    d.largest = std::max(d.largest, most);
  }
  return d;
}

// The two renderers give GL bit-identical positions, so which face covers
// which pixel, and which wins a depth tie, is always the same, and unlit
// pictures are equal. A lit polygon's brightness comes from the inverse of
// its cube's model-view matrix: GL inverts each cube's matrix in single
// precision with its own elimination order, the fast renderer computes the
// same brightness in double precision, and the two differ in the last bits
// now and then. That moves a colour by at most one level, on a few pixels
// in ten thousand.
constexpr int kLitPixelsAllowed = kTestWidth * kTestHeight / 2000;  // 0.05 %

void ExpectSamePicture(const std::vector<std::uint8_t>& reference,
                       const std::vector<std::uint8_t>& fast, bool lit) {
  ASSERT_EQ(fast.size(), reference.size());
  const Difference d = Compare(reference, fast);
  if (lit) {
    EXPECT_LE(d.largest, 1);
    EXPECT_LE(d.pixels, kLitPixelsAllowed);
  } else {
    EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
  }
}

int LitPixels(const std::vector<std::uint8_t>& rgb) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    count += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
  return count;
}

enum Shows { kSomething, kNothing, kEither };

struct View {
  const char* name;
  float size, vNear, angleY, angleX;
  std::int32_t gridCount;
  bool depth, light;
  Shows shows;  // what the reference shows
};

constexpr float kSize = 0.03125f;
constexpr float kInf = std::numeric_limits<float>::infinity();
const View kViews[] = {
    {"default", kSize, 2.75f, 70, 30, 20, false, true, kSomething},
    {"depth on", kSize, 2.75f, 70, 30, 20, true, true, kSomething},
    {"lighting off", kSize, 2.75f, 70, 30, 20, false, false, kSomething},
    {"depth on, lighting off", kSize, 2.75f, 70, 30, 20, true, false, kSomething},
    {"cubes x4", kSize * 4, 2.75f, 70, 30, 20, false, true, kSomething},
    {"cubes x4, depth on", kSize * 4, 2.75f, 70, 30, 20, true, true, kSomething},
    {"cubes /4", kSize / 4, 2.75f, 70, 30, 20, false, true, kSomething},
    {"negative angles", kSize, 2.75f, -123.5f, -400, 20, false, true, kSomething},
    {"large angles", kSize, 2.75f, 1000, 725.25f, 20, true, true, kSomething},
    {"smaller lattice", kSize * 8, 2.75f, 10, 20, 5, false, true, kSomething},
    // Cubes as wide as the lattice spacing or wider: faces of neighbours lie
    // in the same planes, and with depth on the winner of each tie is
    // decided by the last bits of the positions.
    {"touching cubes, depth on", 0.2f, 2.75f, 200, 17, 20, true, true, kSomething},
    {"touching cubes, depth on, unlit", 0.2f, 2.75f, 200, 17, 20, true, false, kSomething},
    {"overlapping x8, depth on", kSize * 8, 2.75f, 200, 17, 20, true, true, kSomething},
    {"overlapping x8, depth on, unlit", kSize * 8, 2.75f, 70, 30, 20, true, false, kSomething},
    {"overlapping x8, depth on, negative angles", kSize * 8, 2.75f, -100, -33, 20, true, true,
     kSomething},
    {"overlapping x8, depth off", kSize * 8, 2.75f, 200, 17, 20, false, false, kSomething},
    {"overlapping x16, depth on, large angles", kSize * 16, 2.75f, 400, 725.25f, 20, true, false,
     kSomething},
    {"overlapping x32, depth on", kSize * 32, 2.75f, 45, 45, 20, true, true, kSomething},
    // Sizes the keys reach at both ends, down to 0 and up to infinity.
    {"cubes of size 0", 0, 2.75f, 70, 30, 20, false, true, kNothing},
    {"smallest subnormal cubes", 0x1p-149f, 2.75f, 70, 30, 20, true, true, kNothing},
    {"smallest normal cubes", 0x1p-126f, 2.75f, 70, 30, 20, false, false, kNothing},
    {"cubes of 2^-20", 0x1p-20f, 2.75f, 70, 30, 20, false, true, kEither},
    {"cubes of 2^-9", 0x1p-9f, 2.75f, 70, 30, 20, true, false, kSomething},
    {"cubes of 16", 16, 2.75f, 70, 30, 20, true, false, kEither},
    {"cubes of 2^20", 0x1p20f, 2.75f, 70, 30, 20, false, true, kEither},
    {"cubes of 2^100, depth on", 0x1p100f, 2.75f, 70, 30, 20, true, true, kEither},
    {"largest cubes", 0x1p127f, 2.75f, 70, 30, 20, false, false, kEither},
    {"infinite cubes", kInf, 2.75f, 70, 30, 20, false, true, kEither},
    {"infinite cubes, depth on", kInf, 2.75f, 70, 30, 20, true, false, kEither},
    // Near plane in and out: zoomed in until nothing is left, then the
    // frustum's near plane at and beyond its far one.
    {"near 0.25", kSize, 0.25f, 70, 30, 20, true, true, kSomething},
    {"near 4", kSize, 4, 70, 30, 20, false, true, kSomething},
    {"near 6", kSize, 6, 70, 30, 20, true, false, kSomething},
    {"near 7", kSize, 7, 70, 30, 20, false, true, kSomething},
    {"near 7.5", kSize, 7.5f, 70, 30, 20, true, false, kEither},
    {"near 8.5", kSize, 8.5f, 70, 30, 20, false, false, kEither},
    {"near 9", kSize, 9, 70, 30, 20, true, true, kNothing},
    {"near = far", kSize, 10, 70, 30, 20, false, true, kNothing},
    {"near beyond far", kSize, 12.5f, 70, 30, 20, true, true, kNothing},
    // Cubes half in view: with the lattice square to the view, the outer
    // columns and rows are centred on the screen's edges at near 2.5, and
    // the near plane cuts through the front layer at near 3.
    {"edges: outer columns half in view", kSize * 8, 2.5f, 0, 0, 20, false, false, kSomething},
    {"edges: outer columns half in view, lit", kSize * 8, 2.5f, 0, 0, 20, true, true, kSomething},
    {"edges: near plane through the front layer", kSize * 8, 3, 0, 0, 20, true, false, kSomething},
    {"edges: near plane through, turned", kSize * 16, 3.5f, 30, 20, 20, true, true, kSomething},
    {"edges: small lattice on the edges", kSize * 16, 2.5f, 0, 0, 4, true, false, kSomething},
    {"edges: corner cubes half in view", kSize * 4, 4, 0, 0, 20, false, false, kSomething},
    // Depth on, where back triangles are left out behind their cube's
    // front: on the outline of every cube a back and a front face meet and
    // tie in depth, and the reference's back face wins some of those ties.
    // Cubes from an eighth of the default to 16 times, near and far, faces
    // edge-on (square to the view) and steep.
    {"behind: cubes /8, depth on, unlit", kSize / 8, 2.75f, 70, 30, 20, true, false, kSomething},
    {"behind: cubes /2, depth on, unlit", kSize / 2, 2.75f, 70, 30, 20, true, false, kSomething},
    {"behind: cubes x2, depth on, unlit", kSize * 2, 2.75f, 70, 30, 20, true, false, kSomething},
    {"behind: cubes x2, depth on, lit", kSize * 2, 2.75f, -35, 60, 20, true, true, kSomething},
    {"behind: cubes x4, depth on, unlit", kSize * 4, 2.75f, 10, -75, 20, true, false, kSomething},
    {"behind: near 4, depth on, unlit", kSize, 4, 70, 30, 20, true, false, kSomething},
    {"behind: near 5, cubes x2, depth on, unlit", kSize * 2, 5, 123, 45, 20, true, false,
     kSomething},
    {"behind: near 7, cubes x4, depth on, unlit", kSize * 4, 7, 70, 30, 20, true, false,
     kSomething},
    {"behind: square to the view, depth on, unlit", kSize * 2, 2.75f, 0, 0, 20, true, false,
     kSomething},
    {"behind: nearly square, depth on, unlit", kSize * 2, 2.75f, 0.5f, -0.25f, 20, true, false,
     kSomething},
    {"behind: 45 and 45, depth on, unlit", kSize * 4, 3, 45, 45, 20, true, false, kSomething},
    {"behind: small lattice, large cubes, depth on", kSize * 16, 2.75f, 33, 12, 6, true, false,
     kSomething},
    {"behind: a quarter turn, faces edge-on, depth on, unlit", kSize * 2, 2.75f, 90, 0, 20, true,
     false, kSomething},
    {"behind: cubes x8, near 3.5, steep, depth on, unlit", kSize * 8, 3.5f, 80, 85, 20, true, false,
     kSomething},
};

void ApplyView(const View& v) {
  size = v.size;
  vNear = v.vNear;
  angleY = v.angleY;
  angleX = v.angleX;
  gridCount = v.gridCount;
}

TEST_F(FastPathTest, DrawsTheReferencePictureForEveryView) {
  for (const View& v : kViews) {
    SCOPED_TRACE(v.name);
    RestoreDefaults();
    ApplyView(v);
    if (v.depth) Press('1');
    if (!v.light) Press('L');
    Form1->FormResize(nullptr);
    const std::vector<std::uint8_t> reference = Frame(LatticePath::kReference);
    const std::vector<std::uint8_t> fast = Frame(LatticePath::kFast);
    if (v.shows == kSomething) {
      EXPECT_GT(LitPixels(reference), 100);
    } else if (v.shows == kNothing) {
      EXPECT_EQ(LitPixels(reference), 0);
    }
    ExpectSamePicture(reference, fast, v.light);
  }
}

TEST_F(FastPathTest, DrawsTheSamePictureWhateverItsDrawSize) {
  Press('1');  // depth on, so that an overlap between draws would show
  Press('L');
  size = kSize * 8;
  angleY = 200;
  angleX = 17;
  Form1->FormResize(nullptr);
  const std::vector<std::uint8_t> reference = Frame(LatticePath::kReference);
  // All at once (no pacing), a polygon a draw, a remainder, more than all.
  for (std::size_t perDraw :
       {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{40000}}) {
    SCOPED_TRACE(perDraw);
    latticePolygonsPerDraw = perDraw;
    ExpectSamePicture(reference, Frame(LatticePath::kFast), false);
  }
}

TEST_F(FastPathTest, FallsBackToTheReferenceWhereItsLightingIsNotModelled) {
  // Lighting on without light 0 is a state the keys never make; the fast
  // renderer then draws as the reference does.
  glDisable(GL_LIGHT0);
  const std::vector<std::uint8_t> reference = Frame(LatticePath::kReference);
  const std::vector<std::uint8_t> fast = Frame(LatticePath::kFast);
  EXPECT_FALSE(LastFastLatticeFrame().fast);
  EXPECT_FALSE(LastFastLatticeFrame().abandoned);
  ExpectSamePicture(reference, fast, false);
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
  ExpectSamePicture(Frame(LatticePath::kReference), Frame(LatticePath::kFast), true);
}

TEST_F(FastPathTest, LeavesOutTheCubesThatCannotBeSeen) {
  const struct {
    float vNear;
    std::size_t least, most;  // cubes drawn
  } cases[] = {
      // Measured shares left out: about a third at the default view, 65 %
      // at near 4, 91 % at near 6, and everything beyond 8.5.
      {2.75f, 5000, 7500}, {4, 2500, 4000}, {6, 500, 1200}, {9, 0, 0}, {10, 0, 0}, {12.5f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vNear);
    vNear = c.vNear;
    Form1->FormResize(nullptr);
    Frame(LatticePath::kFast);
    const FastLatticeFrame& frame = LastFastLatticeFrame();
    EXPECT_TRUE(frame.fast);
    EXPECT_EQ(frame.cubes, 9261u);
    EXPECT_GE(frame.drawnCubes, c.least);
    EXPECT_LE(frame.drawnCubes, c.most);
  }
}

TEST_F(FastPathTest, LeavesOutFacesThatTheirOwnCubePaintsOver) {
  // Depth off, the default: every cube well inside the view has at least
  // its first face painted over by faces drawn after it.
  Frame(LatticePath::kFast);
  const std::size_t drawn = LastFastLatticeFrame().drawnCubes;
  EXPECT_GT(LastFastLatticeFrame().hiddenFaces, drawn * 9 / 10);
  EXPECT_EQ(LastFastLatticeFrame().behindTriangles, 0u);
  // Where a fragment may not simply replace the pixel, nothing is left out.
  glEnable(GL_BLEND);
  Frame(LatticePath::kFast);
  EXPECT_EQ(LastFastLatticeFrame().hiddenFaces, 0u);
  EXPECT_EQ(LastFastLatticeFrame().behindTriangles, 0u);
}

TEST_F(FastPathTest, LeavesOutBackTrianglesBehindTheirCubesFront) {
  // Depth on: most cubes show three faces and turn three away, six
  // triangles, of which those clear of the outline's depth ties go;
  // measured about five of the six at the default view, fewer on this
  // small window, where each outline crosses fewer pixel centres.
  Press('1');
  Frame(LatticePath::kFast);
  const FastLatticeFrame& frame = LastFastLatticeFrame();
  EXPECT_EQ(frame.hiddenFaces, 0u);
  EXPECT_GT(frame.behindTriangles, frame.drawnCubes * 3);
  EXPECT_LE(frame.behindTriangles, frame.drawnCubes * 6);
  // Only while the nearer fragment wins and simply replaces the pixel.
  const struct {
    const char* name;
    void (*set)();
    void (*reset)();
  } states[] = {
      {"blending", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }},
      {"depth writes off", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }},
      {"depth test GREATER", [] { glDepthFunc(GL_GREATER); }, [] { glDepthFunc(GL_LESS); }},
      {"depth test ALWAYS", [] { glDepthFunc(GL_ALWAYS); }, [] { glDepthFunc(GL_LESS); }},
      {"depth range 0.5 to 1", [] { glDepthRange(0.5, 1); }, [] { glDepthRange(0, 1); }},
      {"polygon offset", [] { glEnable(GL_POLYGON_OFFSET_FILL); },
       [] { glDisable(GL_POLYGON_OFFSET_FILL); }},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    state.set();
    Frame(LatticePath::kFast);
    EXPECT_TRUE(LastFastLatticeFrame().fast);
    EXPECT_EQ(LastFastLatticeFrame().behindTriangles, 0u);
    state.reset();
  }
  // LEQUAL lets the nearer fragment win as well.
  glDepthFunc(GL_LEQUAL);
  Frame(LatticePath::kFast);
  EXPECT_GT(LastFastLatticeFrame().behindTriangles, frame.drawnCubes * 3);
  glDepthFunc(GL_LESS);
}

TEST_F(FastPathTest, DrawsTheReferencePictureForRandomTurns) {
  // Unlit, so that the pictures must be equal to the pixel: which faces are
  // left out changes with every turn of every cube, by one rule with depth
  // off and by another with depth on.
  Press('L');
  DrawRandomTurns(12345);
  SCOPED_TRACE("depth on");
  Press('1');
  DrawRandomTurns(54321);
}

void FastPathTest::DrawRandomTurns(std::uint32_t seed) {
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  const float sizes[] = {kSize / 2, kSize, kSize * 2, kSize * 4};
  const float nears[] = {2.75f, 3.5f, 5};
  for (int i = 0; i < 16; ++i) {
    angleY = static_cast<float>(next(14400) - 7200) / 10;
    angleX = static_cast<float>(next(14400) - 7200) / 10;
    size = sizes[next(4)];
    vNear = nears[next(3)];
    SCOPED_TRACE(testing::Message() << "angles " << angleY << ", " << angleX << ", size " << size
                                    << ", near " << vNear);
    Form1->FormResize(nullptr);
    ExpectSamePicture(Frame(LatticePath::kReference), Frame(LatticePath::kFast), false);
  }
}

TEST_F(FastPathTest, SlicesAnExpensiveFrameByTheRateItMeasured) {
  // Large overlapping cubes cost the rasteriser far more per polygon than
  // the default view's. How many slices that makes depends on how fast GL
  // is here; what holds on any machine is the pacer's rule (its own tests
  // drive it with a clock and fences of theirs): the slices, in order, are
  // every drawn cube, none holds more than the cap allows, each stops once
  // its cost reaches the budget the rate measured so far gave it, and the
  // picture is the one a single draw of every cube makes.
  size = 2;
  Form1->FormResize(nullptr);
  latticePolygonsPerDraw = 0;
  const std::vector<std::uint8_t> whole = Frame(LatticePath::kFast);
  ASSERT_EQ(LastFastLatticeFrame().slices, 1u);
  latticePolygonsPerDraw = kDefaultPolygonsPerDraw;
  const std::vector<std::uint8_t> sliced = Frame(LatticePath::kFast);
  const FastLatticeFrame& frame = LastFastLatticeFrame();
  EXPECT_FALSE(frame.abandoned);
  ExpectSamePicture(whole, sliced, false);
  const std::size_t cap = PolygonsPerDrawForViewport(kTestWidth * kTestHeight) / kPolygonsPerCube;
  ASSERT_FALSE(frame.cuts.empty());
  EXPECT_EQ(frame.slices, frame.cuts.size());
  std::size_t next = 0;
  for (const SlicePacer::Cut& cut : frame.cuts) {
    SCOPED_TRACE(testing::Message() << "cubes " << cut.first << " to " << cut.end << ", cost "
                                    << cut.cost << ", budget " << cut.budget);
    EXPECT_EQ(cut.first, next);
    EXPECT_GT(cut.end, cut.first);
    EXPECT_LE(cut.end - cut.first, cap);
    EXPECT_GT(cut.budget, 0);
    // Short of the cap, a slice ends on the cube that reaches its budget, or
    // on the last cube.
    const bool capped = cut.end - cut.first == cap;
    if (!capped && cut.end != frame.drawnCubes) {
      EXPECT_GE(cut.cost, cut.budget);
    }
    next = cut.end;
  }
  EXPECT_EQ(next, frame.drawnCubes);
}

TEST_F(FastPathTest, TranslatedColumnIsWhatGlTranslateMakes) {
  // The matrices of a few views, including one whose frustum GL refuses
  // (near = far), and the translations DrawCube makes for sizes from the
  // smallest to infinity, plus a few awkward values.
  const float nears[] = {2.75f, 0.25f, 6, 10};
  const float angles[][2] = {{70, 30}, {-123.5f, 725.25f}, {0, 0}, {1e6f, -3e5f}};
  std::vector<std::array<float, 3>> translations;
  for (float s : {0.0f, 0x1p-149f, kSize, 0.2f, 4.0f, 0x1p100f, 0x1p127f, kInf}) {
    ForEachLatticePosition(4, [&](float x, float y, float z) {
      const double half = s / 2.0;
      translations.push_back(
          {RoundToFloat(x - half), RoundToFloat(y - half), RoundToFloat(z - half)});
    });
  }
  translations.push_back({0x1p-140f, -0x1p-130f, 3e38f});
  translations.push_back({std::numeric_limits<float>::quiet_NaN(), 1, 2});
  translations.push_back({-kInf, kInf, 0});
  auto same = [](float a, float b) {
    std::uint32_t ab, bb;
    std::memcpy(&ab, &a, sizeof ab);
    std::memcpy(&bb, &b, sizeof bb);
    return (std::isnan(a) && std::isnan(b)) || ab == bb;
  };
  for (float n : nears) {
    for (const auto& angle : angles) {
      vNear = n;
      angleY = angle[0];
      angleX = angle[1];
      Form1->FormResize(nullptr);
      while (glGetError() != GL_NO_ERROR) {
      }
      GLfloat m[16];
      glGetFloatv(GL_MODELVIEW_MATRIX, m);
      int mismatches = 0;
      for (const auto& t : translations) {
        glPushMatrix();
        glTranslatef(t[0], t[1], t[2]);
        GLfloat gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        glPopMatrix();
        float ours[4];
        TranslatedColumn(m, t.data(), ours);
        for (int r = 0; r < 4; ++r) mismatches += !same(gl[12 + r], ours[r]);
      }
      EXPECT_EQ(mismatches, 0) << "near " << n << ", angles " << angle[0] << ", " << angle[1];
    }
  }
}

// The GL state a frame could disturb, read back from the context.
struct GlState {
  std::vector<GLboolean> capabilities, arrays;
  std::array<void*, 3> pointers;  // vertex, colour and texture coordinate arrays
  std::array<GLint, 5> depths;    // matrix mode, model-view stack, attribute and client attribute
                                  // stacks, client active texture unit
  std::array<GLint, 2> buffers;   // array and element array bindings
  std::array<GLfloat, 16> modelView, projection;
  std::array<GLfloat, 4> colour;
  std::array<GLfloat, 3> normal;
  std::array<GLfloat, 4> ambient, diffuse;  // front material

  static GlState Read() {
    static const GLenum kCapabilities[] = {
        GL_LIGHTING,    GL_LIGHT0,       GL_LIGHT1,       GL_COLOR_MATERIAL,
        GL_DEPTH_TEST,  GL_NORMALIZE,    GL_CULL_FACE,    GL_POLYGON_SMOOTH,
        GL_LINE_SMOOTH, GL_BLEND,        GL_TEXTURE_2D,   GL_ALPHA_TEST,
        GL_FOG,         GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_VERTEX_PROGRAM_ARB};
    static const GLenum kArrays[] = {GL_VERTEX_ARRAY,        GL_COLOR_ARRAY, GL_NORMAL_ARRAY,
                                     GL_TEXTURE_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY};
    GlState s{};
    for (GLenum c : kCapabilities) s.capabilities.push_back(glIsEnabled(c));
    for (GLenum a : kArrays) s.arrays.push_back(glIsEnabled(a));
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &s.pointers[0]);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &s.pointers[1]);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &s.pointers[2]);
    glGetIntegerv(GL_MATRIX_MODE, &s.depths[0]);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.depths[1]);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.depths[2]);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &s.depths[3]);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &s.depths[4]);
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
    float vNear;  // 9 culls every cube
  } modes[] = {{false, true, 2.75f},
               {true, true, 2.75f},
               {false, false, 2.75f},
               {true, false, 2.75f},
               {false, true, 9}};
  float modeSize = size;
  for (const auto& m : modes) {
    SCOPED_TRACE(testing::Message()
                 << "depth " << m.depth << ", light " << m.light << ", near " << m.vNear);
    while (glGetError() != GL_NO_ERROR) {
    }
    RestoreDefaults();
    if (m.depth) Press('1');
    if (!m.light) Press('L');
    // A new size for each mode, so that the fast frame also builds its geometry.
    size = modeSize = RoundToFloat(double(modeSize) * 2);
    vNear = m.vNear;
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
}

}  // namespace
