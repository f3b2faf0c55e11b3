// Waits of the tests. A test waits for a condition, never for a fixed time: the deadline is
// generous (a busy machine, a two-core CI runner, the sanitizers) and is met at once when all
// is well, so it costs nothing on a good run. A check that something does NOT happen polls a
// short window instead: a slow machine can only make such a check weaker, never fail it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// The longest a test waits for something that must happen (and the same in milliseconds,
// for the interfaces that take an int).
inline constexpr std::chrono::milliseconds kLongWait{60'000};
inline constexpr int kLongWaitMs = static_cast<int>(kLongWait.count());

// Polls cond every millisecond until it holds (true) or limit has passed (false, after a last
// look, so that a condition met during a long stall still counts).
inline bool WaitUntil(const std::function<bool()>& cond,
                      std::chrono::milliseconds limit = kLongWait) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

// True when cond never held during window (polled every millisecond).
inline bool NeverWithin(std::chrono::milliseconds window, const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + window;
  do {
    if (cond()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < end);
  return !cond();
}

// The same two, running the main thread's Qt events between looks (timers, sockets, queued
// calls of other threads). In test_support (wait.cpp).
bool WaitWithEvents(const std::function<bool()>& cond,
                    std::chrono::milliseconds limit = kLongWait);
bool NeverWithinWithEvents(std::chrono::milliseconds window, const std::function<bool()>& cond);
// Runs the main thread's events for window (what is already on its way gets delivered).
void RunEventsFor(std::chrono::milliseconds window);

}  // namespace testing_support
