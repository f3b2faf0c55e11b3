/*
 * Plays one WAV file at a time by loading it whole and queueing it on an output device. The open
 * device and its byte rate are shared by all the functions here, under one mutex. The bytes still
 * queued tell whether the sound is playing and how long it has left.
 */
#include "platform/audio/sound_file.h"

#include <SDL2/SDL.h>

#include <mutex>

#include "platform/audio/sdl_audio.h"

namespace plat::audio {

namespace {

std::mutex Mutex;
SDL_AudioDeviceID Device = 0;
int BytesPerSecond = 0;

// Under Mutex.
void Close() {
  if (Device == 0) return;
  SDL_CloseAudioDevice(Device);
  Device = 0;
  StopAudio();
}

}  // namespace

bool PlaySoundFile(const std::string& localPath) {
  std::lock_guard<std::mutex> guard(Mutex);
  Close();
  if (!StartAudio()) return false;
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  // Loaded before the device is opened, because the file's format is what the device is asked for.
  if (SDL_LoadWAV(localPath.c_str(), &format, &samples, &length) == nullptr) {
    StopAudio();
    return false;
  }
  format.callback = nullptr;  // queued, not pulled
  format.userdata = nullptr;
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
  if (id == 0) {
    SDL_FreeWAV(samples);
    StopAudio();
    return false;
  }
  const bool queued = SDL_QueueAudio(id, samples, length) == 0;
  // SDL_QueueAudio has made its own copy, so the samples can go whether or not it succeeded.
  SDL_FreeWAV(samples);
  if (!queued) {
    SDL_CloseAudioDevice(id);
    StopAudio();
    return false;
  }
  Device = id;
  // The queue holds the file's decoded format: 8,000 samples a second, mono, 16-bit make 16,000
  // bytes a second, so 40,000 queued bytes are 2.5 seconds.
  BytesPerSecond = format.freq * format.channels * (SDL_AUDIO_BITSIZE(format.format) / 8);
  SDL_PauseAudioDevice(id, 0);
  return true;
}

bool SoundFilePlaying() {
  std::lock_guard<std::mutex> guard(Mutex);
  return Device != 0 && SDL_GetQueuedAudioSize(Device) > 0;
}

double SoundFileSecondsLeft() {
  std::lock_guard<std::mutex> guard(Mutex);
  if (Device == 0 || BytesPerSecond <= 0) return 0;
  return static_cast<double>(SDL_GetQueuedAudioSize(Device)) / BytesPerSecond;
}

bool ReleaseSoundFileWhenDone() {
  std::lock_guard<std::mutex> guard(Mutex);
  if (Device != 0 && SDL_GetQueuedAudioSize(Device) == 0) Close();
  return Device == 0;
}

void StopSoundFile() {
  std::lock_guard<std::mutex> guard(Mutex);
  Close();
}

}  // namespace plat::audio
