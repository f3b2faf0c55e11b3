// The comparison window TDComparer: two recordings side by side, for example one camera on
// two days, two cameras at one moment, or a camera against an exported film. Each side chooses
// a camera recorded in motion JPEG (or a ".mjp" film through "Parcourir ..."), a date and a
// time, and has its own player controls; the combined block drives both sides at once. The
// window can enlarge one picture, show a magnifier over each picture, play a side slowly,
// blend one side's pictures with the other's, play each side's recorded sound and copy one
// side's date and time to the other.
//
// Side 1 of the window is player side 0 (channel 0, Image1), side 2 player side 1 (channel 1,
// Image2). While it is open the window lends channels 0 and 1 to the players
// (TVoie.Comparaison); closing stops both sides, gives the channels back and leaves the
// viewer's playback cursor where the left side stood. Everything here runs on the main thread;
// no handler waits for a player (they draw through calls on this thread).
#pragma once

#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/form.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QSlider;
class QTimeEdit;
class QWidget;
class TImageTuile;
class TJeuVoies;
struct TLectureMagneto;
struct TModeleSites;
class TQSBouton;

// The window's choices, kept while the viewer runs, are in EtatComparaison (th_comparer.h).

class TDComparer : public plat::Form {
 public:
  // voies: the channel set whose channels 0 and 1 the window lends its players; sites: the
  // cameras it offers; lecture: the viewer's playback cursor both sides start at and the left
  // side leaves it at.
  TDComparer(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites, TLectureMagneto& lecture);
  ~TDComparer() override;

  struct Cote {
    QWidget* PanelImage = nullptr;
    TImageTuile* Image = nullptr;
    QWidget* PanelZoom = nullptr;
    TImageTuile* ImageZoom = nullptr;
    QWidget* BlocLecture = nullptr;
    QLabel* NomDeLaSequence = nullptr;
    QSlider* CurseurMinutes = nullptr;
    QWidget* SousBlocLecture = nullptr;
    TQSBouton *BoutonDebut = nullptr, *BoutonPrecedent = nullptr, *BoutonPlay = nullptr,
              *BoutonStop = nullptr, *BoutonSuivant = nullptr, *BoutonSuperposer = nullptr,
              *BoutonLoupe = nullptr, *Ralenti = nullptr, *BoutonSonOn = nullptr,
              *BoutonSonOff = nullptr, *BoutonSynchro = nullptr;
    QComboBox* ComboChoix = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
    int PositionLoupeX = 0, PositionLoupeY = 0;
    bool LoupeFigee = false;
    bool RalentiCote = false;
    bool LectureLancee = false;
  };
  std::array<Cote, 2> Cotes;
  QWidget* Corps = nullptr;
  QWidget* Pied = nullptr;
  QWidget* BlocLectureC = nullptr;
  TQSBouton *BoutonDebutC = nullptr, *BoutonPrecedentC = nullptr, *BoutonPlayC = nullptr,
            *BoutonStopC = nullptr, *BoutonSuivantC = nullptr, *BoutonLoupeC = nullptr,
            *RalentiC = nullptr, *BoutonAccueil = nullptr;
  QTimer TimerAfficheZoom;  // 50 ms
  QTimer TimerAffichage;    // 200 ms
  std::int32_t ModeComparaison = 2;  // 2 side by side, 1 one picture enlarged
  bool LoupesCommunes = false;
  bool RalentiCommun = false;

  // Side operations (n = player side 0 or 1).
  void DemarreCote(int n);
  void DemandeLecture(int n);
  void BasculePause(int n);
  void StoppeCote(int n);
  void ArreteLecture(int n);
  void DemandeImageSuivante(int n);
  void DemandeImagePrecedente(int n);
  void DemandeUneImage(int n);
  void RetourDebut(int n);
  void BoutonsCommunsLecture();
  void BoutonsCommunsArret();
  void AppliqueCurseurs();
  void MajModeCotes();
  void MajLibelles();
  void PrepareCurseur(int n, bool camera);
  void ChoixChange(int n);
  void DateOuHeureChange();
  void Synchronise(int n);
  void CurseurRelache(int n);
  void Superpose(int n);
  void BasculeRalenti(int n);
  void RalentiCommunClick();
  void Son(int n, bool on);
  void BasculeLoupe(int n);
  void LoupesCommunesClick();
  void AfficheLoupe(int n);
  void TimerAffichageTimer();
  void MinuteSuivante(int n);
  void SuitFilm(int n);
  void DisposeImages();
  void BasculeAgrandissement(int numero);
  void PlayCClick();
  void StopCClick();
  // The text of a side's label.
  std::string Libelle(int n) const;

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* objet, QEvent* event) override;

 private:
  void ConstruitCote(int n);
  bool Film(int n) const;
  bool joue(int n) const;
  std::uint32_t DureeFilm(int n) const;
  bool ferme_ = false;
  TJeuVoies& voies_;
  const TModeleSites& sites_;
  TLectureMagneto& lecture_;
};

// The comparison dialog, modal (the playback panel's comparison button, a window module the
// start-up gives with the owners it hands).
void ExecuteComparaison(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites,
                        TLectureMagneto& lecture);
