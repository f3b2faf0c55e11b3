// The camera recording and detection schedule page ("Plannings"): for one camera, per
// quarter-hour of the week, the permanent recording and its rate (row 0), the recording on
// alarm (row 1) and the software detection that runs (row 2: motion, suspicious object or
// wrong way); beside the grid the camera's alarm sources (an input of an I/O device, FTP and
// TCP alarms), the FTP file prefix, the post-alarm recording time and the rate on alarm.
// A store can be applied to every camera (the FTP prefix stays the page camera's own).
//
// The page follows the settings page protocol; the weekly editor is TEditeurPlanning with
// three rows per day. Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "suite/records/camera.h"
#include "settings/pages/page_frame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TEditeurPlanning;
class TGrilleJour;
struct TTextesPage;

class TFormPlanning;

const TTextesPage* TextesPagePlanning();

// Grid rows of the page.
inline constexpr int kLignePermanent = 0;
inline constexpr int kLigneAlarme = 1;
inline constexpr int kLigneDetection = 2;

class TFormPlanning : public TPageSaisie {
  Q_OBJECT

 public:
  explicit TFormPlanning(QWidget* owner);

  // --- Controls (object names are the control names) ---
  TEditeurPlanning* Editeur;
  QLabel* BulleInfoVitesse;
  QGroupBox* PanelLegende;
  TShapeLegende* ShapePermanent;
  TShapeLegende* ShapeAlarme;
  TShapeLegende* ShapeMouvement;
  TShapeLegende* ShapeObjet;
  TShapeLegende* ShapeCirculation;
  QLabel* LabelPermanent;
  QLabel* LabelAlarmesExternes;
  QLabel* LabelDetectMvt;
  QLabel* LabelDetectObjet;
  QLabel* LabelDetectSens;
  QGroupBox* PanelOptions;
  QLabel* LabelNbImages;
  QSpinBox* SpinNbImages;  // rate written by Add on row 0
  QLabel* LabelDetectSoft;
  QComboBox* LstTraitement;
  TShapeLegende* ShapeTraitement;
  QGroupBox* PanelAlarme;
  QCheckBox* cbExterne;
  QComboBox* LstPeriphs;   // each entry carries its device id and input
  QLineEdit* EditAlExtIp;  // read only
  QLineEdit* EditAlExtIn;  // hidden
  QLineEdit* EditSensIo;   // read only
  QCheckBox* cbFtp;
  QLabel* LabelPrefixeFtp;
  QLineEdit* EditPrefixeFtp;
  QCheckBox* cbTcp;  // hidden
  QLabel* LabelDureeAlarme;
  QSpinBox* SpinDureeAlarme;
  QLabel* LabelMinutes;
  QLabel* LabelVitesseAlarme;
  QSpinBox* SpinVitesseAlarme;
  QLabel* LabelImagesSeconde;
  QGroupBox* PanelTimeLapse;  // time-lapse cameras only
  QLabel* LabelNbPhotos;
  QSpinBox* SpinNbPhotos;
  QLabel* LabelTempoPhotos;
  QSpinBox* SpinTempoPhotos;
  QCheckBox* cbToutesCams;   // shown only while modified
  TQSBouton* ButtonAjouter;  // hidden
  TQSBouton* ButtonSuppr;    // hidden
  TQSBouton* ButtonLacunes;  // hidden
  QPlainTextEdit* MemoAide;  // hidden

  // --- Page state ---
  std::int32_t IdCamera = 0;  // set by the dispatcher
  int IndexCam = -1;
  std::int32_t Codec = 0;           // of the camera as loaded
  TPlanningSemaine* PlanningEdite;  // the editor's three rows
  TPlanningSemaine PlanningReference[3] = {};
  // Working copies of PeriphAlarme, EntreeAlarme and AlarmeSiFermee.
  std::uint32_t IdPeriph = 0;
  std::int32_t EntreePeriph = 1;
  std::uint8_t SensPeriph = 1;
  std::uint8_t Modifie = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool ControleSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  void LstPeriphsChange();
  void LstTraitementChange();
  void FormActivate();
  // The item of LstPeriphs that carries the device id and input, -1 when none.
  int IndexPeriph(std::uint32_t id, std::int32_t entree) const;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void FormResize() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreeControles();
  void RemplitPeriphs();
  void AfficheCodec();
  void BulleValeur(TGrilleJour* grille, int x, int y);
  bool Stocke();
};
