/*
 * Creates the viewer's main window over a small test installation and checks what its start-up,
 * buttons and closing leave behind: message boxes, hidden controls, bound sockets, files, and the
 * arguments given to partner programs. Start-up reads global state, so a test first sets the
 * modes, the link file, the recorder record and the answers to the expected boxes, and then calls
 * Cree. Hooks in modules_ stand in for the dialogs and for name resolution. Work that the window
 * leaves to timers, sockets or messages is awaited with Attend, which lets events run until a
 * condition holds.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QSlider>
#include <QUdpSocket>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app_fixture.h"
#include "platform/forms/form.h"
#include "recorder_peer.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/app/fenetre/choix_directx.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/qs_panel.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"

namespace {

namespace dlg = plat::dialogs;
using viewer_app_test::Attend;
using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;
using viewer_app_test::EnregistreurOctets;

// Program texts are single-byte strings in which \xE9 is the letter e with an acute accent.
constexpr const char* kCaption = "Enregistreur Vid\xE9o";
constexpr const char* kQuestionReseau = "Utilisez-vous un r\xE9seau local?";
// The literal is cut after \xE9 because the next letter, c, is a hexadecimal digit and would be
// read as part of the escape.
constexpr const char* kQuestionConfig =
    "Voulez-vous t\xE9l\xE9"
    "charger la configuration?";

// Binding to port 0 makes the system pick a free port. The socket closes on return, which leaves
// the number for the window to bind, or for a recorder address where nothing listens.
int PortLibre() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

// Leaves the window uncreated after SetUp, because creation itself is what most tests examine. A
// test prepares its modes, files and answers, then calls Cree once.
class MainWindowTest : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    EtatIncrustations.ModeDirectX = 1;  // no 15 MiB frame buffers for the window tests
    inst_.WriteFile("kp9_directx.ini", "1");
    FauxProgramme("Derevevuzed");
    FauxProgramme("Zorovidi");
    FauxProgramme("kp9_logviewer");
    // One host name resolves and the others fail, so the tests do not depend on the machine's own
    // name service.
    modules_.ResoutAdresse = [](const std::string& h) -> std::optional<std::string> {
      if (h == "enregistreur") return std::string("192.0.2.50");
      return std::nullopt;
    };
  }
  // The window goes first, while the installation and the global state that the base fixture takes
  // down still exist.
  void TearDown() override {
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    ViewerAppTest::TearDown();
  }
  // Writes the recorder record and takes its values into the global state. It has to come before
  // Cree, whose start-up works from those copies. Tests patch single fields by byte offset before
  // passing the record in.
  void Enregistreur(const testing_support::Bytes& octets) {
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", octets.str());
    LitCopiesEnregistreur();  // as the start-up does before the window exists
  }
  // Keeps the window in fenetre_ so that TearDown destroys it. Boxes opened during creation need
  // their answers queued before this call.
  TLecteurPrincipale* Cree() {
    fenetre_ = plat::NewForm<TLecteurPrincipale>(nullptr, InstalleFonctionsFenetre, modules_,
                                                 ProprietairesDuProcessus());
    return fenetre_;
  }
  std::size_t NbBoites(const std::string& texte) {
    std::size_t n = 0;
    for (const auto& b : boxes_.Shown()) n += b.text == texte ? 1 : 0;
    return n;
  }

  TLecteurPrincipale* fenetre_ = nullptr;
};

// No link file exists here, so the start-up has to ask about the network. The answer No means a
// slow link: "1" is stored, ModeADSL is set and the MJPEG quality controls disappear.
TEST_F(MainWindowTest, FirstRunWithDirectAsksTheLinkOnceAndStoresIt) {
  // SansQuestion silences the question about downloading the configuration, not the one about the
  // network, which is why exactly one box is expected.
  Modes.SansQuestion = 1;
  EtatIncrustations.ModeDirectX = 0;
  ::unlink(inst_.Path("kp9_directx.ini").c_str());
  // Undoes the display mode of SetUp, in the file as well as in the variable above, so that this
  // test starts with direct display off.
  inst_.WriteFile("kp9_directx.ini", "0");
  const int port = PortLibre();
  // The port at offset 2807 is the one UDPConfig must be bound to below. The recorder is given by
  // name here, so that its resolution can be checked.
  Enregistreur(EnregistreurOctets("enregistreur").I32(2807, port));
  boxes_.Answer(dlg::IDNO);  // not a local network: slow link
  Cree();

  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, kQuestionReseau);
  EXPECT_EQ(boxes_.Shown()[0].caption, kCaption);
  // The mask keeps the button set and drops the icon and default button bits.
  EXPECT_EQ(boxes_.Shown()[0].flags & dlg::MB_TYPEMASK, dlg::MB_YESNO);
  EXPECT_EQ(inst_.ReadFile("DONNEES/reseau.adsl"), "1");
  EXPECT_EQ(Etat.ModeADSL, 1);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 0);
  EXPECT_TRUE(Composant<QLabel>(*fenetre_, "LabelQ")->isHidden());
  EXPECT_TRUE(Composant<QSlider>(*fenetre_, "QMjpeg")->isHidden());
  EXPECT_EQ(Composant<QLabel>(*fenetre_, "LabelF")->text(), QString::fromUtf8("Qualit\u00e9"));
  // A remote viewer listens for "RELOAD" on the configuration port.
  EXPECT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPConfig")->state(), QAbstractSocket::BoundState);
  EXPECT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPConfig")->localPort(), port);
  // The record's copies, and the recorder's address resolved at the end.
  EXPECT_STREQ(ModeleSites.AdresseEnregistreur, "192.0.2.50");
  EXPECT_STREQ(Etat.AdresseServeurAlarmesLongue, "10.0.0.9");
  EXPECT_EQ(Etat.ExportForce, 1);
  EXPECT_STREQ(Etat.RepExportForce, "d:\\export");
  EXPECT_EQ(Etat.ModeLive, 1);
  EXPECT_TRUE(Composant<QTimer>(*fenetre_, "TimerInit")->isActive());
  // A normal start gives the first tick 250 ms; the start without a recorder record uses 10.
  EXPECT_EQ(Composant<QTimer>(*fenetre_, "TimerInit")->interval(), 250);
  // Remote: no history, state or settings-start buttons besides the settings one.
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonHistorique")->isHidden());
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonEtatCam")->isHidden());
  EXPECT_FALSE(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi")->isHidden());
  EXPECT_FALSE(viewer_app_test::Composant<QAction>(*fenetre_, "MenuParler")->isVisible());
  // The outside dispatcher, with no argument outside multi-site mode.
  EXPECT_EQ(ArgumentsDe("Derevevuzed"), "");
}

// A stored "1" stands for the answer, so no box appears. The slow link also overrides the display
// mode: SetUp asks for 1 and creation leaves 0, which removes the "DX-" mark from the version
// label.
TEST_F(MainWindowTest, StoredSlowLinkChoiceAsksNothing) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "1");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(Etat.ModeADSL, 1);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 0);  // forced off on a slow link
  EXPECT_NE(viewer_app_test::Composant<QLabel>(*fenetre_, "LabelInfoNbCam")->text().toStdString().find("4.0.0.0"), std::string::npos);
  EXPECT_EQ(viewer_app_test::Composant<QLabel>(*fenetre_, "LabelInfoNbCam")->text().toStdString().find("DX-"), std::string::npos);
  // No configuration port in the record: no listener.
  EXPECT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPConfig")->state(),
            QAbstractSocket::UnconnectedState);
}

// The file's presence is what stops the question. Empty content counts as a local network, and the
// file is left as it was rather than rewritten with "0".
TEST_F(MainWindowTest, AnEmptyLinkFileMeansALocalNetwork) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(Etat.ModeADSL, 0);
  EXPECT_EQ(inst_.ReadFile("DONNEES/reseau.adsl"), "");
}

TEST_F(MainWindowTest, DirectXModeShowsInTheVersionLabel) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 1);
  // The label has two lines: fifteen spaces, then the version with its display mode mark.
  EXPECT_EQ(viewer_app_test::Composant<QLabel>(*fenetre_, "LabelInfoNbCam")->text().toStdString(),
            std::string(15, ' ').append("\nDX-4.0.0.0"));
}

// SansQuestion stays off here, so the download question appears. The link file starts at "1" and
// the dialog chooses 0, so finding "0" afterwards shows that the choice was written back.
TEST_F(MainWindowTest, DownloadAnsweredYesRunsTheDialogAndStoresItsChoice) {
  inst_.WriteFile("DONNEES/reseau.adsl", "1");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  int telechargements = 0;
  // Plays the part of the download dialog: it changes the link mode and replaces the record on
  // disk, but does not take the copies itself. The values 6100 and 0 checked below therefore show
  // that creation read the record again after the hook returned.
  modules_.Telechargement = [&](QWidget* owner) {
    EXPECT_NE(owner, nullptr);
    ++telechargements;
    Etat.ModeADSL = 0;
    // The downloaded record replaces the old one; its copies are taken again.
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                    EnregistreurOctets("192.0.2.7").I32(2747, 6100).U8(3099, 0).str());
  };
  boxes_.Answer(dlg::IDYES);
  Cree();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, kQuestionConfig);
  EXPECT_EQ(telechargements, 1);
  EXPECT_EQ(Etat.ConfigurationTelechargee, 1);
  EXPECT_EQ(inst_.ReadFile("DONNEES/reseau.adsl"), "0");
  EXPECT_EQ(Modes.PortVideo, 6100);
  EXPECT_EQ(Modes.EncodageMP4Adsl, 0);
}

// The hook counts its call but logs nobody in, so UtilisateurConnecte is not set. Creation then
// asks for the process to end and stops before live mode is set up.
TEST_F(MainWindowTest, HostedLoginThatLogsNobodyInEndsTheProcess) {
  Modes.ModeHeberge = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  int identifications = 0;
  modules_.Identification = [&](QWidget*) { ++identifications; };
  modules_.Telechargement = [](QWidget*) {};
  boxes_.Answer(dlg::IDYES);
  Cree();
  EXPECT_EQ(identifications, 1);
  // CodeFin is the exit code that was asked for; it stays at -1 as long as no end was requested.
  EXPECT_EQ(viewer_app_test::CodeFin, 0);
  EXPECT_TRUE(fenetre_->FinDemandee());
  EXPECT_EQ(Etat.ModeLive, 0);  // the creation stopped there
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi")->isHidden());
}

// The counterpart of the failed login: the hook fills in the user and sets UtilisateurConnecte, so
// creation goes on, shows the name and turns the anonymous session off.
TEST_F(MainWindowTest, HostedLoginShowsTheUser) {
  Modes.ModeHeberge = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  modules_.Telechargement = [](QWidget*) {};
  modules_.Identification = [](QWidget*) {
    CopieTexte(ModeleSites.UtilisateurCourant.Login, "marie");
    Etat.UtilisateurConnecte = 1;
  };
  boxes_.Answer(dlg::IDYES);
  Cree();
  EXPECT_EQ(viewer_app_test::CodeFin, -1);
  EXPECT_EQ(Composant<QLabel>(*fenetre_, "LabelUser")->text(), "marie");
  EXPECT_EQ(ModeleSites.ConnexionAnonyme, 0);
}

// The record's address equals AdresseLocale, which makes the viewer local. It then asks neither
// question, although SansQuestion is off and there is no link file, and it does not create that
// file.
TEST_F(MainWindowTest, RecorderAtTheFirstLocalAddressIsReadLocally) {
  CopieTexte(AdressesMachine.AdresseLocale, "192.0.2.7");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_EQ(Modes.LectureLocale, 1);
  EXPECT_TRUE(boxes_.Shown().empty());  // a local viewer asks nothing
  EXPECT_EQ(Etat.ModeADSL, 0);
  EXPECT_FALSE(inst_.Exists("DONNEES/reseau.adsl"));
  EXPECT_FALSE(Composant<TQSBouton>(*fenetre_, "BoutonHistorique")->isHidden());
  EXPECT_FALSE(Composant<TQSBouton>(*fenetre_, "BoutonEtatCam")->isHidden());
}

// The recorder's address is in the list of local addresses, but in second place, and does not
// equal AdresseLocale. That is not enough for local reading, so the link file and SansQuestion are
// needed to keep the start silent.
TEST_F(MainWindowTest, RecorderAtALaterLocalAddressIsRemote) {
  CopieTexte(AdressesMachine.AdresseLocale, "10.1.1.1");
  CopieTexte(AdressesMachine.AdressesLocales[0], "10.1.1.1");
  CopieTexte(AdressesMachine.AdressesLocales[1], "192.0.2.7");
  AdressesMachine.NbAdressesLocales = 2;
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_EQ(Modes.LectureLocale, 0);
}

// No record is written, so there is no address to compare and the local modes are set by hand.
// Creation leaves live mode off and sets a short 10 ms timer, whose tick calls PremiereConnexion
// and stops the timer.
TEST_F(MainWindowTest, LocalMonitoringWithoutRecordStartsTheSettingsProgram) {
  Modes.MonitoringLocal = Modes.LectureLocale = 1;
  // The first-connection sequence then closes the window on the first tick.
  bool appel = false;
  modules_.PremiereConnexion = [&] { appel = true; };
  Cree();
  EXPECT_EQ(Etat.LogicielDemarre, 1);
  EXPECT_TRUE(Composant<QTimer>(*fenetre_, "TimerInit")->isActive());
  EXPECT_EQ(Composant<QTimer>(*fenetre_, "TimerInit")->interval(), 10);
  EXPECT_EQ(Etat.ModeLive, 0);
  EXPECT_TRUE(Attend([&] { return appel; }));
  EXPECT_FALSE(Composant<QTimer>(*fenetre_, "TimerInit")->isActive());
  EXPECT_EQ(ArgumentsDe("Zorovidi"), "");
}

// Zone mode asks nothing even without SansQuestion or a link file. It switches direct display off,
// although SetUp asked for it, and binds UDPAl to the port at offset 2751.
TEST_F(MainWindowTest, ZoneModeListensForAlarmsAndStartsNoDispatcher) {
  ModeleSites.ModeZones = 1;
  const int port = PortLibre();
  Enregistreur(EnregistreurOctets("192.0.2.7").I32(2751, port));
  Cree();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPAl")->state(), QAbstractSocket::BoundState);
  EXPECT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPAl")->localPort(), port);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 0);
  for (const char* nom :
       {"BoutonLogon", "BoutonZorovidi", "BoutonHistorique", "BoutonEtatCam", "BoutonAlarme",
        "BoutonAffichage", "BoutonRechercheMoins", "BoutonRecherchePlus"}) {
    EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, nom)->isHidden()) << nom;
  }
  // These two show that the hiding above is a selection and does not blank the whole bar.
  EXPECT_FALSE(Composant<TQSBouton>(*fenetre_, "BoutonPrecedent")->isHidden());
  EXPECT_FALSE(Composant<QLabel>(*fenetre_, "LabelMultiZones")->isHidden());
  EXPECT_EQ(Composant<QLabel>(*fenetre_, "LabelMultiZones")->text(), "   ");
  // The zone alarm datagrams reach their receiver with the sender's address.
  std::string recu, expediteur;
  // Set after the window exists, so the test relies on the window reading the hook when a datagram
  // arrives and not at creation.
  modules_.ReceptionAlarmes = [&](const std::string& d, const std::string& e) {
    recu = d;
    expediteur = e;
  };
  QUdpSocket emetteur;
  // The length of 9 covers the text without its terminating zero, and the receiver is expected to
  // get exactly those bytes.
  emetteur.writeDatagram("MVT;cam1;", 9, QHostAddress::LocalHost, static_cast<quint16>(port));
  EXPECT_TRUE(Attend([&] { return !recu.empty(); }));
  EXPECT_EQ(recu, "MVT;cam1;");
  EXPECT_EQ(expediteur, "127.0.0.1");
  EXPECT_EQ(ArgumentsDe("Derevevuzed", 300), "<none>");
}

// The dispatcher gets the argument MULTI here and no argument in the ordinary mode. The site list
// must be on disk before Cree, which fills NbSites and NomsSites from it.
TEST_F(MainWindowTest, MultiSiteModeStartsTheDispatcherWithMulti) {
  ModeleSites.ModeMulti = 1;
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  inst_.WriteFile("DONNEES/sites.ini", "1\r\nNord\r\n192.0.2.8\r\n6000\r\n");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_EQ(ArgumentsDe("Derevevuzed"), "MULTI");
  EXPECT_EQ(ModeleSites.NbSites, 1);
  EXPECT_STREQ(ModeleSites.NomsSites[0], "Nord");
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->isHidden());
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi")->isHidden());
  EXPECT_FALSE(viewer_app_test::Composant<TQSBouton>(*fenetre_, "BoutonChoixEcran")->isHidden());
  // With the login and settings buttons hidden, the screen buttons are expected at fixed places in
  // the bar.
  EXPECT_EQ(viewer_app_test::Composant<TQSBouton>(*fenetre_, "BoutonChoixEcran")->x(), 213);
  EXPECT_EQ(viewer_app_test::Composant<TQSBouton>(*fenetre_, "BoutonSauveEcran")->x(), 317);
  EXPECT_TRUE(viewer_app_test::Composant<QAction>(*fenetre_, "MenuChoixCamera")->isVisible());
}

// Checks the state that creation leaves for the rest of the program: look colours, folded panels,
// the icons of the 16 tiles, and the -1 that marks a tile or channel with nothing assigned.
TEST_F(MainWindowTest, CreationSetsUpTheLookTheTilesAndThePanels) {
  Modes.SansQuestion = 1;
  // This mode is what hides BoutonMagneto below.
  Modes.SansStockage = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  TLook look;
  look.BoutonFrom = 0x112233;
  look.CouleurTitre = 0x00FF00;
  ConstruitRepertoiresViewer();
  // The look file must exist before Cree, which loads it. ASSERT stops the test if the write
  // fails, since the colour checks would then say nothing about loading.
  ASSERT_TRUE(EcritFichierLook(CheminFichierLook(), look));
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  EXPECT_EQ(fenetre_->windowTitle(), "Monitoring");
  EXPECT_EQ(LookViewer.LookBoutonFrom, 0x112233);
  EXPECT_EQ(Composant<TQSBouton>(*fenetre_, "BoutonMagneto")->ColorFrom(), 0x112233);
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonMagneto")->isHidden());  // "PAS_DE_STOCKAGE"
  EXPECT_EQ(Composant<TQSPanel>(*fenetre_, "PanelAudio")->RollMode(), rmRoll);
  EXPECT_EQ(Composant<TQSPanel>(*fenetre_, "PanelMosaiques")->RollMode(), rmUnroll);
  EXPECT_EQ(Composant<TQSPanel>(*fenetre_, "PanelApparence")->RollMode(), rmUnroll);
  EXPECT_EQ(Composant<QWidget>(*fenetre_, "GroupeAlarmes")->height(), 68);
  EXPECT_TRUE(Composant<QWidget>(*fenetre_, "GroupeCmdMagneto")->isHidden());
  EXPECT_TRUE(Composant<QListWidget>(*fenetre_, "ListeEtats")->isHidden());
  // Component names count tiles from 1, whereas ComposantTuile and the arrays count from 0, hence
  // the n - 1 further down.
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    auto* rec = fenetre_->findChild<QLabel*>(QString("Rec%1").arg(n));
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(rec->pixmap().isNull());
    EXPECT_TRUE(fenetre_->findChild<QLabel*>(QString("Son%1").arg(n))->isHidden());
    EXPECT_TRUE(fenetre_->findChild<QLabel*>(QString("NoSon%1").arg(n))->isHidden());
    EXPECT_NE(fenetre_->findChild<QWidget*>(QString("Panel%1").arg(n)), nullptr);
  }
  // Each title bar icon of each tile, once the window shows: named for its tile, at its distance
  // from the bar's right edge, with its picture (or its caption).
  struct CasIcone {
    const char* nom;
    // decalage is the distance from the bar's right edge to the icon's left edge, so it includes
    // the icon's own width.
    int decalage, largeur;
    const char* legende;  // null: a picture
  };
  // Icons with opposite meanings share one place. In a bar 200 pixels wide, Rec and NoRec start at
  // 178, Alarme at 162, Son at 146 and Photo at 130. P then covers 106 to 130, and L starts at 79,
  // three pixels clear of it.
  const CasIcone icones[] = {
      {"Alarme", 38, 16, nullptr}, {"NoAlarme", 38, 16, nullptr}, {"Rec", 22, 16, nullptr},
      {"NoRec", 22, 16, nullptr},  {"Son", 54, 16, nullptr},      {"NoSon", 54, 16, nullptr},
      {"Photo", 70, 16, nullptr},  {"P", 94, 24, "PTZ"},          {"L", 121, 24, "Inf"}};
  fenetre_->show();
  const auto* derniere = viewer_app_test::ComposantTuile<QLabel>(*fenetre_, "L", 15);
  // The last tile's leftmost icon serves as the sign that layout is done. The test on x() > 0
  // rejects a bar of exactly 121 pixels, where the first condition would hold at 0.
  ASSERT_TRUE(Attend([&] {
    return derniere->x() == derniere->parentWidget()->width() - 121 && derniere->x() > 0;
  }));
  for (int n = 1; n <= 16; ++n) {
    const auto* titre = viewer_app_test::ComposantTuile<QLabel>(*fenetre_, "Titre", n - 1);
    for (const CasIcone& c : icones) {
      SCOPED_TRACE(QString("%1%2").arg(c.nom).arg(n).toStdString());
      auto* icone = fenetre_->findChild<QLabel*>(QString("%1%2").arg(c.nom).arg(n));
      ASSERT_NE(icone, nullptr);
      EXPECT_EQ(icone->parentWidget(), titre);
      EXPECT_EQ(icone->geometry(), QRect(titre->width() - c.decalage, 1, c.largeur, 16));
      if (c.legende != nullptr) {
        EXPECT_EQ(icone->text(), c.legende);
      } else {
        EXPECT_FALSE(icone->pixmap().isNull());
      }
    }
  }
  for (int c : Etat.CodecGrapheTuile) EXPECT_EQ(c, -1);
  for (int c : ReglagesAffichage.CamerasTuilesSauvees) EXPECT_EQ(c, -1);
  for (int v = 0; v < 16; ++v) EXPECT_EQ(JeuVoies[v].VoieEnregistreur, -1);
  EXPECT_EQ(Etat.PlanningRondesActif[99], 1);
  // The monitor list of the program folder.
  const std::string ecrans = inst_.ReadFile("ecrans.log");
  // rfind with position 0 can match at the start alone, so this checks the beginning of the file:
  // one screen, on the first line. The literal is cut after \xE9 because c is a hexadecimal digit.
  EXPECT_EQ(ecrans.rfind("1 \xE9"
                         "crans\r\n",
                         0),
            0u)
      << ecrans;
}

// Prepares a silent remote start and registers the window messages, whose identifiers the
// listening windows of these tests need. Cree is left to the test, so that it can still change the
// modes first.
class CloseTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Modes.SansQuestion = 1;
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    Enregistreur(EnregistreurOctets("192.0.2.7"));
    EnregistreMessagesFenetre();
  }
};

TEST_F(CloseTest, LiveCloseSavesTheUsersFilesStopsTheChannelsAndAnnouncesTheEnd) {
  Modes.MonitoringLocal = 1;  // both end notices
  Modes.LectureLocale = 1;
  Cree();
  ASSERT_EQ(Etat.ModeLive, 1);
  CopieTexte(ModeleSites.UtilisateurCourant.Login, "marie");
  // Closing checks this right and then still asks, so the answer Yes is queued below.
  ModeleSites.UtilisateurCourant.Quitter = 1;  // she may stop the viewer, after the question
  Etat.UtilisateurConnecte = 1;
  ModeleSites.ConnexionAnonyme = 0;
  boxes_.Answer(dlg::IDYES);
  // Channels 0 to 15 serve the tiles and there is one more, 16. Raising all 17 flags shows that
  // closing stops that one too.
  for (int v = 0; v < 17; ++v) JeuVoies[v].DirectActif = 1;
  int finEnreg = 0, finDispatch = 0;
  // A separate window listens for the two end notices, as another program on the same messages
  // would.
  FenetreMessages ecoute("Ecoute");
  ecoute.Table().Ajoute(IdsMessages.OrvaleKp9WM_FIN_DE_ENREG, [&](std::uint32_t, std::int32_t) {
    ++finEnreg;
    return true;
  });
  ecoute.Table().Ajoute(IdsMessages.OrvaleKp9WM_DISPATCH_FIN, [&](std::uint32_t, std::int32_t) {
    ++finDispatch;
    return true;
  });
  bool apres = false;
  fenetre_->ApresFermeture = [&] { apres = true; };
  // Leaves the maximised or minimised state before closing, so that FenetreNormale is expected to
  // be saved as 1.
  fenetre_->setWindowState(Qt::WindowNoState);
  fenetre_->Close();

  EXPECT_TRUE(apres);
  EXPECT_EQ(ArretGeneral, 1);
  for (int v = 0; v < 17; ++v) EXPECT_EQ(JeuVoies[v].DirectActif, 0) << v;
  // A named user's files carry the login, and the shared all_visu file must then not appear.
  EXPECT_TRUE(inst_.Exists("DONNEES/marie.ecr"));
  EXPECT_TRUE(inst_.Exists("DONNEES/marie.ini"));
  EXPECT_FALSE(inst_.Exists("DONNEES/all_visu.ini"));
  EXPECT_EQ(Etat.FenetreNormale, 1);
  // Compares the last three bytes, the final line of the file. substr would throw on a file
  // shorter than that.
  EXPECT_EQ(
      inst_.ReadFile("DONNEES/marie.ini").substr(inst_.ReadFile("DONNEES/marie.ini").size() - 3),
      "1\r\n");
  // The notices travel through the message queue and arrive after Close has returned. Both counts
  // must be exactly 1.
  EXPECT_TRUE(Attend([&] { return finEnreg == 1 && finDispatch == 1; }));
}

// A login is set as well, to show that the anonymous flag wins: the files are named all_visu, not
// marie.
TEST_F(CloseTest, AnonymousSessionsShareTheAllVisuFiles) {
  Cree();
  ModeleSites.ConnexionAnonyme = 1;
  Etat.UtilisateurConnecte = 1;
  CopieTexte(ModeleSites.UtilisateurCourant.Login, "marie");
  boxes_.Answer(dlg::IDYES);
  int finEnreg = 0;
  FenetreMessages ecoute("Ecoute");
  ecoute.Table().Ajoute(IdsMessages.OrvaleKp9WM_FIN_DE_ENREG, [&](std::uint32_t, std::int32_t) {
    ++finEnreg;
    return true;
  });
  int finDispatch = 0;
  ecoute.Table().Ajoute(IdsMessages.OrvaleKp9WM_DISPATCH_FIN, [&](std::uint32_t, std::int32_t) {
    ++finDispatch;
    return true;
  });
  fenetre_->Close();
  EXPECT_TRUE(inst_.Exists("DONNEES/all_visu.ini"));
  EXPECT_TRUE(inst_.Exists("DONNEES/all_visu.ecr"));
  EXPECT_FALSE(inst_.Exists("DONNEES/marie.ini"));
  // Waiting for the dispatcher notice first gives the recording notice time to arrive too, so that
  // the zero checked next has some weight.
  EXPECT_TRUE(Attend([&] { return finDispatch == 1; }));
  EXPECT_EQ(finEnreg, 0);  // only in local monitoring
}

// The window is created in live mode and then switched by hand. Closing from playback calls
// StoppeMagneto once and writes no user files, but still raises ArretGeneral.
TEST_F(CloseTest, PlaybackCloseStopsPlaybackAndSavesNothing) {
  Cree();
  Etat.ModeLive = 0;
  int arrets = 0;
  modules_.StoppeMagneto = [&] { ++arrets; };
  Etat.FermetureEnCours = 1;  // the viewer closes itself: no stop question
  fenetre_->Close();
  EXPECT_EQ(arrets, 1);
  EXPECT_FALSE(inst_.Exists("DONNEES/all_visu.ini"));
  EXPECT_FALSE(inst_.Exists("DONNEES/all_visu.ecr"));
  EXPECT_EQ(ArretGeneral, 1);
}

// The record leaves remote administration unset, unlike the next test, which writes 1 at offset
// 3105. The click must end at the refusal box, with no timer running and no launch marked.
TEST_F(MainWindowTest, SettingsButtonRefusedWithoutRemoteAdministration) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  boxes_.Answer(dlg::IDOK);
  fenetre_->BoutonZorovidiClick(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "L'administration \xE0 distance n'est pas autoris\xE9"
            "e par votre administrateur");
  EXPECT_EQ(boxes_.Shown()[0].caption, kCaption);
  EXPECT_FALSE(Composant<QTimer>(*fenetre_, "TimerReglage")->isActive());
  EXPECT_EQ(Etat.LancementReglageEnCours, 0);
}

// A remote viewer with the right set starts the settings program with LIMITEE and then ends
// itself.
TEST_F(MainWindowTest, SettingsButtonStartsTheLimitedSettingsProgramAndEnds) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7").U8(3105, 1).U8(3106, 1));
  Cree();
  // A layout code to recognise afterwards: the click must copy it to CodeMosaiqueDemande before
  // the viewer leaves.
  Tuiles.CodeMosaique = 6;
  bool vignetteFermee = false;
  modules_.FermeVignette = [&] { vignetteFermee = true; };
  fenetre_->BoutonZorovidiClick(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi"));
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(vignetteFermee);
  EXPECT_EQ(Etat.CodeMosaiqueDemande, 6);
  EXPECT_EQ(Etat.LancementReglageEnCours, 1);
  // The click only marks the launch as under way. The program start and the request to end the
  // process come later, so they are awaited.
  ASSERT_TRUE(Attend([] { return viewer_app_test::CodeFin == 0; }));
  EXPECT_EQ(ArgumentsDe("Zorovidi"), "LIMITEE");
  EXPECT_EQ(Etat.FermetureEnCours, 1);
  const std::string historique = inst_.ReadFile("DONNEES/historique.txt");
  EXPECT_NE(historique.find("\tDemande mode r\xE9glage\tV\t"), std::string::npos) << historique;
}

TEST_F(MainWindowTest, TheFeaturesFollowTheTilesWhileTheWindowLives) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7").U8(3105, 1));
  std::string entendus;
  // Makes a listener that appends its own letter, so the resulting text shows both who was told
  // and in which order.
  auto note = [&entendus](char c) {
    return [&entendus, c](const TChangementTuiles&) { entendus += c; };
  };
  modules_.AvisTuiles = {.Magneto = note('m'),
                         .Plans = note('p'),
                         .Mesures = note('e'),
                         .Vignette = note('v'),
                         .Joystick = note('j')};
  Cree();
  // Forgets whatever creation itself announced; only the announcement below is to be counted.
  entendus.clear();
  Tuiles.Avis.Annonce({.Genre = TGenreChangementTuiles::Mode, .EnDirect = true});
  EXPECT_EQ(entendus, "mpevj");
  plat::DestroyForm(fenetre_);
  // Without this, TearDown would destroy the same window a second time.
  fenetre_ = nullptr;
  // The tiles outlive the window, so its listeners must be gone from the list. The second
  // announcement leaves the text unchanged, which confirms that none is called.
  EXPECT_EQ(Tuiles.Avis.NbEcouteurs(), 0u);
  Tuiles.Avis.Annonce({.Genre = TGenreChangementTuiles::Mode, .EnDirect = false});
  EXPECT_EQ(entendus, "mpevj");
}

TEST_F(MainWindowTest, MissingPartnerProgramsAreNamedAndTheViewerRunsOn) {
  for (const char* programme : {"Derevevuzed", "Zorovidi", "kp9_logviewer"}) {
    std::filesystem::remove(inst_.Path(programme));
  }
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  // Local reading is chosen so that the history button goes straight to its program, with no
  // download question in between.
  CopieTexte(AdressesMachine.AdresseLocale, "192.0.2.7");
  Enregistreur(EnregistreurOctets("192.0.2.7").U8(3105, 1));
  boxes_.Answer(plat::dialogs::IDOK);
  Cree();
  // The outside dispatcher's box waits until the window's start is over.
  EXPECT_TRUE(boxes_.Shown().empty());
  // The box is opened from the event loop after creation, so events are run until it shows. Its
  // answer was queued before Cree.
  ASSERT_TRUE(Attend([&] {
    QCoreApplication::processEvents();
    return !boxes_.Shown().empty();
  }));
  EXPECT_EQ(boxes_.Shown()[0].text, "Programme introuvable :\r\n" + inst_.Dir() + "Derevevuzed");
  EXPECT_EQ(boxes_.Shown()[0].caption, "Enregistreur Vid\xE9o");

  // Without the settings program the viewer stays, and may be asked again.
  boxes_.Answer(plat::dialogs::IDOK);
  fenetre_->BoutonZorovidiClick(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi"));
  ASSERT_TRUE(Attend([&] {
    QCoreApplication::processEvents();
    return boxes_.Shown().size() == 2;
  }));
  EXPECT_EQ(boxes_.Shown()[1].text, "Programme introuvable :\r\n" + inst_.Dir() + "Zorovidi");
  // A failed launch has to withdraw the mark set by the click and leave the process running,
  // otherwise the button could not be tried again.
  EXPECT_EQ(Etat.LancementReglageEnCours, 0);
  EXPECT_EQ(Etat.FermetureEnCours, 0);
  EXPECT_EQ(viewer_app_test::CodeFin, -1);

  boxes_.Answer(plat::dialogs::IDOK);
  fenetre_->BoutonHistoriqueClick(Composant<TQSBouton>(*fenetre_, "BoutonHistorique"));
  // Here the box is already there when the click returns, so no wait is needed, unlike the two
  // before.
  ASSERT_EQ(boxes_.Shown().size(), 3u);
  EXPECT_EQ(boxes_.Shown()[2].text, "Programme introuvable :\r\n" + inst_.Dir() + "kp9_logviewer");
  EXPECT_EQ(viewer_app_test::CodeFin, -1);
}

// The record has offset 3106 set, as in the limited case, but reading locally starts the program
// without LIMITEE. Offset 3105 is not set here and the launch is not refused.
TEST_F(MainWindowTest, LocalReadingStartsTheFullSettingsProgram) {
  CopieTexte(AdressesMachine.AdresseLocale, "192.0.2.7");
  Enregistreur(EnregistreurOctets("192.0.2.7").U8(3106, 1));
  Cree();
  ASSERT_EQ(Modes.LectureLocale, 1);
  fenetre_->BoutonZorovidiClick(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi"));
  ASSERT_TRUE(Attend([] { return viewer_app_test::CodeFin == 0; }));
  EXPECT_EQ(ArgumentsDe("Zorovidi"), "");
}

TEST_F(MainWindowTest, HistoryButtonChecksTheRightThenStartsTheHistoryViewer) {
  CopieTexte(AdressesMachine.AdresseLocale, "192.0.2.7");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  // A named user without the history right. The refusal must come before the launch, so
  // kp9_logviewer has not been started at this point.
  Etat.UtilisateurConnecte = 1;
  ModeleSites.ConnexionAnonyme = 0;
  ModeleSites.UtilisateurCourant.Historique = 0;
  boxes_.Answer(dlg::IDOK);
  fenetre_->BoutonHistoriqueClick(Composant<TQSBouton>(*fenetre_, "BoutonHistorique"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Op\xE9ration non autoris\xE9"
            "e pour cet utilisateur.");
  EXPECT_EQ(ArgumentsDe("kp9_logviewer", 300), "<none>");

  ModeleSites.UtilisateurCourant.Historique = 1;
  fenetre_->BoutonHistoriqueClick(Composant<TQSBouton>(*fenetre_, "BoutonHistorique"));
  EXPECT_EQ(boxes_.Shown().size(), 1u);  // reading locally: no download question
  EXPECT_EQ(ArgumentsDe("kp9_logviewer"), "");
}

// Nothing listens on the recorder's port. The failed download must leave the old copy untouched
// and must not start the history viewer on it.
TEST_F(MainWindowTest, HistoryDownloadFromAnUnreachableRecorder) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, PortLibre()));
  Cree();
  inst_.WriteFile("DONNEES/historique.txt", "ancien\r\n");
  // Answers are used in the order they are queued: Yes to the download question, then OK to the
  // error box.
  boxes_.Answer(dlg::IDYES);
  boxes_.Answer(dlg::IDOK);
  fenetre_->BoutonHistoriqueClick(Composant<TQSBouton>(*fenetre_, "BoutonHistorique"));
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Voulez-vous t\xE9l\xE9"
            "charger l'historique ?");
  EXPECT_EQ(boxes_.Shown()[1].text, "Serveur injoignable");
  EXPECT_EQ(inst_.ReadFile("DONNEES/historique.txt"), "ancien\r\n");
  EXPECT_EQ(ArgumentsDe("kp9_logviewer", 300), "<none>");
}

TEST_F(MainWindowTest, HistoryDownloadReplacesTheLocalCopy) {
  peers::RecorderPeer enregistreur;
  // The recorder is asked for the file under its Windows path, backslashes included; the request
  // checked below holds that path followed by a semicolon.
  enregistreur.SetFile(".\\DONNEES\\historique.txt", "ligne du serveur\r\n");
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, enregistreur.Port()));
  Cree();
  inst_.WriteFile("DONNEES/historique.txt", "ancien\r\n");
  // The fetched file lands in the current folder.
  const std::string dossier = std::filesystem::current_path().string();
  // The current folder belongs to the whole process. It is moved to the installation for the click
  // alone and put back before the checks, so a failing check cannot leave later tests in the wrong
  // place.
  std::filesystem::current_path(inst_.Dir());
  boxes_.Answer(dlg::IDYES);
  fenetre_->BoutonHistoriqueClick(Composant<TQSBouton>(*fenetre_, "BoutonHistorique"));
  std::filesystem::current_path(dossier);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(inst_.ReadFile("DONNEES/historique.txt"), "ligne du serveur\r\n");
  // The download's temporary file must be gone once the history is in place.
  EXPECT_FALSE(inst_.Exists("magneto_video_0.tmp"));
  ASSERT_FALSE(enregistreur.Requests().empty());
  EXPECT_NE(enregistreur.Requests()[0].find(".\\DONNEES\\historique.txt;"), std::string::npos);
  EXPECT_EQ(ArgumentsDe("kp9_logviewer"), "");
}

TEST_F(MainWindowTest, OffscreenGrabOfTheWindow) {
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  Cree();
  // The offscreen screen is smaller than a desktop: the window is laid out at a desktop size
  // without being shown.
  fenetre_->setWindowState(Qt::WindowNoState);
  fenetre_->resize(1280, 800);
  // A window that is not shown gets no layout pass by itself, so it is forced here before the
  // picture is taken.
  fenetre_->layout()->activate();
  QCoreApplication::processEvents();
  const QImage image = fenetre_->grab().toImage();
  ASSERT_EQ(image.size(), QSize(1280, 800));
  // The title bar of tile 1 in the look's title colour (0x00BBGGRR 0x25C7FC).
  const QPoint titre = ComposantTuile<QLabel>(*fenetre_, "Titre", 0)->mapTo(fenetre_, QPoint(3, 3));
  // The colour is stored blue first: 0x25C7FC has 25 for blue, C7 for green and FC for red, while
  // QColor takes red first.
  EXPECT_EQ(image.pixelColor(titre), QColor(0xFC, 0xC7, 0x25));
  // The mosaic area is black.
  const QPoint tuile =
      ComposantTuile<QLabel>(*fenetre_, "Image", 15)->mapTo(fenetre_, QPoint(10, 10));
  EXPECT_EQ(image.pixelColor(tuile), QColor(0, 0, 0));
  // Setting this environment variable to a file name keeps the picture for inspection; it does not
  // affect the result.
  if (const char* sortie = std::getenv("VIEWER_APP_GRAB"))
    image.save(QString::fromLocal8Bit(sortie));
}

TEST_F(MainWindowTest, ChannelBuffersByDisplayMode) {
  for (const std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // The constructor decides from this mode whether to allocate image buffers, so it must be set
    // first.
    EtatIncrustations.ModeDirectX = mode;
    // Built and deleted directly instead of through Cree, to observe the constructor and
    // destructor alone. fenetre_ stays null, so TearDown does not touch this window.
    auto* fenetre = new TLecteurPrincipale(nullptr, nullptr, modules_, ProprietairesDuProcessus());
    ASSERT_NE(ImageGlobale, nullptr);
    for (int v = 0; v < 17; ++v) {
      // The two sides are compared as truth values: mode 1 must have no image buffer and mode 0
      // must have one. ImageDirect starts on that same buffer, so it is null in mode 1 too. Sound
      // buffers exist in both modes.
      EXPECT_EQ(JeuVoies[v].TamponImage == nullptr, mode == 1) << v;
      EXPECT_EQ(JeuVoies[v].ImageDirect, JeuVoies[v].TamponImage);
      EXPECT_NE(JeuVoies[v].TamponSon, nullptr);
      EXPECT_EQ(JeuVoies[v].RemplissageSon, 0);
    }
    delete fenetre;
    // The destructor must reset these global pointers as well as free them, since the next pass of
    // the loop allocates again.
    EXPECT_EQ(ImageGlobale, nullptr);
    EXPECT_EQ(JeuVoies[0].TamponImage, nullptr);
    EXPECT_EQ(JeuVoies[16].TamponSon, nullptr);
  }
}

TEST_F(MainWindowTest, MissingDisplayModeFileAsksTheQuestion) {
  ::unlink(inst_.Path("kp9_directx.ini").c_str());
  Modes.SansQuestion = 1;
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  Enregistreur(EnregistreurOctets("192.0.2.7"));
  int questions = 0;
  // Answers in place of the display mode dialog. It must be called once, although SansQuestion is
  // on, because the file that holds the choice was removed above.
  modules_.ChoixDirectX = [&](QWidget*) {
    ++questions;
    EtatIncrustations.ModeDirectX = 1;
  };
  Cree();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 1);
}

TEST_F(MainWindowTest, DisplayModeDialogWritesTheFileOnlyWhenAskedTo) {
  ::unlink(inst_.Path("kp9_directx.ini").c_str());
  auto* choix = plat::NewForm<TDChoixDirectX>(nullptr);
  // The box to stop asking is not ticked, so the choice applies to this run and no file is
  // written; the next start would ask again.
  choix->BoutonNonClick(choix->BoutonNon);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 0);
  EXPECT_FALSE(inst_.Exists("kp9_directx.ini"));
  choix->CaseNePlusDemander->setChecked(true);
  choix->BoutonOuiClick(choix->BoutonOui);
  EXPECT_EQ(EtatIncrustations.ModeDirectX, 1);
  EXPECT_EQ(inst_.ReadFile("kp9_directx.ini"), "1");
  plat::DestroyForm(choix);
}

// Both outcomes return 0, so the return value does not tell them apart. On failure the buffer
// keeps its content, here the address from the first call, and a caller that needs to know must
// compare the text.
TEST(ResoutAdresseHote, WritesTheDottedAddressOrLeavesTheText) {
  const TResolveurAdresse resoudre = [](const std::string& h) -> std::optional<std::string> {
    if (h == "nvr") return std::string("192.0.2.9");
    return std::nullopt;
  };
  char sortie[41] = "avant";
  EXPECT_EQ(ResoutAdresseHote("nvr", sortie, sizeof sortie, resoudre), 0);
  EXPECT_STREQ(sortie, "192.0.2.9");
  EXPECT_EQ(ResoutAdresseHote("inconnu", sortie, sizeof sortie, resoudre), 0);
  EXPECT_STREQ(sortie, "192.0.2.9");
}

}  // namespace
