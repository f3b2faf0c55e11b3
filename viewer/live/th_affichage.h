// Tile display: the thread of one tile (channels 0..15) that takes each decoded picture the
// live decoding thread or a playback thread publishes in the channel record, checks it, and
// has the main thread draw it into the tile's picture (or the search dialog's) with the
// detection overlay; every tenth pass it refreshes the tile's small icons and expires the
// channel's alarm marks (5 s). Motion-JPEG live tiles are drawn by their decoding thread
// (mjpeg_live.h); in DirectX mode the pictures go to the DirectX controls and this thread only
// keeps the icons. With NOAFF the thread ends at once.
//
// While NouvelleImageDirect is set the thread turns the producer's picture straight into a
// picture of the tile's size (off the main thread, see ConvertitBmpPourTuile), clears the
// flag so that the producer may write its buffer again, and leaves the result with the tile;
// the main thread takes it over without copying it. When the main thread has not yet taken
// the previous picture of a tile of a crowded layout (the fluidity's tile threshold), the
// new one is left out: the main thread is spared only when it is really behind.
//
// Between pictures the thread waits for its channel to change (a picture published, the live
// flag, the tile slot, what the icons show...), waking on its own only for the icons of a
// playing tile, the expiry of event marks and a refresh its period held back: a live tile
// waiting for its camera costs nothing.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/live_threads.h"
#include "viewer/live/tile_set.h"

class TImageTuile;
class TJeuVoies;

// Fluidity table of the motion-JPEG setting (1..5): the tile count from which pictures are
// left out, and the picture rate from which the motion-JPEG route skips (1: 1 and 12,
// 2: 4 and 16, 3: 9 and 18, 4: 16 and 28, any other value: 32 and 32).
int SeuilTuilesFluidite(int fluidite);
int SeuilCadenceFluidite(int fluidite);

// The viewer-wide values a pass reads, through the reader of the thread's modules (the
// start-up reads the viewer's own values).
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
// The defaults above, ModeDirectX as set.
EnvironnementAffichage EnvironnementAffichageParDefaut();

// The viewer-wide values and the windows of other modules the display redraws (main thread),
// given by the thread's maker (the start-up).
struct TModulesAffichage {
  // The viewer-wide values, read at every pass.
  TRequis<EnvironnementAffichage()> Environnement;
  // The search dialog's picture of its active page (ImageD or ImageZone), or null.
  TRequis<TImageTuile*()> CibleRecherche;
  // Redraws the visible multi-view windows bound to the channel.
  TRequis<void(int voie)> AfficheMultiVues;
  // Redraws the live zoom window from the tile it follows.
  TRequis<void()> AfficheZoomLive;
  // Rebuilds the alarm list after a mark expired.
  TRequis<void()> MajListeAlarmes;
  // Any thread: a window other than the tile shows this channel's pictures enlarged (a
  // multi-view window): its pictures are then made at the camera's size.
  TRequis<bool(int voie)> PleineTaille;
};

// The detection overlay of a channel on a picture (wrong-way points, door line, suspicious
// objects), in the picture's pixels. The caller holds the channel's lock.
void DessineDetections(QImage& image, const TVoie& voie);

// The mark expiry of MajIconesAffichage on one channel record (caller holds its lock): true
// when a mark was cleared (the alarm list is then rebuilt).
bool ExpireMarques(TVoie& voie, std::int32_t maintenant, std::int32_t duree);

class Th_VisuAff : public plat::Thread {
 public:
  // voies: the channel set whose record voie the thread shows; tuiles: the tile set whose
  // icon generation it follows; sites: the site model whose tile count it reads.
  Th_VisuAff(bool suspendu, int voie, TJeuVoies& voies, const TTuiles& tuiles, TModeleSites& sites,
             TModulesAffichage modules, const DelaisAffichage& delais);
  ~Th_VisuAff() override;

  int Voie() const { return voie_; }
  std::int32_t Codec() const { return codec_; }
  // 0 with the target picture and the tile's icons bound; -1 for a channel on no tile.
  int LieTuileAffichage();
  void MajIconesAffichage();

  // Pictures drawn and pictures left out (fluidity, bad length) so far; passes run.
  int NbAffichees() const { return nbAffichees_; }
  int NbLaissees() const { return nbLaissees_; }
  int NbPasses() const { return nbPasses_; }
  // The pixels of the last picture made for the tile (tests: the tile shows this very
  // buffer).
  const void* DerniereImagePreparee() const { return derniereImage_; }

 protected:
  void Execute() override;

 private:
  // One look at the channel; true when a picture was taken (the next look comes at once).
  bool Passe(const EnvironnementAffichage& env);
  void PasseDirectX();
  void Laisse();  // drops the published picture
  // Makes the published picture ready for the tile and hands it over; false when it cannot
  // be shown (the flag is cleared either way).
  bool PrepareImage(const std::uint8_t* image, std::int32_t longueur);
  void IconesSiDues();
  bool IconesPeriodiques();
  bool ArretDemande();
  // The site model's tile count, read without its lock.
  std::int32_t NbTuilesCourant() const {
    return std::atomic_ref<std::int32_t>(sites_.NbTuiles).load(std::memory_order_relaxed);
  }

  const int voie_;
  TJeuVoies& voies_;
  const TTuiles& tuiles_;
  TModeleSites& sites_;
  const TModulesAffichage modules_;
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
  std::int64_t dernieresIcones_ = 0;
  bool iconesDues_ = false;  // a refresh was held back by the icons' period
  // The icon state last given to the tile, and when (it is given again once a second, as
  // the main window's own refreshes may have changed the icons meanwhile).
  struct EtatIcones {
    bool enregistre, ptz, incrustation;
    int curseur;
    bool operator==(const EtatIcones&) const = default;
  };
  EtatIcones icones_{};
  bool iconesValides_ = false;
  std::uint32_t generationIcones_ = 0;
  std::atomic<int> nbAffichees_{0};
  std::atomic<int> nbLaissees_{0};
  std::atomic<int> nbPasses_{0};
  std::atomic<const void*> derniereImage_{nullptr};
};

// The 16 display threads are kept in ThreadsDirect.ThVisu (live_threads.h).

// The main window set every tile's icons itself: each display thread of the channel set gives
// its own again (the tile set's GenerationIcones is raised).
void InvalideIconesAffichage(TTuiles& tuiles, TJeuVoies& voies);
