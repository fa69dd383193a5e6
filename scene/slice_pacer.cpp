#include "scene/slice_pacer.h"

#include <algorithm>
#include <utility>

SlicePacer::SlicePacer(SliceFences& fences, SliceClock& clock, std::function<bool()> closing)
    : fences_(fences), clock_(clock), closing_(std::move(closing)) {}

SlicePacer::~SlicePacer() { Drop(); }

void SlicePacer::StartFrame(double cost) {
  if (cost > 2 * pacedCost_) rate_ = std::min(rate_, kInitialRate);
  pacedCost_ = cost;
}

bool SlicePacer::WaitForRoom() { return WaitUntilAtMost(kMaxSlicesInFlight - 1) && !closing_(); }

SlicePacer::Extent SlicePacer::NextSlice(const std::vector<float>& costs, std::size_t first,
                                         std::size_t most) const {
  const double budget = rate_ * kSliceTargetMs;
  Extent slice{first, 0};
  while (slice.end < costs.size() &&
         (slice.end == first || (slice.end - first + 1 <= most && slice.cost < budget))) {
    slice.cost += costs[slice.end];
    ++slice.end;
  }
  return slice;
}

void SlicePacer::Issued(double cost) {
  const SliceFences::Fence fence = fences_.Place();
  queued_.push_back({fence, cost, clock_.Now()});
}

bool SlicePacer::WaitForAll() { return WaitUntilAtMost(0); }

void SlicePacer::Drop() {
  for (Slice& s : queued_) fences_.Delete(s.fence);
  queued_.clear();
}

bool SlicePacer::DrawFrame(const std::vector<float>& costs, double frameCost, std::size_t most,
                           const std::function<void(std::size_t, std::size_t)>& draw,
                           std::vector<Cut>* cuts) {
  StartFrame(frameCost);
  bool finished = true;
  for (std::size_t first = 0; first < costs.size();) {
    if (!WaitForRoom()) {
      finished = false;
      break;
    }
    const Extent slice = NextSlice(costs, first, most);
    if (cuts != nullptr) cuts->push_back({first, slice.end, slice.cost, rate_ * kSliceTargetMs});
    draw(first, slice.end);
    Issued(slice.cost);
    first = slice.end;
  }
  // The frame is finished before it is shown, so that showing it never
  // waits long: a close meanwhile still drops it.
  if (finished) finished = WaitForAll();
  Drop();
  return finished;
}

bool SlicePacer::WaitUntilAtMost(std::size_t most) {
  // Slices that are already done cost nothing to notice.
  while (!queued_.empty() && Finished(0)) {
  }
  while (queued_.size() > most) {
    while (!Finished(kWaitStepNs)) {
      if (closing_()) return false;
    }
  }
  return true;
}

// Whether the oldest queued slice has finished, waiting up to timeoutNs;
// if so, learns from it and forgets it.
bool SlicePacer::Finished(std::uint64_t timeoutNs) {
  Slice& s = queued_.front();
  if (!fences_.Wait(s.fence, timeoutNs)) return false;
  // The slice took at most the time since it was queued, including any
  // wait behind the one before and the delay in noticing: the rate is
  // never overestimated. It falls at once and grows at most fourfold.
  const double ms =
      std::max(std::chrono::duration<double, std::milli>(clock_.Now() - s.issued).count(), 0.05);
  const double rate = s.cost / ms;
  rate_ = rate < rate_ ? rate : std::min(rate, rate_ * 4);
  fences_.Delete(s.fence);
  queued_.pop_front();
  return true;
}
