// TDIdentification, the viewer's login dialog.
//
// The main window shows it modally (before the hosted download, and from its logon routine)
// and reads IdentificationReussie and UtilisateurCourant afterwards. The way it logs in
// follows the start mode: against the rights server in ZONES mode (name typed in EditNom),
// taken as typed in hosted mode, against the local users file otherwise (name picked or typed
// in ListeNom). A refused login leaves the dialog open for another try; a success, "Annuler"
// or an unreadable users file closes it.
#pragma once

#include <QTimer>

#include "platform/forms/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TQSBouton;
struct TDelaisViewer;
struct TModeleSites;

class TDIdentification : public plat::Form {
  Q_OBJECT

 public:
  // sites: the site model whose modes it follows and whose user it fills in; delais: the waits
  // of the connection notice to the recorder.
  TDIdentification(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais);

  QLabel* Label1;
  QLabel* LabelNom;
  QLabel* LabelMdp;
  QComboBox* ListeNom;  // sorted, free text allowed
  QLineEdit* EditNom;   // ZONES mode
  QLineEdit* Mdp;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;
  QTimer TimerInit;

  void BoutonOKClick(QWidget* Sender);
  void BoutonAnnulerClick(QWidget* Sender);
  void Identifie();

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  void IdentifieZones();
  void IdentifieHeberge();
  void IdentifieLocal();
  // History line or connection notice of a successful login, then the close.
  void Reussite(const std::string& utilisateur);

  TModeleSites& sites_;
  const TDelaisViewer& delais_;
};

// Runs the dialog modally with the window as owner, on that site model and those waits, then
// deletes it (the Identification hook of the main window).
void ExecuteIdentification(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais);
