// G.711 mu-law: one byte a sample, the coding of every sound of the suite (recordings, live
// sound, talk-back, the messages' WAV files).
#pragma once

#include <cstdint>

namespace plat::audio {

std::int16_t MuLawToLinear(std::uint8_t byte);
std::uint8_t LinearToMuLaw(std::int16_t sample);

}  // namespace plat::audio
