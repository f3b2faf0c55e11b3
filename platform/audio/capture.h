// Sound capture from the default input device: 16-bit samples at the rate and channel count
// asked, handed to the owner's sink on the device's own thread as they arrive.
//
// The device opens paused (the owner prepares what the sink fills, then starts it). Lock and
// Unlock hold the sink off, so that the owner can touch what it fills; Close waits for the
// sink's last call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat::audio {

class Capture {
 public:
  // Called on the device's thread with count samples (interleaved when several channels).
  using Sink = std::function<void(const std::int16_t* samples, int count)>;

  enum class OpenResult {
    Opened,
    NoAudio,   // SDL has no audio driver to start
    NoDevice,  // no capture device could be opened
  };

  Capture() = default;
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Closes what was open first. samplesPerBuffer: how many samples the device hands at once.
  OpenResult Open(int samplesPerSecond, int channels, int samplesPerBuffer, Sink sink);
  void Start();
  void Close();
  bool IsOpen() const { return device_ != 0; }
  std::uint32_t Device() const { return device_; }
  // The device stopped by itself (unplugged, lost): no sample will come any more.
  bool Lost() const;
  // Why the last Open failed (SDL's words).
  const std::string& Error() const { return error_; }

  void Lock();
  void Unlock();

 private:
  static void Deliver(void* self, std::uint8_t* stream, int length);

  std::uint32_t device_ = 0;
  Sink sink_;
  std::string error_;
};

}  // namespace plat::audio
