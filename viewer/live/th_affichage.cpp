#include "viewer/live/th_affichage.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/datetime/clock.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"

void InvalideIconesAffichage(TTuiles& tuiles, TJeuVoies& voies) {
  tuiles.GenerationIcones.fetch_add(1, std::memory_order_acq_rel);
  for (int v = 0; v < kNbTuilesMax; ++v) voies.Signale(v);
}

EnvironnementAffichage EnvironnementAffichageParDefaut() {
  EnvironnementAffichage e;
  e.ModeDirectX = EtatIncrustations.ModeDirectX != 0;
  return e;
}

int SeuilTuilesFluidite(int f) {
  switch (f) {
    case 1:
      return 1;
    case 2:
      return 4;
    case 3:
      return 9;
    case 4:
      return 16;
    default:
      return 32;
  }
}

int SeuilCadenceFluidite(int f) {
  switch (f) {
    case 1:
      return 12;
    case 2:
      return 16;
    case 3:
      return 18;
    case 4:
      return 28;
    default:
      return 32;
  }
}

namespace {

// The platform's colour values: blue in the high byte, red in the low one.
QColor Couleur(std::uint32_t valeur) {
  return QColor(valeur & 0xFF, (valeur >> 8) & 0xFF, (valeur >> 16) & 0xFF);
}

constexpr std::uint32_t kRouge = 0x0000FF, kVert = 0x00FF00, kBleu = 0xFF0000, kJaune = 0x00FFFF,
                        kNoir = 0;

void Carre(QPainter& p, int x, int y) {
  p.drawRect(QRect(QPoint(x - 10, y - 10), QPoint(x + 10, y + 10)));
}

std::uint16_t Lit16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

void DessineDetections(QImage& image, const TVoie& v) {
  if (image.isNull()) return;
  const int W = image.width(), H = image.height();
  QPainter p(&image);
  p.setBrush(Qt::NoBrush);
  // 1. Wrong-way points.
  if (v.SensInterditLargeurRef != 0 && v.SensInterditHauteurRef != 0 &&
      v.NbPointsSensInterdit > 0) {
    const int sx = W * 10 / v.SensInterditLargeurRef;
    const int sy = H * 10 / v.SensInterditHauteurRef;
    const std::uint32_t couleurs[4] = {kRouge, kVert, kBleu, kJaune};
    const int n = v.NbPointsSensInterdit > 10 ? 10 : v.NbPointsSensInterdit;
    for (int i = 0; i < n; ++i) {
      p.setPen(QPen(Couleur(i < 4 ? couleurs[i] : kNoir), 3));
      Carre(p, v.SensInterditX[i] * sx / 10, v.SensInterditY[i] * sy / 10);
    }
  }
  // 2. Door line, drawn also when its four values are 0.
  p.setPen(QPen(Couleur(kJaune), 3));
  p.drawLine(W * v.Portes[0] / 100, H * v.Portes[1] / 100, W * v.Portes[2] / 100,
             H * v.Portes[3] / 100);
  // 3. Suspicious objects.
  if (v.ObjetLargeurRef != 0 && v.ObjetHauteurRef != 0 && v.CompteurObjet > 0) {
    const int sx = W * 10 / v.ObjetLargeurRef;
    const int sy = H * 10 / v.ObjetHauteurRef;
    p.setPen(QPen(Couleur(kRouge), 3));
    const int n = v.CompteurObjet > 10 ? 10 : v.CompteurObjet;
    for (int i = 0; i < n; ++i) Carre(p, v.ObjetX[i] * sx / 10, v.ObjetY[i] * sy / 10);
  }
}

bool ExpireMarques(TVoie& v, std::int32_t maintenant, std::int32_t duree) {
  bool expire = false;
  if (v.CompteurMouvement > 0 && maintenant - v.HeureMouvement > duree) {
    v.CompteurMouvement = 0;
    expire = true;
  }
  if (v.AlarmeExterne != 0 && maintenant - v.HeureMouvement > duree) {
    v.AlarmeExterne = 0;
    expire = true;
  }
  if (v.CompteurObjet > 0 && maintenant - v.HeureObjet > duree) {
    v.CompteurObjet = 0;
    expire = true;
  }
  if (v.CompteurSensInterdit > 0 && maintenant - v.HeureSensInterdit > duree) {
    v.CompteurSensInterdit = 0;
    expire = true;
  }
  return expire;
}

Th_VisuAff::Th_VisuAff(bool suspendu, int voie, TJeuVoies& voies, const TTuiles& tuiles,
                       TModeleSites& sites, TModulesAffichage modules,
                       const DelaisAffichage& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      tuiles_(tuiles),
      sites_(sites),
      modules_(std::move(modules)),
      delais_(delais) {}

Th_VisuAff::~Th_VisuAff() {
  Terminate();
  voies_.Reveille(voie_);
  WaitFor();
}

bool Th_VisuAff::ArretDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

void Th_VisuAff::Execute() {
  env_ = modules_.Environnement();
  if (env_.SansAffichage || voie_ < 0 || voie_ >= kNbTuilesMax) return;
  if (SleepOrTerminated(delais_.Demarrage)) return;
  while (!Terminated()) {
    // Read before the look: a change made after it ends the wait below.
    const std::uint64_t vu = voies_.Compte(voie_);
    if (ArretDemande()) break;
    ++nbPasses_;
    bool encore = false;
    try {
      env_ = modules_.Environnement();
      if (env_.ModeDirectX) {
        PasseDirectX();
      } else {
        encore = Passe(env_);
      }
    } catch (...) {
      // A failed pass is dropped; the next one starts afresh.
    }
    if (encore) continue;
    // The icons follow the channel's changes (every record field they show moves its count;
    // the zoom window's showing, which changes the cursor, signals every channel). Only a
    // refresh held back by the icons' period, a playing tile on screen or a tile whose event
    // marks are to expire also looks again at the icons' own period (in both display modes:
    // the pictures of the accelerated display do not pass here). A live tile waiting for
    // its camera sleeps.
    voies_.Attend(voie_, vu, IconesPeriodiques() ? delais_.Icones : delais_.Repos,
                  [this] { return Terminated(); });
  }
}

bool Th_VisuAff::IconesPeriodiques() {
  if (iconesDues_) return true;
  if (voies_.Verrou(voie_) != 0) return true;
  const TVoie& v = voies_[voie_];
  const bool surEcran = v.EmplacementAffichage >= 0 && v.EmplacementAffichage < kNbTuilesMax;
  const bool marques = v.CompteurMouvement > 0 || v.AlarmeExterne != 0 || v.CompteurObjet > 0 ||
                       v.CompteurSensInterdit > 0;
  const bool periodique = surEcran && (v.LectureActive != 0 || marques);
  voies_.Libere(voie_);
  return periodique;
}

void Th_VisuAff::PasseDirectX() {
  bool actif = false;
  if (voies_.Verrou(voie_) == 0) {
    actif = voies_[voie_].DirectActif == 1;
    voies_.Libere(voie_);
  }
  if (actif) IconesSiDues();
}

void Th_VisuAff::Laisse() {
  ++nbLaissees_;
  if (voies_.Verrou(voie_) != 0) return;
  voies_[voie_].NouvelleImageDirect = 0;
  voies_.Libere(voie_);
}

void Th_VisuAff::IconesSiDues() {
  const std::int64_t maintenant = plat::dt::SteadyMs();
  // Within the period the refresh is owed: the thread looks again at the period's end.
  iconesDues_ = maintenant - dernieresIcones_ < delais_.Icones;
  if (iconesDues_) return;
  dernieresIcones_ = maintenant;
  if (LieTuileAffichage() == 0) MajIconesAffichage();
}

bool Th_VisuAff::Passe(const EnvironnementAffichage& env) {
  TVoie& v = voies_[voie_];
  // 1. (The double-stream flag is not looked at here.)
  std::uint8_t directActif = 0;
  if (voies_.Verrou(voie_) == 0) {
    codec_ = env.ModeADSL ? (env.EncodageMP4Adsl ? kCodecMpeg4 : kCodecMjpeg) : v.CodecDirect;
    directActif = v.DirectActif;
    voies_.Libere(voie_);
  }
  // 2.
  if (voie_ >= NbTuilesCourant()) return false;
  // 3. A live motion-JPEG tile is drawn by its decoding thread.
  if (directActif == 1 && codec_ == kCodecMjpeg) {
    IconesSiDues();
    return false;
  }
  // 4. The icons, at their own period.
  IconesSiDues();
  // 5.
  bool nouvelle = false, montrable = false, zoom = false;
  if (voies_.Verrou(voie_) != 0) return false;
  nouvelle = v.NouvelleImageDirect != 0;
  if (nouvelle) v.NouvelleImageLecture = 1;
  montrable = v.DirectActif != 0 || v.LectureActive != 0 || v.AfficheImageFixe != 0;
  voies_.Libere(voie_);
  // 6.
  if (!nouvelle || !montrable) {
    if (nouvelle) Laisse();
    if (voies_.Verrou(voie_) == 0) {
      zoom = !env.ModeLive && !env.ModeDirectX && (v.LectureActive == 0 || v.LecturePause == 1) &&
             env.ZoomVisible && env.DerniereSourisTuile == voie_ + 1;
      voies_.Libere(voie_);
    }
    // The zoom window redraws itself from the still tile picture.
    if (zoom) Synchronize([this] { modules_.AfficheZoomLive(); });
    return false;
  }
  // 7.
  if (voies_.Verrou(voie_) == 0) {
    v.AfficheImageFixe = 0;
    voies_.Libere(voie_);
  }
  if (LieTuileAffichage() != 0 || cible_.isNull()) {
    Laisse();
    return true;
  }
  // 8. A crowded layout leaves a picture out when the main thread has not yet taken the
  // previous one of this tile.
  if (NbTuilesCourant() >= SeuilTuilesFluidite(env.FluiditeMjpeg) && cible_->ImageEnAttente()) {
    Laisse();
    return true;
  }
  // 9. The producer does not write the picture while the flag is set: no lock needed.
  const std::uint8_t* image = v.ImageDirect;
  const std::int32_t longueur = v.LongueurImageDirect;
  if (image == nullptr || longueur < 54) {
    Laisse();
    return true;
  }
  const std::int64_t w = Lit16(image + 18), h = Lit16(image + 22);
  if (longueur != w * h * 3 + 54) {
    Laisse();
    return true;
  }
  // 10.
  if (!PrepareImage(image, longueur)) {
    Laisse();
    return true;
  }
  ++nbAffichees_;
  return true;
}

bool Th_VisuAff::PrepareImage(const std::uint8_t* image, std::int32_t longueur) {
  TImageTuile* tuile = cible_.data();
  if (tuile == nullptr) return false;
  std::int32_t sw = 0, sh = 0;
  if (!EnteteBmpValide(image, longueur, sw, sh)) return false;
  // The picture is made at the control's size, or at the camera's own size where it is seen
  // at that size: real-size display, the zoom window on this tile, a multi-view window, and a
  // control larger than the camera's picture (the control stretches it; a photo keeps the
  // camera's own size).
  std::int32_t th = 0, tw = 0;
  tuile->TailleAffichee(th, tw);
  const bool pleine = env_.TailleReelle ||
                      (env_.ZoomVisible && env_.DerniereSourisTuile == voie_ + 1) ||
                      modules_.PleineTaille(voie_);
  if (pleine || tw <= 0 || th <= 0 || tw >= sw || th >= sh) {
    tw = sw;
    th = sh;
  }
  QImage prete = tuile->PrendTampon(tw, th);
  if (prete.isNull() || !ConvertitBmpPourTuile(image, longueur, prete)) return false;
  if (env_.MontrerMouvements && voies_.Verrou(voie_) == 0) {
    DessineDetections(prete, voies_[voie_]);
    voies_.Libere(voie_);
  }
  derniereImage_ = prete.constBits();
  // The producer's buffer is free again.
  if (voies_.Verrou(voie_) == 0) {
    voies_[voie_].Defaut = 0;
    voies_[voie_].NouvelleImageDirect = 0;
    voies_.Libere(voie_);
  }
  if (tuile->DeposeImage(std::move(prete), sw, sh)) {
    // The main thread had not taken the previous one yet: its take-over is queued already.
    ++nbLaissees_;
    return true;
  }
  const int voie = voie_;
  const bool zoom = env_.ZoomVisible && env_.DerniereSourisTuile == voie_ + 1;
  QPointer<TImageTuile> garde(tuile);
  // The take-over may run after the thread is gone: it keeps its own copy of the redraws.
  plat::PostToMainThread([garde, voie, zoom, multiVues = modules_.AfficheMultiVues,
                          zoomLive = modules_.AfficheZoomLive] {
    if (garde.isNull() || !garde->PrendImageDeposee()) return;
    multiVues(voie);
    if (zoom) zoomLive();
  });
  return true;
}

int Th_VisuAff::LieTuileAffichage() {
  bool redirection = false;
  std::int32_t emplacement = -1;
  if (voies_.Verrou(voie_) == 0) {
    TVoie& v = voies_[voie_];
    if (v.ImageVersRecherche != 0 || v.AnalyseVersRecherche != 0) {
      redirection = env_.RechercheVisible && !env_.ModeLive;
    }
    v.ImageVersRecherche = 0;
    emplacement = v.EmplacementAffichage;
    voies_.Libere(voie_);
  } else {
    emplacement = std::atomic_ref<std::int32_t>(voies_[voie_].EmplacementAffichage).load();
  }
  if (redirection) {
    TImageTuile* cible = nullptr;
    Synchronize([&] { cible = modules_.CibleRecherche(); });
    if (cible != nullptr) {
      cible_ = cible;
      return 0;
    }
  }
  if (emplacement < 0 || emplacement > 15) return -1;
  TImageTuile* image = ImageTuile(emplacement);
  if (image != cible_.data()) {
    cible_ = image;
    rec_ = IconeTuile("Rec", emplacement);
    noRec_ = IconeTuile("NoRec", emplacement);
    panel_ = PanelTuile(emplacement);
    p_ = IconeTuile("P", emplacement);
    l_ = IconeTuile("L", emplacement);
    iconesValides_ = false;
  }
  return 0;
}

void Th_VisuAff::MajIconesAffichage() {
  bool expire = false;
  EtatIcones etat{};
  std::int32_t emplacement = -1;
  if (voies_.Verrou(voie_) != 0) return;
  TVoie& v = voies_[voie_];
  emplacement = v.EmplacementAffichage;
  if (emplacement != -1) {
    etat.enregistre =
        (v.Enregistrement != 0 || v.EnregistrementManuel != 0) && v.EnregistrementCoupe == 0;
    etat.ptz = v.PtzAutorise != 0;
    // The label goes with the camera: a tile emptied by a layout change keeps its channel's
    // overlay data until the next camera is bound, not its label.
    const bool camera = v.IdCamera != -1 && v.NomCamera[0] != '\0';
    etat.incrustation =
        camera && (v.BlocLEO.Nb > 0 || v.NbOMC > 0 || v.BlocAXC.Nb > 0 || v.NbMesures > 0);
    expire = ExpireMarques(v, static_cast<std::int32_t>(std::time(nullptr)), delais_.DureeAlarme);
  }
  voies_.Libere(voie_);
  if (emplacement == -1) return;
  const bool directX = env_.ModeDirectX, zoomVisible = env_.ZoomVisible;
  Qt::CursorShape forme = etat.ptz ? Qt::PointingHandCursor : Qt::ArrowCursor;
  if (!directX && zoomVisible) forme = Qt::CrossCursor;
  etat.curseur = static_cast<int>(forme);
  // The main thread is asked only when something is to change (the main window's own
  // refresh of every tile's icons makes them all be given again).
  const std::uint32_t generation = tuiles_.GenerationIcones.load(std::memory_order_acquire);
  if (!expire && iconesValides_ && etat == icones_ && generation == generationIcones_) return;
  icones_ = etat;
  iconesValides_ = true;
  generationIcones_ = generation;
  // The window actions run on the main thread.
  Synchronize([&] {
    if (noRec_) noRec_->setVisible(!etat.enregistre);
    if (rec_) rec_->setVisible(etat.enregistre);
    if (cible_ && cible_->cursor().shape() != forme) cible_->setCursor(forme);
    if (p_) p_->setVisible(etat.ptz);
    if (l_) l_->setVisible(etat.incrustation);
    if (expire) modules_.MajListeAlarmes();
  });
}
