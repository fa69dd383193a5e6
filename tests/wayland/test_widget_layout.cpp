// The Wayland backend's own widgets, as arithmetic and text: the status
// bar's panel frames and its pieces on the window's surfaces, the help box's
// size and parts from its text, and the widgets' font through pango and
// fontconfig (real fonts, no display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "controls/commands.h"
#include "platform/wayland/widget_layout.h"
#include "platform/wayland/widget_text.h"

namespace platform {

// gtest's words for a rectangle that differs.
void PrintTo(const WidgetRect& r, std::ostream* os) {
  *os << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

namespace {

struct FrameCase {
  const char* name;
  std::vector<int> widths;
  int barWidth;
  std::vector<WidgetRect> frames;  // outer rectangles, in order
  std::vector<std::size_t> panels;
};

TEST(WaylandWidgetLayout, PanelFramesFollowTheX11Bar) {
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
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PanelFrame> frames = PanelFrames(c.widths, c.barWidth, 19);
    ASSERT_EQ(frames.size(), c.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].frame, c.frames[i]) << "frame " << i;
      EXPECT_EQ(frames[i].panel, c.panels[i]) << "frame " << i;
      const WidgetRect& f = frames[i].frame;
      EXPECT_EQ(frames[i].inside, (WidgetRect{f.x + 1, f.y + 1, f.width - 2, f.height - 2}));
      EXPECT_EQ(frames[i].textX, f.x + 1 + kBarTextPadding);
    }
  }
}

struct PieceCase {
  const char* name;
  int clientWidth, clientHeight;
  std::vector<WidgetRect> surfaces;
  std::vector<BarPiece> pieces;
};

TEST(WaylandWidgetLayout, TheBarLiesOnEverySurfaceItCrosses) {
  const PieceCase cases[] = {
      {"one output", 1024, 768, {{0, 0, 1024, 768}}, {{0, {0, 749, 1024, 19}, {0, 0, 1024, 19}}}},
      // Side by side, of one height: each bottom strip shows its part.
      {"two alike",
       2048,
       768,
       {{0, 0, 1024, 768}, {1024, 0, 1024, 768}},
       {{0, {0, 749, 1024, 19}, {0, 0, 1024, 19}}, {1, {0, 749, 1024, 19}, {1024, 0, 1024, 19}}}},
      // The bar runs along the bounding box's bottom, below a shorter output.
      {"shorter second",
       1824,
       768,
       {{0, 0, 1024, 768}, {1024, 0, 800, 600}},
       {{0, {0, 749, 1024, 19}, {0, 0, 1024, 19}}}},
      // One above the other: only the lower one carries the bar.
      {"stacked",
       1024,
       1536,
       {{0, 0, 1024, 768}, {0, 768, 1024, 768}},
       {{1, {0, 749, 1024, 19}, {0, 0, 1024, 19}}}},
      // A bar across the edge between two stacked outputs is cut in two.
      {"across an edge",
       800,
       610,
       {{0, 0, 800, 600}, {0, 600, 800, 10}},
       {{0, {0, 591, 800, 9}, {0, 0, 800, 9}}, {1, {0, 0, 800, 10}, {0, 9, 800, 10}}}},
      {"no surfaces", 1024, 768, {}, {}},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BarPiece> pieces = BarPieces(c.clientWidth, c.clientHeight, 19, c.surfaces);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].surface, c.pieces[i].surface) << "piece " << i;
      EXPECT_EQ(pieces[i].onSurface, c.pieces[i].onSurface) << "piece " << i;
      EXPECT_EQ(pieces[i].inBar, c.pieces[i].inBar) << "piece " << i;
    }
  }
}

TEST(WaylandWidgetLayout, LinesEndAtEitherLineBreak) {
  EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
  // A carriage return not before a line feed is text.
  EXPECT_EQ(SplitLines("a\rb"), (std::vector<std::string>{"a\rb"}));
}

TEST(WaylandWidgetLayout, TheBoxGrowsWithItsTextAndCentresOk) {
  const BoxMetrics m;
  // Wide text: the text and its margins set the width.
  BoxLayout b = LayoutBox(m, 300, 40, 15, 14, 1024);
  EXPECT_EQ(b.width, 300 + 2 * m.margin + 2 * m.frame);
  EXPECT_EQ(b.text,
            (WidgetRect{m.frame + m.margin, m.frame + m.captionHeight + m.margin, 300, 15 * 14}));
  EXPECT_EQ(b.button.width, m.buttonWidth);
  EXPECT_EQ(b.button.y, b.text.y + b.text.height + m.buttonGap);
  EXPECT_EQ(b.height, b.button.y + m.buttonHeight + m.margin + m.frame);
  // OK centred: as much face left of it as right (within a pixel).
  const int leftFace = b.button.x;
  const int rightFace = b.width - (b.button.x + b.button.width);
  EXPECT_LE(std::abs(leftFace - rightFace), 1);
  EXPECT_EQ(b.caption, (WidgetRect{m.frame, m.frame, b.width - 2 * m.frame, m.captionHeight}));

  // Short text: the box keeps its minimum width; a long title widens it.
  EXPECT_EQ(LayoutBox(m, 10, 10, 1, 14, 1024).width, m.minWidth);
  EXPECT_EQ(LayoutBox(m, 10, 400, 1, 14, 1024).width, 400 + 2 * m.margin + 2 * m.frame);
  // No wider than the output, but never under the minimum.
  EXPECT_EQ(LayoutBox(m, 2000, 10, 1, 14, 640).width, 640);
  EXPECT_EQ(LayoutBox(m, 2000, 10, 1, 14, 100).width, m.minWidth);
  // Each line adds its height; an empty text still has one line's room for
  // OK below the margin.
  EXPECT_EQ(LayoutBox(m, 10, 10, 3, 14, 1024).height - LayoutBox(m, 10, 10, 2, 14, 1024).height,
            14);
}

TEST(WaylandWidgetLayout, CentredInAnArea) {
  EXPECT_EQ(CentredIn(WidgetRect{0, 0, 1024, 768}, 300, 200), (WidgetRect{362, 284, 300, 200}));
  EXPECT_EQ(CentredIn(WidgetRect{1024, 0, 800, 600}, 300, 200), (WidgetRect{1274, 200, 300, 200}));
  // Too big: kept at the area's top left rather than off it.
  EXPECT_EQ(CentredIn(WidgetRect{0, 0, 200, 100}, 300, 200), (WidgetRect{0, 0, 300, 200}));
}

// A widget's pictures in turn, each with the parent's area its commit must
// damage: where the widget showed and shows no more.
TEST(WaylandWidgetLayout, AWidgetTakenAwayOrMovedDamagesWhereItWas) {
  const WidgetRect bar{0, 581, 1600, 19};
  struct Step {
    const char* what;
    bool shows;
    WidgetRect place;     // when it shows
    WidgetRect uncovers;  // the damage expected
  };
  const std::vector<Step> steps = {
      {"hidden before it ever showed", false, {}, {}},
      {"shown", true, bar, {}},
      {"shown again in the same place", true, bar, {}},
      {"hidden", false, {}, bar},
      {"hidden again", false, {}, {}},
      {"shown after it was hidden", true, bar, {}},
      {"made larger over where it was", true, {0, 570, 1600, 30}, {}},
      {"made smaller", true, bar, {0, 570, 1600, 30}},
      {"moved up", true, {0, 381, 1600, 19}, bar},
      {"moved to overlap where it was", true, {0, 390, 1600, 19}, {0, 381, 1600, 19}},
      {"hidden after the moves", false, {}, {0, 390, 1600, 19}},
  };
  WidgetFootprint footprint;
  for (const Step& step : steps) {
    const WidgetRect uncovers = step.shows ? footprint.Shown(step.place) : footprint.Hidden();
    EXPECT_EQ(uncovers, step.uncovers) << step.what;
    EXPECT_EQ(footprint.shown(), step.shows) << step.what;
  }
}

TEST(WaylandWidgetText, TheSansFaceMeasuresAsTheBarNeeds) {
  const WidgetFont font(kBarFontPixels);
  // A 12-pixel face is a line of about that height.
  EXPECT_GE(font.LineHeight(), 12);
  EXPECT_LE(font.LineHeight(), 18);
  EXPECT_GT(font.Ascent(), 0);
  EXPECT_LT(font.Ascent(), font.LineHeight());
  EXPECT_EQ(font.Width(""), 0);
  EXPECT_GT(font.Width("OK"), 0);
  EXPECT_LT(font.Width("OK"), font.Width("OK OK"));
  // Text in another script is measured (fallback), not dropped.
  EXPECT_GT(font.Width("Привет"), 0);
  // The bar's panels are 15 pixels inside: the face chosen fits them.
  const auto fitting = FontFitting(kBarFontPixels, 15);
  ASSERT_NE(fitting, nullptr);
  EXPECT_LE(fitting->LineHeight(), 15);
  const auto tiny = FontFitting(kBarFontPixels, 8);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->pixels(), 6) << "the smallest face when none fits";
}

TEST(WaylandWidgetText, TheHelpBoxHoldsTheProgramsText) {
  const WidgetFont font(12);
  const std::string& help = ::HelpText();
  const std::vector<std::string> lines = SplitLines(help);
  ASSERT_EQ(lines.size(), 15u);
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, font.Width(line));
  const BoxMetrics m;
  const BoxLayout b = LayoutBox(m, widest, font.Width("Vellumrig"), static_cast<int>(lines.size()),
                                font.LineHeight(), 1024);
  std::printf("help box at 12 px: %d x %d, widest line %d px, line %d px\n", b.width, b.height,
              widest, font.LineHeight());
  EXPECT_GE(b.text.width, widest);
  EXPECT_LE(b.width, 1024);
  EXPECT_LE(b.height, 768) << "fits the smallest output the tests use";
  EXPECT_EQ(b.text.height, 15 * font.LineHeight());
}

}  // namespace
}  // namespace platform
