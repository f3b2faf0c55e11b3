// The settings program's own question window and its two entry points.
#pragma once

#include <string>

#include "platform/forms/form.h"

class QLabel;
class TPanel;
class TQSBouton;

class TFormMessage : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormMessage(QWidget* owner);

  TPanel* PanelFenetreSaisie;
  QLabel* LabelMsg;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  TPanel* PanelButtons;
  TQSBouton* ButtonAbort;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  // 1 ButtonOk, 2 ButtonCancel, 3 ButtonAbort; the answer of a close without a choice is
  // the value it holds when the window is shown.
  int ResultatMessage = 2;
  int GaucheDemandee = 0;
  int HautDemande = 0;

  void ButtonOkClick(QWidget* Sender);
  void ButtonCancelClick(QWidget* Sender);
  void ButtonAbortClick(QWidget* Sender);

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool event(QEvent* e) override;  // activation: the question sound
};

// Two answers: 1 for the first (caption "Oui" when empty), 2 for the second ("Non" when
// empty). A close without a choice answers 2.
int QuestionOuiNon(QWidget* owner, const std::string& titre, const std::string& message,
                   const std::string& libelleOui = "", const std::string& libelleNon = "");
// Three answers: 1, 2, or 3 for the third ("Annuler" when empty), shown at the left. A close
// without a choice answers 3, the cancelling answer.
int QuestionOuiNonAnnuler(QWidget* owner, const std::string& titre, const std::string& message,
                          const std::string& libelleOui = "", const std::string& libelleNon = "",
                          const std::string& libelleAnnuler = "");
