// Audio thread of one engine slot: fetches the camera's audio by an HTTP GET of the model's
// audio path (Basic authorization) and hands the bytes to the acquisition object's audio
// buffer (BufferSon / TailleSon / CompteurSon, under the slot lock). The first block read after
// the start or after each stop of the acquisition (the reply's header) is dropped; for models
// that frame their audio, the block headers are removed. A hand-off waits until the consumer
// (or RazCamera) has emptied the buffer.
//
// In local-audio mode the blocks come from the machine's sound input instead, which in this
// program never delivers anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/tcp_client.h"
#include "platform/thread/thread.h"
#include "settings/engine/base64.h"
#include "settings/engine/engine_delays.h"
#include "settings/engine/request_fields.h"

class TH_RecupVideo;

// Size of the audio buffer of the acquisition object and of the receive buffer.
inline constexpr std::int32_t kTailleBufferSon = 16000;

// The machine's local sound input as the local-audio mode uses it; the settings program's
// operations do nothing, and a null entry does nothing as well (the lock then counts as held).
struct TEntreeSonLocale {
  void (*Init)(std::int32_t taille) = nullptr;
  void (*Termine)() = nullptr;
  std::int32_t (*Verrou)() = nullptr;
  void (*Libere)() = nullptr;
  std::int32_t (*RendBuffer)() = nullptr;
};
extern TEntreeSonLocale EntreeSonLocale;

// The GET request of the audio path: "GET %.100s HTTP/1.1\r\nHost: %.20s\r\nAuthorization:
// Basic %.100s\r\n\r\n".
std::string RequeteAudio(const char* cgiAudio, const char* adresseIp, const char* encodes);

// Appends a block to buf (at most kTailleBufferSon - taille bytes are ever written) following
// the header rule: tailleEntete <= 0 copies it as it is; above 0, every "3297" starting at
// least four bytes before the block end is skipped with the 16 bytes after it. Returns the
// number of bytes copied.
std::int32_t CopieBlocSon(std::uint8_t* destination, std::int32_t place, const std::uint8_t* bloc,
                          std::int32_t n, std::int32_t tailleEntete);

class TH_RecupAudio : public plat::Thread {
 public:
  // Create with plat::NewThread<TH_RecupAudio>(createSuspended, slot, objet): objet is the
  // slot's acquisition object, which owns this thread and outlives it.
  TH_RecupAudio(bool createSuspended, std::int32_t slot, TH_RecupVideo& objet);
  // Ends the loop, then frees the audio buffer (the object's reference cleared and TailleSon
  // set to 0 under the slot lock).
  ~TH_RecupAudio() override;

  const char* EncodeBase64(int mode, const char* texte) {
    return TamponBase64.EncodeBase64(mode, texte);
  }
  // Takes the current block of the local sound input (local-audio mode only).
  void CopieSonLocal();

  const std::int32_t NoCameraAudio;
  TH_RecupVideo& ParamAudio;
  TTamponBase64 TamponBase64;
  plat::net::TcpClient SocketAudio;
  std::unique_ptr<std::uint8_t[]> BufferReception;
  std::int32_t TailleReception = 0;
  // The audio request is not sent while its path or the credentials hold a line end.
  TControleRequetes ControleRequete;

 protected:
  void Execute() override;

 private:
  // One connection: connects, sends the request and hands the blocks on until the connection
  // ends or the thread must stop.
  void PasseCamera();
  // Under the slot lock: appends a block when it fits behind the waiting bytes.
  void AjouteSon(const std::uint8_t* bloc, std::int32_t n, std::int32_t tailleEntete);
  bool DoitArreter();
  bool ArreteAcquisition();

  std::unique_ptr<std::uint8_t[]> bufferSon_;  // the object's BufferSon
  bool premierBloc_ = true;
};

// Installs the audio thread's creation into ProtocolesAcquisition (before the acquisition
// objects are created).
void InstalleRecupAudio();
