/*
 * Starts and stops SDL's audio subsystem under one lock.
 */
#include "platform/audio/sdl_audio.h"

#include <SDL2/SDL.h>

#include <mutex>

namespace plat::audio {

namespace {
std::mutex Mutex;
}

bool StartAudio() {
  std::lock_guard<std::mutex> guard(Mutex);
  // Set before the start, which also brings up SDL's events and their signal handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudio() {
  std::lock_guard<std::mutex> guard(Mutex);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat::audio
