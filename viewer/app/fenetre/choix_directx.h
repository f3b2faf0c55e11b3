// The display mode question of the viewer's first start: pictures through the hardware
// video path (DirectX mode) or through plain bitmaps. "OUI" chooses the first, "NON" the
// second; with "Ne plus me poser la question" ticked the choice is also written to
// kp9_directx.ini of the program folder, so that the question does not come back.
#pragma once

#include "platform/forms/form.h"

class QCheckBox;
class QLabel;
class TQSBouton;

class TDChoixDirectX : public plat::Form {
  Q_OBJECT

 public:
  explicit TDChoixDirectX(QWidget* owner);

  QLabel* LabelQuestion;
  QCheckBox* CaseNePlusDemander;
  TQSBouton* BoutonOui;
  TQSBouton* BoutonNon;

  void BoutonOuiClick(QWidget* Sender);
  void BoutonNonClick(QWidget* Sender);

 protected:
  void FormCreate() override;

 private:
  void Choisit(int mode);
};

// Writes the one line "%d" with the mode to kp9_directx.ini; false when it cannot be written.
bool EcritChoixDirectX(int mode);
