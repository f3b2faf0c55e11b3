// The player's main window TLecteurKP9_Principale: the picture area above, the bottom panel
// "Pied" with the film's title, the position slider and the playback, sound, speed, export
// and measure-window controls. It drives the playback thread only through channel 0's flags
// of the channel set it is handed (lecteur.h) and shows the pictures the thread hands it on
// the main thread.
#pragma once

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/forms/form.h"
#include "platform/forms/sequence.h"
#include "player/etat_film.h"

class QVBoxLayout;
class TQSBouton;
class TDMesures;
class TJeuVoies;
struct TLectureMagneto;

// The window's picture: a black area showing the current picture stretched over it.
class TImageLecteur : public QWidget {
  Q_OBJECT
 public:
  explicit TImageLecteur(QWidget* parent = nullptr);
  void SetImage(const QImage& image);
  const QImage& Image() const { return image_; }
  std::function<void()> OnDblClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage image_;
};

class TLecteurKP9_Principale : public plat::Form {
  Q_OBJECT
 public:
  // The window shows and drives the film of the player's state it is given (the start-up's),
  // through channel 0 of the channel set and the speed of the playback cursor it is given
  // (the start-up's too).
  TLecteurKP9_Principale(QWidget* owner, TEtatFilm& film, TJeuVoies& voies,
                         TLectureMagneto& lecture);
  ~TLecteurKP9_Principale() override;

  // Controls, by their names.
  QWidget* Corps = nullptr;
  QWidget* PanelImage = nullptr;
  QScrollArea* Scroll = nullptr;
  TImageLecteur* Image1 = nullptr;
  QWidget* Pied = nullptr;
  TQSBouton* BoutonQuitter = nullptr;
  TQSBouton* BoutonSelection = nullptr;
  TQSBouton* BoutonMasquer = nullptr;
  QCheckBox* FlagBoucle = nullptr;
  QCheckBox* FlagTailleReelle = nullptr;
  QWidget* BlocLecture1 = nullptr;
  QLabel* NomDeLaSequence1 = nullptr;
  QSlider* CurseurMinutes1 = nullptr;
  TQSBouton* BoutonDebut1 = nullptr;
  TQSBouton* BoutonPlay1 = nullptr;
  TQSBouton* BoutonStop1 = nullptr;
  TQSBouton* BoutonAvi = nullptr;
  TQSBouton* BoutonSonOn1 = nullptr;
  TQSBouton* BoutonSonOff1 = nullptr;
  QLabel* TitreVitesse = nullptr;  // "Vitesse", above the gauge
  QLabel* LabelVitesse = nullptr;
  QSlider* JaugeVitesse = nullptr;
  QCheckBox* LabelOpacite = nullptr;
  QSlider* Opacite = nullptr;
  TQSBouton* QSBouton1 = nullptr;
  TQSBouton* QSBouton2 = nullptr;
  TQSBouton* QSBouton3 = nullptr;
  QTimer* TimerAffichage = nullptr;
  QTimer* TimerLEO = nullptr;
  QTimer* TimerInit = nullptr;
  QTimer* TimerPub = nullptr;
  QTimer* TimerPlay = nullptr;
  QTimer* TimerPlay2 = nullptr;
  TDMesures* Mesures[2] = {nullptr, nullptr};  // display indexes 1 and 17

  std::int32_t MarqueDebut = 0, MarqueFin = 0;
  std::uint8_t* TamponImageExport = nullptr;

  // Handlers and commands (public: the tests drive the window through them and the controls).
  void BoutonSelectionClick();
  void BoutonPlay1Click();
  void BoutonStop1Click();
  void BoutonDebut1Click();
  void CurseurMinutes1MouseUp();
  void BoutonSonOn1Click();
  void BoutonSonOff1Click();
  void BoutonMasquerClick();
  void Image1DblClick();
  void FlagTailleReelleClick();
  void JaugeVitesseChange();
  void LabelOpaciteClick();
  void OpaciteChange();
  void TimerAffichageTimer();
  void TimerLEOTimer();
  void TimerInitTimer();
  void TimerPubTimer();
  void TimerPlayTimer();
  void TimerPlay2Timer();
  void QSBouton1Click();
  void QSBouton2Click();
  void QSBouton3Click();
  void BoutonAviClick();

  void DemarreLecture();
  void ArreteLecture();
  void BasculePause();
  void AfficheFilm(bool ok);
  void PlaceImage();
  void PlaceFenetresMesures();
  // The row of controls of the playback block laid out for the block's width.
  void PlaceControlesLecture();
  void AppliqueVitesse();
  void CreeFenetresMesures();
  void AfficheImageVide();
  // A picture from the playback thread (main thread).
  void MontreImage(const QImage& image);
  // The opening sequence of a film given on the command line.
  void SequenceOuverture();

  // File choices: the open and save dialogs (replaced by the tests). Empty: cancelled.
  static std::function<std::string(QWidget*, const std::string& titre, const std::string& dossier,
                                   const std::string& filtre)>
      ChoixOuverture;
  static std::function<std::string(QWidget*, const std::string& filtre,
                                   const std::string& extensionDefaut)>
      ChoixSauvegarde;
  // The main thread's wait after stopping playback, in ms (250; tests shorten it).
  static int AttenteArret;

 protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The window's controls, part by part, and their handlers and timers.
  void Construit();
  void ConstruitImage(QVBoxLayout* pile);
  void ConstruitPied(QVBoxLayout* pile);
  void ConstruitBlocLecture(const QFont& police);
  void ConstruitReglagesLecture(const QFont& police);
  void RelieCommandes();
  void CreeMinuteries();
  void Attente(int ms);
  void EnSonTour(std::function<void()> action);
  // The steps of the window's sequences (window free in their pauses), on a window that may
  // close meanwhile.
  // Playback stopped, then `suite` once the film's thread has seen the stop (a move of the
  // film's position).
  static plat::TSequence ArretePuis(QPointer<TLecteurKP9_Principale> moi,
                                    void (TLecteurKP9_Principale::*suite)());
  static plat::TSequence Affichage(QPointer<TLecteurKP9_Principale> moi);
  void RetourDebutArrete();
  void DeplaceArrete();
  void VideMemosVisibles();
  // No film: the film description cleared and the window in its no-film state.
  void OublieFilm();
  // The two measure windows shown, the backdrop under the measure lines.
  void MontreFenetresMesures();
  // The Yes/No question before a file is written over; true for Yes.
  bool ConfirmeEcrasement();
  void MetTitre();
  // Enables or disables a picture button; a disabled one shows its picture greyed.
  void Active(TQSBouton* bouton, bool actif);
  TEtatFilm& film_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;
  int hauteurPlacee_ = -1, largeurPlacee_ = -1;
  bool placementEnCours_ = false;
  std::map<TQSBouton*, QImage> imagesBoutons_;  // each picture button's own picture
};
