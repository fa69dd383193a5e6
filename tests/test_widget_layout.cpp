// The widgets' look that X11 and Wayland share: the status bar's panel
// frames and text rows, the help box's size and parts from its text (drawn
// with its frame and caption on Wayland, in a window of its own on X11), OK
// under the pointer and the keys, and the rectangles' centring.
#include "platform/widget_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/print_rect.h"

namespace platform {
namespace {

struct FrameCase {
  const char* name;
  std::vector<int> widths;
  int barWidth;
  std::vector<Rect> frames;  // outer rectangles, in order
  std::vector<std::size_t> panels;
};

TEST(WidgetLayout, PanelFramesSunkenOnTheBarsFace) {
  const FrameCase cases[] = {
      // The program's panels: shadow lines at x 130, 255 and 305, the last
      // panel to the right end, 2 pixels of face above each frame.
      {"program",
       {130, 125, 50, 50},
       1024,
       {{0, 2, 128, 17}, {130, 2, 123, 17}, {255, 2, 48, 17}, {305, 2, 719, 17}},
       {0, 1, 2, 3}},
      // A panel of no width has no frame; the next one keeps its own text.
      {"empty panel", {100, 0, 50}, 400, {{0, 2, 98, 17}, {100, 2, 300, 17}}, {0, 2}},
      // A bar narrower than the panels: those that start past its end go.
      {"narrow", {130, 125, 50, 50}, 200, {{0, 2, 128, 17}, {130, 2, 123, 17}}, {0, 1}},
      // A negative width counts as none.
      {"negative width", {-40, 50}, 300, {{0, 2, 300, 17}}, {1}},
      // A frame under 2 pixels wide is not drawn; the panels after it are.
      {"sliver", {3, 50, 10}, 300, {{3, 2, 48, 17}, {53, 2, 247, 17}}, {1, 2}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PanelFrame> frames = PanelFrames(c.widths, c.barWidth, 19);
    ASSERT_EQ(frames.size(), c.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].frame, c.frames[i]) << "frame " << i;
      EXPECT_EQ(frames[i].panel, c.panels[i]) << "frame " << i;
      const Rect& f = frames[i].frame;
      EXPECT_EQ(frames[i].inside, (Rect{f.x + 1, f.y + 1, f.width - 2, f.height - 2}));
      EXPECT_EQ(frames[i].textX, f.x + 1 + kBarTextPadding);
    }
  }
  // A bar too low for a frame shows only its face.
  EXPECT_TRUE(PanelFrames({130, 50}, 400, 3).empty());
}

TEST(WidgetLayout, ThePanelsTextFitsInsideTheFrames) {
  // The program's 19-pixel bar: 15 rows inside a frame, the text centred on
  // the 17 below the face's top margin.
  EXPECT_EQ(BarTextRows(19), 15);
  EXPECT_EQ(BarBaseline(19, 14, 11), 2 + (17 - 14) / 2 + 11);
  EXPECT_EQ(BarBaseline(19, 15, 12), 2 + 1 + 12);
  // Never under one row, however low the bar.
  EXPECT_EQ(BarTextRows(3), 1);
  EXPECT_EQ(BarTextRows(0), 1);
}

TEST(WidgetLayout, LinesEndAtEitherLineBreak) {
  EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
  // A carriage return not before a line feed is text.
  EXPECT_EQ(SplitLines("a\rb"), (std::vector<std::string>{"a\rb"}));
}

TEST(WidgetLayout, TheDrawnBoxGrowsWithItsTextAndCentresOk) {
  const BoxMetrics m;
  // Wide text: the text and its margins set the width.
  BoxLayout b = LayoutBox(m, 300, 40, 15, 14, 1024);
  EXPECT_EQ(b.width, 300 + 2 * m.margin + 2 * m.frame);
  EXPECT_EQ(b.wantedWidth, b.width);
  EXPECT_EQ(b.text, (Rect{m.frame + m.margin, m.frame + m.captionHeight + m.margin, 300, 15 * 14}));
  EXPECT_EQ(b.button.width, m.buttonWidth);
  EXPECT_EQ(b.button.y, b.text.y + b.text.height + m.buttonGap);
  EXPECT_EQ(b.height, b.button.y + m.buttonHeight + m.margin + m.frame);
  // OK centred: as much face left of it as right (within a pixel).
  const int leftFace = b.button.x;
  const int rightFace = b.width - (b.button.x + b.button.width);
  EXPECT_LE(std::abs(leftFace - rightFace), 1);
  EXPECT_EQ(b.caption, (Rect{m.frame, m.frame, b.width - 2 * m.frame, m.captionHeight}));
  // The lines are clipped to the body between the caption and OK.
  const int body = m.frame + m.captionHeight;
  EXPECT_EQ(b.textClip, (Rect{b.text.x, body, b.text.width, b.button.y - body}));

  // Short text: the box keeps its minimum width; a long title widens it.
  EXPECT_EQ(LayoutBox(m, 10, 10, 1, 14, 1024).width, m.minWidth);
  EXPECT_EQ(LayoutBox(m, 10, 400, 1, 14, 1024).width, 400 + 2 * m.margin + 2 * m.frame);
  // No wider than the output, but never under the minimum; what the text
  // asks for is still said.
  EXPECT_EQ(LayoutBox(m, 2000, 10, 1, 14, 640).width, 640);
  EXPECT_EQ(LayoutBox(m, 2000, 10, 1, 14, 640).wantedWidth, 2000 + 2 * m.margin + 2 * m.frame);
  EXPECT_EQ(LayoutBox(m, 2000, 10, 1, 14, 100).width, m.minWidth);
  // Each line adds its height.
  EXPECT_EQ(LayoutBox(m, 10, 10, 3, 14, 1024).height - LayoutBox(m, 10, 10, 2, 14, 1024).height,
            14);
}

// The box in a window of its own (X11): the window manager draws the frame
// and the title, the box only its text and OK, sized in pixels at 96 DPI
// times the scale.
struct WindowBoxCase {
  const char* name;
  double scale;
  int textWidth, lineCount, lineHeight, screenWidth;
  int width, height, wantedWidth;
  Rect text, button;
};

TEST(WidgetLayout, TheBoxInItsOwnWindowHasNoFrameNorCaption) {
  const WindowBoxCase cases[] = {
      // The help text at 96 DPI: 12 pixels of margin around it, OK 14 below.
      {"96 DPI", 1, 300, 15, 14, 1024, 324, 271, 324, {12, 12, 300, 210}, {124, 236, 75, 23}},
      // Short text: the minimum width, OK centred in it.
      {"short", 1, 40, 1, 14, 1024, 180, 75, 180, {12, 12, 156, 14}, {52, 40, 75, 23}},
      // Wider than the screen: cut to it, the wanted width said.
      {"too wide", 1, 1000, 2, 14, 640, 640, 89, 1024, {12, 12, 616, 28}, {282, 54, 75, 23}},
      // 144 DPI: every size one and a half times (rounded), margins included.
      {"144 DPI", 1.5, 450, 15, 21, 1920, 486, 407, 486, {18, 18, 450, 315}, {186, 354, 113, 35}},
  };
  for (const WindowBoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxMetrics m = WindowBoxMetrics(c.scale);
    EXPECT_EQ(m.frame, 0);
    EXPECT_EQ(m.captionHeight, 0);
    const BoxLayout b = LayoutBox(m, c.textWidth, 0, c.lineCount, c.lineHeight, c.screenWidth);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.wantedWidth, c.wantedWidth);
    EXPECT_EQ(b.text, c.text);
    EXPECT_EQ(b.button, c.button);
    // The lines' clip runs from the window's top to OK.
    EXPECT_EQ(b.textClip, (Rect{c.text.x, 0, c.text.width, c.button.y}));
  }
}

TEST(WidgetLayout, OkSinksWhilePressedWithThePointerOverIt) {
  const Rect k{124, 236, 75, 23};
  const ButtonLook up = LookOfButton(k, false, 17, 14, 11);
  EXPECT_EQ(up.bevel, (Rect{125, 237, 73, 21}));
  EXPECT_EQ(up.bevelTopLeft, look::kHighlight);
  EXPECT_EQ(up.bevelBottomRight, look::kShadow);
  EXPECT_EQ(up.labelX, 124 + (75 - 17) / 2);
  EXPECT_EQ(up.labelBaseline, 236 + (23 - 14) / 2 + 11);
  EXPECT_EQ(up.labelClip, (Rect{126, 238, 71, 19}));
  const ButtonLook down = LookOfButton(k, true, 17, 14, 11);
  EXPECT_EQ(down.bevel, up.bevel);
  EXPECT_EQ(down.bevelTopLeft, look::kShadow);
  EXPECT_EQ(down.bevelBottomRight, look::kHighlight);
  // The label one pixel down and right, its clip where it was.
  EXPECT_EQ(down.labelX, up.labelX + 1);
  EXPECT_EQ(down.labelBaseline, up.labelBaseline + 1);
  EXPECT_EQ(down.labelClip, up.labelClip);
}

// Button 1's moves in turn, over OK or not, with what each does.
TEST(WidgetLayout, OkClicksOnlyWhenPressedAndReleasedOverIt) {
  enum Act { kPress, kMove, kRelease };
  struct Step {
    const char* what;
    Act act;
    bool over;
    bool repaint, down, clicked;
  };
  const std::vector<Step> steps = {
      {"pressed off OK", kPress, false, false, false, false},
      {"moved onto OK, not pressed on it", kMove, true, false, false, false},
      {"released over OK, not pressed on it", kRelease, true, false, false, false},
      {"pressed on OK", kPress, true, true, true, false},
      {"moved on OK", kMove, true, false, true, false},
      {"moved off OK", kMove, false, true, false, false},
      {"moved off again", kMove, false, false, false, false},
      {"released off OK", kRelease, false, true, false, false},
      {"moved back after the release", kMove, true, false, false, false},
      {"pressed on OK again", kPress, true, true, true, false},
      {"moved off and back", kMove, false, true, false, false},
      {"back", kMove, true, true, true, false},
      {"released over OK", kRelease, true, true, false, true},
  };
  PushButton button;
  for (const Step& s : steps) {
    bool clicked = false;
    const bool repaint = s.act == kPress  ? button.Press(s.over)
                         : s.act == kMove ? button.Move(s.over)
                                          : button.Release(s.over, clicked);
    EXPECT_EQ(repaint, s.repaint) << s.what;
    EXPECT_EQ(button.Down(), s.down) << s.what;
    EXPECT_EQ(clicked, s.clicked) << s.what;
  }
}

TEST(WidgetLayout, EnterSpaceAndEscDismissTheBox) {
  for (Word key : {VK_RETURN, VK_NUMPAD_ENTER, VK_SPACE, VK_ESCAPE}) {
    EXPECT_TRUE(DismissesBox(key)) << key;
  }
  for (Word key : {Word{0}, VK_F1, Word{'A'}, VK_TAB, VK_LEFT})
    EXPECT_FALSE(DismissesBox(key)) << key;
}

// The two centrings: X11's box on a monitor is cut to fit it (its window
// can hold no more), Wayland's on a surface keeps its size and its top left
// corner.
struct CentreCase {
  const char* name;
  Rect area;
  int width, height;
  Rect cut, kept;
};

TEST(Rects, CentredCutToFitOrKeepingItsSize) {
  const CentreCase cases[] = {
      {"fits", {0, 0, 1024, 768}, 300, 200, {362, 284, 300, 200}, {362, 284, 300, 200}},
      {"second monitor",
       {1280, 0, 1280, 720},
       284,
       286,
       {1778, 217, 284, 286},
       {1778, 217, 284, 286}},
      // Odd leftovers round towards the top left.
      {"odd leftovers", {0, 0, 101, 51}, 10, 10, {45, 20, 10, 10}, {45, 20, 10, 10}},
      {"too wide, above the origin",
       {1280, -900, 1600, 900},
       2000,
       300,
       {1280, -600, 1600, 300},
       {1280, -600, 2000, 300}},
      {"too big both ways", {0, 0, 640, 480}, 700, 900, {0, 0, 640, 480}, {0, 0, 700, 900}},
      {"too big, off the origin", {0, 0, 200, 100}, 300, 200, {0, 0, 200, 100}, {0, 0, 300, 200}},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredCutToFit(c.area, c.width, c.height), c.cut);
    EXPECT_EQ(CentredKeepingSize(c.area, c.width, c.height), c.kept);
  }
}

TEST(Rects, IntersectionOfTwo) {
  EXPECT_EQ(Intersect({0, 0, 100, 50}, {50, 25, 100, 50}), (Rect{50, 25, 50, 25}));
  EXPECT_EQ(Intersect({0, 0, 100, 50}, {10, 10, 5, 5}), (Rect{10, 10, 5, 5}));
  // Touching edges share nothing.
  EXPECT_TRUE(Intersect({0, 0, 100, 50}, {100, 0, 10, 50}).Empty());
  EXPECT_TRUE(Intersect({0, 0, 100, 50}, {0, 60, 100, 50}).Empty());
}

}  // namespace
}  // namespace platform
