#include "viewer/live/th_affichage.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <cstring>
#include <ctime>

#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"

Th_VisuAff* ThVisu[kNbTuilesMax] = {};
TModulesAffichage ModulesAffichage;
DelaisAffichage DelaisAffichageVisu;

EnvironnementAffichage EnvironnementAffichageParDefaut() {
  EnvironnementAffichage e;
  e.ModeDirectX = ModeDirectX != 0;
  return e;
}
std::atomic<LecteurEnvironnementAffichage> LectureEnvironnementAffichage{
    &EnvironnementAffichageParDefaut};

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

std::int32_t NbTuilesCourant() {
  return std::atomic_ref<std::int32_t>(NbTuiles).load(std::memory_order_relaxed);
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

Th_VisuAff::Th_VisuAff(bool suspendu, int voie, const DelaisAffichage& delais)
    : plat::Thread(suspendu), voie_(voie), delais_(delais) {}

Th_VisuAff::~Th_VisuAff() {
  Terminate();
  WaitFor();
}

bool Th_VisuAff::ArretDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

void Th_VisuAff::Execute() {
  LecteurEnvironnementAffichage lecteur = LectureEnvironnementAffichage.load();
  env_ = lecteur ? lecteur() : EnvironnementAffichageParDefaut();
  if (env_.SansAffichage || voie_ < 0 || voie_ >= kNbTuilesMax) return;
  if (SleepOrTerminated(delais_.Demarrage)) return;
  passes_ = 0;
  while (!Terminated()) {
    if (SleepOrTerminated(delais_.Passe)) break;
    if (ArretDemande()) break;
    try {
      lecteur = LectureEnvironnementAffichage.load();
      env_ = lecteur ? lecteur() : EnvironnementAffichageParDefaut();
      if (env_.ModeDirectX) {
        PasseDirectX();
      } else {
        Passe(env_);
      }
    } catch (...) {
      // A failed pass is dropped; the next one starts afresh.
    }
  }
}

void Th_VisuAff::PasseDirectX() {
  bool actif = false;
  if (VerrouVoie(voie_) == 0) {
    actif = Voies[voie_].DirectActif == 1;
    LibereVoie(voie_);
  }
  if (!actif) return;
  if (++passes_ > 9) {
    passes_ = 0;
    if (LieTuileAffichage() == 0) MajIconesAffichage();
  }
}

void Th_VisuAff::Laisse() {
  ++nbLaissees_;
  if (VerrouVoie(voie_) != 0) return;
  Voies[voie_].NouvelleImageDirect = 0;
  LibereVoie(voie_);
}

void Th_VisuAff::Passe(const EnvironnementAffichage& env) {
  TVoie& v = Voies[voie_];
  // 1. (The double-stream flag is not looked at here.)
  std::uint8_t directActif = 0;
  if (VerrouVoie(voie_) == 0) {
    codec_ = env.ModeADSL ? (env.EncodageMP4Adsl ? kCodecMpeg4 : kCodecMjpeg) : v.CodecDirect;
    directActif = v.DirectActif;
    LibereVoie(voie_);
  }
  // 2.
  if (voie_ >= NbTuilesCourant()) return;
  // 3. A live motion-JPEG tile is drawn by its decoding thread.
  if (directActif == 1 && codec_ == kCodecMjpeg) {
    if (LieTuileAffichage() == 0) {
      MajIconesAffichage();
      SleepOrTerminated(delais_.IconesMjpeg);
    }
    return;
  }
  // 4.
  if (++passes_ > 9) {
    passes_ = 0;
    if (LieTuileAffichage() == 0) MajIconesAffichage();
  }
  // 5.
  bool nouvelle = false, montrable = false, zoom = false;
  if (VerrouVoie(voie_) != 0) return;
  nouvelle = v.NouvelleImageDirect != 0;
  if (nouvelle) v.NouvelleImageLecture = 1;
  montrable = v.DirectActif != 0 || v.LectureActive != 0 || v.AfficheImageFixe != 0;
  LibereVoie(voie_);
  // 6.
  if (!nouvelle || !montrable) {
    if (nouvelle) Laisse();
    if (VerrouVoie(voie_) == 0) {
      zoom = !env.ModeLive && !env.ModeDirectX && (v.LectureActive == 0 || v.LecturePause == 1) &&
             env.ZoomVisible && env.DerniereSourisTuile == voie_ + 1;
      LibereVoie(voie_);
    }
    // The zoom window redraws itself from the still tile picture.
    if (zoom && ModulesAffichage.AfficheZoomLive) Synchronize(ModulesAffichage.AfficheZoomLive);
    return;
  }
  // 7.
  if (VerrouVoie(voie_) == 0) {
    v.AfficheImageFixe = 0;
    LibereVoie(voie_);
  }
  if (LieTuileAffichage() != 0) {
    Laisse();
    return;
  }
  // 8. Many tiles: every second picture is left out.
  if (NbTuilesCourant() >= SeuilTuilesFluidite(env.FluiditeMjpeg)) {
    if (++compteurSaut_ > 1) {
      compteurSaut_ = 0;
      Laisse();
      return;
    }
  }
  // 9. The producer does not write the picture while the flag is set: no lock needed.
  const std::uint8_t* image = v.ImageDirect;
  const std::int32_t longueur = v.LongueurImageDirect;
  if (image == nullptr || longueur < 54) {
    Laisse();
    return;
  }
  const std::int64_t w = Lit16(image + 18), h = Lit16(image + 22);
  if (longueur != w * h * 3 + 54) {
    Laisse();
    return;
  }
  // 10.
  if (flux_.size() < static_cast<std::size_t>(longueur)) flux_.resize(longueur);
  std::memcpy(flux_.data(), image, static_cast<std::size_t>(longueur));
  longueurFlux_ = longueur;
  if (VerrouVoie(voie_) == 0) LibereVoie(voie_);
  Synchronize([this] { DessineImageAffichage(); });
  if (VerrouVoie(voie_) == 0) {
    v.Defaut = 0;
    v.NouvelleImageDirect = 0;
    LibereVoie(voie_);
  }
  ++nbAffichees_;
  SleepOrTerminated(delais_.ApresImage);
  SleepOrTerminated(delais_.ApresImage);
  if (++passes_ > 9) {
    passes_ = 0;
    MajIconesAffichage();
  }
}

int Th_VisuAff::LieTuileAffichage() {
  bool redirection = false;
  std::int32_t emplacement = -1;
  if (VerrouVoie(voie_) == 0) {
    TVoie& v = Voies[voie_];
    if (v.ImageVersRecherche != 0 || v.AnalyseVersRecherche != 0) {
      redirection = env_.RechercheVisible && !env_.ModeLive;
    }
    v.ImageVersRecherche = 0;
    emplacement = v.EmplacementAffichage;
    LibereVoie(voie_);
  } else {
    emplacement = std::atomic_ref<std::int32_t>(Voies[voie_].EmplacementAffichage).load();
  }
  if (redirection && ModulesAffichage.CibleRecherche) {
    TImageTuile* cible = nullptr;
    Synchronize([&] { cible = ModulesAffichage.CibleRecherche(); });
    if (cible != nullptr) {
      cible_ = cible;
      return 0;
    }
  }
  if (emplacement < 0 || emplacement > 15) return -1;
  cible_ = ImageTuile(emplacement);
  rec_ = IconeTuile("Rec", emplacement);
  noRec_ = IconeTuile("NoRec", emplacement);
  panel_ = PanelTuile(emplacement);
  p_ = IconeTuile("P", emplacement);
  l_ = IconeTuile("L", emplacement);
  return 0;
}

void Th_VisuAff::MajIconesAffichage() {
  bool enregistre = false, ptz = false, incrustation = false, expire = false;
  std::int32_t emplacement = -1;
  if (VerrouVoie(voie_) != 0) return;
  TVoie& v = Voies[voie_];
  emplacement = v.EmplacementAffichage;
  if (emplacement != -1) {
    enregistre =
        (v.Enregistrement != 0 || v.EnregistrementManuel != 0) && v.EnregistrementCoupe == 0;
    ptz = v.PtzAutorise != 0;
    incrustation = v.BlocLEO.Nb > 0 || v.NbOMC > 0 || v.BlocAXC.Nb > 0 || v.NbMesures > 0;
    expire = ExpireMarques(v, static_cast<std::int32_t>(std::time(nullptr)), delais_.DureeAlarme);
  }
  LibereVoie(voie_);
  if (emplacement == -1) return;
  const bool directX = env_.ModeDirectX, zoomVisible = env_.ZoomVisible;
  // The window actions run on the main thread.
  Synchronize([&] {
    if (noRec_) noRec_->setVisible(!enregistre);
    if (rec_) rec_->setVisible(enregistre);
    if (cible_) {
      Qt::CursorShape forme = ptz ? Qt::PointingHandCursor : Qt::ArrowCursor;
      if (!directX && zoomVisible) forme = Qt::CrossCursor;
      if (cible_->cursor().shape() != forme) cible_->setCursor(forme);
    }
    if (p_) p_->setVisible(ptz);
    if (l_) l_->setVisible(incrustation);
    if (expire && ModulesAffichage.MajListeAlarmes) ModulesAffichage.MajListeAlarmes();
  });
}

void Th_VisuAff::DessineImageAffichage() {
  if (env_.ModeDirectX || cible_ == nullptr) return;
  if (VerrouVoie(voie_) == 0) {
    if (cible_->ChargeBmp(flux_.data(), longueurFlux_) && env_.MontrerMouvements) {
      DessineDetections(cible_->Picture(), Voies[voie_]);
    }
    LibereVoie(voie_);
  }
  if (ModulesAffichage.AfficheMultiVues) ModulesAffichage.AfficheMultiVues(voie_);
  if (env_.ZoomVisible && env_.DerniereSourisTuile == voie_ + 1 && ModulesAffichage.AfficheZoomLive)
    ModulesAffichage.AfficheZoomLive();
}
