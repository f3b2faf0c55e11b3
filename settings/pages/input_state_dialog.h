// The input-state dialog: the choice of one input of the configured input/output devices, for
// the input-state icons of the map page.
//
// The dialog exchanges its values through the program-wide Etat... values below: the caller
// writes them, creates the dialog with itself as owner (plat::NewForm), sets its position,
// shows it modally and reads them back. Ok writes both; Annuler sets EtatIdPeripherique to 0;
// a caller treats a returned device id below 1 as a cancel. Closing only ends the modal
// display and hides the dialog: its owner frees it.
#pragma once

#include <cstdint>

#include "platform/forms/form.h"

struct TTextesPage;

class QComboBox;
class QLabel;
class QLineEdit;
class TPanel;
class TQSBouton;

// The dialog's values, in and out, in one object whose member defaults are the values the
// program starts with; a test starts from a fresh one. Main thread only.
struct TEtatEntree {
  // Device id: in, the input to preselect (0 or below: none); out, the chosen device, 0
  // after Annuler.
  std::int32_t IdPeripherique = 0;
  std::int32_t NumEntree = 1;  // input number, from 1
};
extern TEtatEntree EtatEntree;

// The French texts of the language ids the dialog uses (registered by its constructor).
const TTextesPage* TextesDlgEtat();

class TFormDlgEtat : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormDlgEtat(QWidget* owner);

  // --- Given by the caller before the modal display ---
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelCde;
  QComboBox* LstPeriphs;  // not sorted; each entry's line carries device id and input
  QLabel* LabelAdresseIp;
  QLineEdit* EditAdresseIp;  // read only
  QLabel* LabelModele;
  QLineEdit* EditModele;  // read only
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonAnnuler;

  void RemplitListe();
  void ChargeSaisie();
  bool ControleSaisie();
  // Position of the first entry carrying that device and input, 0 when none does.
  int IndexListe(std::int32_t idPeripherique, std::int32_t numero) const;
  void LstPeriphsChange();
  void ButtonOkClick();
  void ButtonAnnulerClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;  // Escape: Annuler
};
