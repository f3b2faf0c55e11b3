#include "platform/videorender/presentation_pace.h"

#include <algorithm>

namespace plat::video {

namespace {

// An interval longer than this is a stall or a pause, not the stream's rate.
constexpr double kLongestIntervalMs = 250.0;
// Weight of a new interval in the running mean, once that many are in it (the first ones are
// averaged plainly).
constexpr double kWeight = 1.0 / 8.0;
// The least gap: three quarters of the mean interval, and never more than this.
constexpr double kGapPart = 0.75;
constexpr double kLargestGapMs = 60.0;

}  // namespace

void TPresentationPace::Arrived(Clock::time_point t) {
  if (arrived_) {
    const double ms = std::chrono::duration<double, std::milli>(t - lastArrival_).count();
    if (ms >= 0.0 && ms <= kLongestIntervalMs) {
      ++intervals_;
      meanMs_ += std::max(kWeight, 1.0 / intervals_) * (ms - meanMs_);
    }
  }
  arrived_ = true;
  lastArrival_ = t;
}

TPresentationPace::Clock::duration TPresentationPace::LeastGap() const {
  const double ms = std::min(kGapPart * meanMs_, kLargestGapMs);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

TPresentationPace::Clock::time_point TPresentationPace::Due(Clock::time_point t) const {
  if (!presented_) return t;
  return std::max(t, lastPresented_ + LeastGap());
}

void TPresentationPace::Presented(Clock::time_point t) {
  presented_ = true;
  lastPresented_ = t;
}

}  // namespace plat::video
