/*
 * Moves the engine's preview slot from one camera to the next, entirely in the calling thread.
 * ChangeCamera stops the current camera through DeconnecteCamera, then calls ConnecteCamera, which
 * checks the record, pings the address and copies the settings into the acquisition object before
 * raising its connection request. The two halves share ReconnexionDemandee, and both reach the
 * slot through IndiceApercu, so a negative index makes them return early. The data lock is
 * released before each wait, because the engine has to act in the meantime. The angle and polar
 * functions at the end use none of this state.
 */
#include "settings/engine/preview_link.h"

#include <cstdlib>

#include "platform/net/icmp_echo.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_affichage_reglage.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

// Raised at the end of DeconnecteCamera and lowered by ChangeCamera only after a successful
// connection, so a camera that failed to connect is tried again at the next ChangeCamera, even
// with the same id.
bool ReconnexionDemandee = false;

namespace {

bool PingRepond(const std::string&, int) {
  return true;
}

void Attend(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Signale(const std::string& texte, const std::string& titre) {
  SignaleMessageAnsi(texte, titre, 0, false);
}

// The acquisition and analysis objects of the preview slot (null when out of range).
TH_RecupVideo* AcquisitionApercu() {
  // Read once into a local, so that the range test and the array access use the same value.
  const std::int32_t i = IndiceApercu;
  return (i >= 0 && i < kNbMaxRecupVideo) ? ThreadsMoteur.TabRecupVideo[i] : nullptr;
}

TH_analyse* AnalyseApercu() {
  const std::int32_t i = IndiceApercu;
  // The analysis table has its own bound, so a slot may have an acquisition object and no analysis
  // object; callers test the two separately.
  return (i >= 0 && i < kNbMaxAnalyse) ? ThreadsMoteur.TabAnalyse[i] : nullptr;
}

// Copies a record text with a bound, always terminated.
template <std::size_t N>
void CopieTexte(char (&dest)[N], const char* source, std::size_t borne) {
  // The precision limits what is read from source and N what is written to dest: with borne 20, a
  // 25-character label gives 20 characters, or N - 1 if dest is smaller.
  std::snprintf(dest, N, "%.*s", static_cast<int>(borne), source);
}

// The record's text, read within its array even when it is not terminated.
template <std::size_t N>
std::string TexteRecord(const char (&texte)[N]) {
  std::size_t n = 0;
  while (n < N && texte[n] != 0) ++n;
  return std::string(texte, n);
}

std::string Coupe(const std::string& s) {
  // Trims every byte up to the blank, so tabs and line ends go too. The unsigned cast keeps
  // accented Latin-1 letters, which are negative where char is signed, from being trimmed. A text
  // of blanks alone becomes empty, which ConnecteCamera refuses as an address.
  std::size_t debut = 0;
  std::size_t fin = s.size();
  while (debut < fin && static_cast<unsigned char>(s[debut]) <= ' ') ++debut;
  while (fin > debut && static_cast<unsigned char>(s[fin - 1]) <= ' ') --fin;
  return s.substr(debut, fin - debut);
}

void FixeAffichageActif(bool actif) {
  if (ThreadsMoteur.ThAffichage == nullptr) return;
  // A result of 0 means the lock is held. Otherwise the flag keeps its value and nothing is
  // released.
  if (VerrouDonnees() == 0) {
    ThreadsMoteur.ThAffichage->AffichageActif = actif;
    LibereDonnees();
  }
}

// Holds the hourglass for the life of a scope, so each return or exception in ConnecteCamera takes
// it off again. The window is not owned and must outlive the object.
class CurseurFenetre {
 public:
  explicit CurseurFenetre(QWidget* fenetre) : fenetre_(fenetre) {
    if (fenetre_ != nullptr) fenetre_->setCursor(Qt::WaitCursor);
  }
  ~CurseurFenetre() {
    if (fenetre_ != nullptr) fenetre_->unsetCursor();
  }

 private:
  QWidget* fenetre_;
};

std::string LibelleCamera(std::int32_t id) {
  const int i = IndexCamera(static_cast<std::uint32_t>(id));
  return i < 0 ? std::string() : TexteRecord(TableCameras.ParamCameras[i].Libelle);
}

}  // namespace

bool (*PingCameraApercu)(const std::string& adresse, int timeOutMs) = PingRepond;

void PingDeviceEchoReply(int status) {
  Dossiers.EtatPing = status != 0 ? 2 : 3;
}

bool PingIcmpApercu(const std::string& adresse, int timeOutMs) {
  const char* seule = std::getenv("KP9_RECHERCHE_ADRESSE");
  // An empty variable counts as not set. An address that differs from it in any character is
  // reported as present, with nothing sent and EtatPing untouched.
  if (seule != nullptr && *seule != '\0' && adresse != seule) return true;
  const plat::net::EchoResult r = plat::net::IcmpEcho(adresse, timeOutMs);
  if (r == plat::net::EchoResult::Unavailable) {
    static bool signale = false;
    if (!signale) {
      signale = true;
      EcritJournal(
          "Ping impossible sur ce poste (pas de socket ICMP) : les cam\xE9ras sont "
          "contact\xE9"
          "es sans test de pr\xE9sence");
    }
    return true;
  }
  PingDeviceEchoReply(r == plat::net::EchoResult::Reply ? 1 : 0);
  return Dossiers.EtatPing == 2;
}

bool ConnecteCamera(QWidget* fenetre, std::int32_t idCamera) {
  // Done before the checks, so a refused or unreachable camera leaves the display off; it is
  // switched on again only once the slot is filled.
  FixeAffichageActif(false);
  if (idCamera <= 0 || IndiceApercu < 0) return false;
  const int i = IndexCamera(static_cast<std::uint32_t>(idCamera));
  if (i == -1) {
    Signale("Cam\xE9ra introuvable", "ConnecteCamera");
    return false;
  }
  const TParamCamera& cam = TableCameras.ParamCameras[i];
  const std::string adresse = Coupe(TexteRecord(cam.AdresseIp));
  if (adresse.empty()) return false;

  std::string liste;
  // Gathers the names of the faulty fields, so that one message lists them together.
  auto ajoute = [&liste](bool invalide, const char* item) {
    if (invalide) liste = AjouteTexteSepare(liste, item, "\r\n");
  };
  // Port 0 passes; -1 and 65536 are refused.
  auto horsPort = [](std::int32_t p) { return p < 0 || p > 65535; };
  ajoute(cam.Modele < 0, "Mod\xE8le");
  ajoute(cam.Entree < 0, "N\xB0 de voie");
  ajoute(cam.Compression < 0, "Compression");
  ajoute(TexteRecord(cam.Login).empty(), "Login camera");
  ajoute(TexteRecord(cam.MotDePasse).empty(), "Password");
  ajoute(horsPort(cam.PortHttp), "Port http");
  ajoute(horsPort(cam.PortRtsp), "Port rtsp");
  ajoute(horsPort(cam.PortRtspUnicast), "Port rtsp unicast");
  if (!liste.empty()) {
    Signale(MessageLangueApercu(39) + "\r\n\r\n" + liste, "");
    return false;
  }

  {
    CurseurFenetre sablier(fenetre);
    if (Dossiers.PingAvantConnexion) {
      Dossiers.EtatPing = 1;
      try {
        // The state is set from the returned value, so a ping function that does not touch
        // EtatPing works too.
        Dossiers.EtatPing = PingCameraApercu(adresse, Dossiers.PingTimeOutMs) ? 2 : 3;
      } catch (...) {
        Dossiers.EtatPing = 3;
      }
      if (Dossiers.EtatPing != 2) {
        // The display stays off for a camera that was not connected, so it never gets to
        // say why the preview stays empty: the page's preview says it here, once.
        AfficheMessageApercu(MessageLangueApercu(35));
        return false;
      }
    }
  }

  TH_RecupVideo* acq = AcquisitionApercu();
  TH_analyse* ana = AnalyseApercu();
  if (acq == nullptr) return false;
  // Clears the ready flags before the settings change, so results of the previous camera no longer
  // count. The thread lock is released before the data lock is taken: this function does not hold
  // both.
  if (ana != nullptr && VerrouThreads() == 0) {
    ana->ApercuPret = false;
    ana->VueMouvementPrete = false;
    LibereThreads();
  }
  // The name is resolved before the lock (a slow resolver must not hold up the engine), and
  // trimmed like the pinged address: stray blanks around a stored address would otherwise
  // make a camera that answers the ping unreachable.
  char ip[41] = {};
  NomVersAdresseIp(adresse.c_str(), ip);
  CurseurFenetre sablier(fenetre);
  if (VerrouDonnees() != 0) return false;
  // The reset comes first, so that the fields written below are the ones that stay.
  acq->RazCamera();
  if (ana != nullptr) ana->RazAnalyse();
  CopieTexte(acq->NomCamera, cam.Libelle, 20);
  acq->Compression = cam.Compression;
  // Entree counts from 0 and Voie from 1: input 0 becomes channel 1. Negative inputs were refused
  // above.
  acq->Voie = cam.Entree + 1;
  acq->CadenceImages = 20;
  CopieTexte(acq->AdresseIp, ip, 40);
  CopieTexte(acq->Login, cam.Login, 20);
  CopieTexte(acq->MotDePasse, cam.MotDePasse, 20);
  acq->PortHttp = cam.PortHttp;
  acq->PortRtsp = cam.PortRtsp;
  acq->PortRtp = kPortRtpReglage;
  acq->DetectionSimplifiee = cam.MvtSimplifiee;
  // The motion regions are the edited camera's own (the slot was made from the first camera
  // record); the motion page then keeps them in step with its edits.
  for (int z = 0; z < 4; ++z) {
    acq->NbPointsZone[z] = cam.MvtNbPoints[z];
    acq->ZoneActive[z] = cam.MvtRegionActive[z];
    for (int k = 0; k < 20; ++k) acq->PointsZone[z][k] = cam.MvtPoints[z][k];
  }
  acq->ZoneExclusion = cam.MvtExclusion;
  acq->ZonesActives = cam.MvtParRegions;
  acq->ChargeModele(cam.Modele);
  // Raised after the settings and within the same lock, so a thread that takes the lock does not
  // find a request beside a half-filled slot.
  acq->AcquisitionActive = 1;
  acq->DemandeConnexion = 1;
  if (ThreadsMoteur.ThAffichage != nullptr) ThreadsMoteur.ThAffichage->AffichageActif = true;
  LibereDonnees();
  // Waits with the lock released, so the engine can take it and act on the request. The true
  // returned below means that the connection was requested, not that a picture has arrived.
  Attend(DelaisMoteur.DelaisApercu.AttenteConnexion);
  if (ThreadsMoteur.ThAffichage != nullptr) ThreadsMoteur.ThAffichage->RazCompteurs();
  return true;
}

bool DeconnecteCamera(QWidget*, std::int32_t idCamera) {
  if (IndiceApercu < 0 || idCamera < 1) return true;
  if (IndexCamera(static_cast<std::uint32_t>(idCamera)) == -1) {
    char texte[80];
    std::snprintf(texte, sizeof texte, "DeconnecteCamera: camera id_cam %d introuvable",
                  static_cast<int>(idCamera));
    Signale(texte, "");
    return false;
  }
  if (ThreadsMoteur.ThAffichage != nullptr) ThreadsMoteur.ThAffichage->RazChrono();
  TH_RecupVideo* acq = AcquisitionApercu();
  TH_analyse* ana = AnalyseApercu();
  // Starts as stopped, so the stop and its polls are skipped when the slot has no acquisition
  // object or the lock is not obtained.
  bool arrete = true;
  if (VerrouDonnees() == 0) {
    if (acq != nullptr) arrete = acq->Arrete != 0;
    if (ThreadsMoteur.ThAffichage != nullptr) ThreadsMoteur.ThAffichage->AffichageActif = false;
    LibereDonnees();
  }
  AfficheGrisApercu();
  if (!arrete && acq != nullptr) {
    if (VerrouDonnees() == 0) {
      // This reset is the stop request; the loop below then waits for Arrete to become non-zero.
      acq->RazCamera();
      LibereDonnees();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Attend(DelaisMoteur.DelaisApercu.AttenteArret);
    // The longest wait is AttenteArret plus NbPollsArret times PeriodeArret: 10 polls of 50 ms
    // would add half a second.
    for (int n = 0; n < DelaisMoteur.DelaisApercu.NbPollsArret && !arrete; ++n) {
      AfficheGrisApercu();
      if (VerrouDonnees() == 0) {
        if (acq->Arrete != 0) {
          acq->TailleImageFraiche = 0;
          acq->TailleBufferAnalyse = 0;
          if (ana != nullptr) {
            ana->FermerDecodeur = true;
            ana->ReperesObjets.Nombre = 0;
          }
          arrete = true;
        }
        LibereDonnees();
      }
      if (!arrete) Attend(DelaisMoteur.DelaisApercu.PeriodeArret);
    }
    QApplication::restoreOverrideCursor();
    if (!arrete) {
      std::string nom;
      if (VerrouDonnees() == 0) {
        nom = TexteRecord(acq->NomCamera);
        LibereDonnees();
      }
      const std::string texte = nom + " " + MessageLangueApercu(67);
      if (ModeDebugZorovidi) {
        plat::dialogs::ShowMessage(texte, "Erreur", plat::dialogs::MB_OK);
      }
      Signale(texte, "");
    }
  }
  ReconnexionDemandee = true;
  return true;
}

bool ChangeCamera(QWidget* fenetre, std::int32_t& courante, const std::int32_t& voulue,
                  std::int32_t& affichee) {
  // The wanted id may be bound to the same variable as another argument: keep its value.
  const std::int32_t cible = voulue;
  bool ok = true;
  std::string message;
  // From camera 3 to camera 5, camera 3 is stopped, 5 is connected and courante becomes 5. If 5
  // fails, courante stays 3, affichee shows 5 and the raised flag makes the next call try again.
  if (courante > 0 && courante != cible) {
    ok = DeconnecteCamera(fenetre, courante);
    if (!ok)
      message =
          "Echec d\xE9"
          "connexion " +
          LibelleCamera(courante);
  }
  if ((cible > 0 && courante != cible) || ReconnexionDemandee) {
    ok = ConnecteCamera(fenetre, cible);
    if (ok) {
      courante = cible;
      ReconnexionDemandee = false;
    } else {
      message = "Echec connexion " + LibelleCamera(cible);
    }
  }
  if (!ok) Signale(message, "ChangeCamera");
  affichee = cible;
  return ok;
}

bool RedemarreCamera(QWidget* fenetre, std::int32_t idCamera) {
  bool ok = DeconnecteCamera(fenetre, idCamera);
  Attend(DelaisMoteur.DelaisApercu.AttenteRedemarrage);
  try {
    ok = ConnecteCamera(fenetre, idCamera);
  } catch (...) {
  }
  if (!ok) Signale("Echec red\xE9marrage cam\xE9ra", "");
  return ok;
}

double AngleVecteurs(std::int32_t x1, std::int32_t y1, std::int32_t xo, std::int32_t yo,
                     std::int32_t x2, std::int32_t y2) {
  // Wrapping 32-bit arithmetic, as the products are defined to be.
  const auto ux = static_cast<std::uint32_t>(x1) - static_cast<std::uint32_t>(xo);
  const auto uy = static_cast<std::uint32_t>(y1) - static_cast<std::uint32_t>(yo);
  const auto vx = static_cast<std::uint32_t>(x2) - static_cast<std::uint32_t>(xo);
  const auto vy = static_cast<std::uint32_t>(y2) - static_cast<std::uint32_t>(yo);
  // Components up to 32767 cannot wrap: twice 32767 squared is 2147352578, just below the 32-bit
  // limit.
  const auto scalaire = static_cast<std::int32_t>(ux * vx + uy * vy);
  const auto vectoriel = static_cast<std::int32_t>(ux * vy - uy * vx);
  if (scalaire == 0 && vectoriel == 0) return 0.0;
  const double d = scalaire;
  const double c = vectoriel;
  // Half-angle form of the arc tangent: d is the scalar product, c the cross product. From (1, 0)
  // to (0, 1), d is 0 and c is 1, so s is 1 and twice atan(1) gives pi/2. Opposite vectors make s
  // zero, hence the test before the division.
  const double s = std::sqrt(d * d + c * c) + d;
  if (s == 0.0) return 0.0;
  const double r = 2.0 * std::atan(c / s);
  return std::isfinite(r) ? r : 0.0;
}

std::int32_t PolaireX(std::int32_t cx, std::int32_t r, double angle) {
  // Truncation goes towards zero, so opposite offsets stay equal in size: 4.16 gives 4 and -4.16
  // gives -4.
  return cx + static_cast<std::int32_t>(std::trunc(std::cos(angle) * r));
}

std::int32_t PolaireY(std::int32_t cy, std::int32_t r, double angle) {
  // As y grows downwards, a positive angle points below the centre: cy 100, r 50 and pi/2 give
  // 150.
  return cy + static_cast<std::int32_t>(std::trunc(std::sin(angle) * r));
}
