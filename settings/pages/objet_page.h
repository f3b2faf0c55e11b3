// The suspicious-object page of a camera: an object that comes into the picture and stays,
// or one that vanishes, is reported after its delays by comparison with a reference picture
// of the empty scene. The page edits the object detection's switch, sensitivity and the two
// delays, captures a new reference picture from the live preview and shows the current one
// beside the preview.
//
// Reference pictures lie in the data folder, named after the camera label: "<label>.ref"
// (written by the preview analysis on the page's request) and its backup "<label>.bak", the
// reference as it was before a capture that is neither stored nor cancelled. Ok keeps the
// new picture (the backup goes), Annuler puts the backup back, the next load keeps the new
// picture.
//
// While the page is open the preview analysis runs the object analysis only, with the
// page's values pushed at every change (sensitivity sent as 100 - the slider), and the
// preview shows either the live picture or the analysis' motion view.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormObjet / FormObjetOuverte); every activation reloads it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"
#include "settings/pages/detection_widgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class TPanel;
class TQSBouton;
struct TTextesPage;

// The object page's values that outlive one page, in one object whose member defaults are
// the values the program starts with; a test starts from a fresh one. Main thread only.
struct TEtatPageObjet {
  // How the preview shows detected motion: 0 the live picture, 2 the motion view. Set by the
  // object page (the engine has no such setting of its own yet).
  std::int32_t ModeVisuApercu = 0;
  // Pause between the load's request for the reference file and its reading, milliseconds;
  // tests shorten it.
  int PauseReferenceObjetMs = 100;
};
extern TEtatPageObjet EtatPageObjet;

// The French texts of the language ids the object page uses.
const TTextesPage* TextesPageObjet();

class TFormObjet : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormObjet(QWidget* owner);
  ~TFormObjet() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie = nullptr;
  TPanel* PanelTitre = nullptr;
  QLabel* LabelForm = nullptr;
  QLabel* LabelVoieNom = nullptr;
  TPanel* PanelBoutons = nullptr;
  TQSBouton* ButtonOk = nullptr;
  TQSBouton* ButtonCancel = nullptr;
  TPanel* PanelImage = nullptr;
  QLabel* Image = nullptr;
  TPanel* Panel1 = nullptr;
  QLabel* LabelImageReference = nullptr;
  QLabel* ImageReference = nullptr;
  QLabel* ImageVierge = nullptr;  // hidden placeholder for a missing reference
  TPanel* PanelPotars = nullptr;
  QCheckBox* cbAlObjet = nullptr;
  QLabel* LabelSensibilite = nullptr;
  TQSSlide* PotarSensibilite = nullptr;
  QLineEdit* EditSensibilite = nullptr;
  QLabel* LabelApparition = nullptr;
  TQSSlide* PotarApparition = nullptr;
  QLineEdit* EditApparition = nullptr;
  QLabel* LabelSecApparition = nullptr;
  QLabel* LabelDisparition = nullptr;
  TQSSlide* PotarDisparition = nullptr;
  QLineEdit* EditDisparition = nullptr;
  QLabel* LabelSecDisparition = nullptr;
  TPanel* PanelTypeVisu = nullptr;
  QRadioButton* rbVisuNormale = nullptr;
  QRadioButton* rbVisuMontrer = nullptr;
  TQSBouton* BtnImageRef = nullptr;
  TPanel* PanelAsterisque = nullptr;
  QLabel* LabelAide = nullptr;
  QTimer* TimerImageRef = nullptr;  // 1,000 ms, stopped

  // --- Page state ---
  std::int32_t IdCamera = 0;  // set by the dispatcher
  int IndexCam = -1;
  std::uint8_t Modifie = 0;
  std::string CheminReference;  // local path of "<label>.ref"
  std::string CheminBackup;     // local path of "<label>.bak"
  bool CapturePendante = false;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  void AppliqueParametresAnalyse();
  void AppliqueLangue();

  void ButtonOkClick();
  void ButtonCancelClick();
  void BtnImageRefClick();
  void TimerImageRefTimer();
  void rbVisuNormaleClick();
  void rbVisuMontrerClick();
  void cbAlObjetClick();
  void PotarChange(TQSSlide* potar);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void FormDestroy() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreeControles();
  bool Saisie() const;
  // Shows the reference file, or the placeholder when it cannot be read.
  bool AfficheReference();

  TCadrePage cadre_;
};
