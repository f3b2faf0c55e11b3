/*
 * Draws the published preview pictures into whichever settings pages are open and measures the
 * frame rate. Execute hands AfficheImage to the main thread and waits for it before the next
 * pause; that step takes the ready flags and copies the pictures under the data lock, releases it,
 * shows the camera's status and then draws page by page. The frame-rate variables have no lock of
 * their own, so the functions that use them must run on the main thread.
 */
#include "settings/engine/th_affichage_reglage.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/datetime/clock.h"
#include "suite/folders.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_pages.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

namespace {

std::int32_t SecondesCalendrier() {
  return static_cast<std::int32_t>(std::time(nullptr));
}

// Frame-rate measurement (main thread).
std::int64_t DebutMesureFps = 0;
// Milliseconds elapsed since DebutMesureFps, not a clock reading.
std::int64_t DernierePasseFps = 0;
std::int32_t DernierCompteurFps = 0;
// Pictures counted in the last three passes, the newest at index 2.
std::int32_t HistoriqueFps[3] = {};
std::int32_t MoyenneFps = 0;

void Attend(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TH_RecupVideo* AcquisitionApercu() {
  const std::int32_t i = IndiceApercu;
  return (i >= 0 && i < kNbMaxRecupVideo) ? ThreadsMoteur.TabRecupVideo[i] : nullptr;
}

TH_analyse* AnalyseApercu() {
  const std::int32_t i = IndiceApercu;
  return (i >= 0 && i < kNbMaxAnalyse) ? ThreadsMoteur.TabAnalyse[i] : nullptr;
}

// A published picture, copied only when its size fits the buffer it came from.
QByteArray CopiePicture(const std::unique_ptr<std::uint8_t[]>& image, std::int32_t taille) {
  // The caller holds the data lock. QByteArray copies the bytes, so the result stays valid after
  // the lock is released and the source buffer changes.
  if (!image || taille <= 0 || taille > kTailleImageAnalyse) return {};
  return QByteArray(reinterpret_cast<const char*>(image.get()), taille);
}

bool Charge(QPixmap& bitmap, const QByteArray& flux) {
  return !flux.isEmpty() && bitmap.loadFromData(flux, "BMP");
}

// Stretches the picture over the label's current picture (or the label when it has none).
void Etire(QLabel* image, const QPixmap& bitmap) {
  if (image == nullptr || bitmap.isNull()) return;
  const QPixmap actuelle = image->pixmap();
  // Once a picture is shown, its size is kept for the next ones; the label's own size serves only
  // while it has none.
  const QSize taille = actuelle.isNull() ? image->size() : actuelle.size();
  image->setPixmap(taille.isEmpty()
                       ? bitmap
                       : bitmap.scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void ChargeDans(QLabel* image, const QByteArray& flux) {
  if (image == nullptr) return;
  QPixmap bitmap;
  // Empty or undecodable data leaves the picture already shown in place.
  if (Charge(bitmap, flux)) image->setPixmap(bitmap);
}

void PageCamera(TH_AffichageReglage& th, TPageApercu& page, const QByteArray& apercu) {
  if (page.BtnConnecte != nullptr) page.BtnConnecte->setVisible(false);
  if (page.Image != nullptr) {
    QPixmap bitmap;
    if (Charge(bitmap, apercu)) page.Image->setPixmap(bitmap);
    Attend(DelaisMoteur.DelaisAffichage.ApresImage);
  }
  if (page.LabelStatVitesse != nullptr) {
    char texte[64];
    std::snprintf(texte, sizeof texte, "%3d %s", static_cast<int>(th.ImagesParSeconde()),
                  LibelleLangueApercu(77).c_str());
    page.LabelStatVitesse->setText(QString::fromLatin1(texte));
  }
  const bool demande = page.DemandeVignette != nullptr && *page.DemandeVignette;
  const bool automatique = page.VignetteAuto != nullptr && *page.VignetteAuto;
  if ((!demande && !automatique) || page.ImageVignette == nullptr || page.Image == nullptr) {
    return;
  }
  QPixmap vignette(page.ImageVignette->width(), page.ImageVignette->height());
  vignette.fill(QColor(0x80, 0x80, 0x80));
  const QPixmap source = page.Image->pixmap();
  if (source.isNull()) return;  // nothing taken: the requests stay set
  Attend(DelaisMoteur.DelaisAffichage.AvantVignette);
  if (!vignette.isNull()) {
    QPainter peintre(&vignette);
    peintre.drawPixmap(vignette.rect(), source);
  }
  page.ImageVignette->setPixmap(vignette);
  if (page.DemandeVignette != nullptr) *page.DemandeVignette = false;
  // An automatic thumbnail does not set VignetteModifiee, even if a request was pending too. The
  // request is already cleared when MajEtatSaisie runs.
  if (!automatique) {
    if (page.VignetteModifiee != nullptr) *page.VignetteModifiee = true;
    if (page.MajEtatSaisie) page.MajEtatSaisie();
  }
  if (page.CheminVignette != nullptr && !page.CheminVignette->empty()) {
    vignette.save(QString::fromLocal8Bit(page.CheminVignette->c_str()), "BMP");
  }
  if (page.VignetteAuto != nullptr) *page.VignetteAuto = false;
  if (page.DemandeVignette != nullptr) *page.DemandeVignette = false;
}

// Motion and wrong-way pages: the motion view beside, the live picture stretched.
void PageDetection(TPageApercu& page, bool p, bool m, const QByteArray& apercu,
                   const QByteArray& vue) {
  if (m) ChargeDans(page.ImageFeedback, vue);
  if (p) {
    QPixmap travail;
    if (Charge(travail, apercu)) Etire(page.Image, travail);
  }
}

void PageObjet(TPageApercu& page, bool p, bool m, const QByteArray& apercu, const QByteArray& vue) {
  const bool montrer = page.rbVisuMontrer != nullptr && page.rbVisuMontrer->isChecked();
  const bool normale = page.rbVisuNormale != nullptr && page.rbVisuNormale->isChecked();
  // Draws only when the kind of picture chosen on the page is the one that is new, so the arrival
  // of the other kind causes no repaint.
  if (!((m && montrer) || (p && normale))) return;
  ChargeDans(page.Image, montrer ? vue : apercu);
  if (page.Image != nullptr) page.Image->repaint();
}

}  // namespace

std::int32_t (*HorlogeSecondesAffichage)() = SecondesCalendrier;
std::int64_t (*HorlogeMsAffichage)() = plat::dt::SteadyMs;

void RazMesureFps() {
  DebutMesureFps = 0;
  DernierePasseFps = 0;
  DernierCompteurFps = 0;
  MoyenneFps = 0;
  for (auto& h : HistoriqueFps) h = 0;
}

TH_AffichageReglage::TH_AffichageReglage(bool createSuspended, int periodeMs)
    : plat::Thread(createSuspended), periodeMs_(periodeMs) {}

TH_AffichageReglage::~TH_AffichageReglage() {
  // The loop calls this object's step: it must end before the members go.
  Terminate();
  WaitFor();
}

void TH_AffichageReglage::Execute() {
  Synchronize([] {
    for (auto& h : HistoriqueFps) h = 0;
  });
  // Synchronize returns after the step is done, so the period is a pause between steps, and a slow
  // step delays the next one instead of letting steps pile up.
  while (!SleepOrTerminated(periodeMs_)) {
    Synchronize([this] { AfficheImage(); });
  }
}

std::int32_t TH_AffichageReglage::DureeConnexion() {
  const std::int32_t maintenant = HorlogeSecondesAffichage();
  // 0 means not set: the first call starts the timer and returns 0.
  if (HeureDerniereImage == 0) HeureDerniereImage = maintenant;
  const std::int32_t ecart = maintenant - HeureDerniereImage;
  // 100 is above the 5-second limit in AfficheImage, so a clock set back is treated like a long
  // silence.
  return ecart < 0 ? 100 : ecart;
}

std::int32_t TH_AffichageReglage::ImagesParSeconde() {
  const std::int64_t t = HorlogeMsAffichage();
  std::int32_t n = 0;
  if (TH_RecupVideo* acq = AcquisitionApercu(); acq != nullptr && VerrouDonnees() == 0) {
    n = acq->CompteurImages;
    LibereDonnees();
  }
  // A missing acquisition object or a refused lock leaves n at 0, which restarts the measurement
  // just as an empty counter does; the result is then 0.
  if (DebutMesureFps == 0 || n < 1) {
    MoyenneFps = 0;
    DernierePasseFps = 0;
    DernierCompteurFps = 0;
    DebutMesureFps = t;
  }
  const std::int64_t e = t - DebutMesureFps;
  // Within a second of the last pass the previous average is returned, so calling at every display
  // step does not shorten the counting interval.
  if (e - DernierePasseFps < 1000) return MoyenneFps;
  DernierePasseFps = e;
  HistoriqueFps[0] = HistoriqueFps[1];
  HistoriqueFps[1] = HistoriqueFps[2];
  // A counter that fell was restarted; the difference across the restart would be negative, so
  // counting begins again from 0.
  if (n < DernierCompteurFps) {
    DernierCompteurFps = 0;
    for (auto& h : HistoriqueFps) h = 0;
  }
  HistoriqueFps[2] = n - DernierCompteurFps;
  // With counts of 25, 50 and 75 one second apart, the results are 25/3 = 8, 50/3 = 16 and 75/3 =
  // 25: the average needs three passes to settle.
  MoyenneFps = (HistoriqueFps[0] + HistoriqueFps[1] + HistoriqueFps[2]) / 3;
  DernierCompteurFps = n;
  return MoyenneFps;
}

void TH_AffichageReglage::RazCompteurs() {
  TH_RecupVideo* acq = AcquisitionApercu();
  if (acq == nullptr || VerrouDonnees() != 0) return;
  acq->CompteurImages = 0;
  LibereDonnees();
}

void TH_AffichageReglage::AfficheImage() {
  if (IndiceApercu < 0) return;
  if (VerrouDonnees() != 0) return;
  const bool actif = AffichageActif;
  LibereDonnees();
  if (!actif) {
    if (TPageApercu* cam = PageApercuOuverte(TTypePageApercu::Camera);
        cam != nullptr && cam->LabelStatVitesse != nullptr) {
      cam->LabelStatVitesse->setText(QString());
    }
    return;
  }
  // Returns before the ready flags are taken, so a published picture waits for a later step.
  if (Dossiers.PingAvantConnexion && Dossiers.EtatPing != 2) {
    AfficheMessageApercu(MessageLangueApercu(35));
    return;
  }
  // Measured before a new picture resets HeureDerniereImage: one that arrives after 7 seconds
  // still meets the test over 5 below in this step.
  const std::int32_t secs = DureeConnexion();

  TH_RecupVideo* acq = AcquisitionApercu();
  TH_analyse* ana = AnalyseApercu();
  if (acq == nullptr || ana == nullptr) return;
  if (VerrouDonnees() != 0) return;
  const bool arrete = acq->Arrete != 0;
  const bool defaut = acq->Defaut != 0;
  // Flag and picture are taken under the same lock, so they belong together and a published
  // picture is drawn in one step at most. The flag is cleared even when no page is open.
  const bool p = ana->ApercuPret.exchange(false);
  const bool m = ana->VueMouvementPrete.exchange(false);
  QByteArray apercu;
  QByteArray vue;
  if (p) {
    HeureDerniereImage = HorlogeSecondesAffichage();
    apercu = CopiePicture(ana->ImageApercu, ana->TailleApercu);
  }
  if (m) vue = CopiePicture(ana->VueMouvement, ana->TailleVueMouvement);
  LibereDonnees();

  // The status comes before the test for a new picture: a camera that stops sending gives
  // no new picture, and its last one must not stay on screen as if it were live.
  if (arrete) {
    AfficheGrisApercu();
  } else if (secs > 5 || defaut) {
    AfficheMessageApercu(MessageLangueApercu(66));
  }
  if (!p && !m) return;
  // Drawing faults of one page do not stop the others.
  if (TPageApercu* page = PageApercuOuverte(TTypePageApercu::Camera); page != nullptr && p) {
    try {
      PageCamera(*this, *page, apercu);
    } catch (...) {
    }
  }
  for (TTypePageApercu type : {TTypePageApercu::Sensor, TTypePageApercu::Circulation}) {
    if (TPageApercu* page = PageApercuOuverte(type); page != nullptr) {
      try {
        PageDetection(*page, p, m, apercu, vue);
      } catch (...) {
      }
    }
  }
  if (TPageApercu* page = PageApercuOuverte(TTypePageApercu::Objet); page != nullptr) {
    try {
      PageObjet(*page, p, m, apercu, vue);
    } catch (...) {
    }
  }
  if (TPageApercu* page = PageApercuOuverte(TTypePageApercu::Tracking); page != nullptr) {
    try {
      if (m) ChargeDans(page->ImageFeedback, vue);
      if (p) ChargeDans(page->Image, apercu);
    } catch (...) {
    }
  }
}

void CreeAffichageReglage(const TParamCamera&, std::int32_t) {
  ThreadsMoteur.ThAffichage = plat::NewThread<TH_AffichageReglage>(false);
}

void DetruitAffichageReglage(std::int32_t) {
  // The destructor ends the loop and waits for the thread. Clearing the pointer afterwards lets a
  // second call delete null, which does nothing.
  delete ThreadsMoteur.ThAffichage;
  ThreadsMoteur.ThAffichage = nullptr;
}
