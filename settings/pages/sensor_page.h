// The motion-detection page of a camera: detection on or off, sensitivity and threshold,
// detection on the whole picture or in up to four regions drawn on the live preview
// (inside or outside them), and the simplified detection that watches the coded picture
// sizes of an MPEG-4 or H.264 stream.
//
// While the page is open the preview analysis runs motion detection only, with the page's
// sliders pushed at every change (sensitivity sent as 100 - the slider); the regions and the
// inside/outside choice are not pushed: the page applies them itself to the blobs the
// analysis reports, marks the kept blobs on the preview and shows its red indicator while
// one is marked. In simplified mode a scope shows the last 200 coded picture sizes and the
// detection level, and the indicator follows the simplified analysis (with a beep when it
// comes on).
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormSensor / FormSensorOuverte).
#pragma once

#include <cstdint>

#include "settings/pages/contour_drawing.h"

class QCheckBox;
class QRadioButton;
class QTimer;
struct TTextesPage;

// The French texts of the language ids the motion page uses.
const TTextesPage* TextesPageSensor();

// Number of coded picture sizes the scope keeps.
inline constexpr int kNbEchantillonsScope = 200;

class TFormSensor : public TFormContours {
  Q_OBJECT

 public:
  explicit TFormSensor(QWidget* owner);
  ~TFormSensor() override;

  // --- Controls (object names are the control names) ---
  QLabel* LabelVoieNom = nullptr;
  TPanel* PanelImageReference = nullptr;  // holds ImageFeedback
  TScopeTailles* SLScope1 = nullptr;
  TPanel* PanelGlobalOuRegion = nullptr;
  QCheckBox* cbDetection = nullptr;
  QCheckBox* cbDetectionSimplifiee = nullptr;
  QRadioButton* rbGlobale = nullptr;
  QRadioButton* rbParRegions = nullptr;
  QRadioButton* rbInclusion = nullptr;
  QRadioButton* rbExclusion = nullptr;
  QLabel* ImageModeTrace = nullptr;  // drawing hint picture
  QLabel* LabelAsterisquePtz = nullptr;
  QLabel* LabelAsterisqueRegions = nullptr;
  QTimer* TimerInit = nullptr;                 // one-shot, 100 ms
  QTimer* TimerDetectionSimplifiee = nullptr;  // 10 ms

  // --- Page state ---
  int IndexEnreg = -1;  // recorder id 1
  // Scope samples, oldest first.
  double Echantillons[kNbEchantillonsScope] = {};
  int NbEchantillons = 0;

  // --- Page protocol ---
  bool ChargeSaisie() override;
  bool ValideSaisie(bool bDemande) override;
  void MajEtatSaisie() override;
  void AppliqueParametresAnalyse();
  void AfficheAsterisques();
  void AppliqueLangue();

  // --- Handlers ---
  void cbDetectionClick();
  void cbDetectionSimplifieeClick();
  void rbGlobaleClick();
  void rbParRegionsClick();
  void rbInclusionClick();
  void rbExclusionClick();
  void PotarChange();
  void TimerInitTimer();
  void TimerDetectionSimplifieeTimer();
  // Arms TimerInit unless it already is.
  void ArmeTimerInit();
  void AfficheModeTrace() override;
  void EffaceRegions() override;

  // Blobs of the last overlay step kept for the paint (pixels of the displayed picture) and
  // whether each is marked.
  int NbBlobs = 0;
  QPoint Blobs[10];
  bool BlobMarque[10] = {};

 protected:
  void FormCreate() override;
  void FormDestroy() override;
  void FormActivate() override;
  void LitResultats() override;
  void PeintResultats(QPainter& peintre, QSize taille) override;

 private:
  void CreeControles();
  // Mode controls of the simplified box (step 7 of the load and TimerInit).
  void AppliqueMode();
  // The working regions and their inside/outside choice into the preview analysis, so that
  // the motion step filters blobs the way the page shows them (after every edit, not while a
  // region is being drawn).
  void PousseRegions();
  bool Stocke() override;
};
