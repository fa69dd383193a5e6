// The render tool draws the program's picture through its own paint path.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the render tool and the program as child processes and judges them by exit status, printed
// text and the bytes found in temporary files. RunTool hands its arguments to the shell, ReadPpm
// loads the resulting picture, and the tests count pixels against rough thresholds instead of
// comparing with a stored picture. File names carry the process id, so test processes running side
// by side do not overwrite each other's output.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Rows follow one another at three bytes a pixel: in a picture 400 wide, x 2, y 1 starts at byte
  // 1206. Coordinates are not checked against the size.
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

struct ToolRun {
  int status;
  std::string out;
};

// The shell splits the arguments, so a path in them must hold no spaces. Status -1 means that
// popen failed or the shell did not exit normally.
ToolRun RunTool(const std::string& args) {
  const std::string command = std::string(RENDER_TOOL) + " " + args + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  ToolRun r{-1, ""};
  if (p == nullptr) return r;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p) != nullptr) r.out += buffer;
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Image ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Image img;
  in >> magic >> img.width >> img.height >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to equal a space or newline.
  in.get();
  img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
  // A file with fewer bytes than its header promises makes this read fail, which the good() check
  // below reports.
  in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
  EXPECT_EQ(magic, "P6");
  EXPECT_TRUE(in.good());
  return img;
}

std::string TempPath(const char* name) {
  return "/tmp/vellumrig-test-" + std::to_string(getpid()) + "-" + name + ".ppm";
}

TEST(RenderTool, DefaultViewShowsTheColouredLatticeOnBlack) {
  const std::string path = TempPath("default");
  const ToolRun r = RunTool("--out " + path);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"width\": 400, \"height\": 420, \"frames\": 1, \"ms_per_frame\": "),
            std::string::npos)
      << r.out;
  const Image img = ReadPpm(path);
  // Removed ahead of the assertions, since a failed one leaves the test at once.
  std::remove(path.c_str());
  ASSERT_EQ(img.width, 400);
  ASSERT_EQ(img.height, 420);
  // Small cubes with black between them; plenty of lit pixels, and each
  // primary strongly present somewhere.
  int black = 0, lit = 0, reddish = 0, greenish = 0, bluish = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const unsigned char* p = img.At(x, y);
      if (p[0] + p[1] + p[2] == 0) ++black;
      if (p[0] + p[1] + p[2] > 30) ++lit;
      // A primary must exceed 100 and twice each other channel: (150, 60, 60) is reddish, (150,
      // 80, 0) is not.
      if (p[0] > 100 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) ++reddish;
      if (p[1] > 100 && p[1] > 2 * p[0] && p[1] > 2 * p[2]) ++greenish;
      if (p[2] > 100 && p[2] > 2 * p[0] && p[2] > 2 * p[1]) ++bluish;
    }
  }
  EXPECT_GT(black, 400 * 420 / 5);
  EXPECT_GT(lit, 400 * 420 / 20);
  EXPECT_GT(reddish, 50);
  EXPECT_GT(greenish, 50);
  EXPECT_GT(bluish, 50);
}

TEST(RenderTool, DifferentViewsGiveDifferentPictures) {
  const std::string a = TempPath("a"), b = TempPath("b"), c = TempPath("c");
  ASSERT_EQ(RunTool("--out " + a).status, 0);
  ASSERT_EQ(RunTool("--angle-y 10 --angle-x -40 --out " + b).status, 0);
  ASSERT_EQ(RunTool("--size 0 --out " + c).status, 0);
  const Image ia = ReadPpm(a), ib = ReadPpm(b), ic = ReadPpm(c);
  std::remove(a.c_str());
  std::remove(b.c_str());
  std::remove(c.c_str());
  int differing = 0;
  // Counts colour bytes, not pixels, so one pixel can add up to three.
  for (std::size_t i = 0; i < ia.rgb.size(); ++i) differing += ia.rgb[i] != ib.rgb[i];
  EXPECT_GT(differing, 1000);
  // Cubes of size 0 are degenerate: only the clear colour shows.
  for (unsigned char v : ic.rgb) ASSERT_EQ(v, 0);
}

// With depth on, the fast renderer leaves out back triangles wherever a
// check on the CPU proves its cube's front nearer at every pixel centre
// they could cover; how close a centre comes to a cube's outline, where
// back and front tie, depends on the screen size. Both renderers draw
// each view on large screens (a display of 3840 x 2160 of its own), unlit
// so that the pictures must be equal to the pixel.
TEST(RenderTool, FastAndReferencePicturesAreTheSameOnLargeScreens) {
  const char* views[] = {
      "--width 1920 --height 1080",
      "--width 1920 --height 1080 --near 6",
      "--width 1920 --height 1080 --size 0.125 --angle-y -40 --angle-x 200",
      "--width 1920 --height 1080 --size 0.0078125 --near 4 --angle-y 123 --angle-x 45",
      "--width 1920 --height 1080 --size 0.0625 --angle-y 0 --angle-x 0",
      "--width 3840 --height 2160",
      "--width 3840 --height 2160 --near 6",
      "--width 3840 --height 2160 --size 0.0625 --near 3.5 --angle-y 250 --angle-x -20",
      // Faces edge-on or nearly (square to the view, turned a quarter),
      // cubes from a quarter of the default to 8 times, near and far.
      "--width 1920 --height 1080 --size 0.25 --near 5 --angle-y 45 --angle-x 45",
      "--width 1920 --height 1080 --angle-y 90 --angle-x 0",
      "--width 3840 --height 2160 --size 0.0078125 --near 4 --angle-y 123 --angle-x 45",
      "--width 3840 --height 2160 --size 0.125 --angle-y 0.5 --angle-x -0.25",
      "--width 3840 --height 2160 --size 0.015625 --near 6 --angle-y -35 --angle-x 60",
  };
  std::string script;
  std::vector<std::string> files;
  for (std::size_t v = 0; v < std::size(views); ++v) {
    for (const char* path : {"reference", "fast"}) {
      files.push_back(TempPath(("large-" + std::to_string(v) + "-" + path).c_str()));
      script += std::string(RENDER_TOOL) + " --depth on --light off --path " + path + " " +
                views[v] + " --out " + files.back() + " >/dev/null && ";
    }
  }
  script += "true";
  const std::string command =
      std::string(WITH_XVFB) + " -s 3840x2160x24 sh -c '" + script + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (std::size_t v = 0; v < std::size(views); ++v) {
    SCOPED_TRACE(views[v]);
    const Image reference = ReadPpm(files[2 * v]), fast = ReadPpm(files[2 * v + 1]);
    std::remove(files[2 * v].c_str());
    std::remove(files[2 * v + 1].c_str());
    ASSERT_EQ(fast.rgb.size(), reference.rgb.size());
    int lit = 0, differing = 0;
    for (std::size_t i = 0; i < reference.rgb.size(); i += 3) {
      lit += (reference.rgb[i] | reference.rgb[i + 1] | reference.rgb[i + 2]) != 0;
      differing += reference.rgb[i] != fast.rgb[i] || reference.rgb[i + 1] != fast.rgb[i + 1] ||
                   reference.rgb[i + 2] != fast.rgb[i + 2];
    }
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(differing, 0);
  }
}

TEST(RenderTool, BadOptionsGiveUsageAndStatusTwo) {
  for (const char* args : {"--width", "--width 0", "--depth maybe", "--frames x", "--bogus 1",
                           "--out picture.png", "--near nan"}) {
    EXPECT_EQ(RunTool(args).status, 2) << args;
  }
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
  // Display 987 is assumed to have no server. The pipe carries standard output alone, so the error
  // text is merged into it.
  const std::string command = std::string("DISPLAY=:987 ") + PROGRAM + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "vellumrig: cannot open X display \":987\"\n");
}

}  // namespace

namespace {

TEST(Program, CarriesItsModuleDescriptionAsUtf16) {
  const std::string out = "/tmp/vellumrig-test-" + std::to_string(getpid()) + "-description";
  // With /dev/null as its output file, objcopy leaves the program itself unchanged.
  const std::string command =
      std::string("objcopy --dump-section DESCRIPTION=") + out + " " + PROGRAM + " /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  const std::string text = "CRNSAVE Vellumrig 1-st screen saver";
  std::string expected;
  // Adding a zero high byte works because the text is plain ASCII; its 35 characters become 70
  // bytes.
  for (char c : text) {
    expected += c;
    expected += '\0';  // UTF-16LE, no byte-order mark, no terminator
  }
  EXPECT_EQ(bytes, expected);
}

}  // namespace
