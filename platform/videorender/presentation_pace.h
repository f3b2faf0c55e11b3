// When a video window shows the picture it has just taken.
//
// Live pictures reach a window unevenly: the network, the decoder and a busy machine bunch
// them, two close together and then a gap, although the camera took them at a steady rate.
// Shown the moment they come, the pair is on the screen for a few milliseconds only and the
// operator sees the stream jerk. The window therefore keeps its presentations at least three
// quarters of the stream's mean interval apart: a picture that comes too soon after the last
// one shown waits (a newer one that comes meanwhile takes its place, as it would have
// anyway), a picture that comes on time or late is shown at once. The wait is at most that
// least gap (30 ms at 25 pictures a second), so the delay it adds stays under one interval.
#pragma once

#include <chrono>

namespace plat::video {

class TPresentationPace {
 public:
  using Clock = std::chrono::steady_clock;

  // A picture came at `t`.
  void Arrived(Clock::time_point t);
  // When the picture that came last may be shown: at once (`t` or earlier) unless the last
  // presentation was less than the least gap ago.
  Clock::time_point Due(Clock::time_point t) const;
  // A picture was shown at `t`.
  void Presented(Clock::time_point t);

  // The least gap between two presentations at the stream's rate as measured so far.
  Clock::duration LeastGap() const;

 private:
  bool arrived_ = false, presented_ = false;
  Clock::time_point lastArrival_{}, lastPresented_{};
  double meanMs_ = 0.0;  // running mean of the intervals between arrivals
  int intervals_ = 0;    // in it
};

}  // namespace plat::video
