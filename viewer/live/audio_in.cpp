/*
 * Turns microphone samples into mu-law buffers for the talk thread. Opening queues two of the four
 * ring headers, one before the device starts and one after; the device callback then encodes
 * samples into the first queued header, takes it off the queue once full, counts it in Donnees and
 * wakes the talk thread. AUDIO_IN_AddBuffer puts headers back, in ring order. The queue is shared
 * with the device callback, hence the lock around it, and buffers are freed only after the device
 * is closed.
 */
#include "viewer/live/audio_in.h"

#include <cstdlib>
#include <cstring>

#include "platform/audio/capture.h"
#include "platform/audio/g711.h"
#include "suite/etat_processus.h"
#include "viewer/live/th_parler.h"

TCaptureAudio CaptureAudio;
static const TInscriptionEtat InscriptionCaptureAudio{CaptureAudio};

namespace {

// The headers queued on the device, in filling order. Guarded by the device lock while the
// device is open.
struct FileCapture {
  TEnteteCapture* file[4] = {};
  int nb = 0;
};
FileCapture File;
plat::audio::Capture Micro;

class VerrouPeripherique {
 public:
  VerrouPeripherique() { Micro.Lock(); }
  ~VerrouPeripherique() { Micro.Unlock(); }
};

// The device's side: each captured sample goes into the first queued header; a full header
// leaves the queue and is noticed. Samples with no header queued are lost, as on a device
// whose buffers all wait to be handed on.
void RappelCapture(const std::int16_t* echantillons, int n) {
  for (int i = 0; i < n && File.nb > 0; ++i) {
    TEnteteCapture* e = File.file[0];
    // The fill position is dwBytesRecorded itself, so a header half filled by one callback is
    // continued by the next: with 280-byte headers and 256 samples a call, the second call puts 24
    // in the first header and 232 in the next.
    if (e->dwBytesRecorded < e->dwBufferLength) {
      e->lpData[e->dwBytesRecorded++] = plat::audio::LinearToMuLaw(echantillons[i]);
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

// The exchange from 0 to 1 admits one caller; a second call returns without touching the running
// capture until AUDIO_IN_Stop puts Active back to 0.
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
  switch (
      Micro.Open(static_cast<int>(format.nSamplesPerSec), format.nChannels, 256, &RappelCapture)) {
    case plat::audio::Capture::OpenResult::NoAudio:
      AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-Open", 2);
      return;
    case plat::audio::Capture::OpenResult::NoDevice:
      AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-Open", 6);
      return;
    case plat::audio::Capture::OpenResult::Opened:
      break;
  }
  // Must be set before AUDIO_IN_PrepareBuffers, whose AUDIO_IN_AddBuffer call refuses to queue
  // anything while the device id is 0.
  c.Peripherique = Micro.Device();
  AUDIO_IN_PrepareBuffers();
  Micro.Start();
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
    VerrouPeripherique verrou;
    // Refuses a header without memory, which the callback would write through, and a fifth entry,
    // which would overrun the queue array.
    if (e.lpData == nullptr || File.nb >= 4) {
      resultat = 11;
    } else {
      e.dwBytesRecorded = 0;
      e.dwFlags = WHDR_PREPARED | WHDR_INQUEUE;
      File.file[File.nb++] = &e;
    }
  }
  if (resultat != 0) AUDIO_OUT_TraceError(kVoieTraceCapture, "WaveIn-AddBuffer", resultat);
  // The index moves on even after a refusal, wrapping 3 to 0, so it keeps step with the ring.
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
  // Closing comes before the frees because the callback writes into lpData.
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
  Micro.Close();  // waits for the callback to return
  c.Peripherique = 0;
  File = FileCapture{};
}
