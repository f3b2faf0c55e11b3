// The alarm-transmission page of the settings program: the single transmission record the
// recording service uses to send alarms, on four tabs: general settings (delay between
// alarms, audio messages, the port on which the devices report, the input that inhibits the
// alarms, the watchdog output with its daily status mail, inactivity), the mail account,
// the SMS modem and the phone-alarm box reached over IP. The page only edits and stores
// these settings; it offers a test mail with the messaging settings as typed.
//
// The page follows the settings page protocol: the dispatcher creates it once in the main
// window's page panel, sets IdTransmetteur and loads it (ChargeSaisie); every change
// recomputes the modified state (MajEtatSaisie), which shows Ok and Annuler; ValideSaisie
// checks the messaging fields, asks when told to, stores and has the settings tree rebuilt.
//
// The SMTP password is stored as typed (the recording service reads it), masked in its edit
// and never logged or traced. Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "settings/pages/alarm_pages_common.h"
#include "settings/window/small_dialogs.h"

struct TTextesPage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TPanel;
class TQSBouton;

class TFormEnvoiAlarmeGene;

// The French texts of the language ids the transmission page uses (registered by its
// constructor).
const TTextesPage* TextesPageEnvoiAlarmeGene();

class TFormEnvoiAlarmeGene : public pages_alarmes::TPageAlarmes {
  Q_OBJECT

 public:
  // ecouteMessage: the sound recorder of the message pickers.
  TFormEnvoiAlarmeGene(QWidget* owner, TOuvreEnregistreurSon ecouteMessage);

  // --- Controls (object names are the control names) ---
  QTabWidget* PageControl;
  QWidget* TabGeneral;
  QWidget* TabMessagerie;
  QWidget* TabSms;
  QWidget* TabTeleAlarme;

  // General
  QLabel* LabelDelaiAlarmesMn;
  QSpinBox* SpinDelaiAlarmesMn;
  QLabel* LabelDelaiUnite;
  QLabel* LabelMsgAudioAlarme;
  QLineEdit* EditMsgAudioAlarme;
  TQSBouton* BtnMsgAudioAlarme;
  QLabel* LabelMsgAudioDefaut;
  QLineEdit* EditMsgAudioDefaut;
  TQSBouton* BtnMsgAudioDefaut;
  QLabel* LabelAlarmeIoPort;
  QSpinBox* SpinAlarmeIoPort;
  TPanel* PanelInhibition;
  QLabel* LabelInhibition;
  QLabel* LabelPeriphsInhib;
  QComboBox* LstPeriphs;  // device inputs
  QLabel* LabelEtatInhib;
  QComboBox* LstEtatInhibIo;
  QRadioButton* RbInhibStable;
  QRadioButton* RbInhibImpulsion;
  QLabel* LabelDureeInhib;
  QSpinBox* SpinDureeInhib;
  QLabel* LabelDureeInhibUnite;
  TPanel* PanelWD;
  QLabel* LabelWD;
  QLabel* LabelPeriphsWD;
  QComboBox* LstPeriphsWD;  // device outputs
  QCheckBox* cbWDDefCamera;
  QCheckBox* cbEnvoiMailSiOK;
  QLabel* LabelHeureA;
  QLineEdit* EditHeureMail;
  QLabel* LabelHeureH;
  QLineEdit* EditMinuteMail;
  QLabel* LabelAdresseA;
  QLineEdit* EditAdresseMailOK;
  TPanel* PanelInactivite;
  QLabel* LabelInactivite;
  QLabel* LabelInactivitePendant;
  QLineEdit* EditTempsInactivite;
  QLabel* LabelInactiviteSecondes;

  // Mail
  QLabel* LabelSmtpServeur;
  QLineEdit* EditSmtpServeur;
  QLabel* LabelSmtpLogin;
  QLineEdit* EditSmtpLogin;
  QLabel* LabelSmtpPassword;
  QLineEdit* EditSmtpPassword;  // masked
  QLabel* LabelSmtpExpeNom;
  QLineEdit* EditSmtpExpeNom;
  QLabel* LabelSmtpExpeEmail;
  QLineEdit* EditSmtpExpeEmail;
  QLabel* LabelSmtpRepliEmail;
  QLineEdit* EditSmtpRepliEmail;
  TQSBouton* BoutonTestMail;

  // SMS
  QLabel* LabelSmsModemPort;
  QComboBox* lstSmsModemPort;
  QLabel* LabelSmsModemInit[5];
  QLineEdit* EditSmsModemInit[5];  // "EditSmsModemInit1".."EditSmsModemInit5"

  // Phone-alarm box
  QLabel* LabelTelAdresseIpBoitier;
  QLineEdit* EditTelAdresseIpBoitier;
  QLabel* LabelTelPrefixeSortant;
  QLineEdit* EditTelPrefixeSortant;
  QLabel* LabelTelDureeAppelSec;
  QSpinBox* SpinTelDureeAppelSec;
  QLabel* LabelTelDureeAppelUnite;
  QLabel* LabelTelRepetitions;
  QSpinBox* SpinTelRepetitions;
  QLabel* LabelTelRepetitionsFois;
  QLabel* LabelTelDecrocheTouche;
  QLineEdit* EditTelDecrocheTouche;
  QLabel* LabelTelDecrocheMsgInvite;
  QLineEdit* EditTelDecrocheMsgInvite;
  TQSBouton* BtnDecrocheMsgInvite;
  QCheckBox* cbTelAcquitFlag;
  QLineEdit* EditTelAcquitCode;
  QLabel* LabelTelAcquitMsgInvite;
  QLineEdit* EditTelAcquitMsgInvite;
  TQSBouton* BtnAcquitMsgInvite;
  QLabel* LabelTelAcquitEssais;
  QSpinBox* SpinTelAcquitEssais;
  QLabel* LabelTelAcquitEssaisFois;
  QLabel* LabelTelAcquitMsgEchec;
  QLineEdit* EditTelAcquitMsgEchec;
  TQSBouton* BtnAcquitMsgEchec;
  QCheckBox* cbTelAcquitArretSiUn;
  QLabel* LabelTelAcquitMsgOk;
  QLineEdit* EditTelAcquitMsgOk;
  TQSBouton* BtnAcquitMsgOk;
  QLabel* LabelTelAcquitReiterations;
  QSpinBox* SpinTelAcquitReiterations;
  QLabel* LabelTelAcquitReiterationsFois;
  QLabel* LabelTelAcquitMsgNeant;
  QLineEdit* EditTelAcquitMsgNeant;
  TQSBouton* BtnAcquitMsgNeant;

  // --- Page state ---
  std::int32_t IdTransmetteur = 1;  // set by the dispatcher
  int IndexTransmetteurCourant = -1;
  std::uint8_t Modifie = 0;
  // Working device pairs taken from the lists (stored at validation).
  std::uint32_t InhibPeriph = 0;
  std::int32_t InhibEntree = 0;
  std::uint32_t WDPeriph = 0;
  std::int32_t WDSortie = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool VerifieSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  void InitialiseControles();
  // Position of the first entry carrying the device id and number, else 0 (no device).
  int IndexPeriphListe(std::uint32_t idPeripherique, std::int32_t numero,
                       const QComboBox* liste) const;
  void LstPeriphsChange();
  void LstPeriphsWDChange();
  // Every audio-message button: the file picker, then the edit beside the button.
  void BtnDecrocheMsgInviteClick(TQSBouton* bouton);
  // Opens the test mail dialog with the messaging settings as typed.
  void BoutonTestMailClick();

 protected:
  void FormCreate() override;

 private:
  TOuvreEnregistreurSon ecouteMessage_;
  bool Stocke();
  QLineEdit* EditDuBouton(const TQSBouton* bouton) const;
};
