// Live sound transport of one tile: while the tile's camera has sound and its sound is on,
// the thread asks the recorder for it ("SON;<camera>;" on the recorder's video port) and
// appends what arrives, raw mu-law bytes, to the channel's sound buffer, which the tile's
// output thread TH_Son plays. Bytes that do not fit the channel buffer are dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/net/tcp_client.h"
#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/live_threads.h"
#include "viewer/live/th_transport_client.h"

class TH_TranspClientSon : public plat::Thread {
 public:
  static constexpr std::int32_t kTaille = 16000;

  // voies: the channel set whose record voie holds the sound (the start-up's);
  // environnement: the live transport's values (the recorder's video port).
  TH_TranspClientSon(bool suspendu, int voie, TJeuVoies& voies,
                     LecteurEnvironnementTransport environnement, const DelaisSonTransport& delais);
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
  TJeuVoies& voies_;
  const LecteurEnvironnementTransport environnement_;
  const DelaisSonTransport delais_;
  std::unique_ptr<std::uint8_t[]> tampon_;
  plat::net::TcpClient flux_;
  std::int32_t lus_ = 0;  // bytes of the last read
};

