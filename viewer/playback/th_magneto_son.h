// Recorded sound of one tile: follows the playback cursor, loads the minute's sound file
// (".pcm": mu-law, 8,000 bytes a second, no header) when the cursor enters another minute,
// starts at the cursor's second and hands the channel's sound buffer pieces of at most 2 s
// whenever the output thread (TH_Son) has taken the previous one.
//
// Film branch: a channel lent to the comparison dialog (Comparaison set) whose side shows a
// film plays the film's own sound file, the film path (CheminPlan) with its last three letters
// replaced by "pcm", from the side's film second; it is read again from that second each time
// its end is reached. The stand-alone player runs this branch on channel 0.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/playback/environnement_lecture.h"

inline constexpr std::int32_t kOctetsSonParSeconde = 8000;
inline constexpr std::int32_t kPieceSon = 16000;       // 2 s handed out at a time
inline constexpr std::int32_t kReculPauseSon = 32000;  // 4 s stepped back by a pause

// Where the sound of a channel comes from at this moment.
struct SourceSon {
  std::string Chemin;       // system form; empty: no path
  bool AvecCle = false;     // cases with a minute key (recordings)
  TCurseurMagneto Cle{};    // date, hour, minute of the key (the second is not part of it)
  std::int64_t Depart = 0;  // start byte
  int Cas = 0;              // 1 film side, 2 comparison side on recordings, 3 none, 4 playback
};
// Works out the source from the channel record (copied under its lock), the cursor and the
// environment.
SourceSon SourceSonVoie(int voie, const TVoie& v, const TCurseurMagneto& curseur,
                        const EnvironnementLecture& env);
// A minute file path "%.200s\%.20s\%02d\%.20s-%02d-%02d.<ext>".
std::string CheminMinute(const char* racine, const TCurseurMagneto& c, const char* ext);
// The path with its last three characters replaced (unchanged when shorter than 3).
std::string RemplaceExtension3(std::string chemin, const char* ext3);

class TJeuVoies;

class ThMagnetoSon : public plat::Thread {
 public:
  ThMagnetoSon(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
               const TModeleSites& sites, const TDelaisViewer& delaisViewer,
               LecteurEnvironnementLecture environnement, const DelaisMagnetoSon& delais);
  ~ThMagnetoSon() override;
  int Voie() const { return voie_; }
  // Path of the last file read whole (for tests).
  std::string DernierFichier() const;

 protected:
  void Execute() override;

 private:
  bool SonVoulu(bool& comparaison);
  bool MemeCle(const SourceSon& s) const;
  void JoueFichier(const SourceSon& s);
  void Trace(const std::string& texte);

  const int voie_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;  // the playback cursor, copied under the global lock
  const TModeleSites& sites_;
  const TDelaisViewer& delaisViewer_;
  const LecteurEnvironnementLecture environnement_;
  const DelaisMagnetoSon delais_;
  bool cleChargee_ = false;
  TCurseurMagneto cle_{};
  bool demarre_ = false;
  mutable std::mutex mutexDernier_;
  std::string dernier_;
};
