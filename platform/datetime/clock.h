// The steady clock the threads time their delays and time-outs with.
#pragma once

#include <cstdint>

namespace plat::dt {

// Milliseconds of the steady clock: its origin means nothing, and it never goes back when the
// date is set.
std::int64_t SteadyMs();

}  // namespace plat::dt
