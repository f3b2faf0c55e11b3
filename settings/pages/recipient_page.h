// The alarm recipient page of the settings program: one recipient of alarm actions with
// every channel at once: e-mail address, telephone number, network notification (address,
// port, TCP or UDP, message), a device output to drive, a camera preset to call and a
// predefined monitoring screen to show. Alarm rules address their actions to recipients; the
// recording service uses the fields a rule's actions need.
//
// The page follows the settings page protocol: the dispatcher creates it once in the main
// window's page panel, sets IdDestinataire and loads it (ChargeSaisie); every change
// recomputes the modified state (MajEtatSaisie), which shows Ok and Annuler; ValideSaisie
// checks the label (not empty, unique without regard to case), asks when told to and stores.
// A new label re-sorts the table and has the settings tree rebuilt.
//
// The device-output, camera and screen lists are built once, when the page is created; their
// lines carry the codes the page stores. Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "settings/pages/alarm_pages_common.h"

struct TTextesPage;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TPanel;

class TFormDestinataire;

// The French texts of the language ids the recipient page uses (registered by its
// constructor).
const TTextesPage* TextesPageDestinataire();

class TFormDestinataire : public pages_alarmes::TPageAlarmes {
  Q_OBJECT

 public:
  explicit TFormDestinataire(QWidget* owner);

  // --- Controls (object names are the control names) ---
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  QLabel* LabelEmail;
  QLineEdit* EditEmail;
  QLabel* LabelTel;
  QLineEdit* EditTel;

  TPanel* PanelReseau;
  QLabel* LabelNetAlarm;
  QLabel* LabelIpNotif;
  QLineEdit* EditIpNotif;  // digits, "." and backspace only
  QLabel* LabelPort;
  QSpinBox* SpinPortNotif;
  QLabel* LabelProtocole;
  QComboBox* LstProtocoleNotif;
  QLabel* LabelMsgNotif;
  QLineEdit* EditMsgNotif;

  TPanel* PanelPeriph;
  QLabel* LabelPeriphAction;
  QLabel* LabelPeriphOutput;
  QComboBox* LstPeriphs;
  QLabel* LabelStatus;  // hidden
  QComboBox* LstEtatIo;
  QRadioButton* RbStable;
  QRadioButton* RbImpulsion;
  QLabel* LabelSortieDuree;
  QSpinBox* SpinDureeIo;
  QLabel* LabelSortieSecondes;

  TPanel* PanelCam;
  QLabel* LabelCameraAction;
  QLabel* LabelCamera;
  QComboBox* LstCameras;
  QLabel* LabelPresetNo;
  QComboBox* LstPresets;
  QLabel* LabelPresetDuree;
  QSpinBox* SpinDureePreset;
  QLabel* LabelPresetSecondes;

  TPanel* PanelMonitoring;
  QLabel* LabelActionMonitoring;
  QLabel* LabelEcran;
  QComboBox* LstEcrans;

  // --- Page state ---
  std::int32_t IdDestinataire = 0;  // set by the dispatcher
  int IndexDestinataireCourant = -1;
  std::uint8_t Modifie = 0;
  std::uint8_t LibelleModifie = 0;
  // Working codes taken from the chosen list lines (stored at validation).
  std::uint32_t PeriphSortie = 0;
  std::int32_t NoSortie = 0;
  std::uint32_t CameraPreset = 0;
  std::uint32_t EcranMonitoring = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool VerifieSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  // --- Lists ---
  void InitialiseListes();
  // Position of the line carrying the codes, 0 (the no-choice line) when none does.
  int IndexListePeriphs(std::uint32_t idPeripherique, std::int32_t sortie) const;
  int IndexListeCameras(std::uint32_t idCamera) const;
  int IndexListeEcrans(std::uint32_t idEcran) const;
  // The pulse length is offered exactly while "Impulsionnelle" is checked.
  void ActiveDureeSortie();

  void LstPeriphsChange();
  void LstCamerasChange();
  void LstEcransChange();
  void RbStableClick();
  void RbImpulsionClick();

 protected:
  void FormCreate() override;

 private:
  bool Stocke();
};
