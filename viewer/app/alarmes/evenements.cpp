/*
 * Handles the window messages sent to the viewer and turns them into alarm marks, map points, list
 * lines and actions such as a beep or a camera shown alone. TraiteMessageFenetrePrincipale
 * recognises the message, DispatchAl applies the time-based drop rules and decodes the event, and
 * a handler or ActionAlarme does the work. Handlers write the marks into the channels under their
 * locks, then MajListeAlarmes rebuilds the list from those marks. Stamps and timers live in a
 * TAlarmesFenetre child of the window, so InstalleEvenementsFenetre must run before dispatched
 * events have an effect.
 */
#include "viewer/app/alarmes/evenements.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QTreeWidget>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "platform/audio/sound_file.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "suite/look.h"
#include "viewer/app/alarmes/consigne.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/alarmes/statistiques.h"
#include "viewer/app/alarmes/vignette.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/alarmes_zones.h"
#include "viewer/core/locks.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"

using plat::paths::Local;
using plat::text::FieldText;
using plat::text::Format;
namespace dlg = plat::dialogs;

TEtatEvenements EtatEvenements;
// Must stay below EtatEvenements: objects of one source file are initialised in the order of their
// definitions, and this one is built from it.
static const TInscriptionEtat InscriptionEtatEvenements{EtatEvenements};
// The result has a resolution of one second and follows the system's time, so two calls close
// together can return the same value and a change of the system clock can make it go back.
std::int64_t HorlogeEvenementsSysteme() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

namespace {

// Set by InstalleEvenementsFenetre and cleared by the destructor of TAlarmesFenetre, but only when
// it still designates that object's window; null means that no window is installed.
TLecteurPrincipale* FenetreCourante = nullptr;

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// Rows of the drop rules' time stamps.
enum Horodatage : int {
  // The values index TAlarmesFenetre::Horodatages, which therefore needs at least 17 entries (0 to
  // 16). A stamp belongs to a kind of message and not to a camera, so the drop rules apply to all
  // cameras together.
  kHDefaut,
  kHMouvement,
  kHObjet,
  kHSensInterdit1,
  kHSensInterdit2,
  kHEnregistrement,
  kHAlarmeExterieure,
  kHBip,
  kHVueCamera,
  kHPlan,  // actions 11 and 12
  kHEtatEntree,
  kHSon,
  kHConsigne,
  kHMouvementSite,       // MULTI mode: motion of a site
  kHEnregistrementSite,  // MULTI mode: recording state of a site
  kHInfoAlarme,
  kHLacheVignette,
};

// "" for an anonymous connection outside ZONES mode, otherwise the user's login.
std::string NomUtilisateur(const TModeleSites& sites) {
  if (sites.ConnexionAnonyme != 0 && sites.ModeZones == 0) return {};
  return FieldText(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login);
}

// Site addresses are compared only where several recorders feed the viewer.
bool HoteCorrespond(const TModeleSites& sites, const char* hote, const std::string& site) {
  // With a single recorder the site argument is ignored, which is why DispatchAl can pass an empty
  // address for those events.
  if (sites.ModeMulti == 0 && sites.ModeZones == 0) return true;
  return FieldText(hote, 20) == site;
}

// The id alone is not enough with several recorders: camera 3 of one site and camera 3 of another
// differ only by the address.
bool Correspond(const TModeleSites& sites, const TVoie& v, std::int32_t id,
                const std::string& site) {
  return v.IdCamera == id && HoteCorrespond(sites, v.Hote, site);
}

int NbTuilesCourantes(const TModeleSites& sites) {
  // Clamped at both ends because the result bounds loops over the channels: -1 gives 0, and a
  // count above kNbTuilesMax gives kNbTuilesMax.
  return sites.NbTuiles < 0 ? 0 : (sites.NbTuiles > kNbTuilesMax ? kNbTuilesMax : sites.NbTuiles);
}

// Must be true before PlanCourant is used as an index into sites.Plans; it is checked against both
// the number of maps loaded and the capacity of the table.
bool PlanValide(const TTuiles& tuiles, const TModeleSites& sites) {
  return tuiles.PlanCourant >= 0 && tuiles.PlanCourant < sites.NbPlansVisu &&
         tuiles.PlanCourant < kNbMaxPlansVisu;
}

// Drop rule "same second": true when the message is dropped; otherwise the stamp takes t.
bool MemeSeconde(std::int64_t& horodatage, std::int64_t t) {
  // With a stamp of 100, a message at 100 is dropped and one at 101 passes and leaves 101. The
  // test is for equality, so a clock that went back also lets the message through.
  if (horodatage == t) return true;
  horodatage = t;
  return false;
}

// Drop rule "less than n seconds since the last one handled".
bool TropTot(std::int64_t& horodatage, std::int64_t t, std::int64_t n) {
  // With n = 6 and a stamp of 100, 105 is dropped and 106 passes. A dropped message leaves the
  // stamp alone, so a steady flow still gets one through every n seconds. The second condition is
  // for a clock set back: at 90 the message passes and the stamp becomes 90, instead of everything
  // being refused until 106.
  if (t - horodatage < n && t >= horodatage) return true;
  horodatage = t;
  return false;
}

// At most the first bytes of a file, up to its first zero; empty when it cannot be read.
std::string LitDebutFichier(const std::string& cheminLocal, std::size_t maximum) {
  std::ifstream fichier(cheminLocal, std::ios::binary);
  if (!fichier) return {};
  std::string tampon(maximum, '\0');
  fichier.read(tampon.data(), static_cast<std::streamsize>(maximum));
  // A file shorter than the maximum leaves the rest of the buffer at zero; the text is cut to the
  // bytes really read, then to its first zero.
  tampon.resize(static_cast<std::size_t>(fichier.gcount()));
  return tampon.substr(0, strnlen(tampon.c_str(), tampon.size()));
}

// The points of a suspicious-object or wrong-way event, read from the dispatcher's file
// "visu<id>.tmp": N; then N pairs x;y; then two numbers A;B; (A the reference width, B its
// height). Each field is read as a decimal number from its first 20 characters. The count is
// 0 when the text ends before all the fields it announces.
struct TPointsVisu {
  // At most 10, the size of X and Y. It is set only once the whole text has been read, so the
  // arrays may hold values while the count is still 0.
  std::int32_t Nb = 0;
  std::int32_t X[10] = {}, Y[10] = {};
  std::int32_t A = 0, B = 0;
  // True only when A and B were both read; CopiePoints then replaces the channel's reference size.
  bool TrailingLus = false;
};

// The text "2;10;20;30;40;640;480;" gives Nb = 2, X = 10, 30, Y = 20, 40, A = 640 and B = 480.
// Without its last ";" the field B is not accepted and Nb stays 0.
TPointsVisu LitFichierVisu(std::int32_t idCamera) {
  TPointsVisu p;
  // Only the first 300 bytes are read, so the count, all the pairs and the two sizes must fit in
  // them; a longer text counts as incomplete and gives no points.
  const std::string texte = LitDebutFichier(
      Local(Format("%.200s\\visu%d.tmp", Dossiers.RepDonnees.c_str(), idCamera)), 300);
  std::size_t pos = 0;
  // The next field, or false when no ";" ends it.
  auto champ = [&](std::int32_t& valeur) {
    const std::size_t fin = texte.find(';', pos);
    if (fin == std::string::npos) return false;
    const std::string t = texte.substr(pos, std::min<std::size_t>(fin - pos, 20));
    // A field without a leading number gives 0 and is still accepted; only a missing ";" makes the
    // reading fail.
    valeur = static_cast<std::int32_t>(std::strtol(t.c_str(), nullptr, 10));
    pos = fin + 1;
    return true;
  };
  std::int32_t n = 0;
  if (!champ(n) || n <= 0) return p;
  // Ten points at most are kept, but the loop below still reads all n pairs: with 12 announced,
  // the last two must be consumed for A and B to be found after them.
  const std::int32_t nb = n < 10 ? n : 10;
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t x = 0, y = 0;
    if (!champ(x) || !champ(y)) return p;
    if (k < nb) {
      p.X[k] = x;
      p.Y[k] = y;
    }
  }
  std::int32_t a = 0, b = 0;
  if (!champ(a) || !champ(b)) return p;
  p.Nb = nb;
  p.A = a;
  p.B = b;
  p.TrailingLus = true;
  return p;
}

// A state event's data: the camera id in the low 16 bits, the state on when any high bit is.
std::int32_t IdEvenement(std::int32_t donnee) {
  // 0x0001000C gives id 12, and EtatEvenement gives 1 for the same word; 0x0000000C is camera 12
  // with its state off. The mask is applied to an unsigned value so that a negative word is
  // handled by its bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(donnee) & 0xFFFFu);
}
// The shift is made on an unsigned value so that the high half comes down without copies of the
// sign bit.
std::uint8_t EtatEvenement(std::int32_t donnee) {
  return (static_cast<std::uint32_t>(donnee) >> 16) != 0 ? 1 : 0;
}

// The points of an event's visualisation file into a channel's fields: the count, the
// coordinates and, when the file gives it, the reference size.
template <class Nombre, class Coordonnees, class Taille>
void CopiePoints(const TPointsVisu& p, Nombre& nb, Coordonnees& x, Coordonnees& y, Taille& largeur,
                 Taille& hauteur) {
  // The count is replaced even when it is 0, which removes the points of an earlier event; the
  // reference size keeps its former value when the file did not give one.
  nb = p.Nb;
  for (int k = 0; k < p.Nb; ++k) {
    x[k] = p.X[k];
    y[k] = p.Y[k];
  }
  if (p.TrailingLus) {
    largeur = p.A;
    hauteur = p.B;
  }
}

// An event with points on the camera's tiles. In multi-site mode a tile of that camera and
// site only takes the mark (`multi`); otherwise each tile of that camera takes `premier`,
// then the points of the camera's visualisation file (`points`), read outside the lock.
template <class Multi, class Premier, class Points>
void PointsEvenementTuiles(TJeuVoies& voies, const TModeleSites& sites, std::int32_t donnee,
                           const std::string& site, Multi multi, Premier premier, Points points) {
  for (int t = 0; t < NbTuilesCourantes(sites); ++t) {
    if (sites.ModeMulti != 0) {
      voies.SousVerrou(t, [&](TVoie& v) {
        if (Correspond(sites, v, donnee, site)) multi(v);
      });
      continue;
    }
    // The channel is locked twice, once for the mark and once for the points, so that the disk
    // access between the two does not hold up the threads that need the channel. The flag carries
    // the result of the first pass out of the lock, and tiles of other cameras cost no file
    // access.
    bool concerne = false;
    voies.SousVerrou(t, [&](TVoie& v) {
      if (v.IdCamera != donnee) return;
      concerne = true;
      premier(v);
    });
    if (!concerne) continue;
    const TPointsVisu p = LitFichierVisu(donnee);
    voies.SousVerrou(t, [&](TVoie& v) { points(v, p); });
  }
}

// The first bytes of the program folder's "al_info.tmp", up to its first zero; empty when the
// file is missing.
std::string LitAlInfo(std::size_t maximum) {
  return LitDebutFichier(Local(Format("%.200s\\al_info.tmp", Dossiers.RepExe.c_str())), maximum);
}

// The file named by the dispatcher must be a plain name inside its folder: no separator and
// no parent step can take the path out of MESSAGES or CONSIGNES.
bool NomFichierSimple(const std::string& nom) {
  // An empty name is also what LitAlInfo returns for a missing file, so the callers need no other
  // test for it. Any ".." is refused, even inside a name such as "a..b.wav".
  if (nom.empty() || nom == "." || nom == "..") return false;
  if (nom.find('/') != std::string::npos || nom.find('\\') != std::string::npos) return false;
  return nom.find("..") == std::string::npos;
}

// Actions need live mode; a user who is logged in also needs the right MontrerAlarmes, while an
// anonymous connection has no such condition.
bool ActionsAutorisees(const TModeleSites& sites) {
  if (Etat.ModeLive == 0) return false;
  return sites.ConnexionAnonyme != 0 || sites.UtilisateurCourant.MontrerAlarmes != 0;
}

// Covers all kNbVoies channels, not just the tiles of the layout. It only clears the live flags
// and does not wait, so each caller must leave a delay before it changes what the channels show: a
// pause in MontreCameraAlarme, TimerPCPlan for a map.
void ArreteToutesVoies(TJeuVoies& voies) {
  for (int v = 0; v < kNbVoies; ++v) voies.SousVerrou(v, [](TVoie& voie) { voie.DirectActif = 0; });
}

}  // namespace

// ---- Event handlers --------------------------------------------------------------------------

void EvenementDefaut(TLecteurPrincipale& fenetre, std::int32_t donnee, const std::string& site) {
  TJeuVoies& voies = fenetre.Proprietaires().Voies;
  const TModeleSites& sites = fenetre.Proprietaires().Sites;
  // The data word packs the id and the state, so the same event sets the fault (state 1) and
  // clears it (state 0), on every tile that shows the camera.
  const std::int32_t id = IdEvenement(donnee);
  const std::uint8_t etat = EtatEvenement(donnee);
  for (int t = 0; t < NbTuilesCourantes(sites); ++t) {
    voies.SousVerrou(t, [&](TVoie& v) {
      if (Correspond(sites, v, id, site)) v.Defaut = etat;
    });
  }
  MajListeAlarmes(fenetre);
}

// The whole data word is the camera id here, with no state in its high half: the event can only
// raise the mark. CompteurMouvement is set to 1 and not incremented, and MajListeAlarmes tests
// only whether it is above 0.
void EvenementMouvement(TLecteurPrincipale& fenetre, std::int32_t donnee, const std::string& site) {
  const TProprietaires& p = fenetre.Proprietaires();
  TModeleSites& sites = p.Sites;
  if (sites.ModeZones != 0) return;
  const std::int32_t maintenant = static_cast<std::int32_t>(fenetre.Modules().Evenements.Horloge());
  for (int t = 0; t < NbTuilesCourantes(sites); ++t) {
    bool tuilePlan = false;
    p.Voies.SousVerrou(t, [&](TVoie& v) {
      tuilePlan = v.TuilePlan != 0;
      if (Correspond(sites, v, donnee, site)) {
        v.HeureMouvement = maintenant;
        v.CompteurMouvement = 1;
      }
    });
    // The map's points are updated only if this tile shows a map and the current map index is
    // usable; PlanValide must come before the access to sites.Plans.
    if (!tuilePlan || !PlanValide(p.JeuTuiles, sites)) continue;
    // A camera point of the map shown keeps its alarm time in the motion time of the channel
    // of the same index (the display clears the point 5 s after it).
    TPlanVisu& plan = sites.Plans[p.JeuTuiles.PlanCourant];
    for (int k = 0; k < plan.NbCameras && k < kNbMaxIconesPlan; ++k) {
      const TCameraSite& c = plan.Cameras[k];
      if (c.IdCamera != donnee) continue;
      if (sites.ModeMulti != 0 && FieldText(c.Hote, 20) != site) continue;
      plan.AlarmesCameras[k] = 1;
      // Here k is the rank of the point on the map and not a tile number; the lock taken is the
      // one of the channel that lends its motion time to that point.
      p.Voies.SousVerrou(k, [&](TVoie& v) { v.HeureMouvement = maintenant; });
    }
  }
  MajListeAlarmes(fenetre);
}

// On a single recorder the count first goes to 0 and then takes the number of points in the
// camera's file, so the list shows the object only if at least one point was read. In multi-site
// mode no file is read and the count is simply 1.
void EvenementObjetSuspect(TLecteurPrincipale& fenetre, std::int32_t donnee,
                           const std::string& site) {
  const TProprietaires& p = fenetre.Proprietaires();
  if (p.Sites.ModeZones != 0) return;
  const std::int32_t maintenant = static_cast<std::int32_t>(fenetre.Modules().Evenements.Horloge());
  PointsEvenementTuiles(
      p.Voies, p.Sites, donnee, site,
      [&](TVoie& v) {
        v.HeureObjet = maintenant;
        v.CompteurObjet = 1;
      },
      [&](TVoie& v) {
        v.HeureObjet = maintenant;
        v.CompteurObjet = 0;
      },
      [](TVoie& v, const TPointsVisu& p) {
        CopiePoints(p, v.CompteurObjet, v.ObjetX, v.ObjetY, v.ObjetLargeurRef, v.ObjetHauteurRef);
      });
  MajListeAlarmes(fenetre);
}

// With prendHeure false, on a single recorder, the time and the alarm mark stay as they are and
// only the points are replaced. The number of points is kept apart from CompteurSensInterdit, so
// the alarm is listed even when the file gives no point.
void EvenementSensInterdit(TLecteurPrincipale& fenetre, std::int32_t donnee,
                           const std::string& site, bool prendHeure) {
  const TProprietaires& p = fenetre.Proprietaires();
  if (p.Sites.ModeZones != 0) return;
  const std::int32_t maintenant = static_cast<std::int32_t>(fenetre.Modules().Evenements.Horloge());
  PointsEvenementTuiles(
      p.Voies, p.Sites, donnee, site,
      [&](TVoie& v) {
        v.HeureSensInterdit = maintenant;
        v.CompteurSensInterdit = 1;
      },
      [&](TVoie& v) {
        if (prendHeure) {
          v.HeureSensInterdit = maintenant;
          v.CompteurSensInterdit = 1;
        }
        v.NbPointsSensInterdit = 0;
      },
      [](TVoie& v, const TPointsVisu& p) {
        CopiePoints(p, v.NbPointsSensInterdit, v.SensInterditX, v.SensInterditY,
                    v.SensInterditLargeurRef, v.SensInterditHauteurRef);
      });
  MajListeAlarmes(fenetre);
}

// The state goes to the tiles and also to the camera table, which covers cameras that no tile
// shows. The alarm list is not rebuilt because it has no line about recording.
void EvenementEnregistrement(TLecteurPrincipale& fenetre, std::int32_t donnee,
                             const std::string& site) {
  TJeuVoies& voies = fenetre.Proprietaires().Voies;
  TModeleSites& sites = fenetre.Proprietaires().Sites;
  const std::int32_t id = IdEvenement(donnee);
  const std::uint8_t etat = EtatEvenement(donnee);
  for (int t = 0; t < NbTuilesCourantes(sites); ++t) {
    voies.SousVerrou(t, [&](TVoie& v) {
      if (Correspond(sites, v, id, site)) v.Enregistrement = etat;
    });
  }
  for (int i = 0; i < sites.NbCamerasSites && i < kNbMaxCamerasSites; ++i) {
    TCameraSite& c = sites.CamerasSites[i];
    if (c.IdCamera == id && HoteCorrespond(sites, c.Hote, site)) c.Enregistrement = etat;
  }
}

void EvenementAlarmeExterieure(TLecteurPrincipale& fenetre, std::int32_t donnee,
                               const std::string& site) {
  const TProprietaires& p = fenetre.Proprietaires();
  TModeleSites& sites = p.Sites;
  if (sites.ModeZones != 0) return;
  const std::int32_t id = IdEvenement(donnee);
  const std::uint8_t etat = EtatEvenement(donnee);
  const std::int32_t maintenant = static_cast<std::int32_t>(fenetre.Modules().Evenements.Horloge());
  for (int t = 0; t < NbTuilesCourantes(sites); ++t) {
    bool tuilePlan = false;
    p.Voies.SousVerrou(t, [&](TVoie& v) {
      tuilePlan = v.TuilePlan != 0;
      if (v.IdCamera != id) return;
      if (HoteCorrespond(sites, v.Hote, site)) v.AlarmeExterne = etat;
      v.HeureMouvement = maintenant;
    });
    if (!tuilePlan || !PlanValide(p.JeuTuiles, sites)) continue;
    TPlanVisu& plan = sites.Plans[p.JeuTuiles.PlanCourant];
    for (int k = 0; k < plan.NbCameras && k < kNbMaxIconesPlan; ++k) {
      const TCameraSite& c = plan.Cameras[k];
      if (c.IdCamera != id) continue;
      if (sites.ModeMulti != 0 && FieldText(c.Hote, 20) != site) continue;
      // The point takes the state itself, so an event with state 0 clears it at once, whereas a
      // motion event can only set it.
      plan.AlarmesCameras[k] = etat;
    }
  }
  MajListeAlarmes(fenetre);
}

// The device is the high half of wParam, the input and its state are the low and high halves of
// lParam: wParam 0x00030000 with lParam 0x00010005 means device 3, input 5, state 1. A known pair
// is updated in place, so the table grows only with new pairs.
void EvenementEtatEntree(TLecteurPrincipale& fenetre, std::uint32_t wParam, std::int32_t lParam) {
  if (fenetre.Proprietaires().Sites.ModeZones != 0) return;
  const std::uint32_t l = static_cast<std::uint32_t>(lParam);
  const std::int32_t peripherique = static_cast<std::int32_t>(wParam >> 16);
  const std::int32_t entree = static_cast<std::int32_t>(l & 0xFFFFu);
  const std::int32_t etat = static_cast<std::int32_t>(l >> 16);
  TEtatEvenements& ev = EtatEvenements;
  for (int i = 0; i < ev.NbEtatsEntrees; ++i) {
    if (ev.EtatsEntrees[i].IdPeripherique == peripherique && ev.EtatsEntrees[i].Entree == entree) {
      ev.EtatsEntrees[i].Etat = etat;
      return;
    }
  }
  if (ev.NbEtatsEntrees >= kNbMaxEtatsEntrees) return;  // a full table drops the new pair
  ev.EtatsEntrees[ev.NbEtatsEntrees++] = {peripherique, entree, etat};
}

namespace {

// An alarm's "show camera": the camera alone on the mosaic.
plat::TSequence MontreCameraAlarme(TLecteurPrincipale& fenetre, std::int32_t idCamera) {
  const TProprietaires& p = fenetre.Proprietaires();
  // The order matters: the live flags are cleared, the pause lets the threads leave the channels,
  // and only then are the mosaic and channel 0 changed.
  ArreteToutesVoies(p.Voies);
  co_await plat::PauseSequence(p.Delais.DelaisEvenements.ArretVoies);
  if (fenetre.isMinimized()) fenetre.showNormal();
  fenetre.raise();
  fenetre.activateWindow();
  // The option is saved and switched off while the mosaic is changed, and the last line gives it
  // back; a new early exit from this sequence would have to restore it too.
  const bool remplissage = fenetre.Option(TOptionVue::AutoRemplissage);
  fenetre.CocheOption(TOptionVue::AutoRemplissage, false);
  co_await AppliqueMosaique(5, false);
  co_await plat::PauseSequence(p.Delais.DelaisEvenements.VueCamera);
  // The first camera with that id is put on the first tile and the mosaic is rebuilt around it. If
  // no camera has the id, the new layout stays but nothing is bound here.
  for (int i = 0; i < p.Sites.NbCamerasSites && i < kNbMaxCamerasSites; ++i) {
    if (p.Sites.CamerasSites[i].IdCamera != idCamera) continue;
    p.Voies.SousVerrou(0, [&](TVoie& v) { CopieCameraVoie(p.Sites.CamerasSites[i], v); });
    co_await ConstruitMosaique(false);
    break;
  }
  fenetre.CocheOption(TOptionVue::AutoRemplissage, remplissage);
}

}  // namespace

// The meaning of parametre depends on the action: a camera id for 10, a map number starting at 1
// for 11 and 12, and unused for 9, 14 and 15, the last two of which read their file name from
// al_info.tmp.
void ActionAlarme(TLecteurPrincipale& fenetre, int action, std::int32_t parametre) {
  const TProprietaires& p = fenetre.Proprietaires();
  const TDelaisViewer& delais = p.Delais;
  if (!ActionsAutorisees(p.Sites)) return;
  TAlarmesFenetre* alarmes = AlarmesFenetre(fenetre);
  switch (action) {
    case 9:
      EtatEvenements.CompteurBips = 0;
      if (alarmes != nullptr) {
        // Starting a timer that already runs restarts its interval, so a new alarm during the
        // beeps does not add a second series.
        alarmes->TimerBipSonore.start(delais.DelaisEvenements.BipSonore);
        alarmes->BoutonAcquitter->show();
      }
      return;
    case 10:
      plat::TSequences::Fenetre().Lance(MontreCameraAlarme(fenetre, parametre),
                                        plat::TSequences::kFenetreLibre);
      return;
    case 11:
    case 12:
      // The number starts at 1: map 3 is Plans[2], and 0 is refused. Both upper bounds are needed,
      // the number of maps and the capacity of the table.
      if (parametre < 1 || parametre > p.Sites.NbPlansVisu || parametre > kNbMaxPlansVisu) return;
      // It stops every tile: not under a sequence in progress.
      if (!plat::TSequences::Fenetre().PeutAgir()) {
        // The whole call is handed over with its parameters copied, so the rights and the map
        // number are checked again when it runs, by which time either may have changed.
        plat::TSequences::Fenetre().Lance(
            [&fenetre, action, parametre] { ActionAlarme(fenetre, action, parametre); });
        return;
      }
      // The map is shown only when TimerPCPlan fires, after the threads have had time to leave the
      // channels. Its name is kept until then, and a second request in the meantime replaces it
      // and restarts the delay.
      CopieTexte(EtatEvenements.PlanPosteCentral, FieldText(p.Sites.Plans[parametre - 1].Nom, 20));
      ArreteToutesVoies(p.Voies);
      if (alarmes != nullptr) alarmes->TimerPCPlan.start(delais.DelaisEvenements.PCPlan);
      return;
    case 14: {
      // Actions 14 and 15 share al_info.tmp but not the length: 30 bytes for a sound and 100 for
      // an instruction, the same limits as in the path formats below.
      const std::string nom = LitAlInfo(30);
      if (!NomFichierSimple(nom)) return;
      const std::string chemin =
          Local(Format("%.200s\\MESSAGES\\%.30s", Dossiers.RepDonnees.c_str(), nom.c_str()));
      if (!plat::paths::FileExists(chemin)) return;
      // The file itself is played: there is no table of named system sounds to look in.
      const bool joue = fenetre.Modules().Evenements.JoueSon(chemin);
      // The timer repeats and asks each time whether the sound has ended; it stops itself once the
      // sound file has been released.
      if (joue && alarmes != nullptr) alarmes->TimerSon.start(delais.DelaisEvenements.FinSon);
      return;
    }
    case 15: {
      const std::string nom = LitAlInfo(100);
      if (!NomFichierSimple(nom)) return;
      const std::string chemin =
          Local(Format("%.200s\\CONSIGNES\\%.100s", Dossiers.RepDonnees.c_str(), nom.c_str()));
      if (!plat::paths::FileExists(chemin) || DConsigne == nullptr) return;
      DConsigne->AfficheConsigne(chemin);
      return;
    }
    default:
      return;
  }
}

// ---- Dispatcher --------------------------------------------------------------------------

namespace {

// Map update of OrvaleKp9WM_INFO_ALARME: the camera points of the map shown.
void MajPlanInfoAlarme(const TProprietaires& p, std::int32_t idCamera, bool alarme,
                       std::int32_t maintenant) {
  // TraitementEtatsPlan guards against a second update starting while one is in progress; it must
  // return to 0 on each path that set it, or later updates of the map would be ignored.
  if (EtatEvenements.TraitementEtatsPlan != 0 || !PlanValide(p.JeuTuiles, p.Sites)) return;
  bool tuilePlan = false;
  for (int t = 0; t < NbTuilesCourantes(p.Sites) && !tuilePlan; ++t) {
    p.Voies.SousVerrou(t, [&](TVoie& v) { tuilePlan = v.TuilePlan != 0; });
  }
  if (!tuilePlan) return;
  EtatEvenements.TraitementEtatsPlan = 1;
  TPlanVisu& plan = p.Sites.Plans[p.JeuTuiles.PlanCourant];
  for (int k = 0; k < plan.NbCameras && k < kNbMaxIconesPlan; ++k) {
    if (plan.Cameras[k].IdCamera != idCamera) continue;
    plan.AlarmesCameras[k] = alarme ? 1 : 0;
    // The point's alarm time, as a motion event keeps it: the display clears the point only
    // once that time is old, so an alarm reported here is seen.
    if (alarme) p.Voies.SousVerrou(k, [&](TVoie& v) { v.HeureMouvement = maintenant; });
  }
  EtatEvenements.TraitementEtatsPlan = 0;
}

// LitDispatchAl tells whether the event names a site. If it does, the address of that site selects
// the channels and every type handled is limited to one per second; otherwise the address is empty
// and the limits differ by type.
void DispatchAl(TLecteurPrincipale& fenetre, TAlarmesFenetre& a, std::uint32_t wParam,
                std::int32_t lParam) {
  std::int64_t* h = a.Horodatages;
  const std::int64_t t = fenetre.Modules().Evenements.Horloge();
  const TModeleSites& sites = fenetre.Proprietaires().Sites;
  const ParamsDispatchAl p = LitDispatchAl(wParam, lParam, sites.ModeMulti != 0);
  if (p.site >= 0) {
    // A site's event: its address is the one the channels of that site carry.
    if (p.site >= sites.NbSites || p.site >= kNbMaxSites) return;
    const std::string adresse = FieldText(sites.AdressesSites[p.site], 20);
    switch (p.type) {
      case 0:
        if (!MemeSeconde(h[kHDefaut], t)) EvenementDefaut(fenetre, lParam, adresse);
        return;
      case 1:
        if (!MemeSeconde(h[kHMouvementSite], t)) EvenementMouvement(fenetre, lParam, adresse);
        return;
      case 2:
        if (!MemeSeconde(h[kHObjet], t)) EvenementObjetSuspect(fenetre, lParam, adresse);
        return;
      case 3:
        if (!MemeSeconde(h[kHSensInterdit1], t))
          EvenementSensInterdit(fenetre, lParam, adresse, true);
        return;
      case 7:
        if (!MemeSeconde(h[kHEnregistrementSite], t))
          EvenementEnregistrement(fenetre, lParam, adresse);
        return;
      case 8:
        if (!MemeSeconde(h[kHAlarmeExterieure], t))
          EvenementAlarmeExterieure(fenetre, lParam, adresse);
        return;
      default:
        return;
    }
  }
  switch (p.type) {
    case 0:
      // Faults, motion and recording states of a single recorder are not limited: the stamp is
      // written without being tested, so several cameras can report within the same second.
      h[kHDefaut] = t;
      EvenementDefaut(fenetre, lParam, "");
      return;
    case 1:
      h[kHMouvement] = t;
      EvenementMouvement(fenetre, lParam, "");
      return;
    case 2:
      if (!MemeSeconde(h[kHObjet], t)) EvenementObjetSuspect(fenetre, lParam, "");
      return;
    case 3:
      if (!MemeSeconde(h[kHSensInterdit1], t)) EvenementSensInterdit(fenetre, lParam, "", true);
      return;
    case 4:
      // Type 4 renews the points without touching the alarm time. It has its own stamp, so a type
      // 3 and a type 4 arriving in the same second are both handled.
      if (!MemeSeconde(h[kHSensInterdit2], t)) EvenementSensInterdit(fenetre, lParam, "", false);
      return;
    case 7:
      h[kHEnregistrement] = t;
      EvenementEnregistrement(fenetre, lParam, "");
      return;
    case 8:
      if (!MemeSeconde(h[kHAlarmeExterieure], t)) EvenementAlarmeExterieure(fenetre, lParam, "");
      return;
    case 9:
      if (!MemeSeconde(h[kHBip], t)) ActionAlarme(fenetre, 9, 0);
      return;
    case 10:
      // Six seconds must separate two camera views, because each one stops all the channels and
      // rebuilds the mosaic.
      if (!TropTot(h[kHVueCamera], t, 6)) ActionAlarme(fenetre, 10, lParam);
      return;
    case 11:
    case 12:
      // Types 11 and 12 share one stamp and one action, so a map asked for by either blocks both
      // for six seconds.
      if (!TropTot(h[kHPlan], t, 6)) ActionAlarme(fenetre, 11, lParam);
      return;
    case 13:
      if (!MemeSeconde(h[kHEtatEntree], t)) EvenementEtatEntree(fenetre, wParam, lParam);
      return;
    case 14:
      if (!MemeSeconde(h[kHSon], t)) ActionAlarme(fenetre, 14, 0);
      return;
    case 15:
      if (!MemeSeconde(h[kHConsigne], t)) ActionAlarme(fenetre, 15, 0);
      return;
    default:
      return;  // 5, 6 and 16..999 carry nothing for the viewer
  }
}

}  // namespace

// True means that the message is one of the viewer's, even when it had no effect here, for example
// because of the mode or the time limit; false leaves it to the caller.
bool TraiteMessageFenetrePrincipale(TLecteurPrincipale& fenetre, std::uint32_t msg,
                                    std::uint32_t wParam, std::int32_t lParam) {
  // Id 0 is what an unregistered name leaves: it is no message of the viewer's.
  if (msg == 0) return false;
  const TProprietaires& proprietaires = fenetre.Proprietaires();
  TModeleSites& sites = proprietaires.Sites;
  TAlarmesFenetre* a = AlarmesFenetre(fenetre);
  if (msg == IdsMessages.OrvaleKp9WM_ARRET_URGENT) {
    fenetre.Modules().TermineProcessus(0);
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_ARRET_DEMANDE) {
    // The recorder's own machine stops with its recorder, not on this request.
    if (Modes.MonitoringLocal == 0) {
      // Set before Close so that an OrvaleKp9WM_FIN_DE_VISU arriving meanwhile finds the flag and
      // does not close the window a second time.
      Etat.FermetureEnCours = 1;
      fenetre.Close();
    }
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_RELOAD) {
    // Each new message restarts the single-shot timer, so a burst of them ends in one notice,
    // shown after the last.
    if (Modes.MonitoringLocal == 0 && a != nullptr)
      a->TimerDisplay.start(proprietaires.Delais.DelaisEvenements.Display);
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_INFO_ENREG) {
    const ParamsInfoEnreg p = LitInfoEnreg(wParam, lParam);
    if (!p.valide) return true;
    bool trouve = false;
    for (int i = 0; i < sites.NbCamerasSites && i < kNbMaxCamerasSites; ++i) {
      if (sites.CamerasSites[i].IdCamera != p.idCamera) continue;
      // There is no break: with several sites the same id can appear more than once in the table,
      // and each such entry takes the rate.
      sites.CamerasSites[i].CadenceEnregistrement = p.cadence;
      trouve = true;
    }
    if (trouve) fenetre.Modules().Evenements.AfficheStatistiques(fenetre);
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_DISPATCH_AL) {
    if (sites.ModeZones == 0 && a != nullptr) DispatchAl(fenetre, *a, wParam, lParam);
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_FIN_DE_VISU) {
    if (Etat.FermetureEnCours == 0) {
      Etat.FermetureEnCours = 1;
      fenetre.Close();
    }
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_INFO_ALARME) {
    const std::int64_t maintenant = fenetre.Modules().Evenements.Horloge();
    // The null test must come first, as the stamps belong to that object. The limit is two seconds
    // for all cameras together: after an alarm at 100, one at 101 is dropped and one at 102 is
    // handled.
    if (a != nullptr && !TropTot(a->Horodatages[kHInfoAlarme], maintenant, 2) &&
        sites.ModeZones == 0) {
      const ParamsInfoAlarme p = LitInfoAlarme(wParam, lParam);
      MajPlanInfoAlarme(proprietaires, p.idCamera, p.alarme, static_cast<std::int32_t>(maintenant));
    }
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE) {
    if (a == nullptr ||
        TropTot(a->Horodatages[kHLacheVignette], fenetre.Modules().Evenements.Horloge(), 2))
      return true;
    // Read before the drop, because DeposeVignette can reset the pending choices to -1 and the
    // tree node to select could no longer be known.
    const bool plan = proprietaires.JeuTuiles.SelectionPlan != -1;
    const bool camera = proprietaires.JeuTuiles.SelectionCamera != -1;
    const PointEcran point = LitLacheVignette(wParam, lParam);
    DeposeVignette(fenetre, point.x, point.y);
    if (sites.ModeZones == 0) {
      QTreeWidgetItem* noeud = nullptr;
      // A map takes precedence; the camera node is used only when there was no map or its node was
      // not found.
      if (plan) noeud = NoeudPlansArbre(fenetre);
      if (noeud == nullptr && camera) noeud = NoeudCamerasArbre(fenetre);
      fenetre.ChoisitNoeud(noeud);
    }
    return true;
  }
  return false;
}

// ---- Alarm list and indicators -----------------------------------------------------------

void MajListeAlarmes(TLecteurPrincipale& fenetre) {
  TVueAlarmes& liste = fenetre;
  // The list is rebuilt from nothing on each call: the marks in the channels are the only source,
  // so a handler changes a mark first and calls this afterwards.
  liste.VideAlarmes();
  auto ajoute = [&](const char* modele, const std::string& nom) {
    liste.AjouteAlarme(Format(modele, nom.c_str()));
  };
  TJeuVoies& voies = fenetre.Proprietaires().Voies;
  for (int t = 0; t < NbTuilesCourantes(fenetre.Proprietaires().Sites); ++t) {
    // Only the fields the list needs are copied under the lock; the window is updated from the
    // copy once the lock is released, so drawing does not hold up the channel's threads.
    TVoie copie{};
    bool lue = false;
    voies.SousVerrou(t, [&](TVoie& v) {
      copie.Defaut = v.Defaut;
      copie.CompteurMouvement = v.CompteurMouvement;
      copie.CompteurObjet = v.CompteurObjet;
      copie.CompteurSensInterdit = v.CompteurSensInterdit;
      copie.AlarmeExterne = v.AlarmeExterne;
      CopieTexte(copie.NomCamera, FieldText(v.NomCamera, 20));
      lue = true;
    });
    // Still false when the channel could not be locked and the function did not run; the tile then
    // keeps its present indicator.
    if (!lue) continue;
    const std::string nom = copie.NomCamera;
    // 0 shows no indicator, 1 stands for an object or a wrong way, 2 for motion or an outside
    // alarm. The last test that holds wins: motion with an object gives 1, an object with an
    // outside alarm gives 2. A fault hides the other marks and leaves 0.
    int niveau = 0;
    if (copie.Defaut != 0) {
      // The text is split because a hexadecimal escape takes all the hexadecimal digits that
      // follow: joined, the "fa" of "faut" would be read as part of the character code.
      ajoute(
          "Cam\xE9ra %.20s : en d\xE9"
          "faut",
          nom);
    } else {
      if (copie.CompteurMouvement > 0) {
        ajoute("Cam\xE9ra %.20s : mouvements d\xE9tect\xE9s", nom);
        niveau = 2;
      }
      if (copie.CompteurObjet > 0) {
        ajoute("Cam\xE9ra %.20s : objet suspect d\xE9tect\xE9", nom);
        niveau = 1;
      }
      if (copie.CompteurSensInterdit > 0) {
        ajoute("Cam\xE9ra %.20s : sens interdit d\xE9tect\xE9", nom);
        niveau = 1;
      }
      if (copie.AlarmeExterne != 0) {
        ajoute("Cam\xE9ra %.20s : alarme ext\xE9rieure", nom);
        niveau = 2;
      }
    }
    IndicateurAlarmeTuile(fenetre, t, niveau);
  }
}

void IndicateurAlarmeTuile(TLecteurPrincipale& fenetre, int tuile, int niveau) {
  const TProprietaires& p = fenetre.Proprietaires();
  if (tuile < 0 || tuile >= NbTuilesCourantes(p.Sites)) return;
  std::int32_t emplacement = -1;
  if (!p.Voies.SousVerrou(tuile, [&](TVoie& v) { emplacement = v.EmplacementAffichage; })) return;
  // -1 means that the tile has no place on the display, so there is no title or icon to update.
  if (emplacement == -1) return;
  // The normal colour is put back first and the alarm colour is set again below for levels 1 and
  // 2, so level 0 is enough to clear a past alarm.
  fenetre.CouleurTitre(tuile, LookCommun.LookCouleurTitre);
  fenetre.MontreElement(tuile, TElementTuile::Alarme, niveau == 2);
  fenetre.MontreElement(tuile, TElementTuile::NoAlarme, niveau == 1);
  if (niveau == 1 || niveau == 2) fenetre.CouleurTitre(tuile, LookViewer.LookCouleurAlarme);
}

void AfficheVueAlarmes(TLecteurPrincipale& fenetre) {
  TVueBoutons& boutons = fenetre;
  boutons.MarqueBouton(TBoutonVue::Alarme, true);
  if (Modes.LectureLocale != 0) boutons.MarqueBouton(TBoutonVue::EtatCam, false);
  boutons.MarqueBouton(TBoutonVue::Historique, false);
  boutons.MarqueBouton(TBoutonVue::Affichage, false);
  fenetre.MontreAlarmes();
  MajListeAlarmes(fenetre);
}

void BoutonAlarmeClick(TLecteurPrincipale& fenetre) {
  EtatStatistiques.StatistiquesVisibles = 0;
  fenetre.ReduitPanneauAlarmes(true);
  AfficheVueAlarmes(fenetre);
}

// ---- The window's part -------------------------------------------------------------------

TAlarmesFenetre::TAlarmesFenetre(TLecteurPrincipale& fenetre)
    : QObject(&fenetre), fenetre_(fenetre) {
  // AlarmesFenetre finds this object by this exact name among the window's direct children;
  // changing it in one place only would make the window appear to have no alarm part.
  setObjectName("AlarmesFenetre");
  TimerBipSonore.setObjectName("TimerBipSonore");
  TimerBipSonore.setInterval(fenetre.Proprietaires().Delais.DelaisEvenements.BipSonore);
  connect(&TimerBipSonore, &QTimer::timeout, this, [this] { TimerBipSonoreTimer(); });
  TimerDisplay.setObjectName("TimerDisplay");
  TimerDisplay.setSingleShot(true);
  connect(&TimerDisplay, &QTimer::timeout, this, [this] { TimerDisplayTimer(); });
  TimerPCPlan.setObjectName("TimerPCPlan");
  TimerPCPlan.setSingleShot(true);
  connect(&TimerPCPlan, &QTimer::timeout, this, [this] { TimerPCPlanTimer(); });
  TimerSon.setObjectName("TimerSon");
  connect(&TimerSon, &QTimer::timeout, this, [this] {
    if (plat::audio::ReleaseSoundFileWhenDone()) TimerSon.stop();
  });

  // "Acquitter" lies above the alarm list, shown while the alarm beeps.
  BoutonAcquitter = new TQSBouton;
  BoutonAcquitter->setObjectName("BoutonAcquitter");
  BoutonAcquitter->SetCaption("Acquitter");
  BoutonAcquitter->setFixedHeight(22);
  BoutonAcquitter->SetColorFrom(0x000080);
  BoutonAcquitter->SetColorTo(0x0000FF);
  BoutonAcquitter->SetFontColor(0xFFFFFF);
  BoutonAcquitter->OnClick = [this](QWidget*) { BoutonAcquitterClick(); };
  fenetre.PlaceAuDessusDesAlarmes(BoutonAcquitter);
  BoutonAcquitter->hide();
  fenetre.QuandClic(TBoutonVue::Alarme, [&fenetre] { BoutonAlarmeClick(fenetre); });
}

TAlarmesFenetre::~TAlarmesFenetre() {
  plat::audio::StopSoundFile();
  // Compared first, so that destroying an older window does not forget a newer one that was
  // installed after it.
  if (FenetreCourante == &fenetre_) FenetreCourante = nullptr;
}

// The beeps go on at each interval until BoutonAcquitterClick stops the timer.
void TAlarmesFenetre::TimerBipSonoreTimer() {
  ++EtatEvenements.CompteurBips;
  dlg::Beep();
}

void TAlarmesFenetre::BoutonAcquitterClick() {
  EcritHistorique("Acquittement d'alarme", 'V',
                  NomUtilisateur(fenetre_.Proprietaires().Sites).c_str(), 0, "", "");
  TimerBipSonore.stop();
  BoutonAcquitter->hide();
}

void TAlarmesFenetre::TimerDisplayTimer() {
  TimerDisplay.stop();
  dlg::ShowMessage(
      "La base de donn\xE9"
      "es a \xE9t\xE9 modifi\xE9"
      "e, vous devez arr\xEAter et red\xE9marrer",
      kCaption, dlg::MB_OK);
}

// The delay since ActionAlarme cleared the live flags has given the threads time to leave; the map
// is then found by the name kept there.
void TAlarmesFenetre::TimerPCPlanTimer() {
  TimerPCPlan.stop();
  fenetre_.Modules().Evenements.AffichePlanPosteCentral(
      fenetre_, FieldText(EtatEvenements.PlanPosteCentral, 20));
}

// Null until InstalleEvenementsFenetre has run for that window, so callers must test the result.
TAlarmesFenetre* AlarmesFenetre(TLecteurPrincipale& fenetre) {
  return fenetre.findChild<TAlarmesFenetre*>("AlarmesFenetre", Qt::FindDirectChildrenOnly);
}

// May be called again for the same window: the alarm part is created only once. It has the window
// as its parent, which deletes it. The last window installed becomes the one that
// FenetreEvenements returns.
void InstalleEvenementsFenetre(TLecteurPrincipale& fenetre) {
  if (AlarmesFenetre(fenetre) == nullptr) new TAlarmesFenetre(fenetre);
  InstalleArbreFenetre(fenetre);
  FenetreCourante = &fenetre;
}

TLecteurPrincipale* FenetreEvenements() {
  return FenetreCourante;
}

void AfficheVueAlarmesFenetre() {
  if (TLecteurPrincipale* f = FenetreEvenements()) AfficheVueAlarmes(*f);
}

// Only registers how to create the two windows. The channels and the delays are captured by
// reference, so they must still exist when the thumbnail window is created.
void InstalleEvenementsViewer(const TProprietaires& proprietaires) {
  EnregistreCreateurFenetre(TFenetreDemarrage::Vignette,
                            [&voies = proprietaires.Voies, &delais = proprietaires.Delais] {
                              CreeVignette(voies, delais);
                            });
  EnregistreCreateurFenetre(TFenetreDemarrage::Consigne, CreeConsigne);
}
