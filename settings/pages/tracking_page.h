// The automatic tracking page of a pan-tilt-zoom camera: tracking on or off, the zoom factor
// the camera takes on a detected motion and how long it keeps following it, and the motion
// sensitivity and threshold that drive the tracking (the same record fields as the motion
// page's, which the page's note says).
//
// While the page is open the preview analysis runs the tracking alone, whatever the state of
// the check box, with the page's slider positions pushed at every change (sensitivity sent as
// 100 - the slider); the preview shows the live picture and the analysis' motion view.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormTracking / FormTrackingOuverte); every activation reloads it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"
#include "settings/pages/detection_widgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TPanel;
class TQSBouton;
struct TTextesPage;

// The French texts of the language ids the tracking page uses.
const TTextesPage* TextesPageTracking();

// A caption cut before its first "(*)" (and its trailing blanks), with " (*)" appended.
std::string TexteAsterisque(const std::string& texte);

class TFormTracking : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormTracking(QWidget* owner);
  ~TFormTracking() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie = nullptr;
  TPanel* PanelTitre = nullptr;
  QLabel* LabelForm = nullptr;
  QLabel* LabelVoieNom = nullptr;
  TPanel* PanelBoutons = nullptr;
  TQSBouton* ButtonOk = nullptr;
  TQSBouton* ButtonCancel = nullptr;
  TPanel* PanelImage = nullptr;
  QLabel* Image = nullptr;          // the live picture
  QLabel* ImageFeedback = nullptr;  // the analysis' motion view
  TPanel* PanelPotars = nullptr;
  QCheckBox* cbTracking = nullptr;
  QLabel* LabelZoom = nullptr;
  TQSSlide* PotarZoom = nullptr;  // 1..20
  QLineEdit* EditZoom = nullptr;
  QLabel* LabelDuree = nullptr;
  TQSSlide* PotarDuree = nullptr;  // 1..60 seconds
  QLineEdit* EditDuree = nullptr;
  QLabel* LabelSecDuree = nullptr;
  QLabel* LabelSensibilite = nullptr;
  TQSSlide* PotarSensibilite = nullptr;  // 1..100
  QLineEdit* EditSensibilite = nullptr;
  QLabel* LabelSeuil = nullptr;
  TQSSlide* PotarSeuil = nullptr;  // 1..100
  QLineEdit* EditSeuil = nullptr;
  TPanel* PanelAsterisque = nullptr;
  QLabel* LabelAsterisque = nullptr;

  // --- Page state ---
  std::int32_t IdCamera = 0;  // set by the dispatcher
  int IndexCam = -1;
  std::uint8_t Modifie = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  void AppliqueParametresAnalyse();
  void AfficheAsterisques();
  void AppliqueLangue();

  void ButtonOkClick();
  void ButtonCancelClick();
  void cbTrackingClick();
  void PotarChange();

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

  TCadrePage cadre_;
};
