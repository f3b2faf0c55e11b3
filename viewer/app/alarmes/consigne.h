// The instruction window "Consignes ": the instructions an alarm names, from the CONSIGNES
// folder of the data folder, shown by the alarm action until the operator acknowledges them.
//
// Made once at start and kept to the end: its close box and "Acquitter" only hide it.
#pragma once

#include <string>

#include "platform/forms/form.h"

class TQSBouton;
namespace plat {
class Memo;
}

class TDConsigne : public plat::Form {
  Q_OBJECT

 public:
  explicit TDConsigne(QWidget* owner);
  ~TDConsigne() override;

  plat::Memo* Memo1;
  TQSBouton* BoutonAcquitter;

  // Empties the memo, loads the file's lines (code page 1252) and shows the window; false
  // (nothing changed) when the file cannot be read.
  bool AfficheConsigne(const std::string& cheminLocal);
  void BoutonAcquitterClick();

 protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
};
extern TDConsigne* DConsigne;

// Start-up: the instruction window, owned by the main window (LecteurPrincipale).
void CreeConsigne();
