#include "platform/videorender/presentation_pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using plat::video::TPresentationPace;
using Clock = TPresentationPace::Clock;
using std::chrono::milliseconds;

// Pictures that come at these milliseconds, each shown when the pace allows, or when the next
// one comes if that is sooner (as a video window does): the milliseconds at which they are
// shown.
std::vector<int> Shown(const std::vector<int>& arrivals) {
  const Clock::time_point t0{};
  TPresentationPace pace;
  std::vector<int> shown;
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    const Clock::time_point at = t0 + milliseconds(arrivals[i]);
    pace.Arrived(at);
    Clock::time_point when = pace.Due(at);
    if (i + 1 < arrivals.size()) when = std::min(when, t0 + milliseconds(arrivals[i + 1]));
    pace.Presented(when);
    shown.push_back(int(std::chrono::duration_cast<milliseconds>(when - t0).count()));
  }
  return shown;
}

TEST(PresentationPace, ASteadyStreamIsShownAsItComes) {
  std::vector<int> arrivals;
  for (int i = 0; i < 50; ++i) arrivals.push_back(40 * i);
  EXPECT_EQ(Shown(arrivals), arrivals);
}

TEST(PresentationPace, PicturesThatComeBunchedAreShownEvenly) {
  struct Case {
    const char* name;
    int groupe, ecart, periode;  // pictures of a group, ms between them, ms from group to group
    int moindre;                 // the least gap expected between two shown
  };
  // 25 pictures a second: two by two 5 ms apart; four by four 25 ms apart, as a decoding
  // thread that hands each picture of a pass 25 ms after the one before.
  for (const Case& c : {Case{"pairs", 2, 5, 80, 25}, Case{"passes", 4, 25, 160, 25}}) {
    std::vector<int> arrivals;
    for (int i = 0; i < 60; ++i)
      arrivals.push_back(c.periode * (i / c.groupe) + (i % c.groupe) * c.ecart);
    const std::vector<int> shown = Shown(arrivals);
    // Once the rate is known (the first few intervals), no two are shown less than the least
    // gap apart, and none waits longer than the longest least gap.
    for (std::size_t i = 8; i < shown.size(); ++i) {
      EXPECT_GE(shown[i] - shown[i - 1], c.moindre) << c.name << " " << i;
      EXPECT_LE(shown[i] - arrivals[i], 30) << c.name << " " << i;
    }
  }
}

// A pace that has seen n pictures come and go every `ms` milliseconds from t = 0.
TPresentationPace Steady(int ms, int n) {
  TPresentationPace pace;
  for (int i = 0; i < n; ++i) {
    pace.Arrived(Clock::time_point{} + milliseconds(ms * i));
    pace.Presented(Clock::time_point{} + milliseconds(ms * i));
  }
  return pace;
}

TEST(PresentationPace, APictureAfterAStallOrAPauseIsShownAtOnce) {
  TPresentationPace pace = Steady(40, 10);
  const Clock::time_point t0{};
  // A second without pictures, then one: at once; the stall does not stretch the gap.
  const Clock::time_point after = t0 + milliseconds(360 + 1000);
  pace.Arrived(after);
  EXPECT_EQ(pace.Due(after), after);
  EXPECT_LE(pace.LeastGap(), milliseconds(31));
  // The very first picture of a window is shown at once.
  TPresentationPace first;
  first.Arrived(t0);
  EXPECT_EQ(first.Due(t0), t0);
}

TEST(PresentationPace, ASlowStreamWaitsNoLongerThanTheLargestGap) {
  EXPECT_EQ(Steady(200, 20).LeastGap(), milliseconds(60));
}

}  // namespace
