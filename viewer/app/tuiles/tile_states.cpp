/*
 * Keeps what the mosaic's tiles show in step with their channels: icons, alarm marks, title bars
 * and the picture shown when no live image is there. Functions copy what they need from a channel
 * under its lock, then drive the window through the views it implements, so a missing window or
 * view turns that part into a no-op. The clean-up pass ties them together: it picks the tiles to
 * reset, gives them their default picture, and refreshes titles, alarm marks and icons once the
 * channel fields have changed. It runs from a one-shot timer through the window's sequences, as
 * does the late placing of the pictures.
 */
#include "viewer/app/tuiles/tile_states.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "viewer/app/etat/etat_lecteur.h"
#include "viewer/app/vues/vue_alarmes.h"
#include "viewer/app/vues/vue_options.h"
#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/tile_picture.h"

using plat::paths::Local;
using plat::text::Format;

namespace {

// A view of the window the mosaic is bound to (the main window gives them all); null when
// the mosaic is unbound or its window does not give that view.
template <class Vue>
Vue* VueMosaique() {
  // This is a cross-cast from the window's QWidget base to a view interface, resolved at run time
  // from the window's real class; a null window gives null as well.
  return dynamic_cast<Vue*>(FenetreMosaique());
}

TImageTuile* ImageDe(int t) {
  TVueTuiles* tuiles = VueMosaique<TVueTuiles>();
  return tuiles != nullptr ? tuiles->ImageDeTuile(t) : nullptr;
}

void VideListeAlarmes() {
  if (TVueAlarmes* alarmes = VueMosaique<TVueAlarmes>()) alarmes->VideAlarmes();
}

// A one-shot timer owned by the window the mosaic is bound to (made again for a new window).
// Its tick is the one the last start gave.
class TimerTuiles {
 public:
  // With no window bound the request is dropped: the earlier tick stays in place and nothing is
  // queued for later.
  void Demarre(int ms, std::function<void()> tick) {
    QWidget* fenetre = FenetreMosaique();
    if (fenetre == nullptr) return;
    tick_ = std::move(tick);
    // The pointer becomes null by itself when the window deletes its child timer; the parent test
    // covers the other case, a mosaic bound to a different window while the old one still exists.
    if (timer_.isNull() || timer_->parent() != fenetre) {
      timer_ = new QTimer(fenetre);
      timer_->setSingleShot(true);
      // A copy runs: the tick may start this timer again, which replaces tick_.
      QObject::connect(timer_, &QTimer::timeout, fenetre, [this] {
        const std::function<void()> tick = tick_;
        tick();
      });
    }
    // Starting a timer that is already running restarts its wait, so several requests in quick
    // succession end in one tick, the last one given.
    timer_->start(ms > 0 ? ms : 0);
  }

 private:
  QPointer<QTimer> timer_;
  std::function<void()> tick_;
};
// Two separate timers, so that asking for a clean-up does not cancel a pending placing of the
// pictures, or the reverse.
TimerTuiles TimerNettoie;
TimerTuiles TimerInitTaille;

// The 54-byte header of a 24-bit bottom-up picture with unpadded rows.
void EnteteBmp(std::uint8_t* e, std::int32_t hauteur, std::int32_t largeur) {
  // Writes v in little-endian order, as the BMP format wants, whatever the machine: 57654 (0xE136)
  // becomes 36 E1 00 00.
  auto u32 = [&](int o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) e[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::memset(e, 0, 54);
  // BMP rows must fill a multiple of 4 bytes, so leaving out the padding is right only for widths
  // that already do: 160 pixels give 480 bytes a row, and 120 rows give 57600.
  const std::uint32_t taille = static_cast<std::uint32_t>(largeur) * hauteur * 3;
  e[0] = 'B';
  e[1] = 'M';
  u32(2, 54 + taille);
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(largeur));
  // A positive height is what marks the rows as stored bottom-up.
  u32(22, static_cast<std::uint32_t>(hauteur));
  e[26] = 1;
  e[28] = 24;
  u32(34, taille);
  // Horizontal and vertical resolution in pixels per metre; 2835 is about 72 dots per inch.
  u32(38, 2835);
  u32(42, 2835);
}

}  // namespace

void EffaceAlarmesTuiles() {
  VideListeAlarmes();
  TVueTuiles* tuiles = VueMosaique<TVueTuiles>();
  if (tuiles == nullptr) return;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    tuiles->MontreElement(t, TElementTuile::Alarme, false);
    tuiles->MontreElement(t, TElementTuile::NoAlarme, false);
    tuiles->CouleurTitre(t, LookCommun.LookCouleurTitre);
  }
}

void MajIconesTuiles(TJeuVoies& voies, TTuiles& tuiles) {
  VideListeAlarmes();
  TVueTuiles* vue = VueMosaique<TVueTuiles>();
  const bool live = Etat.ModeLive != 0;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    bool son = false, sonDisponible = false, ptz = false;
    const char* incrustation = nullptr;
    voies.SousVerrou(t, [&](TVoie& v) {
      // Sound cannot stay active on a channel that has none available; with this, the sound and
      // no-sound icons below exclude each other.
      v.SonActif = v.SonDisponible != 0 && v.SonActif != 0 ? 1 : 0;
      son = v.SonActif != 0;
      sonDisponible = v.SonDisponible != 0;
      ptz = v.PtzAutorise != 0;
      // An empty tile shows no label, whatever overlay data its channel keeps from the camera
      // it held (the display threads follow the same rule).
      const bool camera = v.IdCamera != -1 && v.NomCamera[0] != '\0';
      if (camera) {
        // The first kind present wins, so a channel with two OMC entries and five measures is
        // labelled OMC. The label points to a literal and stays valid after the lock is released.
        if (v.BlocLEO.Nb >= 1) {
          incrustation = "LEO";
        } else if (v.NbOMC >= 1) {
          incrustation = "OMC";
        } else if (v.BlocAXC.Nb >= 1) {
          incrustation = "AXC";
        } else if (v.NbMesures >= 1) {
          incrustation = "MES";
        }
      }
    });
    // Tested after the locked step, so the sound flag is corrected even when no window is bound.
    if (vue == nullptr) continue;
    vue->MontreElement(t, TElementTuile::Rec, false);
    vue->MontreElement(t, TElementTuile::NoRec, live);
    vue->MontreElement(t, TElementTuile::Photo, live);
    vue->MontreElement(t, TElementTuile::Son, son);
    vue->MontreElement(t, TElementTuile::NoSon, sonDisponible && !son);
    vue->MontreElement(t, TElementTuile::Ptz, ptz);
    if (incrustation != nullptr) vue->LibelleIncrustation(t, incrustation);
    vue->MontreElement(t, TElementTuile::Incrustation, incrustation != nullptr);
  }
  // The display threads give the live state of their tiles' icons again.
  InvalideIconesAffichage(tuiles, voies);
}

void AfficheLogoTuile(TJeuVoies& voies, int t) {
  if (EtatIncrustations.ModeDirectX != 0 || t < 0 || t >= kNbTuilesMax) return;
  TImageTuile* image = ImageDe(t);
  if (image == nullptr) return;
  if (EtatIncrustations.IncrustMES != 0) {
    if (const TModulesMosaique* m = ModulesMosaique()) m->MasqueFenetresMesures(t);
  }
  const std::string chemin = CheminImageDefautTuile();
  QImage picture;
  // The file is read before the lock is taken, so a slow disk does not hold up the channel's other
  // users; a file that is missing or unreadable leads to the black picture below.
  if (plat::paths::FileExists(chemin) && picture.load(QString::fromStdString(chemin))) {
    voies.SousVerrou(t, [&](TVoie&) { image->ChargeImage(picture); });
    return;
  }
  voies.SousVerrou(t, [&](TVoie& v) {
    constexpr std::int32_t h = 120, w = 160;
    constexpr std::int32_t longueur = 54 + w * h * 3;
    // The picture is built in place, so the buffer must hold at least 54 + 57600 = 57654 bytes; a
    // channel without a buffer keeps what its tile shows.
    if (v.TamponImage == nullptr) return;
    EnteteBmp(v.TamponImage, h, w);
    std::memset(v.TamponImage + 54, 0, static_cast<std::size_t>(w) * h * 3);
    v.LongueurImageDirect = longueur;
    image->ChargeBmp(v.TamponImage, longueur);
  });
}

// Two empty tiles would compare as equal, so the caller must first check that the tile is bound,
// as AfficheImageConnexion does. With the same camera on tiles 0 and 3, tile 3 gives true and tile
// 0 false.
bool CameraDejaAffichee(TJeuVoies& voies, int t) {
  if (Etat.ModeADSL == 0 || Etat.ModeLive == 0 || t <= 0 || t >= kNbTuilesMax) return false;
  // Copies let this channel's lock go before the lower tiles' locks are taken, so two channel
  // locks are not held together here.
  std::string hote, nom;
  if (!voies.SousVerrou(t, [&](TVoie& v) {
        hote.assign(v.Hote, strnlen(v.Hote, 20));
        nom.assign(v.NomCamera, strnlen(v.NomCamera, 20));
      })) {
    return false;
  }
  for (int j = 0; j < t; ++j) {
    bool meme = false;
    voies.SousVerrou(j, [&](TVoie& v) {
      meme = hote == std::string(v.Hote, strnlen(v.Hote, 20)) &&
             nom == std::string(v.NomCamera, strnlen(v.NomCamera, 20));
    });
    if (meme) return true;
  }
  return false;
}

void AfficheImageConnexion(TJeuVoies& voies, const TModeleSites& sites, int t) {
  if (EtatIncrustations.ModeDirectX != 0 || t < 0 || t >= sites.NbTuiles) return;
  TImageTuile* image = ImageDe(t);
  if (image == nullptr) return;
  bool liee = false;
  voies.SousVerrou(t, [&](TVoie& v) { liee = v.Hote[0] != '\0' && v.NomCamera[0] != '\0'; });
  if (!liee) return;
  // Called outside any channel lock, because the comparison takes the locks itself.
  const char* fichier = CameraDejaAffichee(voies, t) ? "dejaconnect.jpg" : "noconnect.jpg";
  const std::string chemin = Local(Format("%.200s\\Skins\\%s", Dossiers.RepExe.c_str(), fichier));
  QImage picture;
  if (!plat::paths::FileExists(chemin) || !picture.load(QString::fromStdString(chemin))) return;
  voies.SousVerrou(t, [&](TVoie&) { image->ChargeImage(picture); });
}

void ReinitTuile(TJeuVoies& voies, const TModeleSites& sites, int t, bool effacePlan) {
  if (t < 0 || t >= sites.NbTuiles || t >= kNbTuilesMax) return;
  if (const TModulesMosaique* m = ModulesMosaique()) m->DetruitObjetsPlan(t);
  if (TVueTuiles* tuiles = VueMosaique<TVueTuiles>()) {
    const TVueOptions* options = VueMosaique<TVueOptions>();
    // Without an options view the title bars count as not hidden, so the title is shown.
    const bool masques = options != nullptr && options->Option(TOptionVue::MasquerBandeaux);
    tuiles->MontreElement(t, TElementTuile::Titre, !masques);
  }
  voies.SousVerrou(t, [&](TVoie& v) {
    v.CompteurMouvement = v.CompteurObjet = v.CompteurSensInterdit = 0;
    v.Defaut = v.Enregistrement = v.AlarmeExterne = 0;
    // With effacePlan false a map tile stays marked as one, although its map objects were
    // destroyed above.
    if (effacePlan) v.TuilePlan = 0;
  });
}

void DesactiveToutesVoies(TJeuVoies& voies) {
  PosteMessageFenetre(IdsMessages.OrvaleKp9WM_FERME_PTZ);
  // Channels and tiles are counted separately, hence two loops. Camera names are left in the
  // channels here; it is the clean-up pass that clears them in live mode.
  for (int v = 0; v < kNbVoies; ++v) {
    voies.SousVerrou(v, [](TVoie& voie) {
      voie.DirectActif = 0;
      voie.VoieEnregistreur = -1;
    });
  }
  for (int t = 0; t < kNbTuilesMax; ++t) AfficheLogoTuile(voies, t);
}

void NettoieTuiles(const TProprietaires& p) {
  TJeuVoies& voies = p.Voies;
  const TModeleSites& sites = p.Sites;
  const bool session = Etat.UtilisateurConnecte != 0 || sites.ConnexionAnonyme != 0;
  const bool live = Etat.ModeLive != 0;
  for (int i = 0; i < sites.NbTuiles && i < kNbTuilesMax; ++i) {
    bool garde = false, plan = false, charger = false;
    std::string chemin;
    voies.SousVerrou(i, [&](TVoie& v) {
      // Only a running channel in an open session, logged in or anonymous, is left alone; the
      // other tiles go on to the map and camera cases.
      garde = session && v.DirectActif != 0;
      plan = v.TuilePlan != 0;
      charger = v.ChargerPlan != 0;
      chemin.assign(v.CheminPlan, strnlen(v.CheminPlan, 200));
    });
    if (garde) continue;
    if (plan) {
      // A map whose picture is already loaded needs nothing more and must not fall through to the
      // reset, which would clear its map mark.
      if (!charger) continue;
      TImageTuile* image = ImageDe(i);
      // The load request stays set here, so a later pass can still serve it once the tile has an
      // image.
      if (image == nullptr) continue;
      voies.SousVerrou(i, [&](TVoie& v) {
        QImage picture;
        if (picture.load(QString::fromStdString(Local(chemin)))) image->ChargeImage(picture);
        // Cleared even when the picture could not be loaded, so a bad file is not tried again on
        // each pass.
        v.ChargerPlan = 0;
      });
      continue;
    }
    // A tile that nobody may watch loses its camera.
    bool camera = false;
    voies.SousVerrou(i, [&](TVoie& v) {
      // Read before the name is wiped below, since the playback test after the lock depends on it.
      camera = v.NomCamera[0] != '\0';
      if (live) {
        v.NomCamera[0] = v.Site[0] = '\0';
        v.BlocLEO.Nb = 0;
        v.BlocAXC.Nb = 0;
        v.NbMesures = v.NbOMC = 0;
        v.SonDisponible = 0;
      }
      v.PtzAutorise = 0;
    });
    // In playback a tile that holds a camera keeps the picture playback gave it (the still
    // picture of a moment chosen, the last picture played).
    if (!live && camera) continue;
    AfficheLogoTuile(voies, i);
    ReinitTuile(voies, sites, i, true);
  }
  // These come after the loop because titles and icons are drawn from the channel fields it has
  // just cleared.
  MajTitresTuiles();
  EffaceAlarmesTuiles();
  MajIconesTuiles(voies, p.JeuTuiles);
}

void DemarreNettoyageTuiles(const TProprietaires& proprietaires) {
  // Started by a sequence (a layout change), the clean-up waits for its end: in one of its
  // pauses the tiles are between two cameras.
  TimerNettoie.Demarre(proprietaires.Delais.DelaisTuiles.Nettoyage, [p = proprietaires] {
    plat::TSequences::Fenetre().Lance([p] { NettoieTuiles(p); });
  });
}

void DemarreInitTailleTuiles(int delaiMs) {
  TimerInitTaille.Demarre(delaiMs, [] {
    plat::TSequences::Fenetre().Lance([] {
      // Goes through the maximum number of tiles, not just those of the current layout.
      for (int t = 0; t < kNbTuilesMax; ++t) PlaceImageTuile(t);
    });
  });
}
