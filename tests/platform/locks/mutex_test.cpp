/*
 * Takes and releases the in-process Mutex from one or two threads and checks the Windows-style
 * result codes. Ownership belongs to a thread and counts its takes. The owner's own Wait succeeds
 * again, so a second thread is needed to see whether the mutex is held; WaitFromOtherThread gives
 * that view and releases what it took.
 */
#include "platform/locks/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/wait.h"

namespace {

using plat::Mutex;

// Result of a Wait made on another thread (releasing what it took).
std::uint32_t WaitFromOtherThread(Mutex& m, std::uint32_t timeoutMs) {
  std::uint32_t result = 0;
  std::thread t([&] {
    result = m.Wait(timeoutMs);
    if (plat::WaitTaken(result)) m.Release();
  });
  // The join comes before the read, so result needs no atomic.
  t.join();
  return result;
}

TEST(Mutex, RecursiveOwnerKeepsItUntilLastRelease) {
  Mutex m;
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  EXPECT_TRUE(m.Release());
  // Two takes and one release leave one level held.
  EXPECT_EQ(WaitFromOtherThread(m, 10), plat::WAIT_TIMEOUT);
  EXPECT_TRUE(m.Release());
  EXPECT_EQ(WaitFromOtherThread(m, 0), plat::WAIT_OBJECT_0);
  // Nothing left to release.
  EXPECT_FALSE(m.Release());
}

TEST(Mutex, ReleaseByAnotherThreadDoesNothing) {
  Mutex m;
  ASSERT_EQ(m.Wait(plat::INFINITE), plat::WAIT_OBJECT_0);
  bool released = true;
  std::thread t([&] { released = m.Release(); });
  t.join();
  EXPECT_FALSE(released);
  EXPECT_EQ(WaitFromOtherThread(m, 0), plat::WAIT_TIMEOUT);
  EXPECT_TRUE(m.Release());
}

TEST(Mutex, BoundedWaitTakesItOnceReleased) {
  Mutex m;
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  std::atomic<std::uint32_t> result{plat::WAIT_FAILED};
  std::thread t([&] {
    result = m.Wait(testing_support::kLongWaitMs);
    if (plat::WaitTaken(result)) m.Release();
  });
  // Gives the thread time to enter its wait; should it start later, it finds the mutex free and
  // the result is the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(m.Release());
  t.join();
  EXPECT_EQ(result.load(), plat::WAIT_OBJECT_0);
}

TEST(Mutex, InfiniteWaitBlocksUntilReleased) {
  Mutex m;
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  std::atomic<bool> taken{false};
  std::thread t([&] {
    if (m.Wait(plat::INFINITE) == plat::WAIT_OBJECT_0) taken = true;
    m.Release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(taken.load());
  m.Release();
  t.join();
  EXPECT_TRUE(taken.load());
}

}  // namespace
