// The test mail dialog and the SMTP client under it, against an SMTP peer on 127.0.0.1: the
// exchange step by step (HELO, AUTH PLAIN only with a password, the mail and its headers,
// no QUIT), each failing step's status line, the busy box, closing during an exchange, the
// subject taken from the look file, and the password kept out of every log, trace and box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/transmitter.h"
#include "suite/startup_load.h"
#include "suite/traces.h"
#include "settings/pages/smtp_client.h"
#include "settings/pages/test_mail_dialog.h"
#include "settings/pages/transmission_page.h"
#include "settings/window/sound_recorder.h"
#include "tests/settings/pages/smtp_peer.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/wait.h"

using plat::text::CopyField;
using plat::text::FromQString;
using testing_support::ReadAll;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

// Runs the event loop until the condition holds (at most ms milliseconds).
bool Attend(const std::function<bool()>& condition) {
  // The limit is WaitWithEvents' own default. Waiting has to keep the event loop turning, as the
  // exchange advances through events; the result tells whether the condition was met in time.
  return testing_support::WaitWithEvents(condition);
}

// Starts from the default options and lets the caller change a few, so a peer can be configured in
// the very expression that constructs it.
peers::SmtpPeerOptions Options(const std::function<void(peers::SmtpPeerOptions&)>& f) {
  peers::SmtpPeerOptions o;
  f(o);
  return o;
}

bool Contient(const std::string& texte, const std::string& morceau) {
  return texte.find(morceau) != std::string::npos;
}

// Fixture for the dialog. The dialog, the tests and the exchange share the global TestMail: Etat
// is 0 when idle and 1 while an exchange runs, Param holds the settings under test. It is reset
// before and after each test so that nothing carries over.
class TestMails : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, which is wanted here: the look
    // file, journal and trace all need the folders.
    ASSERT_TRUE(InitialiseRepertoires());
    TestMail = TTestMail{};
    // No test waits the exchange's time-out out: it only has to outlast the simulated
    // server's pauses on a busy machine.
    TestMail.DelaiSmtpMs = testing_support::kLongWaitMs;
    EcritLook("Site Nord");
  }
  void TearDown() override {
    if (dialogue != nullptr) plat::DestroyForm(dialogue);
    // Runs the deletions still queued by deleteLater, before the shared state is reset, so no
    // object from this test lives on into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestMail = TTestMail{};
  }

  // The title is the third line of the file; the remaining lines are filler. A test may call this
  // again before sending, to replace the title written by SetUp.
  void EcritLook(const std::string& titre) {
    inst.WriteFile("DONNEES/redirorurazur.lck",
                   "0\r\n0\r\n" + titre + "\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  }

  // Fills the shared parameters, then opens the dialog on them. The port is taken from the running
  // peer, so the peer has to exist first. An earlier dialog must be destroyed before calling this
  // again, as the fixture's pointer is simply overwritten.
  TDTestMails* Dialogue(const peers::SmtpPeer& serveur, const std::string& password,
                        const std::string& hote = "127.0.0.1") {
    RemplitParamTestMail(hote, "alarmes", "Poste KP9", "alarmes@site.fr", "repli@site.fr", password);
    TestMail.PortSmtp = std::to_string(serveur.Port());
    dialogue = plat::NewForm<TDTestMails>(nullptr);
    // Despite its name, this edit holds the address the mail goes to: it comes back in RCPT TO and
    // in the To header, while MAIL FROM uses the address given in the parameters.
    dialogue->EditSmtpExpeEmail->setText("chef@site.fr");
    return dialogue;
  }

  std::string Statut() const { return FromQString(dialogue->LabelInfo->text()); }

  // Clicks "Test Mails" and runs the exchange to its end; returns every status line shown.
  std::vector<std::string> Envoie() {
    std::vector<std::string> statuts;
    dialogue->BoutonTestMailClick();
    // Read before the event loop runs again, so the first entry is the status set by the click
    // itself.
    statuts.push_back(Statut());
    // The condition doubles as the sampler: at each poll it notes the status if it has changed,
    // then tells whether the exchange is over. A status replaced between two polls is missed, so a
    // test that expects a brief one must slow the peer down.
    Attend([&] {
      if (Statut() != statuts.back()) statuts.push_back(Statut());
      return TestMail.Etat == 0;
    });
    // Picks up a status set after the last poll.
    if (Statut() != statuts.back()) statuts.push_back(Statut());
    return statuts;
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  // Set by Dialogue and not owned; it turns null if the dialog is destroyed, which TearDown relies
  // on.
  QPointer<TDTestMails> dialogue;
};

TEST_F(TestMails, SendsTheMailWithAuthenticationAndDropsTheConnection) {
  peers::SmtpPeer serveur(Options([](peers::SmtpPeerOptions& o) {
    o.user = "alarmes";
    o.password = "s3cr3t";
    o.authRequired = true;
  }));
  Dialogue(serveur, "s3cr3t");
  EXPECT_EQ(dialogue->Caption(), "Test Mails");
  EXPECT_EQ(Statut(), "");
  const auto statuts = Envoie();
  EXPECT_EQ(statuts, (std::vector<std::string>{"Envoi en cours ...", "Message envoy\xE9"}));
  EXPECT_EQ(TestMail.Etat, 0);
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    EXPECT_TRUE(dialogue->grab().save(QString::fromLocal8Bit(dossier) + "/test_mail_dialog.png"));
  }
  EXPECT_TRUE(boxes.Shown().empty());

  // The length is explicit because the text holds zero bytes, at which a plain literal would stop:
  // 1 + 7 for the user and 1 + 6 for the password give 15. AUTH PLAIN puts an empty identity, the
  // user and the password in that order.
  const std::string jeton = Base64(std::string("\0alarmes\0s3cr3t", 15));
  // The whole command sequence is compared, so an extra, missing or reordered command fails. The
  // first line is the HELO command with the word HELO as its argument.
  EXPECT_EQ(serveur.Lines(),
            (std::vector<std::string>{"HELO HELO", "AUTH PLAIN " + jeton, "MAIL FROM:<alarmes@site.fr>",
                                      "RCPT TO:<chef@site.fr>", "DATA"}));
  // No QUIT: the client simply drops the connection.
  EXPECT_TRUE(Attend([&] { return serveur.DroppedWithoutQuit() == 1; }));
  // Fatal, because the next line takes element 0.
  ASSERT_EQ(serveur.Mails().size(), 1u);
  const std::string mail = serveur.Mails()[0];
  for (const char* entete :
       {"From: Poste KP9 <alarmes@site.fr>\r\n", "Sender: alarmes@site.fr\r\n", "Reply-To: repli@site.fr\r\n",
        "To: chef@site.fr\r\n", "Subject: TEST Site Nord\r\n",
        "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"}) {
    EXPECT_TRUE(Contient(mail, entete)) << entete << " in\n" << mail;
  }
  // The ending is 19 bytes: 15 for the text and 2 for each line break around it. The size is
  // tested first because size() - 19 would wrap round on a shorter mail and compare would throw.
  EXPECT_TRUE(mail.size() > 19 &&
              mail.compare(mail.size() - 19, 19, "\r\nMessage d'essai\r\n") == 0)
      << mail;

  // A second test in the same dialog runs again from the start.
  EXPECT_EQ(Envoie().back(), "Message envoy\xE9");
  // Each test opens a connection of its own; the first is not kept for the second.
  EXPECT_EQ(serveur.Connections(), 2);
}

TEST_F(TestMails, WithoutPasswordNoAuthenticationIsSent) {
  peers::SmtpPeer serveur;
  // An empty password is what leaves AUTH out: the login is filled in here just as in the test
  // above.
  Dialogue(serveur, "");
  EXPECT_EQ(Envoie().back(), "Message envoy\xE9");
  EXPECT_EQ(serveur.Lines(), (std::vector<std::string>{"HELO HELO", "MAIL FROM:<alarmes@site.fr>",
                                                       "RCPT TO:<chef@site.fr>", "DATA"}));
}

// A refused password is shown, then the outcome of the mail attempt replaces it; the
// password reaches no log, trace or box.
TEST_F(TestMails, AWrongPasswordIsShownAndTheMailStillAttempted) {
  // Tracing is switched on and a first line written, so the search for the password below also
  // covers the trace file of a debugging session.
  ModeDebugZorovidi = true;
  EcritTrace("trace on");
  peers::SmtpPeer serveur(Options([](peers::SmtpPeerOptions& o) {
    o.user = "alarmes";
    o.password = "s3cr3t";
    o.authRequired = true;
    // Keeps the 535 status on screen long enough for Envoie to sample it; with an immediate answer
    // to MAIL FROM, the 530 could replace it between two polls.
    o.mailDelayMs = 150;
  }));
  Dialogue(serveur, "Mauvais-Secret");
  const auto statuts = Envoie();
  // The refused AUTH (535) does not end the exchange. MAIL FROM is still sent and refused with
  // 530, since this peer insists on authentication, and that last status remains.
  EXPECT_EQ(statuts,
            (std::vector<std::string>{"Envoi en cours ...", "Erreur d'authentification 535",
                                      "Erreur d'\xE9mission 530"}));
  EXPECT_EQ(serveur.Lines().size(), 3u);  // HELO, AUTH, MAIL FROM
  for (const std::string& fichier : {CheminJournal(), CheminTrace()}) {
    EXPECT_FALSE(Contient(ReadAll(plat::paths::Local(fichier)), "Mauvais-Secret")) << fichier;
  }
  EXPECT_FALSE(Contient(Statut(), "Mauvais"));
  EXPECT_TRUE(boxes.Shown().empty());
  // TearDown does not reset this global, so the test does it itself.
  ModeDebugZorovidi = false;
}

TEST_F(TestMails, EachFailingStepEndsTheExchangeWithItsCode) {
  struct Cas {
    const char* nom;
    peers::SmtpPeerOptions options;
    int port;  // 0: the peer's
    const char* hote;
    const char* statut;
  };
  // A port nobody listens on, for the refused connection. The expected 10061 and 11001 are the
  // Winsock numbers for a refused connection and an unknown host, shown in the same place as the
  // SMTP reply codes of the other cases.
  const int ferme = peers::ClosedPort();
  const Cas cas[] = {
      {"greeting", Options([](peers::SmtpPeerOptions& o) { o.greetingCode = 554; }), 0, "127.0.0.1",
       "Erreur de connexion 554"},
      {"refused", {}, ferme, "127.0.0.1", "Erreur de connexion 10061"},
      {"no host", {}, 0, "", "Erreur de connexion 11001"},
      {"helo", Options([](peers::SmtpPeerOptions& o) { o.heloCode = 501; }), 0, "127.0.0.1",
       "Erreur Commande HELO 501"},
      {"sender", Options([](peers::SmtpPeerOptions& o) { o.mailCode = 553; }), 0, "127.0.0.1",
       "Erreur d'\xE9mission 553"},
      {"recipient", Options([](peers::SmtpPeerOptions& o) { o.rcptCode = 550; }), 0, "127.0.0.1",
       "Erreur d'\xE9mission 550"},
      {"data", Options([](peers::SmtpPeerOptions& o) { o.dataCode = 552; }), 0, "127.0.0.1",
       "Erreur d'\xE9mission 552"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    peers::SmtpPeer serveur(c.options);
    Dialogue(serveur, "", c.hote);
    // Has to follow Dialogue, which sets the port to the peer's.
    if (c.port != 0) TestMail.PortSmtp = std::to_string(c.port);
    // One status covers the sender, recipient and data steps; the reply code is what tells them
    // apart.
    EXPECT_EQ(Envoie().back(), c.statut);
    EXPECT_EQ(TestMail.Etat, 0);
    // Destroyed in each round, because the next call to Dialogue overwrites the pointer.
    plat::DestroyForm(dialogue);
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TestMails, ASecondClickDuringTheExchangeGivesTheBusyBox) {
  // The late greeting keeps the first exchange open while the second click is made.
  peers::SmtpPeer serveur(Options([](peers::SmtpPeerOptions& o) { o.greetingDelayMs = 150; }));
  Dialogue(serveur, "");
  dialogue->BoutonTestMailClick();
  EXPECT_EQ(TestMail.Etat, 1);
  // Queued before the click, as the box is opened and answered inside it.
  boxes.Answer(plat::dialogs::IDOK);
  dialogue->BoutonTestMailClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Il y a un envoi en cours");
  EXPECT_EQ(boxes.Shown()[0].caption, "Erreur");
  // The refused click leaves the running exchange alone: its status stays, it goes on to the end,
  // and the peer sees a single connection.
  EXPECT_EQ(Statut(), "Envoi en cours ...");
  EXPECT_TRUE(Attend([] { return TestMail.Etat == 0; }));
  EXPECT_EQ(Statut(), "Message envoy\xE9");
  EXPECT_EQ(serveur.Connections(), 1);
}

TEST_F(TestMails, ClosingTheDialogDuringAnExchangeLetsTheNextTestStart) {
  peers::SmtpPeer serveur(Options([](peers::SmtpPeerOptions& o) { o.greetingDelayMs = 100; }));
  Dialogue(serveur, "secret");
  dialogue->BoutonTestMailClick();
  EXPECT_EQ(TestMail.Etat, 1);
  plat::DestroyForm(dialogue);
  // The state must be back to 0 as soon as the dialog is gone; left at 1, it would make the next
  // dialog's click end in the busy box.
  EXPECT_EQ(TestMail.Etat, 0);
  // The password left memory with the dialog.
  EXPECT_EQ(TestMail.Param.Password[0], '\0');
  // Gives events left over from the broken exchange a chance to arrive while no dialog exists.
  QCoreApplication::processEvents();

  Dialogue(serveur, "");
  EXPECT_EQ(Envoie().back(), "Message envoy\xE9");
  // The first exchange was cut off before its greeting, so the one mail comes from the second
  // dialog.
  EXPECT_EQ(serveur.Mails().size(), 1u);
}

TEST_F(TestMails, TheSubjectHoldsFiftyCharactersOfTheLookTitle) {
  // Nine characters and sixty x make 69, so the cut at 50 falls after 41 of the x. The accented
  // letter is one byte in this code page and so counts as one character.
  const std::string titre = "Entrep\xF4t " + std::string(60, 'x');
  EcritLook(titre);
  peers::SmtpPeer serveur;
  Dialogue(serveur, "");
  EXPECT_EQ(Envoie().back(), "Message envoy\xE9");
  ASSERT_EQ(serveur.Mails().size(), 1u);
  // The line break right behind the fifty characters shows that the subject ends there; the next
  // check excludes a 51st anywhere in the mail.
  EXPECT_TRUE(Contient(serveur.Mails()[0], "Subject: TEST " + titre.substr(0, 50) + "\r\n"));
  EXPECT_FALSE(Contient(serveur.Mails()[0], titre.substr(0, 51)));
}

// --- The client on its own ---------------------------------------------------------------

TEST(ClientSmtp, Base64AndTheMessageText) {
  // Lengths 0 to 3 cover each padding case: none, two signs, one sign, none. The last input has
  // zero bytes, which must be encoded and not end the text.
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64(std::string("\0u\0p", 4)), "AHUAcA==");
  TSmtpCli client;
  client.HdrFrom = "a";
  client.HdrTo = "b\r\nBcc: c";  // a header stays on its line
  // A line that starts with a dot gets a second one, since a lone dot ends the mail in SMTP. The
  // empty last entry must remain as an empty line.
  client.MailMessage = {"ligne", ".point", ""};
  const std::string texte = client.TexteMessage();
  // The line break inside the value is dropped, so "b", CR, LF, "Bcc: c" becomes the single value
  // "bBcc: c" and no extra header appears.
  EXPECT_TRUE(Contient(texte, "To: bBcc: c\r\n"));
  EXPECT_FALSE(Contient(texte, "Sender:"));  // empty headers are left out
  EXPECT_TRUE(Contient(texte, "\r\n\r\nligne\r\n..point\r\n\r\n"));
}

// Fixture for the client without the dialog. Each finished request adds one entry to both vectors,
// so equal indexes belong to the same request.
class ClientSmtpPair : public ::testing::Test {
 protected:
  // The handler keeps a pointer to the fixture, so the client must not outlive it; the tests hold
  // their clients in the test body.
  void Fait(TSmtpCli* c) {
    c->OnRequestDone = [this](TSmtpCli*, TRequeteSmtp r, int e) {
      requetes.push_back(r);
      erreurs.push_back(e);
    };
  }
  // n counts the requests finished since the start of the test, not from this call on, hence 1, 2,
  // 3 and so on in the tests.
  bool Termine(std::size_t n) {
    return Attend([&] { return erreurs.size() >= n; });
  }
  std::vector<TRequeteSmtp> requetes;
  std::vector<int> erreurs;
};

TEST_F(ClientSmtpPair, RepliesInSeveralLinesAndTimeOuts) {
  peers::SmtpPeer serveur(Options([](peers::SmtpPeerOptions& o) { o.multiLine = true; }));
  TSmtpCli client;
  Fait(&client);
  client.Host = "127.0.0.1";
  client.Port = std::to_string(serveur.Port());
  client.FromName = "a";
  client.RcptName = {"b"};
  // True means the request has started; its outcome comes later through OnRequestDone. A second
  // request in the meantime is refused with false and yields no event, so the three results below
  // are those of Connect, Helo and Mail.
  ASSERT_TRUE(client.Connect());
  EXPECT_FALSE(client.Helo());  // one request at a time
  ASSERT_TRUE(Termine(1));
  ASSERT_TRUE(client.Helo());
  ASSERT_TRUE(Termine(2));
  ASSERT_TRUE(client.Mail());
  ASSERT_TRUE(Termine(3));
  EXPECT_EQ(erreurs, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(requetes.back(), TRequeteSmtp::Mail);
  // A request without a connection.
  client.Abort();
  // Without a connection the request is still accepted, and the error arrives through the event
  // like any other outcome.
  ASSERT_TRUE(client.Helo());
  ASSERT_TRUE(Termine(4));
  EXPECT_EQ(erreurs.back(), kSmtpErreurPasConnecte);

  // The greeting comes long after the client's time-out, however late that time-out runs.
  peers::SmtpPeer lent(Options([](peers::SmtpPeerOptions& o) {
    o.greetingDelayMs = testing_support::kLongWaitMs;
  }));
  client.Port = std::to_string(lent.Port());
  // Far shorter than the peer's greeting delay, so the time-out is certain to come first. The same
  // client is reused after the abort and the failed request.
  client.DelaiMs = 60;
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(Termine(5));
  EXPECT_EQ(erreurs.back(), kSmtpErreurDelai);
}

TEST_F(ClientSmtpPair, AnAbortedRequestEndsWithoutItsEvent) {
  peers::SmtpPeer serveur(Options([](peers::SmtpPeerOptions& o) { o.greetingDelayMs = 80; }));
  // Held by pointer so that the test can destroy it at a chosen moment, while a request is
  // running.
  auto client = std::make_unique<TSmtpCli>();
  Fait(client.get());
  client->Host = "127.0.0.1";
  client->Port = std::to_string(serveur.Port());
  ASSERT_TRUE(client->Connect());
  client->Abort();
  // The client is free again as soon as Abort returns, with no need to run the event loop.
  EXPECT_FALSE(client->Occupe());
  // 200 ms goes well beyond the greeting at 80 ms, so a reply that still got through would have
  // shown up as an event.
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(200),
                                                     [&] { return !erreurs.empty(); }));
  // Destroyed while a request runs: nothing is delivered afterwards.
  ASSERT_TRUE(client->Connect());
  client.reset();
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(200),
                                                     [&] { return !erreurs.empty(); }));
}

// --- The page's button -------------------------------------------------------------------

TEST_F(TestMails, ThePageOpensTheDialogWithTheSettingsAsTyped) {
  TableTransmetteurs.NbTransmetteurs = 1;
  // Zeroed so that the stored password starts out empty; the check at the end can then tell
  // whether the test wrote it to the table.
  std::memset(&TableTransmetteurs.ParamTransmetteurs[0], 0,
              sizeof TableTransmetteurs.ParamTransmetteurs[0]);
  TableTransmetteurs.ParamTransmetteurs[0].IdTransmetteur = 1;
  TableTransmetteurs.ParamTransmetteurs[0].SmsModemPort = 1;
  QPointer<TFormEnvoiAlarmeGene> page =
      plat::NewForm<TFormEnvoiAlarmeGene>(nullptr, OuvreEnregistreurSon);
  page->ChargeSaisie();
  // Typed after ChargeSaisie, which fills the edits from the record, and not saved: the dialog has
  // to work with what is on the page.
  page->EditSmtpServeur->setText("smtp.site.fr");
  page->EditSmtpLogin->setText("login");
  page->EditSmtpPassword->setText("pw-non-stocke");
  page->EditSmtpExpeNom->setText("nom");
  page->EditSmtpExpeEmail->setText("de@site.fr");
  page->EditSmtpRepliEmail->setText("repli@site.fr");
  TParamTestMail vu{};
  // Set up before the click, which returns once the dialog is closed. The settings are copied
  // while the dialog is open, because the password is wiped when it goes; the pilot then closes
  // it.
  window_tests::Pilote<TDTestMails> pilote([&vu](TDTestMails* d) {
    vu = TestMail.Param;
    d->QSBouton1Click();
  });
  page->BoutonTestMailClick();
  // Makes sure the dialog really opened; otherwise vu would hold nothing but its initial zeros.
  EXPECT_TRUE(pilote.Fait());
  EXPECT_STREQ(vu.Serveur, "smtp.site.fr");
  EXPECT_STREQ(vu.Login, "login");
  EXPECT_STREQ(vu.ExpeNom, "nom");
  EXPECT_STREQ(vu.ExpeEmail, "de@site.fr");
  EXPECT_STREQ(vu.RepliEmail, "repli@site.fr");
  EXPECT_STREQ(vu.Password, "pw-non-stocke");
  // Nothing stored by the test, and the password is gone from memory.
  EXPECT_EQ(TableTransmetteurs.ParamTransmetteurs[0].SmtpPassword[0], '\0');
  EXPECT_EQ(TestMail.Param.Password[0], '\0');
  EXPECT_EQ(TestMail.Etat, 0);
  // The page is local to this test, and TearDown looks after the fixture's own dialog alone.
  plat::DestroyForm(page);
}

}  // namespace
