// Talk-back: the thread Th_Parler watches the talk request that the tile menu fills; when
// talking starts it opens the sound capture, connects to the camera's web server, sends an
// HTTP POST with Basic authorization and then streams the captured mu-law sound as the open-
// ended request body until talking stops. The camera's reply is never read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/net/tcp_client.h"
#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/live_threads.h"

// The talk request, written by the talk menu and read by the thread, each under the talk lock
// VerrouParler; one object, `DemandeParler`.
struct TDemandeParler {
  std::uint8_t Actif = 0;
  char Hote[21] = "";
  std::int32_t Port = 0;
  std::string Identifiants;  // "login:password" (each at most 20 characters)
  std::string Chemin;        // talk-back path of the camera's model, at most 100
};
extern TDemandeParler DemandeParler;

// The thread sleeps until the talk request changes or the capture hands a buffer over; the
// writers of the request (the talk menu) call SignaleParler once they released the talk lock,
// and the capture's notices call it too.
void SignaleParler();

// Standard Base64 of every byte; empty when the encoding would not fit the 4,096-byte buffer
// (length x 4 / 3 + 4 of 4,096 or more).
std::string EncodeBase64(const std::string& texte);

// The head of the talk-back request.
std::string EnteteParler(const std::string& chemin, const std::string& hote,
                         const std::string& identifiants);

class Th_Parler : public plat::Thread {
 public:
  // demande: the talk request it follows (DemandeParler), read under the talk lock.
  Th_Parler(bool suspendu, TDemandeParler& demande, const DelaisParler& delais);
  ~Th_Parler() override;

  bool Parle() const { return parle_; }

 protected:
  void Execute() override;

 private:
  void Debut();
  void Fin();
  void EnvoieSon();

  TDemandeParler& demande_;
  const DelaisParler delais_;
  plat::net::TcpClient connexion_;
  std::atomic<bool> parle_{false};
};

