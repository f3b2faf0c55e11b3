/*
 * Alternates looks at a condition with short turns of the Qt event loop, then delivers events and
 * looks once more after the deadline.
 */
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace testing_support {

namespace {

void OneTurn() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::sendPostedEvents();
  // Keeps the loop from spinning when no event is pending.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

bool WaitWithEvents(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    OneTurn();
  }
  QCoreApplication::processEvents();
  return cond();
}

bool NeverWithinWithEvents(std::chrono::milliseconds window, const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + window;
  // The condition is looked at even when the window is zero.
  do {
    if (cond()) return false;
    OneTurn();
  } while (std::chrono::steady_clock::now() < end);
  QCoreApplication::processEvents();
  return !cond();
}

void RunEventsFor(std::chrono::milliseconds window) {
  // A condition that is never true keeps the loop turning for the whole window.
  NeverWithinWithEvents(window, [] { return false; });
}

}  // namespace testing_support
