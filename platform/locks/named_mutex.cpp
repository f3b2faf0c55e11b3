#include "platform/locks/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/paths/paths.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// One file name whatever the name holds: the platform's "Global\" prefix and any slash
// would otherwise make folders of it.
std::string FileNameOf(const std::string& name) {
  std::string out = name.empty() ? std::string("_") : name;
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (out == "." || out == "..") out = "_" + out;
  return out + ".lock";
}

enum class FileLock { Taken, TimedOut, Failed };

// Takes the file lock before the deadline, polling: flock itself has no time-out.
FileLock LockFileUntil(int fd, Clock::time_point deadline, bool forever) {
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock::Taken;
    if (errno != EWOULDBLOCK && errno != EINTR) return FileLock::Failed;
    auto now = Clock::now();
    if (!forever && now >= deadline) return FileLock::TimedOut;
    auto step = pause;
    if (!forever && deadline - now < step) {
      step = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
    }
    std::this_thread::sleep_for(step);
    if (pause < std::chrono::milliseconds(2)) pause *= 2;
  }
}

// True when the file still names a holder: it ended without releasing.
bool HolderLeftPid(int fd) {
  char buf[32];
  ssize_t n = pread(fd, buf, sizeof buf, 0);
  return n > 0;
}

void ClearPid(int fd) {
  if (ftruncate(fd, 0) != 0) {
    // Still released: the next taker merely reports an abandonment.
  }
}

void WritePid(int fd) {
  std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0) return;
  ssize_t written = pwrite(fd, text.data(), text.size(), 0);
  (void)written;  // the pid is advisory: the lock itself is the flock
}

}  // namespace

NamedMutex::NamedMutex(const std::string& name) : name_(name) {
  std::string dir = paths::RuntimeDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  path_ = dir + FileNameOf(name);
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

NamedMutex::~NamedMutex() {
  if (fd_ < 0) return;
  if (depth_ > 0) {
    // Destroyed while held: a clean release, not an abandonment.
    ClearPid(fd_);
    flock(fd_, LOCK_UN);
    if (owner_ == std::this_thread::get_id()) {
      for (; depth_ > 0; --depth_) local_.unlock();
    }
  }
  close(fd_);
}

std::uint32_t NamedMutex::Wait(std::uint32_t timeoutMs) {
  if (fd_ < 0) return WAIT_FAILED;
  const bool forever = timeoutMs == INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  {
    // Recursive take by the holding thread: the file lock is already ours.
    std::lock_guard<std::mutex> state(stateMutex_);
    if (depth_ > 0 && owner_ == std::this_thread::get_id()) {
      local_.lock();
      ++depth_;
      return WAIT_OBJECT_0;
    }
  }
  if (forever) {
    local_.lock();
  } else if (!local_.try_lock_until(deadline)) {
    return WAIT_TIMEOUT;
  }
  FileLock taken = LockFileUntil(fd_, deadline, forever);
  if (taken != FileLock::Taken) {
    local_.unlock();
    return taken == FileLock::TimedOut ? WAIT_TIMEOUT : WAIT_FAILED;
  }
  const bool abandoned = HolderLeftPid(fd_);
  WritePid(fd_);
  std::lock_guard<std::mutex> state(stateMutex_);
  owner_ = std::this_thread::get_id();
  depth_ = 1;
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool NamedMutex::Release() {
  bool last = false;
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
    last = --depth_ == 0;
    if (last) {
      owner_ = std::thread::id();
      // Emptied before unlocking, so the next taker knows the release was clean.
      ClearPid(fd_);
      flock(fd_, LOCK_UN);
    }
  }
  local_.unlock();
  return true;
}

}  // namespace plat
