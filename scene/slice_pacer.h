// Pacing the fast lattice renderer's slices: each slice is sized to about
// kSliceTargetMs of GL work at the rate GL has been seen to get through,
// with a fence after it, and no more than kMaxSlicesInFlight are queued, so
// that a close is noticed, and the queue drained, within a small fraction of
// a second whatever a frame costs.
//
// Costs are in the units of the renderer's estimate (about a pixel each);
// the rate is in units a millisecond.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// What the pacer waits on: a fence after each slice. GL's sync objects in
// the renderer, a test's own fences in the tests.
class SliceFences {
 public:
  using Fence = void*;
  virtual ~SliceFences() = default;
  // A fence after every command issued so far; also starts GL on them.
  virtual Fence Place() = 0;
  // Waits up to timeoutNs for the fence; false only when the time ran out
  // first.
  virtual bool Wait(Fence fence, std::uint64_t timeoutNs) = 0;
  virtual void Delete(Fence fence) = 0;
};

// The clock slices are timed by: the steady clock in the renderer.
class SliceClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~SliceClock() = default;
  virtual TimePoint Now() = 0;
};

class SlicePacer {
 public:
  // Units a millisecond assumed before any slice has been measured: low, so
  // that the first slices of a run are small.
  static constexpr double kInitialRate = 2000;
  static constexpr double kSliceTargetMs = 20;
  static constexpr std::size_t kMaxSlicesInFlight = 2;
  // How long one wait on a fence lasts before the pacer asks again whether
  // the program is being closed.
  static constexpr std::uint64_t kWaitStepNs = 5'000'000;

  // `closing` says whether the program is being closed: then a frame is
  // given up (QuitPending in the renderer).
  SlicePacer(SliceFences& fences, SliceClock& clock, std::function<bool()> closing);
  ~SlicePacer();
  SlicePacer(const SlicePacer&) = delete;
  SlicePacer& operator=(const SlicePacer&) = delete;

  // A frame estimated at `cost` is about to be drawn in slices. The cost
  // estimate is rough, and its error depends on what is drawn: a rate
  // learned from small cubes may not hold for big ones. So when a frame is
  // estimated at more than twice the one paced before (bigger cubes, the
  // near plane moved in, a larger window), its first slices are small
  // again, as at the start, until the rate has been measured anew.
  void StartFrame(double cost);

  // Waits until another slice may be queued, learning from each slice that
  // finishes meanwhile. False when the program is being closed, whether it
  // had to wait or not: the frame is then to be given up.
  bool WaitForRoom();

  // The slice that starts at item `first`, given each item's cost: at least
  // one item, at most `most` items, and no more once their cost reaches
  // what GL gets through in kSliceTargetMs.
  struct Extent {
    std::size_t end;  // one past its last item
    double cost;      // its items' cost
  };
  Extent NextSlice(const std::vector<float>& costs, std::size_t first, std::size_t most) const;

  // A slice of that cost has just been issued: places its fence.
  void Issued(double cost);

  // Waits until every queued slice has finished. False when the program is
  // being closed meanwhile.
  bool WaitForAll();

  // Forgets the slices still queued (a frame given up), deleting their
  // fences.
  void Drop();

  // One slice of a frame as it was cut: its items, their cost, and the
  // budget it was cut to (the rate then times kSliceTargetMs).
  struct Cut {
    std::size_t first, end;
    double cost, budget;
  };
  // A whole frame of items with these costs (estimated at frameCost in
  // all), in slices of at most `most` items each: waits for room, cuts the
  // next slice, has `draw(first, end)` issue its items and places its fence;
  // at the end waits until all have finished. Each slice cut is appended to
  // `cuts` when given. False when the frame was given up because the
  // program is being closed; nothing is left queued either way.
  bool DrawFrame(const std::vector<float>& costs, double frameCost, std::size_t most,
                 const std::function<void(std::size_t first, std::size_t end)>& draw,
                 std::vector<Cut>* cuts = nullptr);

  double Rate() const { return rate_; }
  std::size_t InFlight() const { return queued_.size(); }

 private:
  struct Slice {
    SliceFences::Fence fence;
    double cost;
    SliceClock::TimePoint issued;
  };

  bool WaitUntilAtMost(std::size_t most);
  bool Finished(std::uint64_t timeoutNs);

  SliceFences& fences_;
  SliceClock& clock_;
  std::function<bool()> closing_;
  std::deque<Slice> queued_;  // not yet known to be finished, oldest first
  double rate_ = kInitialRate;
  double pacedCost_ = 0;  // the estimated cost of the latest frame drawn in slices
};
