// The alarm rule page: one alarm rule (label; the camera detections and faults, device inputs
// and system alarms that raise it, from every source or from a list of cameras and inputs;
// the quarter-hours of the week it is in force; the 13 actions taken; every recipient or a
// list of recipients; the instruction file). The recording service executes the rules; the
// page edits and checks the record.
//
// The page follows the settings page protocol; its weekly schedule is TEditeurPlanning with
// one row per day. The three lists are edited on working copies from ChargeSaisie to
// ValideSaisie. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "suite/records/alarm.h"
#include "settings/pages/page_frame.h"
#include "settings/window/small_dialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class TEditeurPlanning;
struct TTextesPage;

class TFormEnvoiAlarme;

const TTextesPage* TextesPageEnvoiAlarme();

// Entries the page lets each list hold (one less than the record's room).
inline constexpr int kCapaciteCamerasAlarme = 99;
inline constexpr int kCapaciteEntreesAlarme = 99;
inline constexpr int kCapaciteDestinatairesAlarme = 19;

class TFormEnvoiAlarme : public TPageSaisie {
  Q_OBJECT

 public:
  // ecouteMessage: the sound recorder of the audio message picker.
  TFormEnvoiAlarme(QWidget* owner, TOuvreEnregistreurSon ecouteMessage);

  // --- Controls (object names are the control names) ---
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  TEditeurPlanning* Editeur;
  TQSBouton* ButtonAjouter;  // hidden
  TQSBouton* ButtonSuppr;    // hidden
  TQSBouton* ButtonLacunes;  // hidden

  TPanel* PanelAlarmesCameras;
  QLabel* LabelAlarmesCameras;
  QCheckBox* cbSurAlarmeMvt;
  QCheckBox* cbSurAlarmeObjet;
  QCheckBox* cbSurAlarmeSens;
  QCheckBox* cbSurDefautVideo;
  QCheckBox* cbSurInactivite;
  QCheckBox* cbSurAlarmeFtp;
  TPanel* PanelCamGeneral;
  QRadioButton* rbCamGeneralOn;
  QRadioButton* rbCamGeneralOff;
  QTableWidget* GridCameras;
  TQSBouton* BtnCamAjt;
  TQSBouton* BtnCamSuppr;

  TPanel* PanelAlarmesPeriphs;
  QCheckBox* cbSurAlarmeIo;
  TPanel* PanelIoGeneral;
  QRadioButton* rbIoGeneralOn;
  QRadioButton* rbIoGeneralOff;
  QTableWidget* GridPeriphs;
  TQSBouton* BtnPeriphAjt;
  TQSBouton* BtnPeriphSuppr;

  TPanel* PanelAlarmeSysteme;
  QCheckBox* cbSurAlarmeSysteme;
  QLabel* LabelConsignes;
  QLineEdit* EditFichierConsignes;  // read only
  TQSBouton* BtnMsgAudioAlarmeSys;

  TPanel* PanelActions;
  QLabel* LabelActions;
  QCheckBox* cbEnvoiMail;
  QCheckBox* cbEnvoiSms;
  QCheckBox* cbBipSonore;
  QCheckBox* cbMonitoringPleinEcran;
  QCheckBox* cbMonitoringPlan;
  QCheckBox* cbPresetCamera;
  QCheckBox* cbSortieIo;
  QCheckBox* cbMsgVocalTel;
  QCheckBox* cbPrendreInstantane;
  QCheckBox* cbEnvoiFtp;  // disabled: shown and written back
  QCheckBox* cbMsgHpPc;
  QCheckBox* cbConsigne;
  QCheckBox* cbTaIp;
  TPanel* PanelDestGeneral;
  QRadioButton* rbDestGeneralOn;
  QRadioButton* rbDestGeneralOff;
  QTableWidget* GridDestinataires;
  TQSBouton* BtnDestAjt;
  TQSBouton* BtnDestSuppr;

  // --- Page state ---
  std::int32_t IdAlarme = 0;  // set by the dispatcher
  int IndexAlarmePage = -1;
  std::uint8_t Modifie = 0;
  std::uint8_t LibelleModifie = 0;
  TPlanningSemaine* PlanningEdite;  // the editor's row
  std::uint32_t CamerasListe[kNbMaxCamerasAlarme] = {};
  TEntreeAlarme EntreesListe[kNbMaxEntreesAlarme] = {};
  std::uint32_t DestinatairesListe[kNbMaxDestinatairesAlarme] = {};
  std::int32_t NbCamerasListe = 0;
  std::int32_t NbEntreesListe = 0;
  std::int32_t NbDestinatairesListe = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool VerifieSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();
  void BtnMsgAudioAlarmeSysClick();

  // --- Lists ---
  void RemplitGrilleCameras();
  void RemplitGrillePeriphs();
  void RemplitGrilleDestinataires();
  void AfficheLigneCamera(int ligne, std::uint32_t id);
  void AfficheLignePeriph(int ligne, std::uint32_t idPeripherique, std::int32_t entree);
  void AfficheLigneDestinataire(int ligne, std::uint32_t id);
  void BtnCamAjtClick();
  void BtnPeriphAjtClick();
  void BtnDestAjtClick();
  void BtnCamSupprClick();
  void BtnPeriphSupprClick();
  void BtnDestSupprClick();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  void FormResize() override;

 private:
  TOuvreEnregistreurSon ecouteMessage_;
  void CreeControles();
  // The scope switches; false when the installer kept a list (this run ends).
  bool ChangementsPortee();
  void Stocke();
  // Picks lines in the list picker; the chosen code pairs.
  std::vector<std::pair<std::int32_t, std::int32_t>> Choisit(
      const std::vector<std::string>& lignes);

  bool majEnCours_ = false;
};
