/*
 * Reads the steady clock and cuts its time down to whole milliseconds.
 */
#include "platform/datetime/clock.h"

#include <chrono>

namespace plat::dt {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace plat::dt
