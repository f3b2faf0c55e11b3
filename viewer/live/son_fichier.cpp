/*
 * Plays one WAV file at a time through SDL's audio queue. JoueFichierSon loads the whole file,
 * queues it and returns; the device then stays open until LibereSonTermine, ArreteFichierSon or
 * the next sound closes it. The mutex guards the device number, where 0 means nothing is open.
 */
#include "viewer/live/son_fichier.h"

#include <SDL2/SDL.h>

#include <mutex>

namespace {

std::mutex MutexSon;
SDL_AudioDeviceID Peripherique = 0;

// Under MutexSon.
void Ferme() {
  // SDL counts the starts of its audio part, so this early return keeps each quit paired with one
  // start.
  if (Peripherique == 0) return;
  SDL_CloseAudioDevice(Peripherique);
  Peripherique = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

bool JoueFichierSon(const std::string& cheminLocal) {
  std::lock_guard<std::mutex> garde(MutexSon);
  // The old sound stops first, even if the new file then fails to load.
  Ferme();
  // The programs keep the default handling of their stop signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec format{};
  Uint8* echantillons = nullptr;
  Uint32 longueur = 0;
  if (SDL_LoadWAV(cheminLocal.c_str(), &format, &echantillons, &longueur) == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  format.callback = nullptr;  // queued, not pulled
  format.userdata = nullptr;
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
  if (id == 0) {
    SDL_FreeWAV(echantillons);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const bool file = SDL_QueueAudio(id, echantillons, longueur) == 0;
  // SDL_QueueAudio has copied the samples, so they can be freed before playback.
  SDL_FreeWAV(echantillons);
  if (!file) {
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Peripherique = id;
  // SDL opens devices paused; this starts the sound.
  SDL_PauseAudioDevice(id, 0);
  return true;
}

bool FichierSonEnCours() {
  std::lock_guard<std::mutex> garde(MutexSon);
  return Peripherique != 0 && SDL_GetQueuedAudioSize(Peripherique) > 0;
}

bool LibereSonTermine() {
  std::lock_guard<std::mutex> garde(MutexSon);
  if (Peripherique != 0 && SDL_GetQueuedAudioSize(Peripherique) == 0) Ferme();
  return Peripherique == 0;
}

void ArreteFichierSon() {
  std::lock_guard<std::mutex> garde(MutexSon);
  Ferme();
}
