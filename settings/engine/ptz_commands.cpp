/*
 * Turns the request flags of an acquisition object into one command written to the camera.
 * EnvoieCommandePtz first calls PrendDemandes, which takes the flags and a copy of the camera's
 * settings under the camera lock; the connection, the writes and the waits then work from that
 * copy with the lock released, so a slow camera does not hold up those who post requests.
 * Construit carries the movement state from the object to the request builder and back.
 */
#include "settings/engine/ptz_commands.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "platform/net/tcp_client.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/ptz_requests.h"
#include "settings/engine/th_recup_video.h"

namespace {

void Attente(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// What one call took from the request fields.
struct TPrise {
  // Both fields left at -1 mean that there is nothing to send.
  int manuelle = -1;     // 1 or 2
  int automatique = -1;  // 0, 3..8
  std::int32_t x = 0, y = 0, largeur = 0, hauteur = 0;
  std::int64_t preset = 0;
};

bool Prend(std::atomic<std::uint8_t>& demande) {
  // Reads and clears in one atomic step, so a request posted at the same moment is either taken
  // now or left for the next call.
  return demande.exchange(0) != 0;
}

// Takes the requests under the camera lock; false when the lock could not be taken.
bool PrendDemandes(TH_RecupVideo& o, TPrise& prise, TCameraPtz& camera) {
  if (VerrouCamera(o.NoCamera) != 0) return false;
  const std::int32_t maintenant = Maintenant();
  // The difference is taken in 64 bits, so it cannot overflow. Armed at 1000 with a delay of 5000,
  // the return falls due from 6000 on.
  if (o.RetourPresetArme &&
      static_cast<std::int64_t>(maintenant) - o.RetourPresetDepart >= o.RetourPresetDelai) {
    o.RetourPresetArme = 0;
    o.DemandePreset = 1;
    o.IndicePreset = 0;
  }

  const auto copiePoint = [&] {
    prise.x = o.CibleX;
    prise.y = o.CibleY;
    prise.largeur = o.CibleLargeur;
    prise.hauteur = o.CibleHauteur;
  };
  // The chain stops at the first flag found and leaves the others raised: with a move and a stop
  // both posted, this call takes the move and the next one the stop.
  if (Prend(o.DemandeMouvement)) {
    prise.manuelle = kPtzMouvement;
    copiePoint();
  } else if (Prend(o.DemandeArret)) {
    prise.manuelle = kPtzArret;
  }
  if (prise.manuelle >= 0) o.RetourPresetArme = 0;

  if (Prend(o.DemandeCible)) {
    prise.automatique = kPtzCentrer;
    copiePoint();
  } else if (Prend(o.DemandeZoomPlus)) {
    prise.automatique = kPtzZoomPlus;
  } else if (Prend(o.DemandeZoomMoins)) {
    prise.automatique = kPtzZoomMoins;
  } else if (Prend(o.DemandePreset)) {
    prise.automatique = kPtzAllerPreset;
  } else if (Prend(o.DemandeMemoPreset)) {
    prise.automatique = kPtzMemoPreset;
  } else if (Prend(o.MouvementEnCours)) {
    // The request builder raises this flag for families that need a separate stop; taking it here
    // clears it, so the stop is asked for once.
    prise.automatique = kPtzArretMouvement;
  } else if (Prend(o.ZoomEnCours)) {
    prise.automatique = kPtzArretZoom;
  }
  if (prise.automatique >= 0 && prise.automatique <= kPtzMemoPreset) o.RetourPresetArme = 0;
  // IndicePreset counts from 0 and presets from 1: index 0 is preset 1.
  if (prise.automatique == kPtzAllerPreset || prise.automatique == kPtzMemoPreset)
    prise.preset = static_cast<std::int64_t>(o.IndicePreset) + 1;
  if (prise.automatique == kPtzAllerPreset) {
    const std::int32_t delai = o.DelaiRetourPreset.exchange(0);
    if (delai != 0) {
      o.RetourPresetArme = 1;
      o.RetourPresetDelai = delai;
      o.RetourPresetDepart = maintenant;
    }
  }
  camera = CameraPtz(o);
  LibereCamera(o.NoCamera);
  return true;
}

bool Connecte(plat::net::TcpClient& connexion, const TCameraPtz& camera) {
  // The same client object serves twice when a preset is stored in two steps, so an earlier
  // connection is closed first.
  connexion.Close();
  return connexion.Connect(camera.AdresseIp, camera.PortHttp, DelaisMoteur.DelaisPtz.Connexion);
}

// Writes a request (its first part, a yield, then the rest); false when a write failed.
bool Ecrit(plat::net::TcpClient& connexion, const TRequetePtz& requete) {
  // An empty request counts as written: nothing goes out and the caller carries on.
  if (requete.Vide()) return true;
  if (!requete.Premiere.empty()) {
    if (!connexion.SendAll(requete.Premiere, DelaisMoteur.DelaisPtz.Ecriture)) return false;
    std::this_thread::yield();
  }
  return requete.Texte.empty() || connexion.SendAll(requete.Texte, DelaisMoteur.DelaisPtz.Ecriture);
}

// The builder on the copied camera fields, keeping the state in the object's fields (which
// only the sender's thread touches).
TRequetePtz Construit(TH_RecupVideo& o, const TCameraPtz& camera, int operation,
                      const TPrise& prise) {
  TEtatPtz etat;
  etat.MouvementEnCours = o.MouvementEnCours != 0;
  etat.ZoomEnCours = o.ZoomEnCours != 0;
  etat.CodeArretPtz = o.CodeArretPtz;
  TRequetePtz requete = ConstruitCommandePtz(camera, etat, operation, prise.x, prise.y,
                                             prise.largeur, prise.hauteur, prise.preset);
  o.MouvementEnCours = etat.MouvementEnCours ? 1 : 0;
  o.ZoomEnCours = etat.ZoomEnCours ? 1 : 0;
  o.CodeArretPtz = etat.CodeArretPtz;
  return requete;
}

}  // namespace

void EnvoieCommandePtz(TH_RecupVideo& o) {
  TPrise prise;
  TCameraPtz camera;
  if (!PrendDemandes(o, prise, camera)) return;
  if (prise.manuelle < 0 && prise.automatique < 0) return;
  if (prise.manuelle < 0 && prise.automatique == kPtzCentrer &&
      (prise.largeur < 1 || prise.hauteur < 1))
    return;

  // A request that could not be built is not worth a connection: the camera is not contacted
  // while its credentials hold a line end (the requests are dropped, as a refused camera's).
  if (!camera.IdentifiantsSurs) return;

  // Set before the connection is tried, so tracking is paused even when the camera refuses.
  o.DebutPause = Maintenant();
  o.PauseTracking = 1;

  plat::net::TcpClient connexion;
  if (!Connecte(connexion, camera)) return;

  const int operation = prise.manuelle >= 0 ? prise.manuelle : prise.automatique;
  const bool memoEnDeuxTemps = operation == kPtzMemoPreset && camera.Famille == kPtzVivotekPz7121;
  const TRequetePtz requete =
      Construit(o, camera, memoEnDeuxTemps ? kPtzEffacePreset : operation, prise);
  const bool ecrit = Ecrit(connexion, requete);
  // Keeps the connection open for a while after the write: the reply is not read, so only this
  // delay gives the camera time to take the request before the close.
  Attente(DelaisMoteur.DelaisPtz.ApresEcriture);
  if (camera.Famille == kPtzZzzz) Attente(DelaisMoteur.DelaisPtz.Zzzz);

  // If the delete could not be written, the store is not attempted.
  if (ecrit && memoEnDeuxTemps) {
    connexion.Close();
    Attente(DelaisMoteur.DelaisPtz.AvantMemo);
    if (Connecte(connexion, camera)) {
      Ecrit(connexion, Construit(o, camera, kPtzMemoPreset, prise));
      Attente(DelaisMoteur.DelaisPtz.ApresMemo);
    }
  }
  connexion.Close();
}

void InstallePtz() {
  ProtocolesAcquisition.EnvoieCommandePtz = &EnvoieCommandePtz;
}
