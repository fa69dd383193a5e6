// The Wayland backend's own widgets, as arithmetic and text: the status
// bar's pieces on the window's surfaces, what a widget uncovers as it moves
// or goes, and the widgets' font through pango and fontconfig (real fonts,
// no display), with the help box laid out for the program's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "controls/commands.h"
#include "platform/wayland/subsurface_layout.h"
#include "platform/wayland/widget_text.h"
#include "platform/widget_layout.h"
#include "tests/print_rect.h"

namespace platform {

namespace {

struct PieceCase {
  const char* name;
  int clientWidth, clientHeight;
  std::vector<Rect> surfaces;
  std::vector<BarPiece> pieces;
};

TEST(WaylandWidgetPlaces, TheBarLiesOnEverySurfaceItCrosses) {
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

// A widget's pictures in turn, each with the parent's area its commit must
// damage: where the widget showed and shows no more.
TEST(WaylandWidgetPlaces, AWidgetTakenAwayOrMovedDamagesWhereItWas) {
  const Rect bar{0, 581, 1600, 19};
  struct Step {
    const char* what;
    bool shows;
    Rect place;     // when it shows
    Rect uncovers;  // the damage expected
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
    const Rect uncovers = step.shows ? footprint.Shown(step.place) : footprint.Hidden();
    EXPECT_EQ(uncovers, step.uncovers) << step.what;
    EXPECT_EQ(footprint.shown(), step.shows) << step.what;
  }
}

TEST(WaylandWidgetText, TheSansFaceMeasuresAsTheBarNeeds) {
  const WidgetFont font(kWidgetFontPixels);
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
  const auto fitting = FontFitting(kWidgetFontPixels, 15);
  ASSERT_NE(fitting, nullptr);
  EXPECT_LE(fitting->LineHeight(), 15);
  const auto tiny = FontFitting(kWidgetFontPixels, 8);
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
