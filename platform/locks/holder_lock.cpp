#include "platform/locks/holder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace plat {

namespace {

constexpr std::size_t kNoteMax = 4096;

bool WriteAllAt(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

HolderLock::HolderLock(std::string path, unsigned mode) : path_(std::move(path)), mode_(mode) {}

HolderLock::~HolderLock() {
  Release();
  if (fd_ >= 0) close(fd_);
}

bool HolderLock::Open() {
  if (fd_ >= 0) return true;
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode_);
  writable_ = fd_ >= 0;
  if (fd_ < 0 && errno == EACCES) {
    // Another user's file that lets this one read: enough to take part in the lock.
    fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  error_ = 0;
  return true;
}

HolderLock::Result HolderLock::TryTake(const std::string& note) {
  if (held_) return Result::Taken;
  if (!Open()) return Result::Failed;
  int r;
  do {
    r = flock(fd_, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (errno == EWOULDBLOCK) return Result::HeldByAnother;
    error_ = errno;
    return Result::Failed;
  }
  held_ = true;
  if (writable_) {
    // The note is advisory: the lock itself is the flock.
    if (ftruncate(fd_, 0) == 0) (void)WriteAllAt(fd_, note);
  }
  return Result::Taken;
}

std::string HolderLock::ReadNote() const {
  std::string note;
  int fd = fd_;
  bool own = false;
  if (fd < 0) {
    fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    own = true;
  }
  if (fd < 0) return note;
  char buf[512];
  while (note.size() < kNoteMax) {
    const ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(note.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    note.append(buf, static_cast<std::size_t>(n));
  }
  if (own) close(fd);
  if (note.size() > kNoteMax) note.resize(kNoteMax);
  return note;
}

void HolderLock::Release() {
  if (!held_) return;
  held_ = false;
  // Emptied before unlocking: a note in a free file is a dead holder's.
  if (writable_ && ftruncate(fd_, 0) != 0) {
    // Still released; the next taker replaces the note.
  }
  flock(fd_, LOCK_UN);
}

}  // namespace plat
