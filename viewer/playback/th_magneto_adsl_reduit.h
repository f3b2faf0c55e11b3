// Reduced playback over a slow link: TH_MagnetoADSLReduit of one tile (0..15). When the viewer
// runs over a slow link and playback starts with a quality below 5, the playback panel marks
// the playing tiles as wanting reduced playback (LectureReduite); this thread then takes the
// tile from its normal playback thread (they share the playback decoder flag
// DecodeurLectureOuvert), asks the recorder for the camera from the cursor to the end of the
// minute ("MAG_ADSL_REDUIT;camera;quality;date;h;m;s;"), shows each JPEG picture as it comes,
// reports the tile's progress through the minute (PositionMinute) and its end (MinuteTerminee),
// and waits for the display timer to give the next minute. A recorder that cannot be reached
// (no connection, or gone without the end marker) leaves the minute unfinished: the tile shows
// its default picture, its recorder is noted out of reach for the display timer (which lets
// the tiles of the recorders that answer go on) and the minute is asked again, from the
// cursor, until the recorder answers.
//
// Reply: an 8-byte header (the minute's picture count, a word not used), then JPEG pictures
// at the recorder's pace, keep-alives "BIDON" as reads of their own, and the end marker. One
// picture is cut and shown per read. More than 4 s without data ends the minute as finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/registres_lecture.h"

class TImageTuile;
class TJeuVoies;

// The viewer-wide values the thread reads, through the reader of its modules (the start-up
// reads the viewer's own values).
struct EnvironnementReduit {
  bool ModeLive = false;
  bool ModeADSL = false;
  bool ModeMulti = false;
  bool ModeZones = false;
  std::string AdresseEnregistreur;
  std::int32_t PortVideo = 6000;
  std::int32_t Qualite = 4;  // the slow-link quality setting 1..5
};
// The defaults above.
EnvironnementReduit EnvironnementReduitParDefaut();

// The viewer-wide values and the multi-view windows redrawn with the tile (on the main
// thread), given at the thread's creation by the start-up. The accelerated display has no
// part here: the viewer turns it off over a slow link, so the pictures are always decoded.
struct TModulesReduit {
  TRequis<EnvironnementReduit()> Environnement;
  TRequis<void(int voie)> AfficheMultiVues;
};

class TH_MagnetoADSLReduit : public plat::Thread {
 public:
  static constexpr std::int32_t kTailleReception = 1'048'576;

  TH_MagnetoADSLReduit(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                       TModulesReduit modules, const DelaisReduit& delais);
  ~TH_MagnetoADSLReduit() override;

  int Voie() const { return voie_; }
  std::int64_t ImagesMontrees() const { return imagesMontrees_; }
  bool RunOuvert() const { return runOuvert_; }

  // One picture of the data held: decoded and drawn into the tile (ordinary display). The
  // bytes used, 0 when no whole picture is there.
  std::int32_t DecodeImageReduite(const std::uint8_t* donnees, std::int32_t longueur);

 protected:
  void Execute() override;

 private:
  bool Arret();
  bool Voulu(const EnvironnementReduit& env);
  void FermeRun();
  // The recorder could not be reached: noted for the display timer, and the tile shows its
  // default picture (once, until a picture of the recorder comes again).
  void NoteInjoignable();
  void AfficheImageDefaut();
  void Transfert(const EnvironnementReduit& env);

  const int voie_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;  // the playback cursor, copied under the global lock
  const DelaisReduit delais_;
  const TModulesReduit modules_;
  // Not filled at creation: sixteen of these threads wait at start for a slow-link playback
  // that most installations never make, and zeroed megabytes would all be resident.
  std::unique_ptr<std::uint8_t[]> reception_;
  std::int32_t remplissage_ = 0;
  std::atomic<bool> runOuvert_{false};
  std::vector<std::uint8_t> image_;
  std::atomic<std::int64_t> imagesMontrees_{0};
  bool defautMontre_ = false;  // the tile shows its default picture (no picture since)
};
