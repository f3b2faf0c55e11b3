// Unnamed mutex with a bounded wait, owned by the thread that took it (recursive, as on the
// platform). A wait that times out returns WAIT_TIMEOUT: the caller skips the guarded work
// and does not release.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/locks/wait.h"

namespace plat {

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // WAIT_OBJECT_0 when taken within timeoutMs (INFINITE waits for ever), else WAIT_TIMEOUT.
  std::uint32_t Wait(std::uint32_t timeoutMs);
  // Releases one level of ownership; false (nothing done) when the calling thread does not
  // hold it.
  bool Release();

 private:
  std::recursive_timed_mutex mutex_;
  std::mutex stateMutex_;
  std::thread::id owner_;
  int depth_ = 0;
};

}  // namespace plat
