// The choice of a saved screen layout (".moz" file of the data folder), "Choix de l'\xE9cran":
// in save mode the name is typed or picked (an existing file is replaced only after the
// operator agrees), in open mode an existing screen is picked from the list. The caller makes
// the dialog in one mode and reads its values (Choix) after showing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/form.h"

class QComboBox;
class QLabel;
class TQSBouton;

// The dialog's values: its mode, and what the operator chose.
struct TChoixFichier {
  std::uint8_t Sauvegarde = 0;  // 1 save, 0 open
  std::uint8_t Valide = 0;      // 1 after "Appliquer", 0 after "Annuler"
  char Nom[201] = "";           // without ".moz"
};

// The screen names of the data folder: each ".moz" file's name cut to 20 characters, then at
// its last '.', in the order the folder gives them.
std::vector<std::string> NomsEcransSauves();

class TDChoixFichier : public plat::Form {
  Q_OBJECT

 public:
  TDChoixFichier(QWidget* owner, bool sauvegarde);

  TChoixFichier Choix;

  QLabel* LabelInfo;
  QComboBox* ChoixEcran;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;

  void BoutonOKClick();
  void BoutonAnnulerClick();

 protected:
  void FormCreate() override;
};
