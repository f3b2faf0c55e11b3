// Tile display: the thread of one tile (channels 0..15) that takes each decoded picture the
// live decoding thread or a playback thread publishes in the channel record, checks it, and
// has the main thread draw it into the tile's picture (or the search dialog's) with the
// detection overlay; every tenth pass it refreshes the tile's small icons and expires the
// channel's alarm marks (5 s). Motion-JPEG live tiles are drawn by their decoding thread
// (mjpeg_live.h); in DirectX mode the pictures go to the DirectX controls and this thread only
// keeps the icons. With NOAFF the thread ends at once.
//
// The picture is copied into the thread's own buffer (grown once to the largest picture, never
// per picture) while NouvelleImageDirect is set, so that the producer's buffer is free as soon
// as the flag is cleared; the main thread then loads it into the tile's TImageTuile.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/thread/thread.h"
#include "viewer/core/site_model.h"

class TImageTuile;

// Fluidity table of the motion-JPEG setting (1..5): the tile count from which pictures are
// left out, and the picture rate from which the motion-JPEG route skips (1: 1 and 12,
// 2: 4 and 16, 3: 9 and 18, 4: 16 and 28, any other value: 32 and 32).
int SeuilTuilesFluidite(int fluidite);
int SeuilCadenceFluidite(int fluidite);

// The viewer-wide values a pass reads; the start-up plugs in a reader of its globals.
struct EnvironnementAffichage {
  bool SansAffichage = false;
  bool ModeDirectX = false;
  bool ModeADSL = false;
  bool EncodageMP4Adsl = false;
  bool ModeLive = true;
  int FluiditeMjpeg = 3;
  int QualiteMjpeg = 3;
  bool TailleReelle = false;
  int DerniereSourisTuile = 0;     // tile + 1 under the last pointer move
  bool ZoomVisible = false;        // the live zoom window is shown
  bool MontrerMouvements = false;  // "Montrer les mvt": the detection overlay is drawn
  bool RechercheVisible = false;   // the search dialog is shown
};
using LecteurEnvironnementAffichage = EnvironnementAffichage (*)();
EnvironnementAffichage EnvironnementAffichageParDefaut();
extern std::atomic<LecteurEnvironnementAffichage> LectureEnvironnementAffichage;

// Windows of other modules the display redraws (main thread; empty hooks do nothing).
struct TModulesAffichage {
  // The search dialog's picture of its active page (ImageD or ImageZone), or null.
  std::function<TImageTuile*()> CibleRecherche;
  // Redraws the visible multi-view windows bound to the channel.
  std::function<void(int voie)> AfficheMultiVues;
  // Redraws the live zoom window from the tile it follows.
  std::function<void()> AfficheZoomLive;
  // Rebuilds the alarm list after a mark expired.
  std::function<void()> MajListeAlarmes;
};
extern TModulesAffichage ModulesAffichage;

// Periods, in milliseconds (tests shorten them).
struct DelaisAffichage {
  int Demarrage = 1000;
  int Passe = 10;
  int ApresImage = 20;  // twice after a shown picture
  int IconesMjpeg = 200;
  int DureeAlarme = 5;  // seconds a mark stays
};
extern DelaisAffichage DelaisAffichageVisu;

// The detection overlay of a channel on a picture (wrong-way points, door line, suspicious
// objects), in the picture's pixels. The caller holds the channel's lock.
void DessineDetections(QImage& image, const TVoie& voie);

// The mark expiry of MajIconesAffichage on one channel record (caller holds its lock): true
// when a mark was cleared (the alarm list is then rebuilt).
bool ExpireMarques(TVoie& voie, std::int32_t maintenant, std::int32_t duree);

class Th_VisuAff : public plat::Thread {
 public:
  Th_VisuAff(bool suspendu, int voie, const DelaisAffichage& delais = DelaisAffichageVisu);
  ~Th_VisuAff() override;

  int Voie() const { return voie_; }
  std::int32_t Codec() const { return codec_; }
  // 0 with the target picture and the tile's icons bound; -1 for a channel on no tile.
  int LieTuileAffichage();
  void MajIconesAffichage();

  // Pictures drawn and pictures left out (fluidity, bad length) so far.
  int NbAffichees() const { return nbAffichees_; }
  int NbLaissees() const { return nbLaissees_; }

 protected:
  void Execute() override;

 private:
  void Passe(const EnvironnementAffichage& env);
  void PasseDirectX();
  void Laisse();  // drops the published picture
  void DessineImageAffichage();
  bool ArretDemande();

  const int voie_;
  const DelaisAffichage delais_;
  EnvironnementAffichage env_;
  std::atomic<std::int32_t> codec_{0};
  // Guarded: a tile's widgets may be deleted (layout change, window closed) while the thread
  // still holds them; the main thread then sees null instead of a freed widget.
  QPointer<TImageTuile> cible_;
  QPointer<QLabel> rec_;
  QPointer<QLabel> noRec_;
  QPointer<QWidget> panel_;
  QPointer<QLabel> p_;
  QPointer<QLabel> l_;
  int compteurSaut_ = 0;
  int passes_ = 0;
  std::vector<std::uint8_t> flux_;
  std::int32_t longueurFlux_ = 0;
  std::atomic<int> nbAffichees_{0};
  std::atomic<int> nbLaissees_{0};
};

// The 16 display threads, indexed by channel; created by the start-up.
extern Th_VisuAff* ThVisu[kNbTuilesMax];
