// The status bar and message box on a real X server (DISPLAY, e.g. Xvfb),
// checked by reading their pixels and properties back.

// GoogleTest comes before the X headers, whose None and Bool macros would
// break it.
#include <gtest/gtest.h>
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rect.h"
#include "platform/x11/message_box.h"
#include "platform/x11/statusbar_view.h"

namespace platform {
namespace {

// Xlib calls an error handler with no argument for the caller's own data, so the count has to be a
// global. SetUp zeroes it, CountXError raises it and TearDown expects 0.
int g_xErrors = 0;
// Takes the place of Xlib's default handler, which would end the process. An error becomes a test
// failure and the test runs on. Errors arrive asynchronously, so the failure may show up at a
// later Xlib call than the request that caused it; the request code and resource id help to find
// that request.
int CountXError(::Display* display, XErrorEvent* error) {
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  ADD_FAILURE() << "X error: " << text << " (request " << int(error->request_code) << "."
                << int(error->minor_code) << ", resource 0x" << std::hex << error->resourceid
                << ")";
  ++g_xErrors;
  return 0;
}

// Colours as Snapshot::At returns them, compared exactly: shadow for the left and top borders of a
// panel, highlight for the right and bottom ones, and the frame by which the OK button is found.
constexpr std::uint32_t kBarShadow = 0xA0A0A0;
constexpr std::uint32_t kBarHighlight = 0xFFFFFF;
constexpr std::uint32_t kButtonFrame = 0x707070;

// Tells text from everything else drawn. All three channels must be below 0x60, so a panel's
// shadow (0xA0 a channel) and the button's frame (0x70) do not count as ink.
bool IsDark(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
}

// A window's pixels as 0xRRGGBB, read with XGetImage.
class Snapshot {
 public:
  // Copies the pixels once; later drawing does not change them. XGetImage waits for the server's
  // reply, so drawing already requested on this connection is included. The window must be
  // viewable and the area within it and on the screen, or the server answers BadMatch and there is
  // no image: check ok() before reading pixels.
  Snapshot(::Display* display, Window window, int width, int height)
      : image_(XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), AllPlanes, ZPixmap),
               [](XImage* image) { return XDestroyImage(image); }),
        width_(width),
        height_(height) {}
  bool ok() const { return image_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Goes through the image's own channel masks, so the result is 0xRRGGBB whatever the visual's
  // pixel layout, and bits outside the masks, such as alpha, drop out. The coordinates are not
  // checked.
  std::uint32_t At(int x, int y) const {
    const unsigned long pixel = XGetPixel(image_.get(), x, y);
    return Channel(pixel, image_->red_mask) << 16 | Channel(pixel, image_->green_mask) << 8 |
           Channel(pixel, image_->blue_mask);
  }
  int CountDark(int x0, int y0, int x1, int y1) const {  // [x0, x1) x [y0, y1)
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += IsDark(At(x, y));
    return count;
  }

 private:
  // Moves a channel down to bit 0 and scales it to 0..255. With the 5-bit mask 0xF800 the maximum
  // is 31, so a value of 31 gives 255 and 16 gives 16 * 255 / 31 = 131; an 8-bit channel comes out
  // unchanged.
  static std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // Counting the trailing zeros of 0 is undefined, and the maximum would be a zero divisor.
    if (mask == 0) return 0;
    const unsigned long value = (pixel & mask) >> __builtin_ctzl(mask);
    const unsigned long max = mask >> __builtin_ctzl(mask);
    return static_cast<std::uint32_t>(value * 255 / max);
  }
  std::unique_ptr<XImage, int (*)(XImage*)> image_;  // XDestroyImage is a macro
  int width_;
  int height_;
};

// Fonts opened on `display` while it lives take `dpi` as their DPI, as with
// Xft.dpi in the server's resource database; the resources count again when
// it goes.
class XftDpi {
 public:
  // Fonts opened earlier keep their size, so this object has to exist before the widget under
  // test. The helpers that use it declare it first, which also makes it outlive the widget.
  XftDpi(::Display* display, double dpi) : display_(display) {
    FcPattern* defaults = FcPatternCreate();
    FcPatternAddDouble(defaults, FC_DPI, dpi);
    XftDefaultSet(display, defaults);  // takes the pattern
  }
  ~XftDpi() { XftDefaultSet(display_, nullptr); }
  // A copy's destructor would reset the display's defaults while the original still counts on
  // them.
  XftDpi(const XftDpi&) = delete;
  XftDpi& operator=(const XftDpi&) = delete;

 private:
  ::Display* display_;
};

// Base of both widget suites. Each test starts on the shared connection with an empty event queue
// and a zero error count. Parent windows and colormaps are listed here and released in TearDown,
// while the widgets are locals of the test bodies and so are gone before their parents are
// destroyed.
class X11WidgetsTest : public ::testing::Test {
 protected:
  // One connection serves every test, as one serves the program: with the
  // installed Xft and libXrender, closing a display after drawing text and
  // opening another at the same address leaves stale RENDER state behind,
  // and the next text drawn fails with BadRequest/BadLength.
  static void SetUpTestSuite() {
    // GoogleTest calls this once for each derived suite, so the check keeps the second suite on
    // the connection the first one opened.
    if (!sharedDisplay_) sharedDisplay_ = XOpenDisplay(nullptr);
  }

  void SetUp() override {
    display_ = sharedDisplay_;
    // The skip returns from this function only. TearDown still runs, and so does the rest of a
    // derived SetUp, which is why both test display_ themselves.
    if (!display_) GTEST_SKIP() << "no X display; run with DISPLAY set, e.g. to an Xvfb server";
    screen_ = DefaultScreen(display_);
    // Drops events left over from the previous test, which could otherwise satisfy a wait in this
    // one, and lets late errors arrive before the count is reset.
    XSync(display_, True);
    g_xErrors = 0;
    previousHandler_ = XSetErrorHandler(CountXError);
  }

  void TearDown() override {
    if (!display_) return;
    for (Window window : windows_) XDestroyWindow(display_, window);
    for (Colormap colormap : colormaps_) XFreeColormap(display_, colormap);
    // Requests are buffered and their errors come back later. Without this round trip, errors from
    // the last requests would miss the check below and reach the previous handler instead.
    XSync(display_, True);
    EXPECT_EQ(g_xErrors, 0) << "the widgets caused X errors";
    XSetErrorHandler(previousHandler_);
  }

  // A mapped top-level window. With `foreignVisual` it uses a 32-bit visual
  // when the server has one, as an OpenGL window's visual may differ from the
  // default one.
  Window CreateParent(int width, int height, bool foreignVisual) {
    // The result depends on the server: without a 32-bit TrueColor visual the window silently gets
    // the default visual, and the test still runs.
    XVisualInfo info{};
    const bool foreign =
        foreignVisual && XMatchVisualInfo(display_, screen_, 32, TrueColor, &info) != 0;
    XSetWindowAttributes attributes{};
    attributes.event_mask = StructureNotifyMask;
    // A window whose depth differs from its parent's cannot inherit the border pixmap; without an
    // explicit border pixel, creating it fails with BadMatch.
    attributes.border_pixel = 0;
    attributes.background_pixel = foreign ? 0xFF203080 : BlackPixel(display_, screen_);
    unsigned long mask = CWEventMask | CWBorderPixel | CWBackPixel;
    if (foreign) {
      // A colormap has to belong to the window's visual, so the one inherited from the root would
      // not do here.
      attributes.colormap =
          XCreateColormap(display_, RootWindow(display_, screen_), info.visual, AllocNone);
      colormaps_.push_back(attributes.colormap);
      mask |= CWColormap;
    }
    const Window window =
        XCreateWindow(display_, RootWindow(display_, screen_), 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, foreign ? info.depth : CopyFromParent,
                      InputOutput, foreign ? info.visual : CopyFromParent, mask, &attributes);
    windows_.push_back(window);
    XMapWindow(display_, window);
    // Mapping is asynchronous, and a child is viewable only once its parent is mapped. Other
    // events read during this wait are thrown away, so create the parent before a widget whose
    // events matter.
    PumpUntil([&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == window; },
              [](const XEvent&) {});
    return window;
  }

  // Hands every event to `dispatch` until `done` accepts one (true) or, as a
  // generous bound for a busy machine, five minutes pass (false).
  bool PumpUntil(const std::function<bool(const XEvent&)>& done,
                 const std::function<void(const XEvent&)>& dispatch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (;;) {
      // Xlib may already have read events into its own queue, where poll cannot see them, so the
      // queue is emptied before sleeping. XPending also sends buffered requests, without which the
      // awaited event might not be caused at all.
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        // Dispatching comes before the test, so `done` can rely on state that `dispatch` has just
        // updated, as WaitUntilShown does with its `mapped` flag. Events behind the accepted one
        // stay queued.
        dispatch(event);
        if (done(event)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      // The result is not needed: after data, a timeout or a signal alike, the loop looks at the
      // queue and then at the deadline again.
      poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

  // Hands every event already caused to `dispatch`.
  void PumpPending(const std::function<void(const XEvent&)>& dispatch) {
    // The server sends the events caused by earlier requests ahead of the reply to this round
    // trip, so they are queued when it returns. Events caused by `dispatch` itself are handled
    // only if they arrive before the queue runs empty.
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      dispatch(event);
    }
  }

  // The window's place in its parent and its size, in pixels.
  platform::Rect Geometry(Window window) {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth);
    return platform::Rect{x, y, static_cast<int>(width), static_cast<int>(height)};
  }

  // IsViewable means that the window and all its ancestors are mapped; it says nothing about being
  // covered or lying outside the parent. The query is a round trip, so map requests made before it
  // are taken into account.
  int MapState(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    return attributes.map_state;
  }

  static ::Display* sharedDisplay_;
  ::Display* display_ = nullptr;
  int screen_ = 0;
  // GoogleTest builds a new fixture object for each test, so both lists start empty.
  std::vector<Window> windows_;
  std::vector<Colormap> colormaps_;
  XErrorHandler previousHandler_ = nullptr;
};

::Display* X11WidgetsTest::sharedDisplay_ = nullptr;

// ---------------------------------------------------------------- status bar

class StatusBarTest : public X11WidgetsTest {
 protected:
  // The parent's structure events arrive on the same connection and are filtered out, so the bar
  // sees only its own.
  void Dispatch(StatusBarView& bar) {
    PumpPending([&](const XEvent& e) {
      if (e.xany.window == bar.window()) bar.HandleEvent(e);
    });
  }
};

TEST_F(StatusBarTest, DocksAtTheBottomWithBevelledPanelsAndClippedText) {
  const Window parent = CreateParent(800, 600, /*foreignVisual=*/true);
  StatusBarView bar(display_, screen_, parent, 800, 600);
  EXPECT_EQ(MapState(bar.window()), IsUnmapped);
  bar.SetLayout({true,
                 19,
                 {{130, "Frames: 60"},
                  {125, std::string(200, 'W')},  // far wider than its panel
                  {50, ""},
                  {50, ""}}});
  Dispatch(bar);

  const platform::Rect place = Geometry(bar.window());
  EXPECT_EQ(place.x, 0);
  EXPECT_EQ(place.y, 600 - 19);
  EXPECT_EQ(place.width, 800);
  EXPECT_EQ(place.height, 19);
  EXPECT_EQ(MapState(bar.window()), IsViewable);

  Snapshot shot(display_, bar.window(), 800, 19);
  ASSERT_TRUE(shot.ok());
  // The left borders are the running sums of the panel widths: 0, 130, 130 + 125 = 255 and 255 +
  // 50 = 305.
  for (int edge : {0, 130, 255, 305}) {
    EXPECT_EQ(shot.At(edge, 10), kBarShadow) << "left border of the panel at x=" << edge;
    EXPECT_EQ(shot.At(edge + 20, 2), kBarShadow) << "top border of the panel at x=" << edge;
  }
  // A panel's right border lies three pixels before the next panel's left one: 130 - 3 = 127 here,
  // and 255 - 3 = 252 for panel 1. The text areas counted below stop short of these columns.
  EXPECT_EQ(shot.At(127, 10), kBarHighlight) << "right border of panel 0";
  EXPECT_EQ(shot.At(60, 18), kBarHighlight) << "bottom border of panel 0";
  EXPECT_GT(shot.CountDark(1, 3, 127, 18), 20) << "text of panel 0";
  EXPECT_GT(shot.CountDark(131, 3, 252, 18), 20) << "text of panel 1";
  // Panels 2 and 3 are empty, so a dark pixel from column 252 on could only come from the 200
  // letters of panel 1.
  EXPECT_EQ(shot.CountDark(252, 0, 800, 19), 0) << "panel 1's text leaks past its border";
}

// The parent's new size is handed down; the bar docks along the new bottom
// edge with the layout it was given last.
TEST_F(StatusBarTest, FollowsItsParentsSizeWithItsLastLayout) {
  const Window parent = CreateParent(800, 600, /*foreignVisual=*/false);
  StatusBarView bar(display_, screen_, parent, 800, 600);
  bar.SetLayout({true, 19, {{130, "One"}, {125, "Two"}}});
  // X windows cannot be 0 wide, so for the last size the bar is expected to be 1 pixel wide, at y
  // = 300 - 19 = 281. The real parent keeps its 800 x 600; only the bar is told of the new sizes.
  const struct { int width, height; } sizes[] = {{640, 480}, {1024, 700}, {0, 300}};
  for (const auto& size : sizes) {
    bar.ParentResized(size.width, size.height);
    Dispatch(bar);
    const platform::Rect place = Geometry(bar.window());
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, size.height - 19);
    EXPECT_EQ(place.width, std::max(size.width, 1));
    EXPECT_EQ(place.height, 19);
  }
  EXPECT_EQ(MapState(bar.window()), IsViewable);
}

TEST_F(StatusBarTest, HiddenBarKeepsItsTextsAndShowsThemAtOnce) {
  const Window parent = CreateParent(800, 600, /*foreignVisual=*/false);
  StatusBarView bar(display_, screen_, parent, 800, 600);
  bar.SetLayout({true, 19, {{130, "One"}, {125, "Two"}, {50, "3"}, {50, ""}}});
  Dispatch(bar);
  {
    Snapshot shot(display_, bar.window(), 800, 19);
    ASSERT_TRUE(shot.ok());
    // Column 306 is the first one inside panel 3, whose text is still empty. This is the baseline
    // for the text that appears there later.
    EXPECT_EQ(shot.CountDark(306, 0, 800, 19), 0);
  }

  bar.SetLayout({false, 19, {{130, "One"}, {125, "Two"}, {50, "3"}, {50, ""}}});
  XSync(display_, False);
  EXPECT_EQ(MapState(bar.window()), IsUnmapped);

  const std::vector<PanelLayout> later = {
      {130, "One"}, {125, "Two"}, {50, "3"}, {50, "Shown after hiding"}};
  // The new text arrives while the bar is hidden, and the next call changes only the visibility. A
  // bar that redrew only for changed texts would fail here.
  bar.SetLayout({false, 19, later});
  bar.SetLayout({true, 19, later});
  XSync(display_, False);  // no Expose handled: showing alone must draw
  EXPECT_EQ(MapState(bar.window()), IsViewable);
  Snapshot shot(display_, bar.window(), 800, 19);
  ASSERT_TRUE(shot.ok());
  EXPECT_GT(shot.CountDark(306, 3, 800, 18), 20);
  // Panel 0's text did not change, but it has to be drawn again too.
  EXPECT_GT(shot.CountDark(1, 3, 127, 18), 0);
}

TEST_F(StatusBarTest, TextFitsTheNineteenPixelBarAtAnyDpi) {
  const std::vector<PanelLayout> panels = {{130, "FPS = 63.9360656738281"},
                                           {125, "Timer is On : 12 msec"},
                                           {50, " F1 - run help"},
                                           {50, "depthOn = false | size = 0.03125 | vNear = 2.75"}};
  // The text inside each panel's frame.
  const int insides[][2] = {{1, 127}, {131, 252}, {256, 302}, {306, 800}};
  struct Drawn {
    std::vector<int> ink;              // dark pixels inside each panel
    std::vector<std::uint32_t> image;  // the whole bar, row by row
  };
  // Builds a fresh parent and bar under the given DPI and returns what was drawn. A lambda that
  // returns a value cannot use ASSERT, so a failed snapshot is recorded by EXPECT and an empty
  // result comes back.
  auto draw = [&](double dpi, int height) {
    XftDpi setting(display_, dpi);
    const Window parent = CreateParent(800, 100, /*foreignVisual=*/false);
    StatusBarView bar(display_, screen_, parent, 800, 100);
    bar.SetLayout({true, height, panels});
    Dispatch(bar);
    Window root;
    int x, y;
    unsigned width, barHeight, border, depth;
    XGetGeometry(display_, bar.window(), &root, &x, &y, &width, &barHeight, &border, &depth);
    EXPECT_EQ(barHeight, static_cast<unsigned>(height)) << dpi << " DPI";
    EXPECT_EQ(y, 100 - height) << dpi << " DPI";
    Drawn drawn;
    Snapshot shot(display_, bar.window(), 800, height);
    EXPECT_TRUE(shot.ok());
    if (!shot.ok()) return drawn;
    for (const auto& inside : insides) {
      // Counts over the full height. The borders are too light to count, so the sums hold text
      // only and can be compared between bars of different heights, wherever the text sits
      // vertically.
      drawn.ink.push_back(shot.CountDark(inside[0], 0, inside[1], height));
    }
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < 800; ++column) drawn.image.push_back(shot.At(column, row));
    return drawn;
  };

  const Drawn at96 = draw(96, 19);
  for (std::size_t i = 0; i < at96.ink.size(); ++i) {
    EXPECT_GT(at96.ink[i], 20) << "no text in panel " << i;
  }
  for (double dpi : {96.0, 144.0, 192.0, 288.0}) {
    const Drawn low = draw(dpi, 19);
    // In a bar twice as high nothing of the same text can be cut off: as much
    // of it must show in the 19-pixel bar.
    const Drawn high = draw(dpi, 40);
    // The counts must match exactly, panel by panel: a single row of glyph pixels lost in the low
    // bar would make its sum smaller.
    EXPECT_EQ(low.ink, high.ink) << "text cut off at " << dpi << " DPI";
    // The font goes by pixels, so the DPI changes nothing at all.
    EXPECT_TRUE(low.image == at96.image) << "the bar differs at " << dpi << " DPI from 96 DPI";
  }
}

// --------------------------------------------------------------- message box

class MessageBoxTest : public X11WidgetsTest {
 protected:
  void SetUp() override {
    X11WidgetsTest::SetUp();
    if (display_) owner_ = CreateParent(640, 480, /*foreignVisual=*/false);
  }

  // Handles the box's events until it is mapped and drawn.
  void WaitUntilShown(MessageBoxWindow& box) {
    bool mapped = false;
    // An Expose with count 0 is the last of its series, so by then the box has been handed the
    // whole area to draw. It counts only after MapNotify has been seen.
    const bool exposed = PumpUntil(
        [&](const XEvent& e) { return mapped && e.type == Expose && e.xexpose.count == 0; },
        [&](const XEvent& e) {
          if (e.xany.window != box.window()) return;
          box.HandleEvent(e);
          mapped = mapped || e.type == MapNotify;
        });
    ASSERT_TRUE(mapped && exposed);
    XSync(display_, False);
  }

  // The event is handed straight to HandleEvent and does not pass through the server, so keyboard
  // focus plays no part. The modifier state stays 0, as for a key pressed alone.
  XEvent Key(const MessageBoxWindow& box, KeySym sym) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display_;
    event.xkey.window = box.window();
    event.xkey.root = RootWindow(display_, screen_);
    event.xkey.keycode = XKeysymToKeycode(display_, sym);
    event.xkey.same_screen = True;
    return event;
  }

  // Like Key, for the left button; `type` is ButtonPress or ButtonRelease, and the position is in
  // the box's own coordinates.
  XEvent Button(const MessageBoxWindow& box, int type, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display_;
    event.xbutton.window = box.window();
    event.xbutton.root = RootWindow(display_, screen_);
    event.xbutton.button = Button1;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    return event;
  }

  // Asks for type UTF8_STRING, so a property that is absent or has another type gives an empty
  // string. The length limit is in 32-bit units: 1024 of them are 4096 bytes.
  std::string Utf8Property(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                           XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      value.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return value;
  }

  Window owner_ = None;
};

TEST_F(MessageBoxTest, IsACentredFocusedDialogTransientForItsOwner) {
  // The literal is split because a hex escape takes all hex digits that follow, and the "be" after
  // 9C would be read as part of it.
  const std::string title =
      "\xC3\x9C"
      "berblick";  // "Überblick"
  MessageBoxWindow box(display_, screen_, owner_, title, "Hello.\r\nSecond line");
  WaitUntilShown(box);
  EXPECT_FALSE(box.Dismissed());
  EXPECT_EQ(MapState(box.window()), IsViewable);

  Window focus;
  int revert;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, box.window());

  EXPECT_EQ(Utf8Property(box.window(), "_NET_WM_NAME"), title);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display_, box.window(), &name));
  // The older WM_NAME property is expected in Latin-1, where the two UTF-8 bytes C3 9C become the
  // single byte DC.
  EXPECT_STREQ(name,
               "\xDC"
               "berblick");
  XFree(name);

  Window transientFor = None;
  ASSERT_TRUE(XGetTransientForHint(display_, box.window(), &transientFor));
  EXPECT_EQ(transientFor, owner_);

  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display_, box.window(),
                               XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                               XA_ATOM, &type, &format, &count, &after, &data),
            Success);
  ASSERT_EQ(count, 1u);
  // Xlib returns format-32 properties as an array of long, even where long has 64 bits, so reading
  // them as Atom is right.
  EXPECT_EQ(reinterpret_cast<Atom*>(data)[0],
            XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  XFree(data);

  Atom* protocols = nullptr;
  int protocolCount = 0;
  ASSERT_TRUE(XGetWMProtocols(display_, box.window(), &protocols, &protocolCount));
  const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  EXPECT_NE(std::find(protocols, protocols + protocolCount, deleteWindow),
            protocols + protocolCount);
  XFree(protocols);

  XClassHint classHint{};
  ASSERT_TRUE(XGetClassHint(display_, box.window(), &classHint));
  EXPECT_NE(classHint.res_name, nullptr);
  XFree(classHint.res_name);
  XFree(classHint.res_class);

  XWindowAttributes attributes;
  XGetWindowAttributes(display_, box.window(), &attributes);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display_, box.window(), &hints, &supplied));
  // Equal minimum and maximum sizes tell a window manager that the box cannot be resized.
  ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, attributes.width);
  EXPECT_EQ(hints.max_width, attributes.width);
  EXPECT_EQ(hints.min_height, attributes.height);
  EXPECT_EQ(hints.max_height, attributes.height);
  // Centred on the screen, not on the owner. The tolerance allows for an odd remainder: a
  // 301-pixel box on a 1024-pixel screen would belong at 361.5.
  EXPECT_NEAR(attributes.x, (DisplayWidth(display_, screen_) - attributes.width) / 2.0, 1);
  EXPECT_NEAR(attributes.y, (DisplayHeight(display_, screen_) - attributes.height) / 2.0, 1);
}

TEST_F(MessageBoxTest, SizeFitsTheLinesIncludingEmptyOnes) {
  auto size = [&](const std::string& text) {
    MessageBoxWindow box(display_, screen_, owner_, "Size", text);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, box.window(), &attributes);
    return std::make_pair(attributes.width, attributes.height);
  };
  const auto one = size("a");
  const auto two = size("a\r\nb");
  // Margins and button are the same in both boxes, so the difference is exactly one line. The
  // blank-line case below must then be two of these higher than a single line.
  const int lineHeight = two.second - one.second;
  EXPECT_GT(lineHeight, 5);
  EXPECT_EQ(size("a\nb"), two);
  EXPECT_EQ(size("a\r\n\r\nb").second, one.second + 2 * lineHeight);
  EXPECT_GT(size(std::string(120, 'm')).first, one.first + 300);
}

TEST_F(MessageBoxTest, GrowsWithTheDpiButStaysOnTheScreen) {
  auto size = [&](double dpi, const std::string& text) {
    XftDpi setting(display_, dpi);
    MessageBoxWindow box(display_, screen_, owner_, "Size", text);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, box.window(), &attributes);
    return std::make_pair(attributes.width, attributes.height);
  };
  const std::string help =
      "H O T   K E Y S:\r\n1 - depth mode on/off\r\n\r\nEsc - close application";
  const auto at96 = size(96, help);
  const auto at192 = size(192, help);
  // Allows 1.8 to 2.2, since glyph widths and line heights are rounded to whole pixels at each
  // DPI.
  EXPECT_NEAR(static_cast<double>(at192.first) / at96.first, 2.0, 0.2);
  EXPECT_NEAR(static_cast<double>(at192.second) / at96.second, 2.0, 0.2);

  // Forty lines fit a 1024-pixel screen at 96 DPI but not at 192: the box
  // comes down to the screen's height, and no smaller than at 96 DPI.
  std::string tall = "line";
  for (int i = 1; i < 40; ++i) tall += "\r\nline";
  const int screenHeight = DisplayHeight(display_, screen_);
  const auto tall96 = size(96, tall);
  // If the box already filled the screen at 96 DPI, the comparisons below would prove nothing
  // about 192.
  ASSERT_LT(tall96.second, screenHeight) << "the test needs a taller screen";
  const auto tall192 = size(192, tall);
  EXPECT_LE(tall192.second, screenHeight);
  EXPECT_GT(tall192.second, tall96.second);
}

TEST_F(MessageBoxTest, EnterSpaceEscapeAndCloseRequestDismissButLettersDoNot) {
  // Each key gets a box of its own, since one that has been dismissed could not show what the next
  // key does. The letter goes first, to prove that not just any key closes it.
  for (KeySym sym : {XK_Escape, XK_Return, XK_space}) {
    MessageBoxWindow box(display_, screen_, owner_, "Keys", "Press a key");
    WaitUntilShown(box);
    box.HandleEvent(Key(box, XK_a));
    EXPECT_FALSE(box.Dismissed());
    box.HandleEvent(Key(box, sym));
    EXPECT_TRUE(box.Dismissed()) << XKeysymToString(sym);
  }

  MessageBoxWindow box(display_, screen_, owner_, "Close", "Close me");
  WaitUntilShown(box);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = box.window();
  close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  // This is the message a window manager sends when the user closes a window: the protocol's atom
  // travels in the first data word.
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  box.HandleEvent(close);
  EXPECT_TRUE(box.Dismissed());
}

TEST_F(MessageBoxTest, ClickOnTheCentredOkButtonDismisses) {
  MessageBoxWindow box(display_, screen_, owner_, "Click", "Line one\r\n\r\nLine three");
  WaitUntilShown(box);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, box.window(), &attributes);
  Snapshot shot(display_, box.window(), attributes.width, attributes.height);
  ASSERT_TRUE(shot.ok());

  // The button is found by its frame: up the middle column to its bottom
  // edge, along that edge to both corners, up the left edge to the top.
  const int middle = shot.width() / 2;
  int bottom = shot.height() - 1;
  while (bottom > 0 && shot.At(middle, bottom) != kButtonFrame) --bottom;
  // The scan stops at row 0 when the middle column has no pixel of the frame's colour.
  ASSERT_GT(bottom, 0) << "no OK button";
  int left = middle, right = middle, top = bottom;
  while (left > 0 && shot.At(left - 1, bottom) == kButtonFrame) --left;
  while (right + 1 < shot.width() && shot.At(right + 1, bottom) == kButtonFrame) ++right;
  while (top > 0 && shot.At(left, top - 1) == kButtonFrame) --top;
  EXPECT_GT(right - left, 40);
  EXPECT_GT(bottom - top, 15);
  // The middle of columns 0 to width - 1 is (width - 1) / 2: in a box 300 wide, a frame from 110
  // to 189 has its centre at 149.5, exactly there.
  EXPECT_NEAR((left + right) / 2.0, (shot.width() - 1) / 2.0, 1.0) << "OK is not centred";
  EXPECT_GT(shot.CountDark(left + 2, top + 2, right - 1, bottom - 1), 10) << "no label on OK";
  EXPECT_GT(shot.CountDark(0, 0, shot.width(), top), 50) << "no message text";

  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  box.HandleEvent(Button(box, ButtonPress, 3, 3));
  box.HandleEvent(Button(box, ButtonRelease, 3, 3));
  EXPECT_FALSE(box.Dismissed()) << "click outside the button";
  // Press and release must both fall on the button. Letting go elsewhere cancels the click, and
  // the full click afterwards shows that a cancelled one leaves the button working.
  box.HandleEvent(Button(box, ButtonPress, cx, cy));
  box.HandleEvent(Button(box, ButtonRelease, 3, 3));
  EXPECT_FALSE(box.Dismissed()) << "released away from the button";
  box.HandleEvent(Button(box, ButtonPress, cx, cy));
  box.HandleEvent(Button(box, ButtonRelease, cx, cy));
  EXPECT_TRUE(box.Dismissed());
}

}  // namespace
}  // namespace platform
