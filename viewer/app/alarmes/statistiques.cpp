/*
 * Fills the statistics list with measured display rates or reported recording rates, and paints
 * fault pictures on live tiles that have no picture to show. The buttons choose the kind of rates,
 * show the panel and then refill the list, in that order, because the refill does nothing while
 * the list is hidden. Display rates come from a picture count and a start time held in each
 * channel. A channel is used only when Verrou returns 0 and is then given back with Libere; if the
 * lock is refused, the tile is passed over.
 */
#include "viewer/app/alarmes/statistiques.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/app/vues/vue_alarmes.h"
#include "viewer/app/vues/vue_boutons.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"

using plat::text::Format;

TEtatStatistiques EtatStatistiques;
static const TInscriptionEtat InscriptionEtatStatistiques{EtatStatistiques};

namespace {

// A steady clock does not follow changes of the system time, so measured durations cannot jump
// when the clock is set.
const auto kDebutProcessus = std::chrono::steady_clock::now();

// A name that fills its whole field has no terminating zero; strnlen stops at the field's size.
std::string Nom(const char* champ, std::size_t taille) {
  return std::string(champ, strnlen(champ, taille));
}

// Skin pictures are read once: the fault pictures are painted again four times a second.
const QImage* ImageSkin(const std::string& fichier) {
  static std::map<std::string, QImage> images;
  const std::string chemin =
      plat::paths::Local(Format("%.200s\\Skins\\%s", Dossiers.RepExe.c_str(), fichier.c_str()));
  // The file is looked for at each call, so a picture removed from the folder is no longer used,
  // while one replaced under the same name keeps its cached content. A file that does not load is
  // not cached and is tried again next time.
  if (!plat::paths::FileExists(chemin)) return nullptr;
  auto it = images.find(chemin);
  if (it == images.end()) {
    QImage image;
    if (!image.load(QString::fromStdString(chemin))) return nullptr;
    it = images.emplace(chemin, std::move(image)).first;
  }
  // The pointer stays valid across later calls: entries are never erased, and a std::map does not
  // move its elements when it grows.
  return &it->second;
}

void MontreStatistiques(TVueBoutons& boutons, TVueAlarmes& alarmes, bool affichage) {
  boutons.MarqueBouton(TBoutonVue::Alarme, false);
  boutons.MarqueBouton(TBoutonVue::Historique, false);
  if (Modes.LectureLocale != 0) boutons.MarqueBouton(TBoutonVue::EtatCam, !affichage);
  boutons.MarqueBouton(TBoutonVue::Affichage, affichage);
  alarmes.MontreStatistiques();
  EtatStatistiques.StatistiquesVisibles = 1;
}

}  // namespace

std::int32_t HorlogeProcessusMs() {
  return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - kDebutProcessus)
                                       .count());
}

void MontreStatistiquesEnregistrement(TLecteurPrincipale& f) {
  MontreStatistiques(f, f, false);
}

void MontreStatistiquesAffichage(TLecteurPrincipale& f) {
  MontreStatistiques(f, f, true);
}

void AfficheStatistiques(TLecteurPrincipale& f) {
  TJeuVoies& voies = f.Proprietaires().Voies;
  const TModeleSites& sites = f.Proprietaires().Sites;
  TVueAlarmes& vue = f;
  if (Etat.PleinEcran != 0 || !vue.StatistiquesMontrees()) return;
  std::vector<std::string> lignes;
  if (EtatStatistiques.StatistiquesAffichage != 0) {
    const std::int32_t maintenant = HorlogeProcessusMs();
    std::uint32_t total = 0;
    for (int t = 0; t < sites.NbTuiles && t < kNbTuilesMax; ++t) {
      if (voies.Verrou(t) != 0) continue;
      TVoie& v = voies[t];
      const std::string nom = Nom(v.NomCamera, sizeof v.NomCamera);
      // The strict comparison keeps the duration above zero for the division below. Just after a
      // press of the button, a start of 5000 with the clock still at 5000 gives no line for that
      // tile.
      if (!nom.empty() && v.DebutMesure < maintenant) {
        const std::uint32_t images = static_cast<std::uint32_t>(
            std::atomic_ref<std::int32_t>(v.NbImagesMesure).load(std::memory_order_relaxed));
        const std::uint32_t duree = static_cast<std::uint32_t>(maintenant - v.DebutMesure);
        // Pictures per second in whole numbers: 75 pictures in 3000 ms give (75000 + 500) / 3000 =
        // 25. The total adds these whole rates, so it agrees with the lines shown.
        const std::uint32_t cadence = (images * 1000u + 500u) / duree;
        v.ImagesParSeconde = static_cast<std::int32_t>(cadence);
        total += cadence;
        lignes.push_back(Format("%.20s : %d img/s", nom.c_str(), static_cast<int>(cadence)));
      }
      voies.Libere(t);
    }
    lignes.emplace_back();
    lignes.push_back(Format("TOTAL : %d img/s", static_cast<int>(total)));
    vue.EcritStatistiques(lignes, false);
    return;
  }
  std::int32_t total = 0;
  for (int i = 0; i < sites.NbCamerasSites && i < kNbMaxCamerasSites; ++i) {
    const TCameraSite& c = sites.CamerasSites[i];
    // A camera without a reported rate gets no line and adds nothing to the total.
    if (c.CadenceEnregistrement <= 0) continue;
    total += c.CadenceEnregistrement;
    lignes.push_back(Format("%.20s : enreg %d img/s", Nom(c.Nom, sizeof c.Nom).c_str(),
                            c.CadenceEnregistrement));
  }
  lignes.emplace_back();
  lignes.push_back(Format("TOTAL : %d img/s", total));
  vue.EcritStatistiques(lignes, true);
}

void BoutonEtatCamClick(TLecteurPrincipale& f) {
  EtatStatistiques.StatistiquesAffichage = 0;
  MontreStatistiquesEnregistrement(f);
  AfficheStatistiques(f);
}

void BoutonAffichageClick(TLecteurPrincipale& f) {
  f.ReduitPanneauAlarmes(true);
  TJeuVoies& voies = f.Proprietaires().Voies;
  const TModeleSites& sites = f.Proprietaires().Sites;
  const std::int32_t maintenant = HorlogeProcessusMs();
  // All tiles restart from the same instant with a count of zero, so their rates cover the same
  // period.
  for (int t = 0; t < sites.NbTuiles && t < kNbTuilesMax; ++t) {
    if (voies.Verrou(t) != 0) continue;
    voies[t].DebutMesure = maintenant;
    std::atomic_ref<std::int32_t>(voies[t].NbImagesMesure).store(0, std::memory_order_relaxed);
    voies[t].ImagesParSeconde = 0;
    voies.Libere(t);
  }
  EtatStatistiques.StatistiquesAffichage = 1;
  MontreStatistiquesAffichage(f);
  AfficheStatistiques(f);
}

void BoutonEtatCamDblClick(TLecteurPrincipale& f) {
  if (Etat.ModeLive == 0 || !f.BarreBoutonsVisible()) return;
  f.ReduitPanneauAlarmes(!f.PanneauAlarmesReduit());
}

void PeintImagesDefaut(TJeuVoies& voies, const TModeleSites& sites) {
  if (Etat.ModeLive == 0) return;
  for (int i = 0; i < sites.NbTuiles && i < kNbTuilesMax; ++i) {
    TImageTuile* image = ImageTuile(i);
    if (image == nullptr) continue;
    bool defaut = false, enPanne = false;
    if (voies.Verrou(i) != 0) continue;
    const TVoie& v = voies[i];
    defaut = v.Defaut != 0;
    enPanne = (v.Defaut != 0 || v.PasDeSignal != 0) && v.DirectActif != 0 && v.VoieEnregistreur >= 0;
    // The lock is held only while the flags are copied. It is released before the calls below,
    // which are handed the channels themselves, and taken again to change the picture.
    voies.Libere(i);
    if (!enPanne) continue;
    AfficheLogoTuile(voies, i);
    // A camera fault comes before a missing signal. With Defaut at 0 and PasDeSignal at 1, the
    // choice depends on whether the camera is already shown.
    const char* fichier =
        defaut ? "defaut.jpg"
               : (CameraDejaAffichee(voies, i) ? "dejaconnect.jpg" : "noconnect.jpg");
    const QImage* picture = ImageSkin(fichier);
    // A lock that cannot be taken skips the tile for this pass.
    if (voies.Verrou(i) != 0) continue;
    if (picture != nullptr) {
      image->ChargeImage(*picture);
    } else {
      // Without the skin file the words are drawn over the tile's present picture, or over a new
      // 160 by 120 image when it has none.
      QImage marquee = image->Picture();
      if (marquee.isNull()) marquee = QImage(160, 120, QImage::Format_RGB32);
      marquee = marquee.convertToFormat(QImage::Format_RGB32);
      {
        // The inner block ends the painter before the image is handed to the tile.
        QPainter p(&marquee);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(Qt::white);
        p.setPen(QColor(255, 0, 0));
        const QFontMetrics m(p.font());
        // drawText takes the baseline, so adding the ascent puts the top of the text 10 pixels
        // down.
        p.drawText(10, 10 + m.ascent(), QStringLiteral("DEFAUT CAMERA"));
      }
      image->ChargeImage(marquee);
    }
    voies.Libere(i);
  }
}

void TimerHorlogeTimer(TLecteurPrincipale& fenetre) {
  if (fenetre.Modules().ComparaisonOuverte()) return;
  PeintImagesDefaut(fenetre.Proprietaires().Voies, fenetre.Proprietaires().Sites);
}
