/*
 * Runs a one-mail SMTP exchange from a small dialog. RemplitParamTestMail fills the global
 * TestMail, a click makes EnvoieMailTest copy those values into the SMTP client and request the
 * connection, and from then on MailRequestDone moves the exchange forward by reading
 * TestMail.Etat, so the step has to be set before the request it describes. With a password the
 * steps run 1, 2, 3, 4, 0; without one they run 1, 2, 4, 0. The parameters must be filled before
 * the button is used, and whoever opened the dialog clears them afterwards.
 */
#include "settings/pages/test_mail_dialog.h"

#include <string.h>
#include <strings.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "suite/skins.h"
#include "settings/pages/page_frame.h"
#include "settings/window/reglage.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

TTestMail TestMail;

void RemplitParamTestMail(const std::string& serveur, const std::string& login,
                          const std::string& expeNom, const std::string& expeEmail,
                          const std::string& repliEmail, const std::string& password) {
  // Wiping first keeps the tail of a longer earlier value from staying behind a shorter new one.
  EffaceParamTestMail();
  CopyField(TestMail.Param.Serveur, serveur, 99);
  CopyField(TestMail.Param.Login, login, 99);
  CopyField(TestMail.Param.ExpeNom, expeNom, 99);
  CopyField(TestMail.Param.ExpeEmail, expeEmail, 99);
  CopyField(TestMail.Param.RepliEmail, repliEmail, 99);
  CopyField(TestMail.Param.Password, password, 99);
}

void EffaceParamTestMail() {
  // explicit_bzero is kept by the optimiser, where a memset on data that is not read again could
  // be removed.
  explicit_bzero(&TestMail.Param, sizeof TestMail.Param);
}

TDTestMails::TDTestMails(QWidget* owner) : plat::Form(owner) {
  setObjectName("DTestMails");
  SetCaption("Test Mails");
  QFont police("Arial");
  police.setPixelSize(12);
  setFont(police);
  setFixedSize(420, 150);

  auto* fond = new QVBoxLayout(this);
  fond->setContentsMargins(0, 0, 0, 0);
  PanelFond = new TPanel(this);
  PanelFond->setObjectName("PanelFond");
  fond->addWidget(PanelFond);
  auto* colonne = new QVBoxLayout(PanelFond);
  colonne->setContentsMargins(14, 12, 14, 12);
  colonne->setSpacing(8);

  auto* ligne = new QHBoxLayout;
  LabelDestinataire = new QLabel(ToQString("Adresse destinataire"), PanelFond);
  LabelDestinataire->setObjectName("LabelDestinataire");
  EditSmtpExpeEmail = new QLineEdit(PanelFond);
  EditSmtpExpeEmail->setObjectName("EditSmtpExpeEmail");
  EditSmtpExpeEmail->setMaxLength(100);
  ligne->addWidget(LabelDestinataire);
  ligne->addWidget(EditSmtpExpeEmail, 1);
  colonne->addLayout(ligne);

  LabelInfo = new QLabel(PanelFond);
  LabelInfo->setObjectName("LabelInfo");
  // Plain text stops Qt from treating a status that happens to look like markup as rich text.
  LabelInfo->setTextFormat(Qt::PlainText);
  LabelInfo->setMinimumHeight(20);
  colonne->addWidget(LabelInfo);
  colonne->addStretch(1);

  auto* boutons = new QHBoxLayout;
  boutons->addStretch(1);
  BoutonTestMail = page_ui::NouveauBouton(PanelFond, "BoutonTestMail", "Test Mails", 100, 25);
  QSBouton1 = page_ui::NouveauBouton(PanelFond, "QSBouton1", "Fermer", 100, 25);
  boutons->addWidget(BoutonTestMail);
  boutons->addSpacing(8);
  boutons->addWidget(QSBouton1);
  colonne->addLayout(boutons);

  for (TQSBouton* b : {BoutonTestMail, QSBouton1}) AppliqueSkinBouton(b);
  BoutonTestMail->OnClick = [this](QWidget*) { BoutonTestMailClick(); };
  QSBouton1->OnClick = [this](QWidget*) { QSBouton1Click(); };

  // The component's fixed settings; the port is set again before each test.
  Mail.LocalAddr = "0.0.0.0";
  Mail.Port = "smtp";
  Mail.SignOn = "HELO";
  Mail.CharSet = "iso-8859-1";
  Mail.OnRequestDone = [this](TSmtpCli* client, TRequeteSmtp requete, int erreur) {
    MailRequestDone(client, requete, erreur);
  };
}

TDTestMails::~TDTestMails() {
  // The client goes with the dialog: an exchange still running is dropped, and the next
  // dialog may start a test.
  if (TestMail.Etat != 0) {
    Mail.Abort();
    TestMail.Etat = 0;
  }
  // The page that opened the dialog clears all the buffers later; the password is wiped here
  // already, whichever way the dialog ends.
  explicit_bzero(TestMail.Param.Password, sizeof TestMail.Param.Password);
}

void TDTestMails::FormShow() {
  // Centred on the main window (on the owner's window without one).
  const QWidget* centre = FormReglage != nullptr ? static_cast<QWidget*>(FormReglage)
                          : Owner() != nullptr   ? Owner()->window()
                                                 : nullptr;
  if (centre != nullptr && centre != this) {
    const QRect r = centre->frameGeometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
}

void TDTestMails::Statut(const std::string& texte) {
  LabelInfo->setText(ToQString(texte));
}

void TDTestMails::BoutonTestMailClick() {
  // The step is shared by the whole program, so the click is refused until it is back to 0.
  if (TestMail.Etat != 0) {
    plat::dialogs::ShowMessage("Il y a un envoi en cours", "Erreur", plat::dialogs::MB_OK);
    return;
  }
  if (EnvoieMailTest() == 0) {
    Statut("Envoi en cours ...");
  } else {
    plat::dialogs::ShowMessage("Erreur g\xE9n\xE9ral d'envoi", "Erreur", plat::dialogs::MB_OK);
  }
}

int TDTestMails::EnvoieMailTest() {
  try {
    const std::string nom = FieldText(TestMail.Param.ExpeNom);
    const std::string adresse = FieldText(TestMail.Param.ExpeEmail);
    // Servers take only an address as the envelope sender; the name stays what the
    // recipient reads in the From header. Without an address the name is all there is.
    Mail.FromName = adresse.empty() ? nom : adresse;
    Mail.HdrFrom = adresse.empty() || nom.empty() ? Mail.FromName : nom + " <" + adresse + ">";
    Mail.HdrSender = Mail.FromName;
    Mail.HdrReplyTo = FieldText(TestMail.Param.RepliEmail);
    ChargeLookRedirorurazur();
    // "%.50s" caps the look's name: the subject has at most 55 characters, 5 for "TEST " and 50
    // for the name.
    Mail.HdrSubject = Format("TEST %.50s", LookCommun.LookNom.c_str());
    Mail.EmailFiles.clear();
    const std::string destinataire = FromQString(EditSmtpExpeEmail->text());
    Mail.RcptName = {destinataire};
    Mail.HdrTo = destinataire;
    Mail.Host = FieldText(TestMail.Param.Serveur);
    Mail.Port = TestMail.PortSmtp;
    Mail.DelaiMs = TestMail.DelaiSmtpMs;
    // The password alone decides on authentication: a login without one is left out here, and
    // MailRequestDone makes the same test to skip step 3. The two tests must agree.
    if (TestMail.Param.Password[0] != '\0') {
      Mail.Username = FieldText(TestMail.Param.Login);
      Mail.Password = FieldText(TestMail.Param.Password);
    } else {
      Mail.Username.clear();
      Mail.Password.clear();
    }
    Mail.MailMessage = {"Message d'essai"};
    // Set before Connect, because the completion event is interpreted by this step; setting it
    // afterwards could overwrite a step already reached.
    TestMail.Etat = 1;
    if (!Mail.Connect()) {
      // Nothing started: no event will come to end this step.
      TestMail.Etat = 0;
      return -1;
    }
    return 0;
  } catch (const std::exception&) {
    // Building the strings and lists can throw; going back to idle keeps the next click from being
    // refused.
    TestMail.Etat = 0;
    return -1;
  }
}

void TDTestMails::MailRequestDone(TSmtpCli* sender, TRequeteSmtp requete, int erreur) {
  (void)sender;
  (void)requete;
  // A request the client could not start leaves the exchange idle.
  auto suite = [](bool demarree) {
    if (!demarree) TestMail.Etat = 0;
  };
  // Each case handles the end of the request issued under that step, so erreur belongs to that
  // request. The next step is stored first, then its request is made, and suite() returns to idle
  // if that request did not start.
  switch (TestMail.Etat) {
    case 1:
      if (erreur != 0) {
        Statut(Format("Erreur de connexion %d", erreur));
        Mail.Abort();
        TestMail.Etat = 0;
      } else {
        TestMail.Etat = 2;
        suite(Mail.Helo());
      }
      break;
    case 2:
      if (erreur != 0) {
        Statut(Format("Erreur Commande HELO %d", erreur));
        Mail.Abort();
        TestMail.Etat = 0;
      } else if (TestMail.Param.Password[0] != '\0') {
        TestMail.Etat = 3;
        suite(Mail.Auth());
      } else {
        TestMail.Etat = 4;
        suite(Mail.Mail());
      }
      break;
    case 3:
      // Refused credentials are shown, and the mail is still attempted.
      if (erreur != 0) Statut(Format("Erreur d'authentification %d", erreur));
      TestMail.Etat = 4;
      suite(Mail.Mail());
      break;
    case 4:
      if (erreur != 0) {
        Statut(Format("Erreur d'\xE9mission %d", erreur));
        Mail.Abort();
        TestMail.Etat = 0;
      } else {
        Statut("Message envoy\xE9");
        // Idle before Abort: an event raised by dropping the connection then falls in the default
        // case and is not taken for a second result of the mail.
        TestMail.Etat = 0;
        Mail.Abort();  // no QUIT: the connection is simply dropped
      }
      break;
    default:
      TestMail.Etat = 0;
      break;
  }
}

void TDTestMails::QSBouton1Click() {
  // Under ShowModal the result is what ends the modal loop; otherwise there is no loop to end and
  // the dialog is just closed.
  if (Modal()) {
    SetModalResult(plat::mrOk);
  } else {
    Close();
  }
}
