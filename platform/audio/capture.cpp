/*
 * Opens SDL's default input device and passes each buffer it records to the owner's sink. Open
 * takes one start of the audio subsystem and keeps it only when a device opens; Close gives it
 * back. The device number doubles as the open flag: while it is 0, Start, Close, Lock and Unlock
 * do nothing.
 */
#include "platform/audio/capture.h"

#include <SDL2/SDL.h>

#include <utility>

#include "platform/audio/sdl_audio.h"

namespace plat::audio {

Capture::~Capture() {
  Close();
}

void Capture::Deliver(void* self, std::uint8_t* stream, int length) {
  auto* capture = static_cast<Capture*>(self);
  // SDL counts bytes and the sink counts 16-bit samples over all channels: 640 bytes give 320.
  capture->sink_(reinterpret_cast<const std::int16_t*>(stream), length / 2);
}

Capture::OpenResult Capture::Open(int samplesPerSecond, int channels, int samplesPerBuffer,
                                  Sink sink) {
  Close();
  error_.clear();
  if (!StartAudio()) {
    error_ = SDL_GetError();
    return OpenResult::NoAudio;
  }
  sink_ = std::move(sink);
  SDL_AudioSpec wanted{};
  wanted.freq = samplesPerSecond;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = static_cast<Uint16>(samplesPerBuffer);
  wanted.callback = &Capture::Deliver;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
  if (id == 0) {
    // Copied before StopAudio, whose own SDL calls could replace the message.
    error_ = SDL_GetError();
    sink_ = nullptr;
    StopAudio();
    return OpenResult::NoDevice;
  }
  device_ = id;
  return OpenResult::Opened;
}

void Capture::Start() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void Capture::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the callback to return
  device_ = 0;
  // Emptied only after the device is closed, since the callback calls it unchecked.
  sink_ = nullptr;
  StopAudio();
}

bool Capture::Lost() const {
  return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void Capture::Lock() {
  if (device_ != 0) SDL_LockAudioDevice(device_);
}

void Capture::Unlock() {
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

}  // namespace plat::audio
