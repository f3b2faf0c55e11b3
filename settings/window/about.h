// The settings program's about box: the product name, product version, file version and
// company of the program's version block, and the version text of the recorder. A look-file
// title replaces the product name and hides the organisation row.
#pragma once

#include "platform/forms/form.h"

class QLabel;
class TPanel;
class TQSBouton;

class TFormAProposDe : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormAProposDe(QWidget* owner);
  ~TFormAProposDe() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  QLabel* LabelLogiciel;             // "Description :"
  QLabel* LabelNoVersion;            // "Version logicielle :"
  QLabel* LabelOrganisation;         // "Organisation :"
  QLabel* LabelVersionEnregistreur;  // "Version enregistreur :"
  QLabel* LabelFileVersion;          // "Version logicielle :"
  QLabel* LabelInfoLogiciel;
  QLabel* LabelInfoNoVersion;
  QLabel* LabelInfoOrganisation;
  QLabel* LabelInfoVersionEnregistreur;
  QLabel* LabelInfoFileVersion;
  QLabel* Label2;  // not used
  TPanel* PanelTitre;
  QLabel* LabelForm;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;

  void ButtonOkClick();
  // Enter (13) or Escape (27) closes; true when the key was taken.
  bool FormKeyPress(char key);

 protected:
  void FormCreate() override;
  void FormShow() override;  // centred on the owner
  void FormDestroy() override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Creates the about box with the owner, shows it modally and deletes it.
void AfficheAProposDe(QWidget* owner);
