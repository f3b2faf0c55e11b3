/*
 * Checks the life cycle of plat::Thread and the ways a worker hands work to the main thread. The
 * life cycle tests drive a small counting loop through start, suspend, resume, terminate and
 * destruction, watching it through atomics. The main thread tests run on the thread that owns the
 * Qt application: work sent by a worker runs only when that thread turns its event loop, which
 * SpinUntil does, or waits in WaitFor. Joining a worker that is blocked on the main thread before
 * doing so would hang.
 */
#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <vector>

#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;

// Runs the main thread's event loop until done() or a time-out; true when done.
template <class Done>
bool SpinUntil(Done done, int timeoutMs = testing_support::kLongWaitMs) {
  // A 1 ms timer polls done() from inside the loop, so queued work and the check take turns on
  // this thread. The result comes from a last call to done(), so a condition met just as the time
  // runs out still counts as success.
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  timeout.start(timeoutMs);
  poll.start(1);
  if (!done()) loop.exec();
  return done();
}

// Counts loop turns until terminated; records its own destruction.
class Counter : public plat::Thread {
 public:
  Counter(bool suspended, std::atomic<bool>* destroyed = nullptr)
      : Thread(suspended), destroyed_(destroyed) {}
  ~Counter() override {
    // The flag belongs to the test and must outlive the thread object. It is set before the base
    // destructor runs, so seeing it true means destruction has begun, not that it has finished.
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  std::atomic<int> turns{0};
  std::atomic<bool> ranOnce{false};

 protected:
  void Execute() override {
    ranOnce = true;
    // CheckSuspended is the one place where a suspended loop is held, and it comes before the
    // count so that a resumed turn still counts. SleepOrTerminated returns true when termination
    // cuts the sleep short, which ends the loop at once.
    while (!Terminated()) {
      CheckSuspended();
      ++turns;
      if (SleepOrTerminated(1)) break;
    }
  }

 private:
  std::atomic<bool>* destroyed_;
};

TEST(Thread, StartsAfterConstructionAndStopsOnTerminate) {
  Counter* t = plat::NewThread<Counter>(false);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return t->turns >= 3; }));
  t->Terminate();
  t->WaitFor();
  EXPECT_TRUE(t->Finished());
  delete t;
}

TEST(Thread, DestructorWakesTheSleepAndWaits) {
  // Static because a local struct cannot use the automatic variables of the enclosing function,
  // and because left is read after the object has been deleted.
  static std::atomic<bool> entered{false};
  static std::atomic<bool> left{false};
  struct Sleeper : plat::Thread {
    Sleeper() : Thread(false) {}
    void Execute() override {
      entered = true;
      SleepOrTerminated(60000);
      left = true;
    }
  };
  Sleeper* t = plat::NewThread<Sleeper>();
  ASSERT_TRUE(testing_support::WaitUntil([] { return entered.load(); }));
  const auto before = std::chrono::steady_clock::now();
  delete t;  // Terminate + wait
  EXPECT_TRUE(left.load());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);  // not the 60 s sleep
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
  Counter* t = plat::NewThread<Counter>(true);
  // The 10 ms can miss a thread that starts wrongly but late; they cannot fail one that stays
  // suspended.
  EXPECT_TRUE(testing_support::NeverWithin(10ms, [&] { return t->ranOnce.load(); }));
  EXPECT_TRUE(t->Suspended());
  t->Resume();
  EXPECT_TRUE(testing_support::WaitUntil([&] { return t->turns > 0; }));
  delete t;
}

TEST(Thread, NeverResumedThreadIsDestroyedWithoutRunning) {
  std::atomic<bool> destroyed{false};
  Counter* t = plat::NewThread<Counter>(true, &destroyed);
  t->WaitFor();  // returns at once: it never started
  delete t;
  EXPECT_TRUE(destroyed.load());
}

TEST(Thread, SuspendPausesTheLoopAndTerminateEndsThePause) {
  Counter* t = plat::NewThread<Counter>(false);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return t->turns > 0; }));
  t->Suspend();
  // A turn already past CheckSuspended may still count; no other.
  const int paused = t->turns;
  // The loop may have passed its check just before Suspend. If paused is 7, that turn can make it
  // 8, but reaching 9 would need another pass through CheckSuspended.
  EXPECT_TRUE(testing_support::NeverWithin(20ms, [&] { return t->turns > paused + 1; }));
  t->Resume();
  EXPECT_TRUE(testing_support::WaitUntil([&] { return t->turns > paused + 1; }));
  t->Suspend();
  std::this_thread::sleep_for(5ms);  // most often, the loop is held in CheckSuspended by now
  delete t;  // must not hang on a suspended loop
}

TEST(Thread, FreeOnTerminateDeletesItself) {
  std::atomic<bool> destroyed{false};
  // Created suspended so that the free-on-terminate flag is set before the loop can run. The loop
  // ends only on Terminate, so the object still exists when that is called.
  Counter* t = plat::NewThread<Counter>(true, &destroyed);
  t->SetFreeOnTerminate(true);
  t->Resume();
  t->Terminate();  // last touch of the object by its owner
  EXPECT_TRUE(testing_support::WaitUntil([&] { return destroyed.load(); }));
}

TEST(Thread, PriorityIsStored) {
  // Never resumed, so it can live on the stack without NewThread and Execute does not run.
  Counter t(true);
  EXPECT_EQ(t.Priority(), plat::ThreadPriority::Normal);
  t.SetPriority(plat::ThreadPriority::Highest);
  EXPECT_EQ(t.Priority(), plat::ThreadPriority::Highest);
}

TEST(MainThread, RunOnMainThreadBlocksWorkerUntilMainRanIt) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  EXPECT_TRUE(plat::IsMainThread());
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> seenAfter{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_FALSE(plat::IsMainThread());
    plat::RunOnMainThread([&] { ranOnMain = plat::IsMainThread(); });
    seenAfter = ranOnMain.load();  // already run when RunOnMainThread returned
    done = true;
  });
  // The worker is blocked until this loop runs its call, so the join has to come after.
  EXPECT_TRUE(SpinUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain.load());
  EXPECT_TRUE(seenAfter.load());
}

TEST(MainThread, OnMainThreadRunsDirectly) {
  int calls = 0;
  // No event loop is turned here, so a count of 1 right after the call shows that it ran directly
  // rather than being queued.
  plat::RunOnMainThread([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(MainThread, ExceptionReachesTheWorker) {
  std::atomic<bool> caught{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      // Thrown on the main thread, yet caught in the worker: the exception has to be carried back
      // across the blocking call. If it were not, caught would stay false.
      plat::RunOnMainThread([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    done = true;
  });
  EXPECT_TRUE(SpinUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(caught.load());
}

TEST(MainThread, PostedWorkRunsInOrderOnTheMainThread) {
  std::vector<int> order;  // touched on the main thread only
  bool allOnMain = true;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) {
      // i is copied because each closure runs after the worker's loop has moved on or ended. The
      // vector and the flag are captured by reference and must live until the queue is drained
      // below.
      plat::PostToMainThread([&, i] {
        allOnMain = allOnMain && plat::IsMainThread();
        order.push_back(i);
      });
    }
  });
  worker.join();  // posting returned without the main loop running
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(SpinUntil([&] { return order.size() == 20; }));
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(allOnMain);
}

// The main thread destroying a thread that is waiting in Synchronize must not dead-lock.
TEST(MainThread, WaitForOnMainThreadServesSynchronize) {
  struct Syncer : plat::Thread {
    Syncer() : Thread(false) {}
    std::atomic<int> value{0};
    void Execute() override {
      for (int i = 0; i < 3 && !Terminated(); ++i) Synchronize([this] { ++value; });
    }
  };
  Syncer* t = plat::NewThread<Syncer>();
  // Each Synchronize waits for the main thread, which is itself waiting here with no event loop of
  // the test's own, so WaitFor has to run the calls. Terminate has not been called yet, so all
  // three turns are made and the value is 3.
  t->WaitFor();
  EXPECT_EQ(t->value.load(), 3);
  delete t;
}

}  // namespace
