/*
 * Plays mu-law blocks on up to kNbSortiesAudio independent outputs, each with two headers used in
 * turn. A written block is copied into the current header and queued; the SDL callback decodes the
 * queue into 16-bit samples, and each header played out is reported through AUDIO_OUT_Callback,
 * which signals the channel that there is room. Opening an output only allocates its buffers, the
 * SDL device following with the first block. The queue in Files is shared with the audio thread,
 * so it is touched under the device lock once a device exists.
 */
#include "viewer/live/audio_out.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/audio/g711.h"
#include "platform/audio/sdl_audio.h"
#include "suite/etat_processus.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"

TSonDirect SonDirect;
static const TInscriptionEtat InscriptionSonDirect{SonDirect};

namespace {

// What the device holds, besides the record: the headers queued in playing order and how far
// the first one has been played. Guarded by the device's own lock (SDL_LockAudioDevice) while
// the device is open.
struct FileSortie {
  TEnteteSon* file[2] = {nullptr, nullptr};
  int nb = 0;
  std::uint32_t lu = 0;  // bytes of file[0] already played
};
// One queue per output, at the same index as SonDirect.SortiesAudio.
FileSortie Files[kNbSortiesAudio];

bool VoieValide(int voie) {
  return voie >= 0 && voie < kNbSortiesAudio;
}

// Plays n bytes of the queue into out (16-bit samples; may be null), raising the done flag of
// each header played out. Under the device lock (or with the device paused).
std::int32_t Consomme(int voie, std::int16_t* out, std::int32_t n) {
  FileSortie& f = Files[voie];
  std::int32_t fait = 0;
  // One call may cross from one header to the next: with two 400-byte blocks and n = 512, the
  // first gives 400 bytes and is reported done, the second gives 112 and lu stays at 112 for the
  // next call. An empty header gives nothing and leaves the queue at once. The result is below n
  // when the queue runs dry.
  while (fait < n && f.nb > 0) {
    TEnteteSon* e = f.file[0];
    const std::uint32_t reste = e->dwBufferLength > f.lu ? e->dwBufferLength - f.lu : 0;
    const std::int32_t k = std::min<std::int32_t>(n - fait, static_cast<std::int32_t>(reste));
    if (out != nullptr) {
      for (std::int32_t i = 0; i < k; ++i)
        out[fait + i] = plat::audio::MuLawToLinear(e->lpData[f.lu + i]);
    }
    fait += k;
    f.lu += static_cast<std::uint32_t>(k);
    if (f.lu >= e->dwBufferLength) {
      e->dwFlags = (e->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      // The second header moves to the front and lu restarts at 0, since it counts within file[0]
      // only. This is done before the notice, so the queue already has its free place when the
      // writer is woken.
      f.file[0] = f.file[1];
      f.file[1] = nullptr;
      --f.nb;
      f.lu = 0;
      AUDIO_OUT_Callback(voie, WOM_DONE, e);
    }
  }
  return fait;
}

void SDLCALL RappelSdl(void* userdata, Uint8* flux, int longueur) {
  const int voie = static_cast<int>(reinterpret_cast<std::intptr_t>(userdata));
  auto* echantillons = reinterpret_cast<std::int16_t*>(flux);
  // The length is in bytes and a mono sample takes two, so a 1,024-byte request is 512 samples,
  // that is 512 mu-law bytes of the queue.
  const int n = longueur / 2;
  const std::int32_t fait = Consomme(voie, echantillons, n);
  for (int i = fait; i < n; ++i) echantillons[i] = 0;  // silence while nothing is queued
}

class VerrouPeripherique {
 public:
  explicit VerrouPeripherique(std::uint32_t id) : id_(id) {
    // Id 0 means the device is not open yet: no callback can run, so there is nothing to lock. The
    // id is kept so that the unlock goes to the device that was locked, even if the record's id
    // changes meanwhile.
    if (id_ != 0) SDL_LockAudioDevice(id_);
  }
  ~VerrouPeripherique() {
    if (id_ != 0) SDL_UnlockAudioDevice(id_);
  }

 private:
  std::uint32_t id_;
};

}  // namespace

TFormatSon FormatSonMuLaw() {
  return plat::audio::MuLaw8000Mono();
}

// The whole record and its queue are reset before AUDIO_OUT_Open, which takes the buffer size from
// TailleTampon. Buffers still held by the headers would be forgotten here, so an open output has
// to go through AUDIO_OUT_Stop or AUDIO_OUT_Close first.
void AUDIO_OUT_Init(TJeuVoies& voies, int voie, std::int32_t taille) {
  if (!VoieValide(voie)) return;
  SortieAudio& s = SonDirect.SortiesAudio[voie];
  s.Occupe = 1;
  s.Voies = &voies;
  s.Format = FormatSonMuLaw();
  s.Peripherique = 0;
  s.Ouverte = 0;
  s.Entetes[0] = TEnteteSon{};
  s.Entetes[1] = TEnteteSon{};
  s.EnteteCourant = 0;
  s.TailleTampon = taille;
  s.Termine = 0;
  s.EnteteTermine = nullptr;
  Files[voie] = FileSortie{};
  AUDIO_OUT_Open(voie, s.Format);
  s.Occupe = 0;
}

void AUDIO_OUT_Open(int voie, const TFormatSon& format) {
  if (voie < 0 || voie > 15) return;
  SortieAudio& s = SonDirect.SortiesAudio[voie];
  s.Peripherique = 0;
  s.Ouverte = 0;
  // Each successful StartAudio is paired with one StopAudio, either in the allocation failure
  // below or in AUDIO_OUT_Close.
  if (!plat::audio::StartAudio()) {
    AUDIO_OUT_TraceError(voie, "WaveOutOpen", 2);
    return;
  }
  for (TEnteteSon& e : s.Entetes) {
    e.lpData = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(s.TailleTampon)));
    e.dwBufferLength = 0;
    e.dwFlags = WHDR_PREPARED;
  }
  if (s.Entetes[0].lpData == nullptr || s.Entetes[1].lpData == nullptr) {
    AUDIO_OUT_Trace(voie, "WaveOutOpen malloc");
    for (TEnteteSon& e : s.Entetes) {
      std::free(e.lpData);
      e = TEnteteSon{};
    }
    plat::audio::StopAudio();
    return;
  }
  s.Format = format;
  // Ouverte promises that both headers have memory; it says nothing of the SDL device, whose id is
  // still 0 here.
  s.Ouverte = 1;
  AUDIO_OUT_Trace(voie, "Initialisation OK");
}

namespace {

// The output's device itself is opened with its first block: an open device plays without
// end (silence while nothing is queued), and sixteen tiles without sound would keep sixteen
// silent streams going.
bool OuvrePeripherique(int voie) {
  SortieAudio& s = SonDirect.SortiesAudio[voie];
  if (s.Peripherique != 0) return true;
  SDL_AudioSpec voulu{};
  voulu.freq = static_cast<int>(s.Format.nSamplesPerSec);
  voulu.format = AUDIO_S16SYS;
  voulu.channels = static_cast<Uint8>(s.Format.nChannels);
  voulu.samples = 512;
  voulu.callback = &RappelSdl;
  voulu.userdata = reinterpret_cast<void*>(static_cast<std::intptr_t>(voie));
  SDL_AudioSpec obtenu{};
  // With no format change allowed (last argument 0), SDL converts for the hardware itself, so
  // RappelSdl can count on the 16-bit samples asked for.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &voulu, &obtenu, 0);
  if (id == 0) {
    AUDIO_OUT_TraceError(voie, "WaveOutOpen", 6);
    return false;
  }
  s.Peripherique = id;
  // SDL opens a device paused. In manual mode it stays so, and the queue advances through
  // AUDIO_OUT_Joue instead of the callback.
  if (!SonDirect.SortieAudioManuelle) SDL_PauseAudioDevice(id, 0);
  return true;
}

}  // namespace

bool AUDIO_OUT_Ouvert(int voie) {
  return VoieValide(voie) && SonDirect.SortiesAudio[voie].Ouverte != 0;
}

void AUDIO_OUT_WriteBlock(int voie, const std::uint8_t* donnees, std::int32_t longueur) {
  if (!AUDIO_OUT_Ouvert(voie) || donnees == nullptr || longueur < 0) return;
  SortieAudio& s = SonDirect.SortiesAudio[voie];
  // A block longer than the buffer is cut to TailleTampon; the rest is not kept for a later call.
  const std::int32_t n = std::min(longueur, s.TailleTampon);
  TEnteteSon& e = s.Entetes[s.EnteteCourant];
  if (e.lpData == nullptr) return;
  {
    // The header may still be queued when the writer did not wait for its notice: the
    // device then drops it from its queue first, as a reset of that header would.
    VerrouPeripherique verrou(s.Peripherique);
    FileSortie& f = Files[voie];
    for (int i = 0; i < f.nb; ++i) {
      if (f.file[i] == &e) {
        // The bytes already played belonged to the dropped header, so the one that takes its place
        // starts from its beginning.
        if (i == 0) f.lu = 0;
        f.file[i] = f.file[1];
        f.file[1] = nullptr;
        --f.nb;
        break;
      }
    }
    // The copy stays under the lock so that the callback cannot read a block that is half old and
    // half new.
    std::memcpy(e.lpData, donnees, static_cast<std::size_t>(n));
    e.dwBufferLength = static_cast<std::uint32_t>(n);
  }
  AUDIO_OUT_QueueNextBuffer(voie);
}

// Queues the current header and makes the other one current. Returns 0, -1 when the output is not
// open, 7 when two headers already wait (the current header then stays the same), or 6 when the
// device cannot be opened; in that last case the header remains queued and the next block tries
// the opening again.
int AUDIO_OUT_QueueNextBuffer(int voie) {
  if (!AUDIO_OUT_Ouvert(voie)) return -1;
  SortieAudio& s = SonDirect.SortiesAudio[voie];
  TEnteteSon& e = s.Entetes[s.EnteteCourant];
  {
    VerrouPeripherique verrou(s.Peripherique);
    FileSortie& f = Files[voie];
    e.dwFlags = WHDR_PREPARED;
    if (f.nb >= 2) {
      AUDIO_OUT_TraceError(voie, "AUDIO_OUT_QueueNextBuffer", 7);
      return 7;
    }
    e.dwFlags |= WHDR_INQUEUE;
    f.file[f.nb++] = &e;
  }
  s.EnteteCourant = 1 - s.EnteteCourant;
  // The device is opened after the queueing, so its first callback already finds sound to play.
  if (!OuvrePeripherique(voie)) return 6;
  return 0;
}

void AUDIO_OUT_Callback(int voie, std::uint32_t message, TEnteteSon* entete) {
  if (voie < 0 || voie > 15 || message != WOM_DONE) return;
  SonDirect.SortiesAudio[voie].EnteteTermine = entete;
  SonDirect.SortiesAudio[voie].Termine = 1;
  // The channel's output thread sleeps until its sound moves: a block played out is such a
  // move (room for the next block).
  if (TJeuVoies* voies = SonDirect.SortiesAudio[voie].Voies.load()) voies->SignaleSon(voie);
}

void AUDIO_OUT_Stop(int voie) {
  if (!AUDIO_OUT_Ouvert(voie)) return;
  for (TEnteteSon& e : SonDirect.SortiesAudio[voie].Entetes) e.dwFlags &= ~WHDR_PREPARED;
  AUDIO_OUT_Close(voie);
}

void AUDIO_OUT_Close(int voie) {
  if (!AUDIO_OUT_Ouvert(voie)) return;
  SortieAudio& s = SonDirect.SortiesAudio[voie];
  s.Occupe = 1;
  // The device goes first, because its callback reads the header buffers freed below.
  if (s.Peripherique != 0) SDL_CloseAudioDevice(s.Peripherique);  // waits for the callback
  plat::audio::StopAudio();
  s.Peripherique = 0;
  s.Ouverte = 0;
  Files[voie] = FileSortie{};
  for (TEnteteSon& e : s.Entetes) {
    std::free(e.lpData);
    e = TEnteteSon{};
  }
  AUDIO_OUT_Trace(voie, "Fermeture OK");
}

std::int32_t AUDIO_OUT_EnAttente(int voie) {
  if (!AUDIO_OUT_Ouvert(voie)) return 0;
  VerrouPeripherique verrou(SonDirect.SortiesAudio[voie].Peripherique);
  const FileSortie& f = Files[voie];
  std::int32_t n = 0;
  for (int i = 0; i < f.nb; ++i) n += static_cast<std::int32_t>(f.file[i]->dwBufferLength);
  // Only the first header can be partly played: two 400-byte blocks with lu at 112 leave 688
  // bytes, or 86 ms at 8,000 bytes a second.
  return n - static_cast<std::int32_t>(f.lu);
}

// Advances the queue by up to n bytes without producing samples, with the same done notices as
// real playback, and returns how many bytes were really there.
std::int32_t AUDIO_OUT_Joue(int voie, std::int32_t n) {
  if (!AUDIO_OUT_Ouvert(voie) || n <= 0) return 0;
  VerrouPeripherique verrou(SonDirect.SortiesAudio[voie].Peripherique);
  return Consomme(voie, nullptr, n);
}

// In this code 2 stands for an audio system that did not start, 6 for a device that did not open,
// 7 for failed memory or a full queue and 11 for a capture header that cannot be queued.
std::string AUDIO_OUT_TexteErreur(int code) {
  switch (code) {
    case 2:
      return "The specified resource does not exist.";
    case 4:
      return "The specified resource is already in use.";
    case 5:
      return "The specified handle is invalid.";
    case 6:
      return "A suitable driver is not available to provide valid format selections.";
    case 7:
      return "The system is unable to allocate resources.";
    case 10:
      return "At least one flag is invalid.";
    case 11:
      return "At least one parameter is invalid.";
    case 32:
      return "Unsupported audio format.";
    case 35:
      return "The specified device does not support asynchronous operation.";
    default: {
      char texte[64];
      std::snprintf(texte, sizeof texte, "raised an unknown error (code %d)", code);
      return texte;
    }
  }
}

void AUDIO_OUT_Trace(int voie, std::string_view texte) {
  EcritLogTournant(kLogAudio, SonDirect.TraceAudioActive, voie, texte.substr(0, 300));
}

void AUDIO_OUT_TraceError(int voie, std::string_view operation, int code) {
  // The operation is cut to 100 characters so that the error text after it fits within the 300
  // that AUDIO_OUT_Trace keeps.
  std::string ligne(operation.substr(0, 100));
  ligne += ' ';
  ligne += AUDIO_OUT_TexteErreur(code);
  AUDIO_OUT_Trace(voie, ligne);
}
