/*
 * Runs the login form and routes the typed name and password to one of three ways of logging in.
 * The OK button and Enter in an edit field lead to Identifie, which chooses by start mode. A
 * success goes through Reussite, which sets the session flags, reports the login and closes the
 * form. The outcome is passed on through Session and the site model, not through a return value,
 * so the caller reads them once ExecuteIdentification returns.
 */
#include "viewer/app/demarrage/identification.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/history.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/session.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/query_client.h"

using plat::text::FromQString;
using plat::text::ToQString;
namespace dlg = plat::dialogs;

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// The cut is made after the conversion, so max counts chars of the converted string, not QString
// characters.
std::string Texte(const QString& texte, std::size_t max) {
  return FromQString(texte).substr(0, max);
}

void Message(const char* texte) {
  dlg::ShowMessage(texte, kCaption, dlg::MB_OK);
}

}  // namespace

// The form keeps references to sites and delais, not copies, so both must outlive it.
TDIdentification::TDIdentification(QWidget* owner, TModeleSites& sites,
                                   const TDelaisViewer& delais)
    : plat::Form(owner), sites_(sites), delais_(delais) {
  setObjectName("DIdentification");
  SetCaption("Login");
  setFixedSize(300, 170);
  Label1 = new QLabel(ToQString("Veuillez vous identifier svp"), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 10, 270, 18);
  LabelNom = new QLabel(ToQString("Nom"), this);
  LabelNom->setGeometry(16, 42, 90, 20);
  LabelMdp = new QLabel(ToQString("Mot de passe"), this);
  LabelMdp->setGeometry(16, 76, 90, 20);
  ListeNom = new QComboBox(this);
  ListeNom->setObjectName("ListeNom");
  ListeNom->setEditable(true);
  // Without NoInsert, Enter in the editable box would add the typed name to the list of logins.
  ListeNom->setInsertPolicy(QComboBox::NoInsert);
  ListeNom->setGeometry(110, 40, 170, 24);
  EditNom = new QLineEdit(this);
  EditNom->setObjectName("EditNom");
  EditNom->setMaxLength(20);
  EditNom->setGeometry(110, 40, 170, 24);
  // EditNom lies exactly over ListeNom; FormCreate leaves one of the two visible, according to
  // ModeZones.
  EditNom->hide();
  Mdp = new QLineEdit(this);
  Mdp->setObjectName("Mdp");
  Mdp->setMaxLength(20);
  Mdp->setEchoMode(QLineEdit::Password);
  Mdp->setGeometry(110, 74, 170, 24);
  BoutonOK = new TQSBouton(this);
  BoutonOK->setObjectName("BoutonOK");
  BoutonOK->SetCaption("Appliquer");
  BoutonOK->setGeometry(40, 120, 100, 32);
  BoutonAnnuler = new TQSBouton(this);
  BoutonAnnuler->setObjectName("BoutonAnnuler");
  BoutonAnnuler->SetCaption("Annuler");
  BoutonAnnuler->setGeometry(160, 120, 100, 32);
  BoutonOK->OnClick = [this](QWidget* s) { BoutonOKClick(s); };
  BoutonAnnuler->OnClick = [this](QWidget* s) { BoutonAnnulerClick(s); };
  // Enter in the name or the password logs in.
  connect(EditNom, &QLineEdit::returnPressed, this, [this] { Identifie(); });
  connect(Mdp, &QLineEdit::returnPressed, this, [this] { Identifie(); });
  TimerInit.setObjectName("TimerInit");
  TimerInit.setSingleShot(true);
  TimerInit.setInterval(400);
  // The focus is set 400 ms after FormShow starts the timer, on whichever name field FormCreate
  // left visible.
  connect(&TimerInit, &QTimer::timeout, this, [this] {
    raise();
    activateWindow();
    if (EditNom->isVisible()) {
      EditNom->setFocus();
    } else {
      ListeNom->setFocus();
    }
  });
}

void TDIdentification::FormCreate() {
  CouleurFond(this, LookCommun.LookCouleurFond);
  AppliqueCouleursBouton(BoutonOK);
  AppliqueCouleursBouton(BoutonAnnuler);
  // In ZONES mode the local users file is not read at all, hence the early return.
  if (sites_.ModeZones != 0) {
    EditNom->show();
    ListeNom->hide();
    return;
  }
  ListeNom->show();
  EditNom->hide();
  ListeNom->clear();
  bool ouvert = false;
  std::vector<std::string> logins = LoginsUtilisateurs(CheminFichierUtilisateurs(), ouvert);
  std::sort(logins.begin(), logins.end());
  for (const std::string& login : logins) ListeNom->addItem(ToQString(login));
  // If the users file could not be opened the list stays empty with no message here;
  // IdentifieLocal reports the error when a login is tried.
  if (ouvert && ListeNom->count() > 0) ListeNom->setCurrentIndex(0);
}

void TDIdentification::FormShow() {
  TimerInit.start();
}

void TDIdentification::BoutonOKClick(QWidget*) {
  Identifie();
}

void TDIdentification::BoutonAnnulerClick(QWidget*) {
  Session.IdentificationReussie = 0;
  SetModalResult(plat::mrCancel);
  // The modal result ends a modal run; a form shown without ShowModal has to be closed explicitly.
  if (!Modal()) Close();
}

// ModeZones is tested first, so it wins when ModeHeberge is set as well.
void TDIdentification::Identifie() {
  if (sites_.ModeZones != 0) {
    IdentifieZones();
  } else if (Modes.ModeHeberge != 0) {
    IdentifieHeberge();
  } else {
    IdentifieLocal();
  }
}

// Shared end of the three login ways. The flags are set before the form closes, so they are ready
// when ShowModal returns to the caller.
void TDIdentification::Reussite(const std::string& utilisateur) {
  Session.IdentificationReussie = 1;
  Etat.UtilisateurConnecte = 1;
  if (Modes.LectureLocale != 0) {
    // The literal is split because b is a hexadecimal digit: written in one piece, the escape
    // would take it in and no longer be the single character E9.
    EcritHistorique("Identification", 'V', utilisateur.c_str(), 0, "",
                    "D\xE9"
                    "but");
  } else {
    EnvoieInfo(delais_, sites_.AdresseEnregistreur, Modes.PortVideo, utilisateur, "CNX");
  }
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}

void TDIdentification::IdentifieZones() {
  const TResultatIdentification r =
      IdentifieServeurDroits(sites_, Texte(EditNom->text(), 20), Texte(Mdp->text(), 20));
  if (r == TResultatIdentification::Reussie) {
    Reussite(NomUtilisateurCourant(sites_));
    return;
  }
  // Neither refusal sets a modal result, so the form stays open; an unreachable server gets its
  // own message.
  Session.IdentificationReussie = 0;
  Message(r == TResultatIdentification::Injoignable ? "Serveur de droit injoignable"
                                                    : "Identification incorrecte");
}

void TDIdentification::IdentifieHeberge() {
  const std::string nom = Texte(ListeNom->currentText(), 20);
  CopieTexte(sites_.UtilisateurCourant.Login, nom);
  CopieTexte(sites_.UtilisateurCourant.MotDePasse, Texte(Mdp->text(), 20));
  Reussite(nom);
}

void TDIdentification::IdentifieLocal() {
  // Cleared before the check, so a refusal or an unreadable file cannot leave an earlier success
  // standing.
  Session.IdentificationReussie = 0;
  int erreur = 0;
  const TResultatIdentification r = IdentifieUtilisateurLocal(sites_, CheminFichierUtilisateurs(),
                                                              Texte(ListeNom->currentText(), 30),
                                                              Texte(Mdp->text(), 20), &erreur);
  if (r == TResultatIdentification::FichierIllisible) {
    dlg::ShowMessage("Erreur Fichier Utilisateurs", plat::text::Format("Erreur %d", erreur),
                     dlg::MB_OK);
    // Another try would not help with an unreadable file, so the form ends as if cancelled, unlike
    // after a wrong password.
    SetModalResult(plat::mrCancel);
    if (!Modal()) Close();
    return;
  }
  if (r != TResultatIdentification::Reussie) {
    Message("Identification incorrecte");
    return;
  }
  sites_.ConnexionAnonyme = 0;  // a named user from now on
  Reussite(NomUtilisateurCourant(sites_));
}

// The modal result is dropped; Session.IdentificationReussie tells the caller how it went.
void ExecuteIdentification(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais) {
  TDIdentification* dialogue = plat::NewForm<TDIdentification>(owner, sites, delais);
  dialogue->ShowModal();
  plat::DestroyForm(dialogue);
}
