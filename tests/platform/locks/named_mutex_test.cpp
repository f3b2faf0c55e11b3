/*
 * Checks NamedMutex, a lock that threads, objects and processes share by name through a file in
 * the runtime folder. The fixture starts a helper program that either holds the lock until killed
 * or tries it once and reports the result code in a marker file. The tests combine the three
 * views: the code a wait returns, what the lock file contains, and what another process gets. A
 * holder that dies must be told apart from one that released.
 */
#include "platform/locks/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/paths/paths.h"
#include "platform/process/launcher.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

namespace {

using plat::NamedMutex;
using testing_support::ReadAll;

class NamedMutexTest : public ::testing::Test {
 protected:
  std::string LockFile(const std::string& fileName) const {
    return plat::paths::RuntimeDir() + "/" + fileName;
  }

  // Runs the helper and waits (bounded) until it has written its marker.
  pid_t StartHelper(const std::string& mode, const std::string& name, const std::string& marker) {
    // In "hold" mode the helper writes its marker after taking the lock, so the lock is held once
    // this returns with the marker there.
    plat::process::StartResult r = plat::process::Start({HELPER_PATH, mode, name, marker});
    EXPECT_TRUE(r.ok) << r.error;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kLongWait;
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(std::filesystem::exists(marker)) << "helper gave no marker";
    return r.pid;
  }

  // TryWait of the helper process, which releases what it took.
  std::uint32_t TryFromOtherProcess(const std::string& name) {
    // Each call needs a fresh marker name: an old marker would end the wait at once and give the
    // previous result.
    std::string marker = inst_.Path("try-" + std::to_string(++tries_));
    pid_t pid = StartHelper("try", name, marker);
    // The helper releases before it writes its marker and exits, so the name is free of it here.
    EXPECT_EQ(plat::process::Wait(pid, testing_support::kLongWaitMs), 0);
    return static_cast<std::uint32_t>(std::stoul(ReadAll(marker)));
  }

  testing_support::TempInstallation inst_;
  int tries_ = 0;
};

TEST_F(NamedMutexTest, NameBecomesOneFileInTheRuntimeFolder) {
  NamedMutex m("Global\\Kp9/Single");
  ASSERT_TRUE(m.Valid());
  EXPECT_EQ(m.Name(), "Global\\Kp9/Single");
  // Both kinds of slash become an underscore, which keeps the name from pointing into subfolders.
  EXPECT_TRUE(std::filesystem::is_regular_file(LockFile("Global_Kp9_Single.lock")));
}

TEST_F(NamedMutexTest, FileHoldsHolderPidOnlyWhileHeld) {
  NamedMutex m("pid");
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  EXPECT_EQ(ReadAll(LockFile("pid.lock")), std::to_string(getpid()) + "\n");
  ASSERT_TRUE(m.Release());
  // The release empties the file but leaves it in place.
  EXPECT_EQ(ReadAll(LockFile("pid.lock")), "");
}

TEST_F(NamedMutexTest, TwoObjectsOfOneNameExcludeEachOther) {
  NamedMutex a("shared");
  NamedMutex b("shared");
  ASSERT_EQ(a.TryWait(), plat::WAIT_OBJECT_0);
  // Same thread, other object: still excluded (separate open file descriptions).
  EXPECT_EQ(b.TryWait(), plat::WAIT_TIMEOUT);
  EXPECT_EQ(b.Wait(10), plat::WAIT_TIMEOUT);
  ASSERT_TRUE(a.Release());
  EXPECT_EQ(b.TryWait(), plat::WAIT_OBJECT_0);
  EXPECT_TRUE(b.Release());
}

TEST_F(NamedMutexTest, RecursiveAndOwnedByItsThread) {
  NamedMutex m("recursive");
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  std::uint32_t otherWait = 0;
  bool otherRelease = true;
  std::thread t([&] {
    // The refused release must leave the owner's count at two, which the releases after the join
    // confirm.
    otherRelease = m.Release();
    otherWait = m.Wait(10);
  });
  t.join();
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherWait, plat::WAIT_TIMEOUT);

  EXPECT_TRUE(m.Release());
  EXPECT_EQ(TryFromOtherProcess("recursive"), plat::WAIT_TIMEOUT) << "one level still held";
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(m.Release());
  EXPECT_EQ(TryFromOtherProcess("recursive"), plat::WAIT_OBJECT_0);
}

TEST_F(NamedMutexTest, WaitingThreadTakesItWhenReleased) {
  NamedMutex m("handover");
  ASSERT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  std::uint32_t result = plat::WAIT_FAILED;
  std::thread t([&] {
    result = m.Wait(testing_support::kLongWaitMs);
    if (plat::WaitTaken(result)) m.Release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(m.Release());
  t.join();
  EXPECT_EQ(result, plat::WAIT_OBJECT_0);
}

TEST_F(NamedMutexTest, HolderThatDiesLeavesItAbandoned) {
  pid_t holder = StartHelper("hold", "Global\\dying", inst_.Path("ready"));
  ASSERT_GT(holder, 0);
  EXPECT_EQ(ReadAll(LockFile("Global_dying.lock")), std::to_string(holder) + "\n");

  NamedMutex m("Global\\dying");
  EXPECT_EQ(m.Wait(50), plat::WAIT_TIMEOUT);
  EXPECT_EQ(m.TryWait(), plat::WAIT_TIMEOUT);

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  // The wait also reaps the child, so the process has fully ended before the lock is tried.
  EXPECT_EQ(plat::process::Wait(holder, testing_support::kLongWaitMs), -1);  // killed by a signal
  // A killed holder cannot empty the file as a release does. The next taker gets the lock all the
  // same, with WAIT_ABANDONED instead of WAIT_OBJECT_0, which is why callers test with WaitTaken.
  ASSERT_EQ(m.Wait(testing_support::kLongWaitMs), plat::WAIT_ABANDONED);
  EXPECT_TRUE(plat::WaitTaken(plat::WAIT_ABANDONED));
  // An abandoned lock that was taken is really owned: another process is kept out.
  EXPECT_EQ(TryFromOtherProcess("Global\\dying"), plat::WAIT_TIMEOUT);

  // A clean release leaves nothing to report.
  ASSERT_TRUE(m.Release());
  EXPECT_EQ(TryFromOtherProcess("Global\\dying"), plat::WAIT_OBJECT_0);
  EXPECT_EQ(m.Wait(0), plat::WAIT_OBJECT_0);
  EXPECT_TRUE(m.Release());
}

TEST_F(NamedMutexTest, DestroyedWhileHeldIsACleanRelease) {
  {
    NamedMutex a("dropped");
    ASSERT_EQ(a.Wait(0), plat::WAIT_OBJECT_0);
  }
  NamedMutex b("dropped");
  // WAIT_OBJECT_0 and not WAIT_ABANDONED: the destructor has to release as Release does.
  EXPECT_EQ(b.Wait(0), plat::WAIT_OBJECT_0);
  EXPECT_TRUE(b.Release());
}

TEST_F(NamedMutexTest, UnusableRuntimeFolderFails) {
  // A path below a regular file cannot become a folder, even for the superuser.
  inst_.WriteFile("not-a-folder", "x");
  setenv(plat::paths::kRuntimeDirEnv, inst_.Path("not-a-folder/sub").c_str(), 1);
  NamedMutex m("nowhere");
  EXPECT_FALSE(m.Valid());
  EXPECT_EQ(m.Wait(0), plat::WAIT_FAILED);
  EXPECT_FALSE(m.Release());
}

}  // namespace
