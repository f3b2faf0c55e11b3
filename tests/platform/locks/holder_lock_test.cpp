#include "platform/locks/holder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process/launcher.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

namespace {

using plat::HolderLock;
using Result = plat::HolderLock::Result;

class HolderLockTest : public ::testing::Test {
 protected:
  // A process that holds the lock of path with that note until it is killed.
  pid_t Holder(const std::string& path, const std::string& note) {
    const std::string marker = inst_.Path("ready-" + std::to_string(++holders_));
    plat::process::StartResult r = plat::process::Start({HELPER_PATH, "file", path, marker, note});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(testing_support::WaitUntil([&] { return std::filesystem::exists(marker); }))
        << "holder gave no marker";
    return r.pid;
  }

  testing_support::TempInstallation inst_;
  int holders_ = 0;
};

// The lock is the file's, not a runtime folder's: another process that holds it keeps this one
// out and is named by its note; when it dies the lock is free again, its note left behind
// until the next taker writes its own.
TEST_F(HolderLockTest, AnotherProcessHoldsItUntilItDies) {
  const std::string path = inst_.Path("installation.lock");
  const pid_t pid = Holder(path, "pid=1\nfin\n");
  HolderLock lock(path);
  EXPECT_EQ(lock.TryTake("moi\n"), Result::HeldByAnother);
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(lock.ReadNote(), "pid=1\nfin\n");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  plat::process::Wait(pid, testing_support::kLongWaitMs);
  EXPECT_EQ(HolderLock(path).ReadNote(), "pid=1\nfin\n");
  EXPECT_EQ(lock.TryTake("moi\n"), Result::Taken);
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(testing_support::ReadAll(path), "moi\n");
  // Made for its owner and the owner's group, the fence of an installation's data.
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Within one process two objects on one file exclude each other too; a release empties the
// note first.
TEST_F(HolderLockTest, ReleaseEmptiesTheNoteAndFreesTheFile) {
  const std::string path = inst_.Path("a.lock");
  HolderLock premier(path);
  HolderLock second(path);
  ASSERT_EQ(premier.TryTake("premier\n"), Result::Taken);
  EXPECT_EQ(premier.TryTake("encore\n"), Result::Taken);  // already held: unchanged
  EXPECT_EQ(second.TryTake("second\n"), Result::HeldByAnother);
  EXPECT_EQ(second.ReadNote(), "premier\n");
  premier.Release();
  EXPECT_EQ(second.ReadNote(), "");
  EXPECT_EQ(second.TryTake("second\n"), Result::Taken);
  EXPECT_EQ(premier.TryTake("premier\n"), Result::HeldByAnother);
}

// A file this process may only read still takes part in the lock; a file it cannot open at
// all is a failure with its errno, not a free lock.
TEST_F(HolderLockTest, ReadOnlyFileLocksAndMissingFolderFails) {
  HolderLock absent(inst_.Path("absent/x.lock"));
  EXPECT_EQ(absent.TryTake("x\n"), Result::Failed);
  EXPECT_EQ(absent.Error(), ENOENT);

  const std::string path = inst_.Path("lecture.lock");
  inst_.WriteFile("lecture.lock", "");
  ASSERT_EQ(chmod(path.c_str(), 0440), 0);
  if (geteuid() == 0) GTEST_SKIP() << "the superuser is refused no opening";
  const pid_t pid = Holder(path, "ecriture impossible\n");
  HolderLock lock(path);
  EXPECT_EQ(lock.TryTake("y\n"), Result::HeldByAnother);
  EXPECT_EQ(lock.ReadNote(), "");  // its holder could not write its note
  kill(pid, SIGKILL);
  plat::process::Wait(pid, testing_support::kLongWaitMs);
}

}  // namespace
