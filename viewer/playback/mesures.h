// Measures in playback: the measure playback thread of a tile (ThMagnetoMesures) and the
// measures window (TDMesures) laid over the bottom third of the tile.
//
// A measure file (".msr" per camera and minute, or a film's side file) holds lines
// "time;value;text;" ended by CR LF; the time is in milliseconds within the minute (recordings)
// or from the film start (films). The thread replays the lines in step with the playback
// cursor (or the film position) and hands each one to the window through a temporary file of
// the data folder "mesures_mag_<channel>_<counter>.tmp" holding "KP9_MESURES;<camera
// id>;<value>;<text>;" and the broadcast OrvaleKp9WM_MAG_MESURES with the counter in lParam.
// The window puts the text on line <value> of its memo (a value below 1 empties it) and deletes
// the file. Live measures come the same way from an outside program ("mesures_<camera id>.tmp",
// OrvaleKp9WM_NEW_MESURES).
#pragma once

#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/memo.h"
#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"
#include "viewer/playback/registres_lecture.h"

class FenetreMessages;

// One measure line of a file, split as the thread reads it.
struct LigneMesure {
  std::int64_t Temps = 0;  // ms
  std::int32_t Valeur = 0;
  std::string Texte;      // at most 1,500 characters; one blank for a value below 1
  bool Complete = false;  // the line has its third ";" (or its value is below 1)
};
// Parses one line (without its CR LF).
LigneMesure DecoupeLigneMesure(std::string_view ligne);

// "%.200s\mesures_mag_%d_%d.tmp" of a data folder (system form).
std::string FichierMesuresLecture(const std::string& repDonnees, int voie, int compteur);
// "%.200s\mesures_%d.tmp" of a data folder.
std::string FichierMesuresDirect(const std::string& repDonnees, int idCamera);

class TJeuVoies;

class ThMagnetoMesures : public plat::Thread {
 public:
  ThMagnetoMesures(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                   const TModeleSites& sites, const TDelaisViewer& delaisViewer,
                   LecteurEnvironnementLecture environnement, const DelaisMagnetoMesures& delais);
  ~ThMagnetoMesures() override;
  int Voie() const { return voie_; }
  int Compteur() const { return compteur_; }
  void FixeCompteur(int c) { compteur_ = c; }  // tests: the wrap from 9,999

 protected:
  void Execute() override;

 private:
  struct Etat {
    bool actif = false, pause = false, pas = false;
    bool comparaison = false;
    std::int32_t idCamera = 0;
    std::string film, racine, hote;
    std::int32_t port = 0;
  };
  bool LitEtat(Etat& e);
  bool Actif(const Etat& e) const;
  // Seconds of the source now (the cursor's, the side cursor's, or the film position).
  std::int64_t SecondeCourante(int cas, const EnvironnementLecture& env);
  void Rejoue(int cas, const std::string& chemin, std::int64_t depart, const TCurseurMagneto& cle);
  bool MemeMinute(int cas, const TCurseurMagneto& cle);

  const int voie_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;  // the playback cursor, copied under the global lock
  const TModeleSites& sites_;
  const TDelaisViewer& delaisViewer_;
  const LecteurEnvironnementLecture environnement_;
  const DelaisMagnetoMesures delais_;
  int compteur_ = 0;
  bool cleChargee_ = false;
  TCurseurMagneto cle_{};
};

class TDMesures : public plat::Form {
  Q_OBJECT
 public:
  // voies: the channel set whose tile's camera the live measures follow; horloge:
  // milliseconds since start (the programs': HorlogeDepuisDemarrage).
  TDMesures(QWidget* owner, TJeuVoies& voies, THorlogeFenetre horloge);
  ~TDMesures() override;

  plat::Memo* Memo1 = nullptr;    // live text
  plat::Memo* Memo2 = nullptr;    // playback text
  plat::Memo* MemoTmp = nullptr;  // hidden work copy
  QTimer* TimerInit = nullptr;

  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  // Player mode: only windows 1 and 17 work; the live-message filter alone applies.
  void SetModeLecteur(bool lecteur) { modeLecteur_ = lecteur; }
  // The alpha-blend value 0..255 (in force once alpha blending is on).
  void SetAlphaBlendValue(int valeur);
  int AlphaBlendValue() const { return alpha_; }
  bool AlphaBlend() const { return alphaBlend_; }

  // Handlers, public for the callers and the tests.
  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
  void TimerInitTimer();
  // Loads a measure temporary file into the memo (deleting the file); false when nothing was
  // taken.
  bool ChargeMesuresFenetre(const std::string& fichier, plat::Memo* memo);
  // The memo's text as one string (lines joined with CR LF) and back.
  static std::string TexteMemo(const plat::Memo* memo);
  static void FixeTexteMemo(plat::Memo* memo, const std::string& texte);

 protected:
  void FormCloseQuery(bool& canClose) override;
  void changeEvent(QEvent* event) override;

 private:
  bool Filtre(bool live);
  TJeuVoies& voies_;
  const THorlogeFenetre horloge_;
  int index_ = 0;
  bool modeLecteur_ = false;
  bool alphaBlend_ = false;
  int alpha_ = 255;
  bool premierMessage_ = true;
  std::int64_t dernierMessage_ = 0;
  std::unique_ptr<FenetreMessages> messages_;
};

// The windows by index (1..32), filled by the creator so that the windows find their pairs:
// FenetresLecture.FenetresMesures (registres_lecture.h).
