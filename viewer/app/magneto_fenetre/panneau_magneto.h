// The playback panel of the main window ("Magn\xE9to"): the switch into playback mode, the
// shared playback cursor (date, hour, minute, second) and speed, the hour bar and the minute
// marks coloured from the recorder's time maps of the cameras on screen, and the commands of
// the tiles' playback threads (play, pause, stop, one step forward or back), with the
// calendar, search, export and comparison buttons.
//
// Everything runs on the main thread. The cursor and the speed are written under
// VerrouGlobal; the channels' flags under their channel locks. The panel's controls are built
// on the window's GroupeCmdMagneto when the window creates its minute marks
// (CreeReperesMinutesFenetre, one of the window's modules); the start-up gives the mosaic the
// panel's stop and hour bar.
//
// Follow-up: SuiviLectureMagneto (the reference tile, the cursor second from its progress,
// the move to the next minute once every playing tile has finished, FinMinuteMagneto) and
// SuitCurseurMagneto (the move of the two position sliders) run on the panel's own timer,
// every 200 ms in playback mode; the window's display and clock timers leave playback to it.
#pragma once

#include <QDateEdit>
#include <QObject>
#include <QSlider>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/forms/sequence.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"
#include "viewer/playback/calendrier_magneto.h"

class QFrame;
class QLabel;
class TJeuVoies;
class TLecteurPrincipale;
struct TLectureMagneto;
struct TModeleSites;
class TQSBouton;

// ---- The playback session -----------------------------------------------------------------

struct TMarqueFilm {
  char Date[21];  // "dd-mm-yyyy", empty until set
  std::int32_t Heure, Minute, Seconde;
};

// The playback session of the viewer: the pause and end-of-minute state, the film marks and
// the camera the export proposes, with the channel writes of Play, Pause and Stop. One per
// process, inscribed beside its definition, whose member defaults are the values the program
// starts with; a test starts from a fresh one. The cursor and the speed it plays at are the
// playback cursor's (TLectureMagneto, site_model.h), under VerrouGlobal.
//
// Main thread only. The channel writes go to the channel set handed in (voies), for the
// tiles and cameras of the site model handed in (sites); each takes that channel's lock, one
// channel after the other, as the panel's commands always did.
struct TSessionMagneto {
  std::uint8_t PauseMagneto = 0;         // playback paused
  std::uint8_t DebutLectureMagneto = 0;  // set 500 ms after Play: the display takes a reference
  std::uint8_t FinMinuteEnAttente = 0;   // the display waits for every tile's end of minute
  std::uint8_t ComparaisonOuverte = 0;   // the comparison dialog is open
  TMarqueFilm MarqueDebutFilm = {}, MarqueFinFilm = {};
  std::int32_t IndexCameraExport = 0;         // index in CamerasSites the export proposes
  std::int32_t IndexCameraSelectionnee = -1;  // camera of the last selected tile, -1 none

  // Play and Stop: the minute counts of the layout's tiles cleared (at Play also the still
  // picture asked), no end of minute awaited.
  void RemetMinutes(TJeuVoies& voies, const TModeleSites& sites, bool play);
  // The playback of the tiles that show a camera started at the cursor second the panel
  // gives (its root, its position, reduced over a slow link below full fluidity) or stopped.
  void LanceLectureVoies(TJeuVoies& voies, const TModeleSites& sites, bool demarre,
                         std::int32_t seconde);
  // Pause toggled and written to the tiles that show a camera; the new state.
  std::uint8_t BasculePause(TJeuVoies& voies, const TModeleSites& sites);
  // Stop: the tiles that show a camera out of pause, their titles to redraw.
  void LibereVoies(TJeuVoies& voies, const TModeleSites& sites);
};
extern TSessionMagneto SessionMagneto;

// The dialogs and windows of later modules the panel opens or resets are the window's modules
// (TModulesPanneauMagneto, viewer/app/fenetre/modules_fenetre.h).

// ---- Pure rules --------------------------------------------------------------------------

// The speed factor and its text of a position of the speed gauge (0..20).
double FacteurVitesse(int position, std::string* texte = nullptr);
// The layout code for n cameras chosen in the calendar (n >= 1).
std::int32_t CodeMosaiqueCalendrier(int n);
// Minute slider position for a click at x in a slider of that width (0..3599).
int PositionClicMinutes(int x, int largeur);
int PositionClicSecondes(int x, int largeur);

// One playing tile of a camera at the end-of-minute test of the follow-up.
struct TTuileFinMinute {
  bool finie = false;        // its minute counts finished: played, or found missing (MinuteTerminee)
  bool injoignable = false;  // its recorder could not give the minute (EnregistreurInjoignable)
  std::string enregistreur;  // its recorder: host and port
};
// The next minute may follow: every playing tile finished its minute; or the only ones that
// did not are tiles whose recorder is out of reach, and a tile of another recorder, one that
// answers, finished it (played it, or was told the minute is not there: a missing minute counts
// finished). While no such tile finished (the only recorder dropped), the cursor waits for the
// recorder, so that no minute of it is skipped.
bool MinuteSuivantePossible(const std::vector<TTuileFinMinute>& tuiles);

// ---- The slider of the panel ---------------------------------------------------------------

// A position slider whose press, move, release and double click go to the panel (a click
// outside the handle jumps there on release, instead of paging).
class TCurseurLecture : public QSlider {
 public:
  explicit TCurseurLecture(QWidget* parent);
  std::function<void()> SurAppui;
  std::function<void()> SurDeplacement;
  std::function<void(int x)> SurRelache;
  std::function<void()> SurDoubleClic;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool surPoignee_ = false;
};

// ---- The panel -----------------------------------------------------------------------------

class TPanneauMagneto : public QObject {
 public:
  // session: the playback session the commands write (the start-up's); the channel set, the
  // tile set, the site model, the cursor, speed and playing flag the panel sets, and the wait
  // tables are the window's owners (fenetre.Proprietaires()).
  TPanneauMagneto(TLecteurPrincipale& fenetre, TSessionMagneto& session);
  ~TPanneauMagneto() override;

  TLecteurPrincipale& Fenetre() { return f_; }
  TSessionMagneto& Session() { return session_; }

  TQSBouton* H[24];
  QFrame* I[24];
  QFrame* Shape1;
  QFrame* ReperesMinutes[60] = {};
  TCurseurLecture* CurseurMagneto;
  TCurseurLecture* CurseurSecondes;
  QSlider* JaugeVitesse;
  QLabel* LabelVitesse;
  QDateEdit* DateMagneto;
  QLabel* LabelHeure;
  QLabel* Bulle;
  QLabel* LabelEtatPlay;
  TQSBouton* BoutonPlay;
  TQSBouton* BoutonStop;
  TQSBouton* BoutonPause;
  TQSBouton* BoutonSuivant;
  TQSBouton* BoutonAvi;
  TQSBouton* BoutonComparer;
  TQSBouton* BoutonPhoto;
  QTimer TimerPlayAuto;
  QTimer TimerFlagDebutPlay;
  QTimer TimerBulle;
  QTimer TimerPhoto;
  QTimer TimerSuivi;

  // The playback date of the picker.
  plat::dt::TDateTime Date() const;
  void FixeDate(plat::dt::TDateTime date);  // without the change handler

  // Operations.
  // The switch to playback's steps (a sequence of the window thread).
  plat::TSequence PasseEnMagneto();
  void MajBarreHeures();
  std::int32_t MajBarreHeuresMagneto(bool choisitPremiere);
  void CreeReperesMinutes();
  void DetruitReperesMinutes();
  void MajReperesMinutes(std::int32_t heure);
  void SelectionneHeure(std::int32_t heure, bool stop, bool reinit);
  void MajCurseurMagneto(bool depuisSecondes);
  void AppliqueVitesseMagneto();
  void DemarreMagneto();
  void BasculePause();
  void StoppeMagneto();
  void DemarreLectureVoies();
  void StoppeLectureVoies();
  bool MinuteEnCours(std::int32_t heure, std::int32_t minute) const;
  void Pas(bool suivant);

  // Handlers.
  void DateMagnetoChange();
  void CurseurMagnetoChange();
  void CurseurSecondesChange();
  void RelacheCurseur(bool minutes, int x);
  void BoutonCalendrierClick();
  // The cameras the calendar chose, shown: the steps of a sequence of the window's.
  plat::TSequence AppliqueCalendrier();
  void BoutonRechercheClick();
  void BoutonAviClick();
  void BoutonComparerClick();
  void TimerPhotoTimer();

  // Display timer and clock timer steps (see the file comment).
  void SuiviLectureMagneto();
  void FinMinuteMagneto();
  void SuitCurseurMagneto();

  // The shape colours of the hour bar and the minute marks (tests): 0 hidden, 1 blue, 2 red.
  int EtatBarreHeure(int h) const;
  int EtatRepere(int m) const;

  // The panel's own state.
  std::uint8_t DeplacementProgramme = 0;  // the next slider change comes from the program
  std::uint8_t BarreHeuresChargee = 0;    // slow link: the hour bar was asked for this day
  std::int32_t HeureReperesChargee = -1;  // slow link: the hour of the minute marks asked, -1
  std::uint8_t IgnoreRelacheCurseur = 0;  // the next release on a slider is ignored
  // The calendar's table, dates and choice, kept between its uses.
  TEtatCalendrier Calendrier;

 private:
  void ConstruitControles();
  void ColoreForme(QFrame* forme, bool evenement, bool enregistrement);
  std::int64_t noteSecondes_ = 0;
  bool noteSecondesActive_ = false;
  bool glisse_ = false;
  TSessionMagneto& session_;
  TJeuVoies& voies_;
  TTuiles& tuiles_;
  const TModeleSites& sites_;
  TLectureMagneto& lecture_;
  const TDelaisViewer& delais_;
  TLecteurPrincipale& f_;
};

// The panel of the main window (null before the window created its minute marks).
TPanneauMagneto* PanneauMagneto();

// The switch to playback (BoutonMagneto), its direct form (a zone client's start-up) and the
// return to live mode (BoutonLive), on the window's owners. A window without its panel yet gets
// one from its module (CreeReperesMinutes), which the start-up makes with its session.
void BoutonMagnetoClick(TLecteurPrincipale& fenetre);
plat::TSequence PasseEnMagneto(TLecteurPrincipale& fenetre);
void BoutonLiveClick(TLecteurPrincipale& fenetre);

// The panel's side of the main window's modules (on the window the panel follows): the
// panel made (or found) with its minute marks and the window's playback buttons connected,
// made with the session the start-up hands (and the window's owners); the marks removed; the
// playback stopped.
void CreeReperesMinutesFenetre(TSessionMagneto& session);
void DetruitReperesMinutesFenetre();
void StoppeMagnetoFenetre();
// The tiles-changed notice's listener for the panel: in playback, a tile given a camera or a
// map re-reads which tiles show which camera (the first hour not chosen again); a layout
// applied redraws the hour bar.
void SuitTuilesMagneto(const TChangementTuiles& changement);
