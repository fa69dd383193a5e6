// vellumrig-render: draws the lattice for a view given on the command line,
// through the program's own form, handlers and paint path, and writes the
// last frame to a file. Needs an X display, like the program.
#include <GL/gl.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/capture.h"
#include "scene/fast_lattice.h"
#include "scene/lattice_paths.h"
#include "tools/show_form.h"

namespace {

struct Options {
  int width = 400;   // client pixels
  int height = 420;  // client pixels
  float angleY = 70, angleX = 30, size = 0.03125f, vNear = 2.75f;
  long cubes = 21;  // along each side, odd
  bool depth = false;
  bool light = true;
  bool turn = false;  // one animation step before each frame, as the program turns
  long frames = 1;
  std::string path = "fast";  // lattice renderer: reference, fast or none
  long polygonsPerDraw = -1;  // fast renderer's draw size; 0 all at once, -1 its default
  std::string out;
  double runSeconds = 0;  // > 0: run the event loop with the timers for this long
};

const char kUsage[] =
    "usage: vellumrig-render [--width N] [--height N] [--angle-y F] [--angle-x F]\n"
    "                        [--size F] [--near F] [--cubes N] [--depth on|off]\n"
    "                        [--light on|off] [--frames N] [--turn on|off]\n"
    "                        [--path reference|fast|none] [--per-draw N]\n"
    "                        [--out FILE.ppm] [--run SECONDS]\n";

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "vellumrig-render: %s\n%s", problem.c_str(), kUsage);
  std::exit(2);
}

long ParseInt(const std::string& option, const char* text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) {
    Usage(option + " needs a whole number from " + std::to_string(low) + " to " +
          std::to_string(high));
  }
  return v;
}

float ParseFloat(const std::string& option, const char* text) {
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text || *end != '\0' || std::isnan(v)) Usage(option + " needs a number");
  return v;
}

bool ParseSwitch(const std::string& option, const char* text) {
  if (std::strcmp(text, "on") == 0) return true;
  if (std::strcmp(text, "off") == 0) return false;
  Usage(option + " needs on or off");
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) Usage("unknown option or missing value: " + opt);
    const char* value = argv[++i];
    if (opt == "--width") {
      o.width = static_cast<int>(ParseInt(opt, value, 1, 16384));
    } else if (opt == "--height") {
      o.height = static_cast<int>(ParseInt(opt, value, 1, 16384));
    } else if (opt == "--angle-y") {
      o.angleY = ParseFloat(opt, value);
    } else if (opt == "--angle-x") {
      o.angleX = ParseFloat(opt, value);
    } else if (opt == "--size") {
      o.size = ParseFloat(opt, value);
    } else if (opt == "--near") {
      o.vNear = ParseFloat(opt, value);
    } else if (opt == "--cubes") {
      o.cubes = ParseInt(opt, value, 1, 41);
      if (o.cubes % 2 == 0) Usage(opt + " needs an odd number");
    } else if (opt == "--depth") {
      o.depth = ParseSwitch(opt, value);
    } else if (opt == "--light") {
      o.light = ParseSwitch(opt, value);
    } else if (opt == "--turn") {
      o.turn = ParseSwitch(opt, value);
    } else if (opt == "--frames") {
      o.frames = ParseInt(opt, value, 1, 1000000);
    } else if (opt == "--path") {
      o.path = value;
      if (o.path != "reference" && o.path != "fast" && o.path != "none") {
        Usage(opt + " needs reference, fast or none");
      }
    } else if (opt == "--per-draw") {
      o.polygonsPerDraw = ParseInt(opt, value, 0, 100000000);
    } else if (opt == "--out") {
      o.out = value;
    } else if (opt == "--run") {
      o.runSeconds = static_cast<double>(ParseInt(opt, value, 1, 3600));
    } else {
      Usage("unknown option: " + opt);
    }
  }
  if (!o.out.empty() && (o.out.size() < 4 || o.out.compare(o.out.size() - 4, 4, ".ppm") != 0)) {
    Usage("--out writes .ppm files only");
  }
  return o;
}

bool WritePpm(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

// Runs the program's own event loop for `seconds` with both timers as the
// form description sets them, and prints how often each timer ticked, how
// many frames were painted and how many pointer moves reached the form.
int RunLoop(double seconds) {
  long ticks1 = 0, ticks2 = 0, frames = 0, moves = 0;
  auto count = [](long& counter, TNotifyEvent handler) {
    return [&counter, handler](TObject* sender) {
      ++counter;
      handler(sender);
    };
  };
  Form1->Timer1->OnTimer = count(ticks1, Form1->Timer1->OnTimer);
  Form1->Timer2->OnTimer = count(ticks2, Form1->Timer2->OnTimer);
  Form1->OnPaint = count(frames, Form1->OnPaint);
  const TMouseMoveEvent move = Form1->OnMouseMove;
  Form1->OnMouseMove = [&moves, move](TObject* sender, TShiftState shift, int x, int y) {
    ++moves;
    move(sender, shift, x, y);
  };
  TTimer stop;
  stop.SetInterval(static_cast<std::uint32_t>(seconds * 1000));
  stop.OnTimer = [](TObject*) { Form1->Close(); };
  Form1->Timer1->SetEnabled(true);
  Form1->Timer2->SetEnabled(true);
  const auto start = std::chrono::steady_clock::now();
  Application->Run();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "{\"seconds\": %.2f, \"timer1_per_s\": %.1f, \"timer2_per_s\": %.1f, "
      "\"frames_per_s\": %.1f, \"moves_per_s\": %.1f}\n",
      elapsed, ticks1 / elapsed, ticks2 / elapsed, frames / elapsed, moves / elapsed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  const Options o = Parse(argc, argv);
  // Chosen before the window is shown, so that even the exposure's paint
  // uses the requested renderer.
  latticePath = o.path == "reference" ? LatticePath::kReference
                : o.path == "none"    ? LatticePath::kNone
                                      : LatticePath::kFast;
  if (o.polygonsPerDraw >= 0) latticePolygonsPerDraw = static_cast<std::size_t>(o.polygonsPerDraw);

  Application->Initialize();
  Application->CreateForm(Form1);
  // Frames are drawn on demand here: no animation, no status refresh.
  if (!ShowFormStill(o.width, o.height, std::chrono::seconds(10))) {
    std::fprintf(stderr, "vellumrig-render: the window was never shown\n");
    return 1;
  }
  Application->ProcessMessages();

  angleY = o.angleY;
  angleX = o.angleX;
  size = o.size;
  vNear = o.vNear;
  // n steps each side of the centre from an extent of 2 n.
  gridCount = static_cast<std::int32_t>(o.cubes - 1);
  // Depth and lighting switch through the hot keys, as a user would.
  Word key = '1';
  if (o.depth) Form1->FormKeyDown(nullptr, key, 0);
  key = 'L';
  if (!o.light) Form1->FormKeyDown(nullptr, key, 0);
  Form1->FormResize(nullptr);
  if (o.runSeconds > 0) return RunLoop(o.runSeconds);

  double firstMs = 0, restMs = 0, startupMs = 0;
  for (long i = 0; i < o.frames; ++i) {
    const auto start = Clock::now();
    if (o.turn) Form1->Timer2Timer(nullptr);
    Form1->FormPaint(nullptr);
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    (i == 0 ? firstMs : restMs) += ms;
    if (i == 0)
      startupMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  }
  const double perFrame = o.frames > 1 ? restMs / static_cast<double>(o.frames - 1) : firstMs;

  int status = 0;
  if (!o.out.empty()) {
    // What the window shows after the last swap, read from the screen.
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    if (!platform::CaptureWindow(Form1->Handle(), width, height, rgb)) {
      std::fprintf(stderr, "vellumrig-render: cannot read the window back\n");
      status = 1;
    } else if (!WritePpm(o.out, width, height, rgb)) {
      std::fprintf(stderr, "vellumrig-render: cannot write %s\n", o.out.c_str());
      status = 1;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // What the fast renderer did in the last frame: the cubes it sent, the
  // faces of theirs it left out as painted over, the back triangles left
  // out as behind their cube's front, and the draws it took.
  const FastLatticeFrame& last = LastFastLatticeFrame();
  std::printf(
      "{\"width\": %d, \"height\": %d, \"frames\": %ld, \"ms_per_frame\": %.3f, \"path\": \"%s\", "
      "\"first_frame_ms\": %.1f, \"max_rss_kb\": %ld, \"drawn_cubes\": %zu, \"hidden_faces\": %zu, "
      "\"behind_triangles\": %zu, \"slices\": %zu}\n",
      o.width, o.height, o.frames, perFrame, o.path.c_str(), startupMs, usage.ru_maxrss,
      last.drawnCubes, last.hiddenFaces, last.behindTriangles, last.slices);
  Application->Shutdown();
  return status;
}
