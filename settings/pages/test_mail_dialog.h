// The test mail dialog of the alarm-transmission page: sends one test mail with the messaging
// settings typed on the page (not yet stored) to a recipient typed in the dialog, through the
// program's own SMTP client, and shows each step's outcome in its status line.
//
// The exchange is driven one request at a time from the client's request-done event: connect,
// HELO, AUTH PLAIN when a password is given, then the mail; an authentication failure is
// shown and the mail is still attempted. The step in progress is program-wide (EtatTestMail),
// so only one test runs at a time; closing the dialog during an exchange drops it and brings
// the step back to idle, and so does a connection that cannot even be started.
//
// The password lives in TestMail.Param only while the dialog is open; it is never logged,
// traced or shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"
#include "settings/pages/smtp_client.h"

class QLabel;
class QLineEdit;
class TPanel;
class TQSBouton;

// The page's messaging edits, each cut to 99 characters, written just before the dialog opens.
struct TParamTestMail {
  char Serveur[101];
  char Login[101];
  char ExpeNom[101];
  char ExpeEmail[101];
  char RepliEmail[101];
  char Password[101];
};
void RemplitParamTestMail(const std::string& serveur, const std::string& login,
                          const std::string& expeNom, const std::string& expeEmail,
                          const std::string& repliEmail, const std::string& password);
// Clears the six buffers (the password's bytes included).
void EffaceParamTestMail();

// The dialog's values and the step of its exchange, in one object whose member defaults are
// the values the program starts with; a test starts from a fresh one. Main thread only.
struct TTestMail {
  TParamTestMail Param = {};
  // Step of the exchange in progress: 0 idle, 1 connection requested, 2 HELO sent,
  // 3 authentication sent, 4 mail sent.
  std::int32_t Etat = 0;
  // The server's port (the text "25") and the client's longest wait; tests use their own.
  std::string PortSmtp = "25";
  int DelaiSmtpMs = 15000;
};
extern TTestMail TestMail;

class TDTestMails : public plat::Form {
  Q_OBJECT

 public:
  explicit TDTestMails(QWidget* owner);
  ~TDTestMails() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFond;
  QLabel* LabelDestinataire;
  QLineEdit* EditSmtpExpeEmail;  // the recipient of the test
  QLabel* LabelInfo;             // status line
  TQSBouton* BoutonTestMail;
  TQSBouton* QSBouton1;  // "Fermer"

  TSmtpCli Mail;

  void BoutonTestMailClick();
  // 0 when the exchange started, -1 when preparing or starting it failed.
  int EnvoieMailTest();
  void MailRequestDone(TSmtpCli* sender, TRequeteSmtp requete, int erreur);
  void QSBouton1Click();

 protected:
  void FormShow() override;

 private:
  void Statut(const std::string& texte);
};
