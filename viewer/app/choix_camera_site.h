// The choice of one camera among the cameras of every site (multi-site mode), "Choix d'une
// cam\xE9ra": the list holds "camera@site" for every record of each site's camera file, sorted;
// "OK" or Enter leaves the camera's label and its site in ChoixCameraNom and ChoixCameraSite
// with ChoixCameraValide set.
#pragma once

#include <cstdint>

#include "platform/forms/form.h"

class QComboBox;
class TQSBouton;

extern std::uint8_t ChoixCameraValide;
extern char ChoixCameraNom[21];
extern char ChoixCameraSite[21];

class TDChoixCameraMultiSite : public plat::Form {
  Q_OBJECT

 public:
  explicit TDChoixCameraMultiSite(QWidget* owner);

  QComboBox* ListeCameras;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;

  void RemplitListeCameras();
  void ValideChoixCamera();
  void BoutonAnnulerClick();

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
