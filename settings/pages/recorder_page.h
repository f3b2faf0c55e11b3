// The recorder page of the settings program (tree node RECORDER/SETUP): the recorder's label
// and server address, its number of channels, the network ports of the recording service,
// the alarm-management server, the options offered to remote and slow-link clients, the
// journal size and the path of the general multi-recorder camera file. The configuration
// holds exactly one recorder record.
//
// The page follows the settings page protocol: the dispatcher creates it once, hands it the
// recorder id and calls ChargeSaisie; ValideSaisie checks (VerifieSaisie), asks when told
// to, and stores; MajEtatSaisie recomputes the modified state and shows Ok and Annuler
// while something differs from the record. Lowering the channel count frees the channels
// above it and removes the cameras left without a channel from every other table.
//
// Everything runs on the main thread; the record tables are edited in place.
#pragma once

#include <cstdint>
#include <string>

#include "settings/pages/recorder_pages_common.h"

struct TTextesPage;

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TQSSlide;

class TFormRecord;

// The French texts of the language ids the recorder page uses (registered by its
// constructor).
const TTextesPage* TextesPageRecord();

// The general-file path as the page writes it into its edit after the file dialog: cut to
// 200 characters, ".csv" appended unless it ends with a dot and "csv" in any case (a path of
// 4 characters or fewer always gets it).
std::string CheminFichierGeneralChoisi(const std::string& chemin);

class TFormRecord : public TPageEnregistreurBase {
  Q_OBJECT

 public:
  TFormRecord(QWidget* owner, TServicesPagesEnregistreur services);
  ~TFormRecord() override;

  // --- Controls (object names are the control names) ---
  QGroupBox* GroupeEnregistreur;
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  QLabel* LabelAdresseIp;
  QLineEdit* EditAdresseIp;
  QLabel* LabelNbVoies;
  TSpinEdit* SpinNbVoies;

  QGroupBox* GroupePorts;
  QLabel* LabelServeurWebPort;
  TSpinEdit* SpinServeurWebPort;
  QLabel* LabelServeurWebPortSuivant;  // the next port is taken as well
  QLabel* LabelRedistVideoPort;
  TSpinEdit* SpinRedistVideoPort;
  QLabel* LabelEnvoiAlameMonitoringPort;
  TSpinEdit* SpinEnvoiAlameMonitoringPort;
  QLabel* LabelCashRegPortLeo;
  TSpinEdit* SpinPortCaissesLeo;
  QLabel* LabelCashRegPortOmc;
  TSpinEdit* SpinPortCaissesOmc;
  QLabel* LabelPortControleAcces;
  TSpinEdit* SpinPortAxc;
  QLabel* LabelPortMesure;
  TSpinEdit* SpinPortMesure;

  QGroupBox* GroupeAlarmes;
  QLabel* LabelAlarmeGestionIp;
  QLineEdit* EditAlarmeGestionIp;
  QLabel* LabelAlarmeGestionPort;
  TSpinEdit* SpinAlarmeGestionPort;
  QLabel* LabelAlarmeNetIoPort;
  TSpinEdit* SpinAlarmeNetIoPort;
  QLabel* LabelAlarmeCameraPort;
  TSpinEdit* SpinAlarmeCameraPort;
  QLabel* LabelAlarmeConfigPort;
  TSpinEdit* SpinAlarmeConfigPort;

  QGroupBox* GroupeClients;
  QCheckBox* cbDeconAutoClientsAdsl;
  QCheckBox* cbAccesAnonyme;
  QCheckBox* cbInterdireNonHeberges;
  QCheckBox* cbEncodageMP4Adsl;
  QCheckBox* cbNoEnregAudio;
  QCheckBox* cbAdmDistance;
  QCheckBox* cbAdmDistanceLimitee;  // shown only while cbAdmDistance is checked
  QCheckBox* cbTrfMinuteDistant;
  QCheckBox* cbJournaliserDetections;

  QGroupBox* GroupeQualiteWeb;
  QRadioButton* rbQualiteBonne;    // QualiteMaxWeb
  QRadioButton* rbQualiteMoyenne;  // QualiteMoyWeb
  QRadioButton* rbQualiteFaible;   // both bytes 0

  QGroupBox* GroupeZoomAxis;
  QLabel* LabelPrecis;
  TQSSlide* PotarCompressionStreaming;  // 0..2000, step 500
  QLabel* LabelRapide;

  QGroupBox* GroupeJournal;
  QLabel* LabelJournalMaxKo;
  TSpinEdit* SpinJournalMaxKo;
  QLabel* LabelKo;
  QLabel* LabelFicGeneral;
  QLineEdit* EditFicGeneral;
  TQSBouton* BtnSelRep;

  // --- Page state ---
  std::int32_t IdEnregistreur = 0;  // set by the dispatcher
  int IndexEnreg = -1;
  std::uint8_t Modifie = 0;
  // Cameras found on the channels about to be freed (by the last check).
  int NbCamerasLiberees = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  // The checks run by ValideSaisie before anything is stored (boxes included).
  bool VerifieSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void BtnSelRepClick();
  void cbAdmDistanceClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TServicesPagesEnregistreur services_;
  void CreeControles();
  void Stocke();
};
