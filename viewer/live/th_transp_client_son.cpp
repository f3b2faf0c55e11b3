#include "viewer/live/th_transp_client_son.h"

#include <cstring>
#include <string>
#include <utility>

#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/recorder_protocol.h"
#include "viewer/live/th_transport_client.h"

TH_TranspClientSon::TH_TranspClientSon(bool suspendu, int voie, TJeuVoies& voies,
                                       LecteurEnvironnementTransport environnement,
                                       const DelaisSonTransport& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      environnement_(std::move(environnement)),
      delais_(delais),
      tampon_(new std::uint8_t[kTaille]) {}

TH_TranspClientSon::~TH_TranspClientSon() {
  Terminate();
  voies_.ReveilleSon(voie_);
  WaitFor();
  flux_.Close();
}

bool TH_TranspClientSon::ArretDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

bool TH_TranspClientSon::SonVoulu(bool complet, std::string* hote, std::string* requete) {
  if (voies_.Verrou(voie_) != 0) return !complet;  // a lock not taken keeps what was going on
  const TVoie& v = voies_[voie_];
  bool voulu = v.DirectActif && v.SonDisponible && v.SonActif;
  if (complet) {
    voulu = voulu && v.Hote[0] != '\0';
    if (voulu) {
      hote->assign(v.Hote, strnlen(v.Hote, sizeof v.Hote));
      *requete = protocole::RequeteSon(v.NomCamera);
    }
  }
  voies_.Libere(voie_);
  return voulu;
}

void TH_TranspClientSon::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbVoies) return;
  while (!Terminated()) {
    // The sound count, not the channel's: pictures and video bytes do not concern this thread.
    const std::uint64_t vu = voies_.CompteSon(voie_);
    if (SleepOrTerminated(delais_.Pause)) break;
    if (ArretDemande()) break;
    std::string hote, requete;
    // A camera name that would break the request apart is never asked for.
    if (!SonVoulu(true, &hote, &requete) || requete.empty()) {
      lus_ = 0;
      // Nothing to fetch until the sound is wanted (bounded, so that a general stop is seen
      // all the same).
      voies_.AttendSon(voie_, vu, delais_.Repos, [this] { return Terminated(); });
      continue;
    }
    if (!Connexion(hote, requete)) break;
  }
  flux_.Close();
}

bool TH_TranspClientSon::Connexion(const std::string& hote, const std::string& requete) {
  flux_.Close();
  const EnvironnementTransport env = environnement_();
  // The sound always comes on the recorder's video port, in every mode.
  if (!flux_.Connect(hote, env.PortVideo, delais_.Connexion)) {
    SleepOrTerminated(delais_.EchecConnexion);
    return true;
  }
  SleepOrTerminated(delais_.AvantRequete);
  if (!flux_.SendAll(requete, delais_.Connexion)) {
    flux_.Close();
    SleepOrTerminated(delais_.ApresDeconnexion);
    return true;
  }
  while (flux_.IsOpen() && !Terminated()) {
    if (!SonVoulu(false, nullptr, nullptr)) {
      lus_ = 0;
      flux_.Close();
      SleepOrTerminated(delais_.ApresDeconnexion);
      return true;
    }
    // A connection the recorder has closed stays readable: it is waited on as silent.
    const bool pret = !flux_.PeerClosed() && flux_.WaitReadable(delais_.AttenteDonnees);
    if (!pret) {
      if (flux_.PeerClosed()) {
        flux_.Close();
        SleepOrTerminated(delais_.ApresDeconnexion);
        return true;
      }
      if (ArretDemande()) {
        flux_.Close();
        return false;
      }
      continue;
    }
    const std::int64_t n = flux_.Receive(tampon_.get(), kTaille, 0);
    if (n < 0) {
      flux_.Close();
      lus_ = 0;
      SleepOrTerminated(delais_.ApresDeconnexion);
      return true;
    }
    if (n == 0) continue;
    lus_ = static_cast<std::int32_t>(n);
    if (voies_.Verrou(voie_) == 0) {
      TVoie& v = voies_[voie_];
      if (v.TamponSon != nullptr && v.RemplissageSon >= 0 && v.RemplissageSon + lus_ < kTaille) {
        std::memcpy(v.TamponSon + v.RemplissageSon, tampon_.get(), static_cast<std::size_t>(lus_));
        v.RemplissageSon += lus_;
      }
      voies_.Libere(voie_);
    }
    lus_ = 0;
  }
  return !Terminated();
}
