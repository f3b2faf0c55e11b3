// The choice of a saved screen layout (".moz" file of the data folder), "Choix de l'\xE9cran":
// in save mode the name is typed or picked (an existing file is replaced only after the
// operator agrees), in open mode an existing screen is picked from the list. The caller sets
// ChoixFichierSauvegarde before showing the dialog and reads ChoixFichierValide and
// ChoixFichierNom (the name without ".moz") after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/form.h"

class QComboBox;
class QLabel;
class TQSBouton;

extern std::uint8_t ChoixFichierSauvegarde;  // 1 save, 0 open
extern std::uint8_t ChoixFichierValide;      // 1 after "Appliquer", 0 after "Annuler"
extern char ChoixFichierNom[201];

// The screen names of the data folder: each ".moz" file's name cut to 20 characters, then at
// its last '.', in the order the folder gives them.
std::vector<std::string> NomsEcransSauves();

class TDChoixFichier : public plat::Form {
  Q_OBJECT

 public:
  explicit TDChoixFichier(QWidget* owner);

  QLabel* LabelInfo;
  QComboBox* ChoixEcran;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;

  void BoutonOKClick();
  void BoutonAnnulerClick();

 protected:
  void FormCreate() override;
};
