#include "viewer/live/audio_in.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "viewer/live/th_parler.h"

TCaptureAudio CaptureAudio;

namespace {

// The headers queued on the device, in filling order. Guarded by the device lock
// (SDL_LockAudioDevice) while the device is open.
struct FileCapture {
  TEnteteCapture* file[4] = {};
  int nb = 0;
};
FileCapture File;
std::mutex MutexSdl;

class VerrouPeripherique {
 public:
  explicit VerrouPeripherique(std::uint32_t id) : id_(id) {
    if (id_ != 0) SDL_LockAudioDevice(id_);
  }
  ~VerrouPeripherique() {
    if (id_ != 0) SDL_UnlockAudioDevice(id_);
  }

 private:
  std::uint32_t id_;
};

// The device's side: each captured sample goes into the first queued header; a full header
// leaves the queue and is noticed. Samples with no header queued are lost, as on a device
// whose buffers all wait to be handed on.
void SDLCALL RappelCapture(void*, Uint8* flux, int longueur) {
  const auto* echantillons = reinterpret_cast<const std::int16_t*>(flux);
  const int n = longueur / 2;
  for (int i = 0; i < n && File.nb > 0; ++i) {
    TEnteteCapture* e = File.file[0];
    if (e->dwBytesRecorded < e->dwBufferLength) {
      e->lpData[e->dwBytesRecorded++] = LineaireVersMuLaw(echantillons[i]);
    }
    if (e->dwBytesRecorded >= e->dwBufferLength) {
      for (int k = 1; k < File.nb; ++k) File.file[k - 1] = File.file[k];
      File.file[--File.nb] = nullptr;
      e->dwFlags |= WHDR_DONE;
      AUDIO_IN_Callback(WIM_DATA, e);
    }
  }
}

}  // namespace

std::uint8_t LineaireVersMuLaw(std::int16_t echantillon) {
  int s = echantillon;
  const int signe = s < 0 ? 0x80 : 0;
  if (signe != 0) s = -s;
  if (s > 32635) s = 32635;
  s += 0x84;
  int exposant = 7;
  for (int masque = 0x4000; (s & masque) == 0 && exposant > 0; --exposant, masque >>= 1) {
  }
  const int mantisse = (s >> (exposant + 3)) & 0x0F;
  return static_cast<std::uint8_t>(~(signe | (exposant << 4) | mantisse));
}

void AUDIO_IN_Init(std::int32_t taille) {
  std::uint8_t libre = 0;
  if (!CaptureAudio.Active.compare_exchange_strong(libre, 1)) return;
  TCaptureAudio& c = CaptureAudio;
  c.Peripherique = 0;
  c.TailleTampon = taille;
  c.TamponAccumulation = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(taille)));
  if (c.TamponAccumulation == nullptr) {
    AUDIO_OUT_Trace(kVoieTraceCapture, "Erreur allocation buffer");
    return;
  }
  c.Format = FormatSonMuLaw();
  c.Donnees = 0;
  AUDIO_IN_Open(c.Format);
  c.Arrete = 0;
}

void AUDIO_IN_Open(const TFormatSon& format) {
  TCaptureAudio& c = CaptureAudio;
  {
    std::lock_guard<std::mutex> garde(MutexSdl);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-Open", 2);
      return;
    }
  }
  SDL_AudioSpec voulu{};
  voulu.freq = static_cast<int>(format.nSamplesPerSec);
  voulu.format = AUDIO_S16SYS;
  voulu.channels = static_cast<Uint8>(format.nChannels);
  voulu.samples = 256;
  voulu.callback = &RappelCapture;
  SDL_AudioSpec obtenu{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &voulu, &obtenu, 0);
  if (id == 0) {
    AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-Open", 6);
    std::lock_guard<std::mutex> garde(MutexSdl);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  c.Peripherique = id;
  AUDIO_IN_PrepareBuffers();
  SDL_PauseAudioDevice(id, 0);
  AUDIO_IN_AddBuffer();
}

void AUDIO_IN_PrepareBuffers() {
  TCaptureAudio& c = CaptureAudio;
  c.IndexAnneau = 0;
  File = FileCapture{};
  for (TEnteteCapture& e : c.Entetes) {
    e = TEnteteCapture{};
    e.lpData = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(c.TailleTampon)));
    if (e.lpData == nullptr) {
      AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-PrepareHeader", 7);
      return;
    }
    e.dwBufferLength = static_cast<std::uint32_t>(c.TailleTampon);
    e.dwFlags = WHDR_PREPARED;
  }
  if (AUDIO_IN_AddBuffer() != 0) AUDIO_OUT_Trace(kVoieTraceCapture, "WaveIn-AddBuffer");
}

int AUDIO_IN_AddBuffer() {
  TCaptureAudio& c = CaptureAudio;
  if (c.Peripherique == 0) return -1;
  TEnteteCapture& e = c.Entetes[c.IndexAnneau];
  int resultat = 0;
  {
    VerrouPeripherique verrou(c.Peripherique);
    if (e.lpData == nullptr || File.nb >= 4) {
      resultat = 11;
    } else {
      e.dwBytesRecorded = 0;
      e.dwFlags = WHDR_PREPARED | WHDR_INQUEUE;
      File.file[File.nb++] = &e;
    }
  }
  if (resultat != 0) AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-AddBuffer", resultat);
  c.IndexAnneau = (c.IndexAnneau + 1) % 4;
  return resultat;
}

void AUDIO_IN_Callback(std::uint32_t message, TEnteteCapture*) {
  if (message != WIM_DATA) return;
  ++CaptureAudio.Donnees;
  SignaleParler();  // the talk thread sleeps until a buffer is handed over
}

void AUDIO_IN_Stop() {
  TCaptureAudio& c = CaptureAudio;
  std::uint8_t actif = 1;
  if (!c.Active.compare_exchange_strong(actif, 0)) return;
  AUDIO_IN_Close();
  for (TEnteteCapture& e : c.Entetes) {
    std::free(e.lpData);
    e = TEnteteCapture{};
  }
  std::free(c.TamponAccumulation);
  c.TamponAccumulation = nullptr;
  c.Donnees = 0;
}

void AUDIO_IN_Close() {
  TCaptureAudio& c = CaptureAudio;
  c.Arrete = 1;
  if (c.Peripherique == 0) return;
  SDL_CloseAudioDevice(c.Peripherique);  // waits for the callback to return
  c.Peripherique = 0;
  File = FileCapture{};
  std::lock_guard<std::mutex> garde(MutexSdl);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
