#include "viewer/live/th_transport_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/datetime/clock.h"
#include "suite/etat_processus.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/live/commandes_voie.h"

EnvironnementTransport EnvironnementTransportParDefaut(const TModeleSites& sites) {
  EnvironnementTransport e;
  e.NbTuiles = sites.NbTuiles;
  return e;
}

TThreadsDirect ThreadsDirect;
static const TInscriptionEtat InscriptionThreadsDirect{ThreadsDirect};

namespace {

// The transport log stays switched off.
constexpr bool kLogMonitorActif = false;

bool Voulue(const TVoie& v) {
  return v.DirectActif == 1 && v.TuilePlan == 0;
}

// The channel still holds the camera a request was made for (a layout change or a screen can
// give the channel another camera and its live flag back in less time than a pass takes).
bool MemeCamera(const TVoie& v, const char* hote, std::int32_t port, const char* camera) {
  return std::strncmp(v.Hote, hote, sizeof v.Hote) == 0 && v.Port == port &&
         std::strncmp(v.NomCamera, camera, sizeof v.NomCamera) == 0;
}

}  // namespace

bool TuilePetite(std::int32_t nbTuiles, std::int32_t voieEnregistreur) {
  if (nbTuiles == 16 || nbTuiles == 9) return true;
  if (nbTuiles == 7) return voieEnregistreur > 3;
  if (nbTuiles == 6 || nbTuiles == 8 || nbTuiles == 13) return voieEnregistreur > 1;
  return false;
}

protocole::TailleFluxReduit ChoixFluxReduit(bool encodageMP4Adsl, std::int32_t fluidite,
                                            std::int32_t nbTuiles, std::int32_t voieEnregistreur) {
  using T = protocole::TailleFluxReduit;
  const bool petite = TuilePetite(nbTuiles, voieEnregistreur);
  if (encodageMP4Adsl || fluidite == 5) return T::Normal;
  if (fluidite == 4) return petite ? T::Moyen : T::Normal;
  if (petite) return T::Petit;
  if (nbTuiles < 2) return T::Normal;
  return T::Moyen;
}

TH_TransportClient::TH_TransportClient(bool suspendu, int voie, TJeuVoies& voies,
                                       LecteurEnvironnementTransport environnement,
                                       const DelaisTransport& delais)
    : plat::Thread(suspendu),
      TamponReception(new std::uint8_t[kTailleTamponReception]),
      voie_(voie),
      voies_(voies),
      environnement_(std::move(environnement)),
      delais_(delais),
      tampon_(TamponReception) {}

TH_TransportClient::~TH_TransportClient() {
  Terminate();
  voies_.Reveille(voie_);
  WaitFor();
}

TH_TransportClient::Horloge TH_TransportClient::Maintenant() {
  return plat::dt::SteadyMs();
}

void TH_TransportClient::Log(std::string_view texte) {
  EcritLogTournant(kLogMonitor, kLogMonitorActif, voie_, texte);
}

bool TH_TransportClient::ArretDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

void TH_TransportClient::VideTampon() {
  if (voies_.Verrou(voie_) != 0) return;
  RemplissageReception = 0;
  voies_.Libere(voie_);
}

void TH_TransportClient::Ferme(std::string_view raison) {
  Log(raison);
  flux_.Close();
}

void TH_TransportClient::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbVoies) return;
  if (voies_.Verrou(voie_) == 0) {
    voies_[voie_].PasDeSignal = 1;
    voies_[voie_].RelanceDecodeur = 0;
    voies_.Libere(voie_);
  }
  if (SleepOrTerminated(delais_.AvantBoucle)) return;
  derniereDonnee_ = Maintenant();
  while (!Terminated()) {
    // A failure inside a pass abandons the connection; the next pass starts again.
    try {
      if (!Passe()) break;
    } catch (...) {
      Log("Exception transport");
      flux_.Close();
    }
  }
  flux_.Close();
  commande_.Close();
  connecte_ = false;
}

bool TH_TransportClient::Passe() {
  // Counts read before the first look at the channel: a change made after that look wakes
  // the idle wait at the end of the pass.
  const std::uint64_t vu = voies_.Compte(voie_);
  const std::uint64_t vuCommandes = voies_.CompteCommandes();
  if (voies_.Verrou(voie_) == 0) {
    if (!Voulue(voies_[voie_])) RemplissageReception = 0;
    voies_.Libere(voie_);
  }
  SleepOrTerminated(delais_.PauseBoucle);
  if (ArretDemande()) {
    Log("Deconnexion 5");
    return false;
  }
  if (Terminated()) return false;

  env_ = environnement_();

  // Which channel, which camera, which request.
  if (voies_.Verrou(voie_) != 0) return true;
  TVoie& v = voies_[voie_];
  codecFlux_ = env_.ModeADSL ? (env_.EncodageMP4Adsl ? kCodecMpeg4 : kCodecMjpeg)
                             : (v.DoubleFlux ? kCodecMjpeg : v.CodecDirect);
  if (v.Hote[0] == '\0') CopieTexte(v.Hote, env_.AdresseEnregistreur);
  bool voulue = v.Hote[0] != '\0' && v.NomCamera[0] != '\0' && Voulue(v);
  std::string requete;
  if (voulue) {
    CopieTexte(HoteConnexion, v.Hote);
    if (!env_.ModeADSL) {
      requete = protocole::RequeteXNC(v.NomCamera);
    } else {
      voies_.Libere(voie_);
      SleepOrTerminated(delais_.LienLent);
      if (voies_.Verrou(voie_) != 0) return true;
      voulue = v.Hote[0] != '\0' && v.NomCamera[0] != '\0' && Voulue(v);
      requete = protocole::RequeteXNCWeb(ChoixFluxReduit(env_.EncodageMP4Adsl, env_.FluiditeMjpeg,
                                                         env_.NbTuiles, v.VoieEnregistreur),
                                         v.NomCamera, env_.FluiditeMjpeg, env_.Login);
    }
    CopieTexte(hoteVoie_, v.Hote);
    portVoie_ = v.Port;
    CopieTexte(camera_, v.NomCamera);
    // A camera name (or login) that would break the request apart is never sent.
    if (requete.empty()) voulue = false;
  }
  voies_.Libere(voie_);

  if (!voulue) {
    connecte_ = false;
    VideTampon();
    ScanCommandes();
    // Nothing to do until the channel is wanted or a command is raised.
    ++nbAttentes_;
    voies_.Attend(
        voie_, vu, delais_.Repos, [this] { return Terminated(); }, true, vuCommandes);
    return true;
  }

  if (!connecte_) {
    if (SleepOrTerminated(delais_.NouvelleCamera)) return false;
    if (voies_.Verrou(voie_) != 0) return true;
    RemplissageReception = 0;
    // Given another camera meanwhile: the next pass makes its request.
    const bool encore = Voulue(v) && MemeCamera(v, hoteVoie_, portVoie_, camera_);
    if (encore) v.NouvelleConnexion = 1;
    voies_.Libere(voie_);
    if (!encore) return true;
  }

  connecte_ = true;
  Log("*********** Nouvelle connexion ************");
  flux_.Close();
  const bool parSite = env_.ModeMulti || env_.ModeZones;
  const std::string hote = parSite ? hoteVoie_ : HoteConnexion;
  const int port = parSite ? portVoie_ : env_.PortVideo;
  if (!flux_.Connect(hote, port, delais_.Connexion)) {
    SleepOrTerminated(delais_.EchecConnexion);
    return true;
  }
  if (!flux_.SendAll(requete, delais_.Ecriture)) {
    Ferme("Deconnexion ecriture");
    SleepOrTerminated(delais_.ApresDeconnexion);
    return true;
  }
  derniereDonnee_ = Maintenant();
  return BoucleConnectee() == 0;
}

int TH_TransportClient::BoucleConnectee() {
  const int silence = env_.ModeADSL ? delais_.SilenceLienLent : delais_.Silence;
  while (flux_.IsOpen() && !Terminated()) {
    if (ArretDemande()) return 0;  // the next pass ends the thread

    if (voies_.Verrou(voie_) == 0) {
      const TVoie& v = voies_[voie_];
      // Not wanted any more, or given another camera: the stream is not this channel's.
      if (!Voulue(v) || !MemeCamera(v, hoteVoie_, portVoie_, camera_)) {
        RemplissageReception = 0;
        const std::string raison =
            "Deconnexion 6 : " + std::to_string(v.DirectActif) + " " + std::to_string(v.TuilePlan);
        voies_.Libere(voie_);
        Ferme(raison);
        return 0;
      }
      voies_.Libere(voie_);
    }

    // Commands are looked for when one was raised since the last look (and once a second all
    // the same): the scan takes this channel's commands.
    const Horloge maintenant = Maintenant();
    const std::uint64_t commandes = voies_.CompteCommandes();
    if (commandes != vuCommandes_ || maintenant - dernierScan_ >= 1000) {
      vuCommandes_ = commandes;
      dernierScan_ = maintenant;
      ScanCommandes();
    }

    // A connection the peer has closed stays readable for ever: waiting on it would turn the
    // loop into a spin, so it is treated as silent without asking the socket again.
    bool pret = false;
    if (flux_.PeerClosed())
      SleepOrTerminated(delais_.AttenteDonnees);
    else
      pret = flux_.WaitReadable(delais_.AttenteDonnees);

    if (!pret) {
      SleepOrTerminated(delais_.PauseBoucle);
      const Horloge ecoule = Maintenant() - derniereDonnee_;
      bool defaut = false;
      if (voies_.Verrou(voie_) == 0) {
        if (ecoule >= delais_.PasDeSignal) voies_[voie_].PasDeSignal = 1;
        defaut = voies_[voie_].Defaut != 0;
        voies_.Libere(voie_);
      }
      // A camera in fault keeps a silent connection; a connection the recorder has closed is
      // dead whatever the camera's state, and is dropped all the same.
      if ((!defaut || flux_.PeerClosed()) && ecoule >= silence) {
        VideTampon();
        Ferme("Deconnexion 2-b");
        SleepOrTerminated(delais_.ApresDeconnexion);
        return 0;
      }
      if (ArretDemande()) {
        Ferme("Deconnexion 3");
        return 1;
      }
      if (voies_.Verrou(voie_) == 0) {
        const bool voulue = Voulue(voies_[voie_]);
        if (!voulue) RemplissageReception = 0;
        voies_.Libere(voie_);
        if (!voulue) {
          Ferme("Deconnexion 4");
          return 0;
        }
      }
      continue;
    }

    const std::uint64_t vu = voies_.Compte(voie_);
    const std::uint64_t vuOctets = voies_.CompteOctets(voie_);
    if (voies_.Verrou(voie_) != 0) continue;
    TVoie& v = voies_[voie_];
    // The decode thread only ever lowers the fill; keep it inside the buffer all the same.
    RemplissageReception = std::clamp(RemplissageReception, 0, kTailleTamponReception);
    // Coded pictures wait in the connection rather than in a buffer that the decode thread
    // empties at every arrival: a quarter of it is plenty, and the rest is never touched.
    const std::int32_t capacite =
        codecFlux_ == kCodecMjpeg ? kTailleTamponReception : kRemplissageCode;
    if (codecFlux_ == kCodecMjpeg && RemplissageReception >= kTailleTamponReception) {
      Log("********PURGE BUFFER : " + std::to_string(RemplissageReception));
      RemplissageReception = 0;
    }
    if (RemplissageReception >= capacite) {
      // Full: the bytes wait in the connection until the decode thread has taken the buffer
      // (its intake signals the channel). A stream that nobody reads for the silence limit is
      // as dead as a silent one: the recorder gives up on a connection it cannot write to,
      // so it is dropped and asked again.
      if (Maintenant() - derniereDonnee_ >= silence) {
        RemplissageReception = 0;
        voies_.Libere(voie_);
        Ferme("Deconnexion 2-c");
        SleepOrTerminated(delais_.ApresDeconnexion);
        return 0;
      }
      voies_.Libere(voie_);
      voies_.AttendOuOctets(voie_, vu, vuOctets, delais_.AttenteDonnees,
                            [this] { return Terminated(); });
      continue;
    }
    std::int64_t n =
        flux_.Receive(TamponReception + RemplissageReception,
                      static_cast<std::size_t>(capacite - RemplissageReception), 0);
    if (n > 0 && protocole::EstKeepAlive(TamponReception + RemplissageReception,
                                         static_cast<std::size_t>(n)))
      n = 0;
    if (n > 0) {
      v.PasDeSignal = 0;
      derniereDonnee_ = Maintenant();
      RemplissageReception += static_cast<std::int32_t>(n);
      voies_.Libere(voie_);
      voies_.SignaleOctets(voie_);  // the decode thread waits for these bytes
      continue;
    }
    if (n < 0) {
      RemplissageReception = 0;
      voies_.Libere(voie_);
      Ferme("Deconnexion 2");
      SleepOrTerminated(delais_.ApresDeconnexion);
      return 0;
    }
    const Horloge ecoule = Maintenant() - derniereDonnee_;
    if (ecoule >= delais_.PasDeSignal) v.PasDeSignal = 1;
    if ((v.Defaut == 0 || flux_.PeerClosed()) && ecoule >= silence) {
      RemplissageReception = 0;
      voies_.Libere(voie_);
      Ferme("Deconnexion 2-a");
      SleepOrTerminated(delais_.ApresDeconnexion);
      return 0;
    }
    voies_.Libere(voie_);
  }
  return 0;
}

void TH_TransportClient::EnvoieCommande(std::string_view texte) {
  EnvoieCommandeA(HoteConnexion, portVoie_, texte);
}

void TH_TransportClient::EnvoieCommandeA(const std::string& hote, std::int32_t portVoie,
                                         std::string_view texte) {
  commande_.Close();
  if (texte.empty()) return;  // a refused text never leaves
  // The channel's own port in MULTI and ZONES modes (a channel without one: the video port).
  const int port = (env_.ModeMulti || env_.ModeZones) && portVoie > 0 ? portVoie : env_.PortVideo;
  const std::string vers = hote.empty() ? env_.AdresseEnregistreur : hote;
  if (vers.empty() || !commande_.Connect(vers, port, delais_.Connexion)) return;
  commande_.SendAll(texte, 0);
  SleepOrTerminated(delais_.PauseCommande);
  commande_.Close();
}

void TH_TransportClient::ScanCommandes() {
  // Every command of this channel goes to this channel's recorder, connected or not.
  const TCommandesPrises prises = PrendCommandesVoie(voies_, voie_);
  for (const std::string& texte : prises.Textes) EnvoieCommandeA(prises.Hote, prises.Port, texte);
}
