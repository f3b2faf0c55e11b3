/*
 * A recursive timed mutex that records its owner and depth under a second lock, so Release can
 * refuse a thread that does not hold it.
 */
#include "platform/locks/mutex.h"

#include <chrono>

namespace plat {

std::uint32_t Mutex::Wait(std::uint32_t timeoutMs) {
  if (timeoutMs == INFINITE) {
    mutex_.lock();
  } else if (!mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs))) {
    return WAIT_TIMEOUT;
  }
  std::lock_guard<std::mutex> state(stateMutex_);
  owner_ = std::this_thread::get_id();
  ++depth_;
  return WAIT_OBJECT_0;
}

bool Mutex::Release() {
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
    // Cleared before unlocking, or it could wipe the next taker's ownership.
    if (--depth_ == 0) owner_ = std::thread::id();
  }
  mutex_.unlock();
  return true;
}

}  // namespace plat
