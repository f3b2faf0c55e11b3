/*
 * Inspects WAV files and builds the header of mu-law ones. Inspection makes two passes: the first
 * walks the chunks for the format record, the second lets SDL decode the sound to prove it
 * playable and measure it. The record is therefore filled in even when the status is Unsupported.
 */
#include "platform/audio/wave_file.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace plat::audio {

namespace {

std::uint32_t U32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  // The top byte is widened to unsigned first, as shifting 128 or more by 24 would overflow an
  // int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

int BytesPerSample(SDL_AudioFormat format) {
  return SDL_AUDIO_BITSIZE(format) / 8;
}

}  // namespace

WaveFormatEx MuLaw8000Mono() {
  return {WAVE_FORMAT_MULAW, 1, 8000, 8000, 1, 8, 0};
}

WaveInfo InspectWaveFile(const std::string& path) {
  WaveInfo info;
  std::ifstream file(path, std::ios::binary);
  if (!file) return info;
  char riff[12];
  // A file shorter than 12 bytes, even an empty one, fails the read and is NotWave.
  if (!file.read(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    info.status = WaveStatus::NotWave;
    return info;
  }
  // The format record, from the first "fmt " chunk (chunks are padded to an even length).
  char head[8];
  while (file.read(head, sizeof head)) {
    const std::uint32_t size = U32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      char record[sizeof(WaveFormatEx)] = {};
      // A 16-byte record leaves cbSize at zero; a longer one is cut to the 18 bytes kept.
      file.read(record, std::min<std::uint32_t>(size, sizeof record));
      std::memcpy(&info.format, record, sizeof record);
      break;
    }
    // An odd chunk has one padding byte: size 5 skips 6.
    file.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
  }
  file.close();
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(path.c_str(), &spec, &samples, &length) == nullptr) {
    info.status = WaveStatus::Unsupported;
    return info;
  }
  SDL_FreeWAV(samples);
  info.status = WaveStatus::Ok;
  // Length and rate both describe the decoded sound, not the file's coding: 8,000 mu-law bytes
  // decode to 16,000 bytes at 16,000 a second, 1 second.
  const int bytesPerSecond = spec.freq * spec.channels * BytesPerSample(spec.format);
  if (bytesPerSecond > 0) info.seconds = static_cast<double>(length) / bytesPerSecond;
  return info;
}

std::string MuLawWaveHeader(std::uint32_t dataBytes) {
  const WaveFormatEx f = MuLaw8000Mono();
  std::string h;
  h.reserve(kMuLawHeaderSize);
  h += "RIFF";
  // Counts all that follows this field, padding included: 50 for no sound, 56 for 5 bytes, whose
  // data chunk still says 5.
  Put32(h, 4 + (8 + 18) + (8 + 4) + 8 + dataBytes + (dataBytes & 1));
  h += "WAVE";
  h += "fmt ";
  Put32(h, sizeof f);
  Put16(h, f.wFormatTag);
  Put16(h, f.nChannels);
  Put32(h, f.nSamplesPerSec);
  Put32(h, f.nAvgBytesPerSec);
  Put16(h, f.nBlockAlign);
  Put16(h, f.wBitsPerSample);
  Put16(h, f.cbSize);
  h += "fact";
  Put32(h, 4);
  Put32(h, dataBytes);  // one byte a sample
  h += "data";
  Put32(h, dataBytes);
  return h;
}

}  // namespace plat::audio
