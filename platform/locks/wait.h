// Results of a bounded wait, with the platform's values (callers compare against them).
#pragma once

#include <cstdint>

namespace plat {

inline constexpr std::uint32_t WAIT_OBJECT_0 = 0x00000000;
inline constexpr std::uint32_t WAIT_ABANDONED = 0x00000080;  // taken; the last holder died
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x00000102;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

// True when a wait result means the caller now holds the lock.
inline bool WaitTaken(std::uint32_t result) {
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

}  // namespace plat
