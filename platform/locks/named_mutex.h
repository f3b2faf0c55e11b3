// Named mutex shared by every process of the machine: an advisory lock (flock) on a file
// named after the mutex in the runtime folder (plat::paths::RuntimeDir). The kernel releases
// the lock when its holder dies; the file holds the holder's process id while it is held, so
// the next taker sees that the holder died without releasing and gets WAIT_ABANDONED (which
// counts as taken). Within one process the object is recursive and owned by a thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/locks/wait.h"

namespace plat {

class NamedMutex {
 public:
  // Opens (creating when needed) the lock file of this name. Backslashes and slashes in the
  // name ("Global\...") are replaced so the name stays one file name.
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool Valid() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

  // WAIT_OBJECT_0 or WAIT_ABANDONED when taken within timeoutMs, WAIT_TIMEOUT otherwise,
  // WAIT_FAILED when the lock file could not be opened.
  std::uint32_t Wait(std::uint32_t timeoutMs);
  // Takes it only when free at once (the single-instance test); same results as Wait(0).
  std::uint32_t TryWait() { return Wait(0); }
  bool Release();

 private:
  std::string name_;
  std::string path_;
  int fd_ = -1;
  std::recursive_timed_mutex local_;  // threads of this process sharing the object
  std::mutex stateMutex_;
  std::thread::id owner_;
  int depth_ = 0;
};

}  // namespace plat
