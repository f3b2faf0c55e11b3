// The input-action dialog of the device page: for one input of one device, the alarm rules
// this input triggers, and for the rule chosen (in a list, or with the previous and next
// buttons) its label, its weekly schedule, its actions and its recipients. Read only: the
// dialog writes no record.
//
// The device page creates it with itself as owner (plat::NewForm), sets IdPeriphAction,
// NumEntreeAction and the position, calls ChargeActions and shows it modally; the dialog
// frees itself once closed (Fermer, Escape).
#pragma once

#include <cstdint>

#include "platform/forms/form.h"
#include "suite/records/camera.h"  // TPlanningSemaine

struct TTextesPage;
struct TParamAlarme;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class TPanel;
class TQSBouton;

// The French texts of the language ids the dialog uses (registered by its constructor).
const TTextesPage* TextesDlgInputAction();

// Whether the rule reacts to that device input: the device-input trigger is set and the rule
// takes every device or lists the pair among its 100 entries.
bool RegleSurEntree(const TParamAlarme& regle, std::uint32_t idPeripherique, std::int32_t entree);

class TFormDlgInputAction : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormDlgInputAction(QWidget* owner);

  // --- Given by the caller before ChargeActions ---
  std::uint32_t IdPeriphAction = 0;
  std::int32_t NumEntreeAction = 1;
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;  // read only
  TPanel* PanelRecherche;
  QLabel* LabelRechercher;
  QComboBox* ComboBoxActions;
  TPanel* PanelPlaning;  // disabled
  QWidget* Entete;       // hour header: black, the hours at their boundaries
  QWidget* Grilles[7];   // Grille1..Grille7, Monday to Sunday (tags 0..6), 96 quarter-hours
  QLabel* LabelsJours[7];
  TPanel* PanelMedia;  // disabled
  QLabel* LabelActions;
  QCheckBox* cbEnvoiMail;
  QCheckBox* cbEnvoiSms;
  QCheckBox* cbBipSonore;
  QCheckBox* cbMonitoringPlan;
  QCheckBox* cbMonitoringPleinEcran;
  QCheckBox* cbPresetCamera;
  QCheckBox* cbSortieIo;
  QCheckBox* cbMsgVocalTel;
  QCheckBox* cbPrendreInstantane;
  QCheckBox* cbEnvoiFtp;
  QCheckBox* cbMsgHpPc;
  QCheckBox* cbConsigne;
  TPanel* PanelDest;
  TPanel* Panel1;  // disabled
  QRadioButton* rbDestGeneralOn;
  QRadioButton* rbDestGeneralOff;
  QTableWidget* GridDestinataires;
  TPanel* PanelAide;  // hidden
  TPanel* PanelBoutons;
  TQSBouton* BtnPrecedent;
  TQSBouton* BtnSuivant;
  TQSBouton* ButtonCancel;

  // --- State ---
  TPlanningSemaine Planning{};  // the week shown
  std::uint32_t Destinataires[20]{};
  int LargeurCellule = 7;
  std::uint32_t IdAlarmeAffichee = 0;
  int IndexAlarmeAffichee = -1;
  int NbLignesDestinataires = 0;

  void ChargeActions();
  void AfficheAction();
  void RemplitDestinataires();
  void AjouteDestinataire(int ligne, std::uint32_t idDestinataire);
  void MajBoutons();
  void EffaceSelections();
  // Colour of a quarter-hour cell (0x00BBGGRR) for the day (the grid's tag) and quarter-hour.
  std::int32_t CouleurCellule(int jour, int quart, bool selectionnee) const;
  void BtnPrecedentClick();
  void BtnSuivantClick();
  void ButtonCancelClick();
  void ButtonOkClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
};
