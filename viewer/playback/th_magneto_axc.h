// Keypad playback of one tile (ThMagnetoAXC): while the tile plays a camera that carries
// keypads, the thread follows the playback cursor minute by minute, reads the minute's keypad
// file (".axc" of the recording store: fetched from the recorder, or read from this machine's
// disk when the recordings are local) and hands each event of a followed keypad to the keypad
// windows when the cursor reaches its time: the line "CLAVIER;<keypad>;<text>;" written into
// the data folder's clavier_mag.tmp, then OrvaleKp9WM_MAG_CLAVIER broadcast.
//
// A keypad shown on several playing tiles is replayed by the thread of the lowest one only.
// While playback is paused, each step request (TVoie.TicketSuivant) lets one more event
// through and pauses again.
//
// One thread per tile 0..15, made at start for the keypad overlay family only; it reads its
// channel under the channel's lock and the cursor and stop flag under the global lock, and
// local reading through the reader of the viewer's values it is made with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/registres_lecture.h"

inline constexpr int kNbClaviersSuivis = 5;

// One line of a keypad minute file: the time in ms within the minute (its first 6
// characters), a separator, then the keypad name (20 characters kept) and the event text (40
// kept), each ended by ';'. False for a line shorter than 7 bytes with its line end.
struct LigneClavier {
  std::int32_t Temps = 0;
  std::string Clavier;
  std::string Texte;
};
bool DecoupeLigneClavier(std::string_view ligne, std::size_t longueurAvecFin, LigneClavier& sortie);

class TJeuVoies;

// The keypad is followed on a playing tile of the channel set below voie (its block of access
// controls names it).
bool ClavierAfficheAilleurs(TJeuVoies& voies, std::string_view clavier, int voie);

class ThMagnetoAXC : public plat::Thread {
 public:
  ThMagnetoAXC(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
               const TModeleSites& sites, const TDelaisViewer& delaisViewer,
               LecteurEnvironnementLecture environnement, const DelaisMagnetoAXC& delais);
  ~ThMagnetoAXC() override;

  const int Voie;
  // The keypads this thread replays (rebuilt each time playback starts on the tile).
  int NbClaviersSuivis() const { return nbSuivis_; }
  std::string ClavierSuivi(int i) const;

 protected:
  void Execute() override;

 private:
  struct Etat {
    bool actif = false;  // playing, with at least one keypad
    bool pause = false;
    bool pas = false;  // TicketSuivant
    bool comparaison = false;
  };
  bool LitEtat(Etat& e, bool avecBloc);
  void ConstruitListe();
  bool Suivi(std::string_view clavier) const;
  // 0: the walk is over; 1: the thread must end.
  int Parcourt(const std::string& octets, std::int32_t seconde0);

  TJeuVoies& voies_;
  TLectureMagneto& lecture_;  // the playback cursor, copied under the global lock
  const TModeleSites& sites_;
  const TDelaisViewer& delaisViewer_;
  LecteurEnvironnementLecture environnement_;
  const DelaisMagnetoAXC delais_;
  int nbSuivis_ = 0;
  char suivis_[kNbClaviersSuivis][21] = {};
  char racine_[201] = "";
  char hote_[21] = "";
  std::int32_t port_ = 0;
  char jour_[21] = "";
  std::int32_t heure_ = -1, minute_ = -1;
};

// The 16 threads by tile: ThreadsLecture.ThMagnetoClaviers (registres_lecture.h).
