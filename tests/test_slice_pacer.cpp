// The fast renderer's slice pacing, on a clock and fences of the test's own:
// time moves only when the pacer waits on a fence, or when the test says.
#include "scene/slice_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <limits>
#include <vector>

namespace {

class FakeClock : public SliceClock {
 public:
  TimePoint Now() override { return now; }
  double Ms() const { return std::chrono::duration<double, std::milli>(now - TimePoint{}).count(); }
  void Advance(double ms) {
    now += std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::duration<double, std::milli>(ms));
  }

  TimePoint now{};
};

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kAnHourMs = 3'600'000;

// Each fence passes at the time given for it when it is placed; a wait
// moves the clock on to that time, or by the whole timeout when it is later.
class FakeFences : public SliceFences {
 public:
  explicit FakeFences(FakeClock& clock) : clock_(clock) {}

  // The time (ms) the next fence placed passes.
  void PassNextAt(double ms) { nextPassesAt_ = ms; }

  Fence Place() override {
    placed_.push_back({nextPassesAt_, false});
    return &placed_.back();
  }
  bool Wait(Fence fence, std::uint64_t timeoutNs) override {
    auto* f = static_cast<Placed*>(fence);
    EXPECT_FALSE(f->deleted) << "waited on a deleted fence";
    // A pacer that never gives up would wait for ever on a fence that never
    // passes: after an hour of the test's time, fail and let it pass.
    if (clock_.Ms() > kAnHourMs) {
      ADD_FAILURE() << "still waiting on a fence after an hour";
      return true;
    }
    const double timeoutMs = static_cast<double>(timeoutNs) / 1e6;
    if (f->passesAt <= clock_.Ms() + timeoutMs) {
      if (f->passesAt > clock_.Ms()) clock_.Advance(f->passesAt - clock_.Ms());
      return true;
    }
    clock_.Advance(timeoutMs);
    return false;
  }
  void Delete(Fence fence) override {
    auto* f = static_cast<Placed*>(fence);
    EXPECT_FALSE(f->deleted) << "a fence deleted twice";
    f->deleted = true;
  }

  std::size_t Live() const {
    std::size_t live = 0;
    for (const Placed& p : placed_) live += !p.deleted;
    return live;
  }

 private:
  struct Placed {
    double passesAt;
    bool deleted;
  };
  FakeClock& clock_;
  double nextPassesAt_ = 0;
  std::deque<Placed> placed_;  // stable addresses: the fences are pointers to them
};

class SlicePacerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    pacer.Drop();
    EXPECT_EQ(fences.Live(), 0u) << "fences left undeleted";
  }

  // Issues a slice of `cost` now, whose fence passes at `passesAt` ms.
  void Issue(double cost, double passesAt) {
    fences.PassNextAt(passesAt);
    pacer.Issued(cost);
  }

  FakeClock clock;
  FakeFences fences{clock};
  int closingAsked = 0;
  int closingFrom = std::numeric_limits<int>::max();  // the question from which on it is yes
  SlicePacer pacer{fences, clock, [this] { return ++closingAsked >= closingFrom; }};
};

TEST_F(SlicePacerTest, RateFallsAtOnceToWhatAFinishedSliceShows) {
  const struct {
    double cost, ms, rate;  // a slice of `cost` that took `ms`: the rate after it
  } slices[] = {
      {1000, 10, 100},  // from the initial 2000 straight down to 100
      {990, 10, 99},    // a little lower: that
      {50, 10, 5},
      {0.1, 0, 2},  // finished at once: counted as 0.05 ms, never as no time at all
  };
  for (const auto& s : slices) {
    SCOPED_TRACE(s.cost);
    Issue(s.cost, clock.Ms() + s.ms);
    ASSERT_TRUE(pacer.WaitForAll());
    EXPECT_DOUBLE_EQ(pacer.Rate(), s.rate);
  }
}

TEST_F(SlicePacerTest, RateGrowsAtMostFourfoldPerFinishedSlice) {
  Issue(1000, 10);  // down to 100
  ASSERT_TRUE(pacer.WaitForAll());
  // Slices showing a rate of a million, one after the other.
  for (double rate : {400.0, 1600.0, 6400.0, 25600.0, 102400.0, 409600.0, 1e6, 1e6}) {
    Issue(1e6, clock.Ms() + 1);
    ASSERT_TRUE(pacer.WaitForAll());
    EXPECT_DOUBLE_EQ(pacer.Rate(), rate);
  }
}

TEST_F(SlicePacerTest, EachPacerLearnsItsOwnRate) {
  SlicePacer other{fences, clock, [] { return false; }};
  Issue(8000, 1);
  ASSERT_TRUE(pacer.WaitForAll());
  ASSERT_DOUBLE_EQ(pacer.Rate(), 8000);
  // Another pacer's costly frame and slow slice leave this one's rate alone.
  other.StartFrame(1e9);
  fences.PassNextAt(clock.Ms() + 10);
  other.Issued(1000);
  ASSERT_TRUE(other.WaitForAll());
  EXPECT_DOUBLE_EQ(other.Rate(), 100);
  EXPECT_DOUBLE_EQ(pacer.Rate(), 8000);
}

TEST_F(SlicePacerTest, AFrameOverTwiceTheLastStartsAgainFromSmallSlices) {
  pacer.StartFrame(100);
  // Learn a rate of 8000, above the initial one.
  Issue(8000, clock.Ms() + 1);
  ASSERT_TRUE(pacer.WaitForAll());
  ASSERT_DOUBLE_EQ(pacer.Rate(), 8000);
  pacer.StartFrame(200);  // twice the last: the rate holds
  EXPECT_DOUBLE_EQ(pacer.Rate(), 8000);
  pacer.StartFrame(401);  // more than twice: back to the initial rate
  EXPECT_DOUBLE_EQ(pacer.Rate(), SlicePacer::kInitialRate);
  // A rate already below the initial one stays.
  Issue(100, clock.Ms() + 1);
  ASSERT_TRUE(pacer.WaitForAll());
  pacer.StartFrame(1e9);
  EXPECT_DOUBLE_EQ(pacer.Rate(), 100);
}

TEST_F(SlicePacerTest, KeepsAtMostTwoSlicesInFlight) {
  Issue(1000, 50);
  EXPECT_TRUE(pacer.WaitForRoom());  // one in flight: room for another at once
  EXPECT_EQ(clock.Ms(), 0.0);
  Issue(1000, 100);
  EXPECT_TRUE(pacer.WaitForRoom());  // two: waits for the first
  EXPECT_EQ(clock.Ms(), 50.0);
  EXPECT_EQ(pacer.InFlight(), 1u);
  EXPECT_DOUBLE_EQ(pacer.Rate(), 1000.0 / 50);
  Issue(1000, 120);
  EXPECT_TRUE(pacer.WaitForRoom());
  EXPECT_EQ(clock.Ms(), 100.0);
  EXPECT_EQ(pacer.InFlight(), 1u);
  EXPECT_TRUE(pacer.WaitForAll());
  EXPECT_EQ(clock.Ms(), 120.0);
  EXPECT_EQ(pacer.InFlight(), 0u);
}

TEST_F(SlicePacerTest, NoticesFinishedSlicesWithoutWaiting) {
  Issue(1000, 5);
  Issue(1000, 6);
  clock.Advance(10);
  EXPECT_TRUE(pacer.WaitForRoom());
  EXPECT_EQ(pacer.InFlight(), 0u);  // both, though room for one more needed only the first
  EXPECT_EQ(clock.Ms(), 10.0);
  EXPECT_DOUBLE_EQ(pacer.Rate(), 100);  // from the first: 1000 in 10 ms; the second the same
}

TEST_F(SlicePacerTest, GivesUpWhenTheProgramIsClosedWhileItWaits) {
  // Neither wait ever sees its slice finish; the third question is yes.
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "waiting for all" : "waiting for room");
    closingAsked = 0;
    closingFrom = 3;
    Issue(1000, kNever);
    Issue(1000, kNever);
    const double start = clock.Ms();
    EXPECT_FALSE(all ? pacer.WaitForAll() : pacer.WaitForRoom());
    EXPECT_EQ(closingAsked, 3);
    // Asked after each wait step, not before the first.
    EXPECT_DOUBLE_EQ(clock.Ms() - start, 3 * SlicePacer::kWaitStepNs / 1e6);
    EXPECT_EQ(pacer.InFlight(), 2u);
    EXPECT_DOUBLE_EQ(pacer.Rate(), SlicePacer::kInitialRate);  // nothing learned
    pacer.Drop();
    EXPECT_EQ(fences.Live(), 0u);
  }
}

TEST_F(SlicePacerTest, RoomForASliceIsRefusedWhenTheProgramIsClosing) {
  // Between slices the pacer asks even when it need not wait; once every
  // slice is in, only a wait asks.
  closingFrom = 1;
  EXPECT_FALSE(pacer.WaitForRoom());
  EXPECT_EQ(closingAsked, 1);
  Issue(1000, 5);
  clock.Advance(5);
  EXPECT_TRUE(pacer.WaitForAll());
  EXPECT_EQ(closingAsked, 1);
}

TEST_F(SlicePacerTest, SlicesHoldTheirBudgetsWorth) {
  // At the initial rate a slice's budget is 2000 x 20 ms = 40000.
  const std::vector<float> costs = {15000, 15000, 15000, 15000, 1e6f, 10, 10};
  const struct {
    const char* name;
    std::size_t first, most;
    std::size_t end;
    double cost;
  } cases[] = {
      {"until the budget is reached, the item reaching it included", 0, 100, 3, 45000},
      {"no more items than allowed", 0, 2, 2, 30000},
      {"at least one item, however costly", 4, 100, 5, 1e6},
      {"at least one item, whatever the limit", 0, 0, 1, 15000},
      {"up to the last item", 5, 100, 7, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SlicePacer::Extent slice = pacer.NextSlice(costs, c.first, c.most);
    EXPECT_EQ(slice.end, c.end);
    EXPECT_DOUBLE_EQ(slice.cost, c.cost);
  }
  // A lower rate, smaller slices.
  Issue(1000, 10);  // 100 a millisecond: a budget of 2000
  ASSERT_TRUE(pacer.WaitForAll());
  EXPECT_EQ(pacer.NextSlice({1500, 1500, 1500}, 0, 100).end, 2u);
}

// A frame drawn whole: GL, modelled by the fences, gets through `rate`
// units a millisecond, one slice after the other.
struct FrameCase {
  const char* name;
  double rate;                     // of the modelled GL, units a millisecond
  std::vector<float> costs;        // the items'
  std::size_t most;                // items in a slice
  std::vector<std::size_t> sizes;  // the slices' sizes, in items, as cut
};

TEST_F(SlicePacerTest, CutsAFrameToWhatGlIsSeenToGetThrough) {
  const FrameCase cases[] = {
      // Slices of 0.02 ms: the limit on items holds them.
      {"fast GL: every slice as many items as allowed",
       1e6,
       std::vector<float>(9, 10000),
       2,
       {2, 2, 2, 2, 1}},
      // The first two slices are cut at the initial rate, 40000 units; the
      // third at what the first showed, 100 a millisecond: 2000 units; from
      // the fourth on, the time a slice waited behind the one before it
      // counts too, and slices shrink to one item.
      {"slow GL: slices shrink to a fraction of the limit",
       100,
       std::vector<float>(90, 1000),
       100,
       {40, 40, 2, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"an item over the budget ends the slice it joins", 2000, {100, 1e6f, 100, 100}, 10, {2, 2}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    SlicePacer paced{fences, clock, [] { return false; }};
    double glFreeAt = clock.Ms();  // when the modelled GL has finished what it was given
    std::vector<std::size_t> drawn;
    std::vector<SlicePacer::Cut> cuts;
    double frameCost = 0;
    for (float cost : c.costs) frameCost += cost;
    EXPECT_TRUE(paced.DrawFrame(
        c.costs, frameCost, c.most,
        [&](std::size_t first, std::size_t end) {
          double cost = 0;
          for (std::size_t i = first; i < end; ++i) cost += c.costs[i];
          glFreeAt = std::max(glFreeAt, clock.Ms()) + cost / c.rate;
          fences.PassNextAt(glFreeAt);
          drawn.push_back(end - first);
        },
        &cuts));
    EXPECT_EQ(drawn, c.sizes);
    EXPECT_EQ(paced.InFlight(), 0u);
    // Not back before GL finished the last slice (the clock counts whole
    // nanoseconds).
    EXPECT_GE(clock.Ms() + 1e-6, glFreeAt);
    ASSERT_EQ(cuts.size(), drawn.size());
    std::size_t next = 0;
    for (const SlicePacer::Cut& cut : cuts) {
      EXPECT_EQ(cut.first, next);
      next = cut.end;
    }
    EXPECT_EQ(next, c.costs.size());
  }
}

TEST_F(SlicePacerTest, AFrameGivenUpLeavesNothingQueued) {
  // Closed while the third slice waits for room: two slices drawn, none
  // left queued, the rest not drawn.
  closingFrom = 3;
  std::size_t drawn = 0;
  const std::vector<float> costs(10, 1000);
  EXPECT_FALSE(pacer.DrawFrame(costs, 10000, 1, [&](std::size_t, std::size_t) {
    ++drawn;
    fences.PassNextAt(kNever);
  }));
  EXPECT_EQ(drawn, 2u);
  EXPECT_EQ(pacer.InFlight(), 0u);
  EXPECT_EQ(fences.Live(), 0u);
}

}  // namespace
