// The login dialog of the settings program: shown when the command line logged nobody in,
// it offers the logins of the users holding the administration right, checks the typed
// password against the unscrambled stored one and gives up after three refusals. Its only
// outcome is AdministrateurConnecte.
#pragma once

#include <cstdint>

#include "platform/forms/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TFormReglage;
class TPanel;
class TQSBouton;

class TFormLogin : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormLogin(QWidget* owner);
  ~TFormLogin() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  QLabel* LabelLogin;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QComboBox* ComboBoxLogin;  // drop-down list: only the offered logins can be chosen
  QLineEdit* EditMdp;        // shown as '*'
  TPanel* PanelButtons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  // Refused attempts since the dialog was created.
  std::int32_t NbEchecsLogin = 0;
  // Refusals after which the dialog gives up.
  static constexpr std::int32_t kNbEchecsMax = 3;

  void ButtonOkClick();
  void ButtonCancelClick();
  // Enter (13) runs ButtonOkClick, Escape (27) ButtonCancelClick; true when the key was
  // taken.
  bool EditLoginKeyPress(char key);
  bool ComboBoxLoginKeyPress(char key);

 protected:
  void FormCreate() override;
  void FormShow() override;  // centred on the owner
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The main window's login module (TModulesReglage::DialogueLogin): creates the dialog with
// the window as owner, shows it modally and deletes it.
void DialogueLogin(TFormReglage* fenetre);
