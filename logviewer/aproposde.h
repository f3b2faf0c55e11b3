// About box of the history viewer: the program's version texts and the installation title.
#pragma once

#include "platform/forms/form.h"

class QKeyEvent;
class QLabel;
class TPanel;
class TQSBouton;

namespace logviewer {

struct TEtatLogViewer;

class TFormAProposDe : public plat::Form {
  Q_OBJECT

 public:
  // The box shows the texts and the look of the history viewer's state it is given.
  TFormAProposDe(QWidget* owner, const TEtatLogViewer& etat);

  TPanel* PanelTitre;
  QLabel* LabelForm;
  TPanel* PanelFenetreSaisie;
  QLabel* LabelLogiciel;
  QLabel* LabelNoVersion;
  QLabel* LabelFileVersion;
  QLabel* LabelOrganisation;
  QLabel* LabelNomInterne;
  QLabel* LabelInfoLogiciel;
  QLabel* LabelInfoNoVersion;
  QLabel* LabelInfoFileVersion;
  QLabel* LabelInfoOrganisation;
  QLabel* LabelInfoNomInterne;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;

  void ButtonOkClick() { Close(); }

 protected:
  void FormCreate() override;
  void FormShow() override;
  void keyPressEvent(QKeyEvent* event) override;  // Enter closes, Escape does not

 private:
  const TEtatLogViewer& etat_;
};

}  // namespace logviewer
