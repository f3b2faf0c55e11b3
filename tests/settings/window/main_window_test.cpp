/*
 * Drives the settings window through creation, language switch, login, sending the configuration,
 * closing and the restore asked by a second instance. The fixture prepares a temporary
 * installation and the global tables before the window exists, because creating and showing it
 * read that state. Message boxes are answered from a script queued before the command, a hook
 * stores the exit code in place of ending the process, and a local UDP socket plays the recording
 * service. A command is then judged by its boxes, exit code, datagram, journal lines and files.
 * FormReglage holds the open window and must be null once a test has seen it destroyed.
 */
#include "settings/window/reglage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/memo.h"
#include "platform/ini/inifile.h"
#include "platform/msgbus/msgbus.h"
#include "platform/net/udp_socket.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/passwords.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/skins.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "settings/engine/engine_globals.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;
using window_tests::JournalDansLOrdre;
using window_tests::Questions;

namespace {

// Exit code stored by the TermineProcessus hook. -1 means that no end of process was asked for; 0
// could not say so, since a normal close passes 0.
int CodeFin = -1;

// Runs the event loop for about ms milliseconds. Deferred deletions are sent explicitly because
// processEvents leaves them pending here, and a window waiting for its deletion would keep a
// QPointer non-null.
void Traite(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class FenetreReglage : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
    EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
    CodeFin = -1;
    // The hook records the code and returns, so the window's code goes on after it and the test
    // can still look at the window. It must be set before Ouvre, which hands modules to the
    // window.
    modules.TermineProcessus = [](int code) { CodeFin = code; };
    ASSERT_TRUE(InitialiseRepertoires());
    ASSERT_TRUE(InitialiseParametres());
    ASSERT_EQ(TableEnregistreurs.NbEnregistreurs, 1);
    // Port 0 lets the system pick a free port. The port obtained goes into the only recorder, so
    // the Reload datagram comes to this socket; the address set below is the one expected in the
    // journal lines.
    ASSERT_TRUE(service.Bind("127.0.0.1", 0));
    TableEnregistreurs.ParamEnregistreurs[0].AlarmeConfigPort = service.LocalPort();
    plat::text::CopyField(TableEnregistreurs.ParamEnregistreurs[0].AdresseIp, "192.168.1.20");
    // Cleared last, so that a test starts from an unmodified configuration whatever the loading
    // above did to the flag.
    ConfigModifiee = false;
  }
  // Runs after every test, including one stopped by a failed ASSERT. A test whose window has
  // already gone sets FormReglage to null, otherwise the window would be destroyed a second time
  // here.
  void TearDown() override {
    if (FormReglage != nullptr) plat::DestroyForm(FormReglage);
    FormReglage = nullptr;
  }

  // The arguments are stored before the window is created because the login is settled from them
  // during the opening. Each call replaces the earlier ones, so the default means a start without
  // a command line. FormReglage is already set when Show runs.
  TFormReglage* Ouvre(std::vector<std::string> arguments = {}) {
    EtatProgramme.ArgumentsLigneCommande = std::move(arguments);
    FormReglage = plat::NewForm<TFenetreReglage>(nullptr, modules);
    FormReglage->Show();
    return FormReglage;
  }

  // The datagram the recording service would receive (empty when none came in time).
  std::string Recu(int attenteMs = 300) {
    // The buffer is larger than the six bytes of Reload, so a longer datagram gives a different
    // string instead of being cut to a match. One call takes one datagram; tests that expect
    // silence pass 20 ms to stay short.
    char buffer[100];
    const auto n = service.Receive(buffer, sizeof buffer, attenteMs);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
  }

  // Appends a user straight into the table, with the count plus one as its id: the first gets 1.
  // The password is the stored form, not the typed one, and must fit its field. It is copied
  // without a terminator, which the clearing of the record just before supplies. The count is
  // raised last, once the record is filled.
  void AjouteUtilisateur(const char* login, const char* motDePasseStocke, bool administrateur) {
    TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[TableUtilisateurs.NbUtilisateurs];
    u = TParamUtilisateur{};
    u.IdUtilisateur = static_cast<std::uint32_t>(TableUtilisateurs.NbUtilisateurs + 1);
    plat::text::CopyField(u.Login, login);
    std::memcpy(u.MotDePasse, motDePasseStocke, std::strlen(motDePasseStocke));
    u.Administrer = administrateur ? 1 : 0;
    ++TableUtilisateurs.NbUtilisateurs;
  }

  // Members are destroyed in reverse order, so the temporary folders outlive the hooks, the socket
  // and the scripted boxes.
  TempInstallation inst;
  ScriptedBoxes boxes;
  plat::net::UdpSocket service;
  TModulesReglage modules = window_tests::ModulesEssai();
};

// Returns the label as code page 1252 bytes, the form the expected strings use: the accented
// letter of the cameras menu is the single byte E9.
std::string Texte(QAction* a) {
  return plat::text::FromQString(a->text());
}
std::string Texte(QMenu* m) {
  return plat::text::FromQString(m->title());
}

TEST_F(FenetreReglage, CreationFillsTheWindowAndLogsTheAdministratorIn) {
  // The lines mix both line endings and the last one has no semicolon. Three entries are expected,
  // with no carriage return left at the end of the first and the last one kept whole.
  inst.WriteFile("DEVICES/modeles.lst", "AXIS 211;axis211.txt\r\nSONY;sony.txt\nAutre\n");
  // Written before the window opens, so finding this line in the pane shows that the existing
  // journal file was read, not only lines logged later.
  EcritJournal("ligne ancienne");
  TFormReglage* f = Ouvre();
  EXPECT_TRUE(Dossiers.AdministrateurConnecte);  // empty user table
  EXPECT_FALSE(f->TimerAutoClose->isActive());
  EXPECT_EQ(IndiceApercu.load(), 0);
  EXPECT_EQ(PtrMemoMessages, f->MemoMessages);
  EXPECT_EQ(PtrMemoJournal, f->MemoJournal);
  EXPECT_TRUE(f->MemoMessages->isVisible());
  EXPECT_FALSE(f->MemoJournal->isVisible());
  ASSERT_EQ(f->LstModelesSeq->count(), 3);
  EXPECT_EQ(f->LstModelesSeq->itemText(0).toStdString(), "AXIS 211;axis211.txt");
  EXPECT_EQ(f->LstModelesSeq->itemText(2).toStdString(), "Autre");
  // The journal file is in the journal pane.
  bool trouve = false;
  for (const auto& l : f->MemoJournal->Lines())
    trouve |= l.find("ligne ancienne") != std::string::npos;
  EXPECT_TRUE(trouve);
  // Labels of the current language.
  EXPECT_EQ(Texte(f->MenuFichier), "Fichier");
  EXPECT_EQ(Texte(f->MenuFichierEnvoi), "Envoyer");
  EXPECT_EQ(Texte(f->MenuCamera), "Cam\xE9ras");
  EXPECT_EQ(Texte(f->MenuCameraAjout), "Ajouter");
  EXPECT_EQ(Texte(f->MenuCamSupprimer), "Supprimer");
  EXPECT_EQ(Texte(f->MenuMesures), "Points de mesures");
  EXPECT_EQ(Texte(f->MenuLangues), "Langue");
  EXPECT_EQ(plat::text::FromQString(f->LabelGrandTitre->text()), "R\xE9glages KP9");
  EXPECT_TRUE(f->MenuLang1->isChecked());
  EXPECT_FALSE(f->MenuLang2->isChecked());
  EXPECT_NE(f->findChild<QMenu*>("PopupMenuCam"), nullptr);
  EXPECT_NE(f->findChild<QObject*>("PanelBandeau"), nullptr);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(FenetreReglage, LanguageMenuSwitchesTheLabels) {
  TFormReglage* f = Ouvre();
  f->MenuLang2->trigger();
  EXPECT_EQ(Dossiers.LangueInterface, "English");
  EXPECT_EQ(Texte(f->MenuFichierEnvoi), "Send");
  EXPECT_EQ(Texte(f->MenuQuitter), "Quit");
  // This label is expected in French after the switches to English and to German, while the send
  // entry goes from Envoyer to Send and then to Senden.
  EXPECT_EQ(Texte(f->MenuMesures), "Points de mesures");
  EXPECT_FALSE(f->MenuLang1->isChecked());
  EXPECT_TRUE(f->MenuLang2->isChecked());
  f->MenuLang3->trigger();
  EXPECT_EQ(Texte(f->MenuFichierEnvoi), "Senden");
  EXPECT_EQ(Texte(f->MenuMesures), "Points de mesures");
  EXPECT_TRUE(f->MenuLang3->isChecked());
  EXPECT_FALSE(f->MenuLang2->isChecked());

  // A page that refuses the switch keeps the language and its check mark.
  TProtocolePage refuse = ProtocolePage<plat::Form>(
      {.Propriete = "FERIE", .Objets = {"SETUP"}, .MontreeAvantChargement = true}, nullptr);
  // The open page is asked before the language changes. Its false must stop the switch, so Deutsch
  // stays in force and the French entry just triggered must not keep a check mark.
  refuse.ValideSaisie = [](plat::Form*, bool) { return false; };
  EnregistrePage(refuse);
  TArbreReglage* arbre = ArbreReglage(f);
  ASSERT_TRUE(DispatcherPages(f)->OuvreFormulaire(
      arbre->Element(arbre->ChercheNoeud("FERIE", 0, "SETUP"))));
  f->MenuLang1->trigger();
  // The page is closed before its kind is withdrawn. The registration is global and the tests
  // share one process, so leaving it would change what later tests open.
  DispatcherPages(f)->FermeFormulaires();
  RetirePage<plat::Form>();
  EXPECT_EQ(Dossiers.LangueInterface, "Deutsch");
  EXPECT_FALSE(f->MenuLang1->isChecked());
  EXPECT_TRUE(f->MenuLang3->isChecked());
}

TEST_F(FenetreReglage, LookTitleReplacesTheTitleLabel) {
  // The third line is the title, which both the label and the window caption take. The look has to
  // be loaded before Ouvre, as the title is read while the window is being made.
  inst.WriteFile("DONNEES/redirorurazur.lck", "0\r\n16777215\r\nMon site\r\n");
  ChargeLookRedirorurazur();
  TFormReglage* f = Ouvre();
  EXPECT_EQ(plat::text::FromQString(f->LabelGrandTitre->text()), "Mon site");
  EXPECT_EQ(f->Caption(), "Mon site");
}

TEST_F(FenetreReglage, Login) {
  char stocke[21];
  ChiffreMotDePasse("secret\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", stocke);
  const std::string brouille(stocke);
  // One letter more than the 30-letter login of the last case. That case must be refused, which a
  // comparison cutting the argument to the length of the stored login would not do.
  const std::string trenteEtUn(31, 'a');
  // Users are given as login, stored password and administration right; the arguments are a login
  // and a password. The password argument must be the stored form, so the typed word is refused. A
  // user with an empty login and password who has the right admits even autre/chose, while the
  // same user without the right does not.
  const struct Cas {
    const char* nom;
    std::vector<std::tuple<std::string, std::string, bool>> utilisateurs;
    std::vector<std::string> arguments;
    bool admis;
    bool fichierRefuse = false;  // the users file existed but could not be opened
  } cas[] = {
      {"empty table", {}, {}, true},
      // Not "no user defined": nobody can tell who the users are.
      {"empty table of a refused users file", {}, {}, false, true},
      {"stored form", {{"jean", brouille, true}}, {"jean", brouille}, true},
      {"typed password", {{"jean", brouille, true}}, {"jean", "secret"}, false},
      {"no arguments", {{"jean", brouille, true}}, {}, false},
      {"case of the login", {{"jean", brouille, true}}, {"Jean", brouille}, false},
      {"no administration right", {{"jean", brouille, false}}, {"jean", brouille}, false},
      {"second user", {{"paul", "x", false}, {"jean", brouille, true}}, {"jean", brouille}, true},
      {"empty credentials", {{"", "", true}}, {"autre", "chose"}, true},
      {"empty credentials without the right", {{"", "", false}}, {}, false},
      {"long login", {{std::string(30, 'a'), "p", true}}, {trenteEtUn, "p"}, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The cases share one fixture, so the table is emptied by its count alone; AjouteUtilisateur
    // clears each record it takes.
    TableUtilisateurs.NbUtilisateurs = 0;
    // An error code left by the opening tells a table that could not be read from one that is
    // really empty. Both hold no user, but only the second logs the administrator in.
    TableUtilisateurs.TypeUtilisateurs.ErreurOuverture = c.fichierRefuse ? EACCES : 0;
    for (const auto& [login, mdp, admin] : c.utilisateurs) {
      AjouteUtilisateur(login.c_str(), mdp.c_str(), admin);
    }
    TFormReglage* f = Ouvre(c.arguments);
    EXPECT_EQ(Dossiers.AdministrateurConnecte, c.admis);
    // No login dialog in this program yet: a refusal closes the window shortly.
    EXPECT_EQ(f->TimerAutoClose->isActive(), !c.admis);
    f->TimerAutoClose->stop();
    plat::DestroyForm(f);
    FormReglage = nullptr;
  }
}

TEST_F(FenetreReglage, LoginDialogHookIsAskedWhenTheCommandLineDoesNotSettleIt) {
  AjouteUtilisateur("jean", "zz", true);
  int appels = 0;
  // The password faux does not match the stored zz, so the hook is called once. It sets the global
  // flag itself, and the opening then goes on as after a successful login: the tree is built and
  // no automatic close is started.
  modules.DialogueLogin = [&appels](TFormReglage*) {
    ++appels;
    Dossiers.AdministrateurConnecte = true;
  };
  TFormReglage* f = Ouvre({"jean", "faux"});
  EXPECT_EQ(appels, 1);
  EXPECT_TRUE(ArbreReglage(f)->ArbreConstruit);
  EXPECT_GT(f->TreeViewRec->topLevelItemCount(), 0);
  EXPECT_FALSE(f->TimerAutoClose->isActive());
}

TEST_F(FenetreReglage, MissingLanguageFileClosesTheProgram) {
  // Removed after the set-up and before Ouvre, because the window reads the language file when it
  // is created. The single answer below is for the error box shown at that moment.
  std::filesystem::remove(inst.Path("langue/multilingue.xml"));
  boxes.Answer(IDOK);
  // A QPointer turns null when the window is freed, which is what the wait below looks for; a
  // plain pointer would keep its old value.
  QPointer<TFormReglage> f = Ouvre();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "error/erreur");
  EXPECT_FALSE(Dossiers.AdministrateurConnecte);  // FormShow did nothing
  EXPECT_TRUE(f->TimerAutoClose->isActive());
  // Waits at most 200 turns of 5 ms, about one second, and leaves as soon as the window is gone.
  for (int k = 0; k < 200 && f != nullptr; ++k) Traite(5);
  EXPECT_EQ(f, nullptr);  // closed and freed
  FormReglage = nullptr;
  // The close wrote the placement into the INI file.
  const plat::IniFile ini(CheminFichierIni());
  // The defaults -1 and the empty text cannot be mistaken for a written value, so these checks
  // also prove that the keys exist.
  EXPECT_EQ(ini.ReadInteger("Resize", "Width", -1), 1024);
  EXPECT_EQ(ini.ReadString("Interface", "Language", ""), "Francais");
  EXPECT_EQ(Recu(20), "");
}

TEST_F(FenetreReglage, PositionBeyondTheDesktopComesBackToTheEdge) {
  // Both coordinates lie far outside a desktop. They are expected back at 0 in the global settings
  // too, not only on the window.
  Dossiers.GaucheFenetre = 100000;
  Dossiers.HautFenetre = 50000;
  TFormReglage* f = Ouvre();
  EXPECT_EQ(Dossiers.GaucheFenetre, 0);
  EXPECT_EQ(Dossiers.HautFenetre, 0);
  EXPECT_GE(f->width(), 1024);
}

TEST_F(FenetreReglage, ModifiedDataIndicatorFollowsTheFlag) {
  TFormReglage* f = Ouvre();
  EXPECT_FALSE(f->ImageDataStatus->isVisible());
  ConfigModifiee = true;
  // The handler is called directly, so the test does not depend on the interval of the timer. The
  // indicator changes only when the handler runs, not when the flag is set.
  f->TimerModifConfigTimer();
  EXPECT_TRUE(f->ImageDataStatus->isVisible());
  ConfigModifiee = false;
  f->TimerModifConfigTimer();
  EXPECT_FALSE(f->ImageDataStatus->isVisible());
}

TEST_F(FenetreReglage, SendDoesNothingWithoutAChange) {
  TFormReglage* f = Ouvre();
  // The flag is false here, so the command must stop before its question: no answer is queued, and
  // neither a datagram nor a record file may appear.
  f->MenuFichierEnvoi->trigger();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Recu(20), "");
  EXPECT_FALSE(inst.Exists("DONNEES/enregistreurs_v1.dat"));
}

TEST_F(FenetreReglage, SendAsksThenSavesAndSendsReload) {
  TFormReglage* f = Ouvre();
  ConfigModifiee = true;
  boxes.Answer(IDNO);
  f->MenuFichierEnvoi->trigger();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Envoyer la configuration ?");
  EXPECT_EQ(boxes.Shown()[0].caption, "Envoi");
  // Only the type bits are compared, which leaves the icon of the question free.
  EXPECT_EQ(boxes.Shown()[0].flags & plat::dialogs::MB_TYPEMASK, plat::dialogs::MB_YESNO);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Recu(20), "");
  EXPECT_FALSE(inst.Exists("DONNEES/enregistreurs_v1.dat"));

  AjouteActionDifferee("RemoveDir\tc:\\stockage\\vieille");
  boxes.Answer(IDYES);
  f->MenuFichierEnvoi->trigger();
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_EQ(Recu(), "Reload");  // six bytes, nothing more
  const std::string enregistreur = inst.ReadFile("DONNEES/enregistreurs_v1.dat");
  // The file is exactly one record long, without a header, and the port is read back at its byte
  // offset in the record. A change of the file layout would therefore show here.
  ASSERT_EQ(enregistreur.size(), sizeof(TParamEnregistreur));
  EXPECT_EQ(testing_support::GetI32(enregistreur, 2807), service.LocalPort());
  // The pending actions were committed, then the pending list rebuilt from the committed one.
  EXPECT_EQ(inst.ReadFile("DONNEES/filemanager.txt"), "RemoveDir\tc:\\stockage\\vieille\n");
  EXPECT_EQ(inst.ReadFile("DONNEES/~filemanager.txt"), "RemoveDir\tc:\\stockage\\vieille\n");
  EXPECT_TRUE(inst.Exists("DONNEES.TMP/index.lst"));
  EXPECT_TRUE(JournalDansLOrdre(
      {"Sauvegarde de la configuration",
       "ip 192.168.1.20, port " + std::to_string(service.LocalPort()) + ", msg Reload",
       "Reload: OK"}));
}

TEST_F(FenetreReglage, SendWithoutAdministratorIsNoSave) {
  AjouteUtilisateur("jean", "zz", false);
  TFormReglage* f = Ouvre();
  ASSERT_FALSE(Dossiers.AdministrateurConnecte);
  // The waiting action shows whether the commit ran: it must still be in the pending list and must
  // not have reached filemanager.txt.
  AjouteActionDifferee("RemoveDir\tc:\\stockage\\vieille");
  ConfigModifiee = true;
  boxes.Answer(IDYES);
  f->MenuFichierEnvoi->trigger();
  // Nothing was written, so nothing follows as after a save.
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Recu(20), "");
  EXPECT_FALSE(inst.Exists("DONNEES/enregistreurs_v1.dat"));
  EXPECT_FALSE(inst.Exists("DONNEES/filemanager.txt"));
  EXPECT_EQ(inst.ReadFile("DONNEES/~filemanager.txt"), "RemoveDir\tc:\\stockage\\vieille\n");
  EXPECT_EQ(window_tests::CompteJournal("Reload: OK"), 0);
}

TEST_F(FenetreReglage, FailedSaveSendsNothing) {
  TFormReglage* f = Ouvre();
  // A folder in the place of the record file: the save cannot put its file there.
  std::filesystem::create_directories(inst.Path("DONNEES/enregistreurs_v1.dat/occupe"));
  ConfigModifiee = true;
  boxes.Answer(IDYES);
  boxes.Answer(IDOK);  // the save's own report
  f->MenuFichierEnvoi->trigger();
  // The first box is the question and the second the report of the failure. The flag must stay
  // set, so that the change can still be sent later.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].caption, "Initialisation");
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Recu(20), "");
  EXPECT_EQ(window_tests::CompteJournal("Reload: OK"), 0);
}

TEST_F(FenetreReglage, CloseWithoutChangeSendsDisplayThenReload) {
  TFormReglage* f = Ouvre();
  // Set up before Close, because the question is put and answered during that call.
  Questions q({"ButtonOk"});
  f->Close();
  EXPECT_TRUE(q.Toutes());
  ASSERT_EQ(q.Textes().size(), 1u);
  EXPECT_EQ(q.Textes()[0], "Quitter le r\xE9glage ?");
  EXPECT_EQ(CodeFin, 0);
  EXPECT_EQ(FinApplication.load(), 1);
  EXPECT_EQ(Recu(), "Reload");
  EXPECT_TRUE(JournalDansLOrdre(
      {"Envoi Display: OK", "Fin application",
       "ip 192.168.1.20, port " + std::to_string(service.LocalPort()) + ", msg Reload",
       "Reload: OK"}));
  // The process ends before the close handlers: no placement written.
  EXPECT_FALSE(inst.Exists("Zorovidi.INI"));
}

TEST_F(FenetreReglage, ClosePaths) {
  // The third case ends with the flag cleared although nothing was written: confirming the abandon
  // drops the changes. The other two ways of not saving leave the window open and the flag set.
  const struct Cas {
    const char* nom;
    std::vector<std::string> reponses;
    bool fin;       // the process ends
    bool sauve;     // the record files were written
    bool modifiee;  // ConfigModifiee afterwards
  } cas[] = {
      {"save", {"ButtonOk"}, true, true, false},
      {"cancel", {"ButtonCancel"}, false, false, true},
      {"leave without saving, confirmed", {"ButtonAbort", "ButtonOk"}, true, false, false},
      {"leave without saving, refused", {"ButtonAbort", "ButtonCancel"}, false, false, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The cases share one installation. Without this removal, the file written by the save case
    // would make the later ones look as if they had saved too.
    std::filesystem::remove(inst.Data("enregistreurs_v1.dat"));
    CodeFin = -1;
    FinApplication = 0;
    TFormReglage* f = Ouvre();
    ConfigModifiee = true;
    Questions q(c.reponses);
    f->Close();
    EXPECT_TRUE(q.Toutes());
    EXPECT_EQ(CodeFin, c.fin ? 0 : -1);
    EXPECT_EQ(FinApplication.load(), c.fin ? 1 : 0);
    EXPECT_EQ(inst.Exists("DONNEES/enregistreurs_v1.dat"), c.sauve);
    EXPECT_EQ(ConfigModifiee, c.modifiee);
    EXPECT_EQ(Recu(c.fin ? 300 : 20), c.fin ? "Reload" : "");
    if (c.reponses.size() == 2) {
      ASSERT_EQ(q.Textes().size(), 2u);
      EXPECT_EQ(q.Textes()[1], "Quitter sans enregistrer ?");
    }
    // A close that was cancelled must leave the window on screen; where the process ends, its
    // visibility does not matter.
    EXPECT_TRUE(f->isVisible() || c.fin);
    plat::DestroyForm(f);
    FormReglage = nullptr;
  }
}

TEST_F(FenetreReglage, ReloadFailureIsOnlyJournaled) {
  // Port 0 makes the send fail. The close must still end with code 0 and leave only a journal
  // line, without a box.
  TableEnregistreurs.ParamEnregistreurs[0].AlarmeConfigPort = 0;
  TFormReglage* f = Ouvre();
  Questions q({"ButtonOk"});
  f->Close();
  EXPECT_EQ(CodeFin, 0);
  EXPECT_TRUE(JournalDansLOrdre({"Fin application", "ECHEC ip 192.168.1.20, port 0, msg Reload"}));
  EXPECT_EQ(window_tests::CompteJournal("Reload: OK"), 0);
}

TEST_F(FenetreReglage, AutomaticCloseAsksNothing) {
  TFormReglage* f = Ouvre();
  ConfigModifiee = true;
  // The empty user table has logged an administrator in, so this close takes the way that ends the
  // process and sends Reload, unlike the close without an administrator tested next.
  f->TimerAutoCloseTimer();  // no question window is answered here
  EXPECT_TRUE(f->FermetureAuto);
  EXPECT_EQ(CodeFin, 0);
  EXPECT_TRUE(ConfigModifiee);  // not saved, not cleared
  EXPECT_EQ(Recu(), "Reload");
}

TEST_F(FenetreReglage, CloseWithoutAdministratorWritesTheIniAndDeletesThePendingList) {
  AjouteUtilisateur("jean", "zz", false);
  QPointer<TFormReglage> f = Ouvre();
  AjouteActionDifferee("RemoveDir\tx");
  f->move(40, 30);
  f->TimerAutoCloseTimer();
  Traite(20);
  EXPECT_EQ(f, nullptr);
  FormReglage = nullptr;
  // The end of process was not asked for. The window closes through its own handlers instead,
  // which is why the placement is written here and not after a normal administrator close.
  EXPECT_EQ(CodeFin, -1);
  EXPECT_EQ(Recu(20), "");
  EXPECT_FALSE(inst.Exists("DONNEES/~filemanager.txt"));
  const plat::IniFile ini(CheminFichierIni());
  EXPECT_EQ(ini.ReadInteger("Resize", "Left", -1), 40);
  EXPECT_EQ(ini.ReadInteger("Resize", "Top", -1), 30);
  EXPECT_EQ(ini.ReadInteger("Resize", "WindowState", -1), 0);
}

TEST_F(FenetreReglage, SecondInstanceRequestRestoresTheWindow) {
  TFormReglage* f = Ouvre();
  EnregistreMessageFocus();
  ASSERT_NE(EtatProgramme.MsgZorovidiGetFocus, 0u);
  f->setWindowState(Qt::WindowMinimized);
  // The neighbouring message number must be left alone and reported as not handled; only the
  // registered number restores the window.
  EXPECT_FALSE(f->ApplicationEvents1->Deliver(EtatProgramme.MsgZorovidiGetFocus + 1, 0, 0));
  EXPECT_TRUE(f->ApplicationEvents1->Deliver(EtatProgramme.MsgZorovidiGetFocus, 0, 0));
  EXPECT_FALSE(f->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(f->isVisible());
  // Through the bus, as a second process sends it.
  f->setWindowState(Qt::WindowMinimized);
  EXPECT_GE(DiffuseMessageFocus(), 1);
  // The message comes back through the event loop, so the test waits up to 100 turns of 5 ms for
  // the minimized state to go.
  for (int k = 0; k < 100 && (f->windowState() & Qt::WindowMinimized); ++k) Traite(5);
  EXPECT_FALSE(f->windowState() & Qt::WindowMinimized);
}

TEST_F(FenetreReglage, EmbeddedPageTakesThePagePanel) {
  TFormReglage* f = Ouvre();
  auto* page = plat::NewForm<plat::Form>(f);
  f->InsereFormulaire(page);
  EXPECT_EQ(page->parentWidget(), f->PanelForm);
  // Inserting gives the page its parent and its size but does not show it, so showing it remains a
  // separate step.
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(page->size(), f->PanelForm->size());
}

}  // namespace
