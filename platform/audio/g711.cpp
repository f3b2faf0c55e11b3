/*
 * Converts single samples between 16-bit linear and mu-law by arithmetic, without tables.
 */
#include "platform/audio/g711.h"

namespace plat::audio {

std::int16_t MuLawToLinear(std::uint8_t byte) {
  const std::uint8_t u = static_cast<std::uint8_t>(~byte);
  const int sign = u & 0x80;
  const int exponent = (u >> 4) & 0x07;
  const int mantissa = u & 0x0F;
  // Byte 0xCE inverts to 0x31, exponent 3 and mantissa 1: (8 + 132) << 3 is 1120, less 132 gives
  // 988.
  int value = ((mantissa << 3) + 0x84) << exponent;
  value -= 0x84;
  return static_cast<std::int16_t>(sign ? -value : value);
}

std::uint8_t LinearToMuLaw(std::int16_t sample) {
  int s = sample;
  const int sign = s < 0 ? 0x80 : 0;
  if (sign != 0) s = -s;
  // With the 132 added next, the largest value is 32767, so bit 14 is the highest to search.
  if (s > 32635) s = 32635;
  s += 0x84;
  int exponent = 7;
  for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; --exponent, mask >>= 1) {
  }
  const int mantissa = (s >> (exponent + 3)) & 0x0F;
  return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

}  // namespace plat::audio
