// Live transport of one channel: the thread that keeps the channel's stream connection to the
// camera's recorder, collects the coded bytes for the channel's decode thread, keeps the
// no-signal flag, reconnects after silence, and sends the camera and output commands that the
// windows queue in the channel records, each on a short connection of its own.
//
// One thread per channel (17), created by the start-up and kept in ThreadsDirect.ThTransport. The receive
// buffer belongs to the thread; the decode thread of the same channel takes its bytes and
// resets RemplissageReception to 0 under the channel lock, never without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/tcp_client.h"
#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/live_threads.h"
#include "viewer/live/recorder_protocol.h"

// The viewer-wide values that a pass reads: the recorder of the single-recorder viewer, the
// modes, the slow-link settings, the layout and the user's login, through the reader the
// thread's maker gives (the start-up reads the viewer's own values, taking the global lock
// for the fluidity).
struct EnvironnementTransport {
  std::string AdresseEnregistreur;
  std::int32_t PortVideo = 6000;
  bool ModeADSL = false;
  bool ModeMulti = false;
  bool ModeZones = false;
  bool EncodageMP4Adsl = false;
  std::int32_t FluiditeMjpeg = 3;  // 1..5
  std::int32_t NbTuiles = 1;
  std::string Login;
};
using LecteurEnvironnementTransport = TRequis<EnvironnementTransport()>;
// No recorder address, port 6000, no mode, fluidity 3, the site model's current NbTuiles and no
// login.
EnvironnementTransport EnvironnementTransportParDefaut(const TModeleSites& sites);

// The slow-link request of a channel: a small tile is one of 9 or 16, or of 7 with a recorder
// camera number above 3, or of 6, 8 or 13 with a number above 1.
bool TuilePetite(std::int32_t nbTuiles, std::int32_t voieEnregistreur);
protocole::TailleFluxReduit ChoixFluxReduit(bool encodageMP4Adsl, std::int32_t fluidite,
                                            std::int32_t nbTuiles, std::int32_t voieEnregistreur);

class TH_TransportClient : public plat::Thread {
 public:
  static constexpr std::int32_t kTailleTamponReception = 1'048'576;
  // Fill at which MPEG-4 and H.264 bytes stop being read (motion-JPEG pictures use the whole
  // buffer, which they purge when full).
  static constexpr std::int32_t kRemplissageCode = 262'144;

  // voies: the channel set whose record voie the thread follows (the start-up's).
  TH_TransportClient(bool suspendu, int voie, TJeuVoies& voies,
                     LecteurEnvironnementTransport environnement, const DelaisTransport& delais);
  ~TH_TransportClient() override;

  int Voie() const { return voie_; }
  TJeuVoies& Voies() const { return voies_; }
  // The viewer-wide values as the thread's reader gives them now.
  EnvironnementTransport Environnement() const { return environnement_(); }
  // Codec of the stream received: 0 MPEG-4, 1 motion-JPEG, 2 H.264 (worked out every pass).
  std::int32_t CodecFlux() const { return codecFlux_; }
  // A stream connection is wanted and being kept (connecting or connected).
  bool Connecte() const { return connecte_; }
  // Idle waits begun so far (tests: an idle thread waits instead of polling).
  int NbAttentes() const { return nbAttentes_; }

  // Sends one command text on a fresh connection to HoteConnexion (the channel's own port in
  // MULTI and ZONES modes, else the recorder's video port), closed right after the write. No
  // reply is read; a failure loses the command silently; an empty (refused) text is not sent.
  void EnvoieCommande(std::string_view texte);
  // The same to a given host (empty: the recorder address) and channel port.
  void EnvoieCommandeA(const std::string& hote, std::int32_t portVoie, std::string_view texte);

  // Under the channel lock of Voie() (Voies().Verrou) only.
  std::uint8_t* const TamponReception;
  std::int32_t RemplissageReception = 0;

 protected:
  void Execute() override;

 private:
  using Horloge = std::int64_t;  // steady clock, ms
  static Horloge Maintenant();

  bool Passe();           // false: the thread ends
  int BoucleConnectee();  // 0: next pass, 1: the thread ends
  void ScanCommandes();   // the commands pending on our own channel
  bool ArretDemande();    // ArretGeneral, under the global lock
  bool VoieVoulue();      // under the channel lock; true when the lock cannot be taken
  void VideTampon();      // under the channel lock
  void Ferme(std::string_view raison);
  void Log(std::string_view texte);

  const int voie_;
  TJeuVoies& voies_;
  const LecteurEnvironnementTransport environnement_;
  const DelaisTransport delais_;
  std::unique_ptr<std::uint8_t[]> tampon_;
  plat::net::TcpClient flux_;
  plat::net::TcpClient commande_;
  EnvironnementTransport env_;
  char HoteConnexion[21] = "";
  char hoteVoie_[21] = "";
  std::int32_t portVoie_ = 0;
  char camera_[21] = "";
  std::atomic<std::int32_t> codecFlux_{0};
  std::atomic<bool> connecte_{false};
  std::atomic<int> nbAttentes_{0};
  Horloge derniereDonnee_ = 0;
  std::uint64_t vuCommandes_ = 0;  // command count at the last command scan
  Horloge dernierScan_ = 0;
};

// The 17 transport threads are kept in ThreadsDirect.ThTransport (live_threads.h).
