// The choice of one camera among the cameras of every site (multi-site mode), "Choix d'une
// cam\xE9ra": the list holds "camera@site" for every record of each site's camera file, sorted;
// "OK" or Enter leaves the camera's label and its site in the dialog's values (Choix), which
// the caller reads after showing it. The sites are those of the site model it is handed.
#pragma once

#include <cstdint>

#include "platform/forms/form.h"

class QComboBox;
class TQSBouton;
struct TModeleSites;

// The dialog's values: what the operator chose.
struct TChoixCamera {
  std::uint8_t Valide = 0;  // 1 after "OK" on a camera, 0 after "Annuler"
  char Nom[21] = "";        // the camera's label
  char Site[21] = "";
};

class TDChoixCameraMultiSite : public plat::Form {
  Q_OBJECT

 public:
  TDChoixCameraMultiSite(QWidget* owner, const TModeleSites& sites);

  TChoixCamera Choix;

  QComboBox* ListeCameras;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;

  void RemplitListeCameras();
  void ValideChoixCamera();
  void BoutonAnnulerClick();

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TModeleSites& sites_;
};
