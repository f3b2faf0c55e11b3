// Live sound transport of one tile: while the tile's camera has sound and its sound is on,
// the thread asks the recorder for it ("SON;<camera>;" on the recorder's video port) and
// appends what arrives, raw mu-law bytes, to the channel's sound buffer, which the tile's
// output thread TH_Son plays. Bytes that do not fit the channel buffer are dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/net/tcp_client.h"
#include "platform/thread/thread.h"
#include "viewer/live/th_transportclient.h"

struct DelaisSonTransport {
  int Demarrage = 500;        // before the first look at the channel
  int Pause = 1;              // sleep of each pass
  int EchecConnexion = 500;   // after a connection that could not be opened
  int AvantRequete = 100;     // between the connection and the request
  int ApresDeconnexion = 250;  // after a connection closed on error or no longer wanted
  int AttenteDonnees = 50;    // longest wait for data in one turn
  int Connexion = 2000;       // longest wait for the recorder to accept, and for the write
  // Longest wait for the channel's sound wish while no sound is wanted (switching the sound
  // on wakes the thread at once); the bound only lets a general stop be seen.
  int Repos = 5000;
};
extern DelaisSonTransport DelaisSonTransportDefaut;

class TH_TranspClientSon : public plat::Thread {
 public:
  static constexpr std::int32_t kTaille = 16000;

  // environnement: the live transport's values (the recorder's video port).
  TH_TranspClientSon(bool suspendu, int voie, LecteurEnvironnementTransport environnement,
                     const DelaisSonTransport& delais = DelaisSonTransportDefaut);
  ~TH_TranspClientSon() override;

  int Voie() const { return voie_; }
  bool Connecte() const { return flux_.IsOpen(); }

 protected:
  void Execute() override;

 private:
  bool ArretDemande();
  // Under the channel lock; fills the host and request when sound is wanted.
  bool SonVoulu(bool complet, std::string* hote, std::string* requete);
  // One connection, until it ends; false when the thread ends.
  bool Connexion(const std::string& hote, const std::string& requete);

  const int voie_;
  const LecteurEnvironnementTransport environnement_;
  const DelaisSonTransport delais_;
  std::unique_ptr<std::uint8_t[]> tampon_;
  plat::net::TcpClient flux_;
  std::int32_t lus_ = 0;  // bytes of the last read
};

extern TH_TranspClientSon* ThTranspClientSon[16];
