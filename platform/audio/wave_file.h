// WAV files: the platform's wave format record, what a file holds, and the header of a file
// of mu-law sound.
//
// A mu-law file is laid out as the platform writes one (RIFF, little-endian):
//   "RIFF" <size of what follows> "WAVE"
//   "fmt " 18  <the 18-byte format record: tag 7, 1 channel, 8,000 samples a second,
//               8,000 bytes a second, block 1, 8 bits, no extra bytes>
//   "fact" 4   <number of samples>
//   "data" <n> <n mu-law bytes> [one 0 byte when n is odd: chunks keep an even length]
#pragma once

#include <cstdint>
#include <string>

namespace plat::audio {

#pragma pack(push, 1)
struct WaveFormatEx {  // the platform's wave format record
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_MULAW = 7;

// mu-law, 1 channel, 8,000 samples a second, 8,000 bytes a second, block 1, 8 bits.
WaveFormatEx MuLaw8000Mono();

enum class WaveStatus {
  Ok,           // a WAV file whose sound can be played
  Unreadable,   // the file cannot be opened
  NotWave,      // not a RIFF WAVE file
  Unsupported,  // a WAV file whose sound cannot be decoded (coding, damaged chunks)
};

struct WaveInfo {
  WaveStatus status = WaveStatus::Unreadable;
  WaveFormatEx format{};  // the file's format record (zero when none was found)
  double seconds = 0;     // the sound's length (Ok only)
};

// What the file holds; the sound is decoded as playing it would, so Ok means it plays.
WaveInfo InspectWaveFile(const std::string& path);

// The bytes before the sound of a mu-law file of dataBytes bytes.
inline constexpr std::uint32_t kMuLawHeaderSize = 58;
std::string MuLawWaveHeader(std::uint32_t dataBytes);

}  // namespace plat::audio
