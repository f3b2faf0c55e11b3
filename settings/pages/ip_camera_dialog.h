// The IP-change dialog of camera discovery: shows the MAC address, label, address, network
// mask, gateway and web port of one of the maker's cameras, lets the installer type a new
// address, and hands the values back through ParamIpCamera.
#pragma once

#include <cstdint>

#include "platform/forms/form.h"

class QLabel;
class QLineEdit;
class TPanel;
class TQSBouton;

// The values shared with the dialog (texts of at most 20 characters).
struct TParamIpCamera {
  char Mac[21];
  char Libelle[21];
  char AdresseIp[21];
  char Masque[21];
  char Passerelle[21];
  std::int32_t PortHttp;
};
// The dialog's values, in and out, and whether they were validated: "Valider" sets Valide,
// "Annuler" clears it. Member defaults are the values the program starts with. Main thread only.
struct TSaisieIpCamera {
  TParamIpCamera Param = {};
  bool Valide = false;
};
extern TSaisieIpCamera SaisieIpCamera;

class TDParamIpCamera : public plat::Form {
  Q_OBJECT

 public:
  explicit TDParamIpCamera(QWidget* owner);
  ~TDParamIpCamera() override;

  TPanel* PanelFond;
  QLabel* LabelMac;
  QLineEdit* EditMac;
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  QLabel* LabelAdresseIp;
  QLineEdit* EditAdresseIp;  // the only box that can be edited
  QLabel* LabelMasque;
  QLineEdit* EditMasque;
  QLabel* LabelPasserelle;
  QLineEdit* EditPasserelle;
  QLabel* LabelPort;
  QLineEdit* EditPort;
  TQSBouton* BoutonOK;      // "Valider"
  TQSBouton* BoutonFermer;  // "Annuler"

  void BoutonOKClick();
  void BoutonFermerClick();

 protected:
  void FormCreate() override;
};
