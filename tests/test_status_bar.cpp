// The status bar's model tells its backend what the bar shows: the whole
// layout as soon as the backend's side is set, and again on every change,
// so that the backend draws from what it was given and asks nothing back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/components.h"

namespace {

using platform::StatusBarLayout;

class RecordingPeer : public platform::StatusBarPeer {
 public:
  void StatusBarChanged(const StatusBarLayout& layout) override { heard.push_back(layout); }
  std::vector<StatusBarLayout> heard;
};

TEST(StatusBarModel, TheBackendHearsTheWholeLayoutAtOnceAndOnEveryChange) {
  TStatusBar bar;
  bar.SetHeight(19);
  bar.AddPanel().SetWidth(130);
  bar.AddPanel().SetWidth(125);
  bar.AddPanel().SetText("fps");

  RecordingPeer peer;
  bar.SetPeer(&peer);
  ASSERT_EQ(peer.heard.size(), 1u) << "the layout as the peer is set";
  const StatusBarLayout first = peer.heard.back();
  EXPECT_TRUE(first.visible);
  EXPECT_EQ(first.height, 19);
  ASSERT_EQ(first.panels.size(), 3u);
  // Each panel's right edge runs on from the ones before; the last runs to
  // the bar's end.
  EXPECT_EQ(first.panels[0].width, 130);
  EXPECT_EQ(first.panels[0].right, 130);
  EXPECT_EQ(first.panels[1].right, 255);
  EXPECT_EQ(first.panels[2].right, -1);
  EXPECT_EQ(first.panels[2].text, "fps");

  bar.Panel(1).SetText("x 2");
  ASSERT_EQ(peer.heard.size(), 2u);
  EXPECT_EQ(peer.heard.back().panels[1].text, "x 2");
  EXPECT_EQ(peer.heard.back().panels[0], first.panels[0]);
  // The same text again changes nothing, and is not told.
  bar.Panel(1).SetText("x 2");
  EXPECT_EQ(peer.heard.size(), 2u);
  bar.SetVisible(false);
  ASSERT_EQ(peer.heard.size(), 3u);
  EXPECT_FALSE(peer.heard.back().visible);
  EXPECT_EQ(peer.heard.back().panels.size(), 3u);

  bar.SetPeer(nullptr);
  bar.SetHeight(25);
  EXPECT_EQ(peer.heard.size(), 3u) << "nothing after the peer is gone";
}

}  // namespace
