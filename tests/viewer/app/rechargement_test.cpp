// The main window's start-up question leading to the real download dialog, the "RELOAD"
// datagram and the upload, and zone alarm datagrams reaching the channels through the
// window's listener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QUdpSocket>
#include <QWidget>
#include <filesystem>
#include "suite/controls/qs_bouton.h"

#include "app_fixture.h"
#include "platform/forms/form.h"
#include "recorder_config.h"
#include "recorder_peer.h"
#include "suite/rotating_log.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/demarrage/rechargement.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/telechargement.h"
#include "viewer/core/alarmes_zones.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"

namespace {

namespace dlg = plat::dialogs;
namespace fs = std::filesystem;
using viewer_app_test::Attend;
using viewer_app_test::Composant;
using viewer_app_test::EnregistreurOctets;

// Binding to port 0 lets the system pick a free port. The socket closes on return, so the window
// can bind that number afterwards, but nothing reserves it in between.
int PortUdpLibre() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

// Fixture for a main window run inside the temporary installation. A test writes its record files,
// calls LitCopiesEnregistreur so they are read, queues its box answers, and only then calls Cree,
// because the window may ask its question while it is being built.
class WindowConfigTest : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    // The working directory belongs to the whole process, so it is kept here and put back in
    // TearDown.
    dossier_ = fs::current_path().string();
    fs::current_path(inst_.Dir());
    EtatIncrustations.ModeDirectX = 1;  // no frame buffers for the window tests
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    FauxProgramme("Derevevuzed");
    // The recorder's name is taken as its address.
    modules_.ResoutAdresse = [](const std::string& h) -> std::optional<std::string> { return h; };
    DelaisViewer.DelaisTelechargement.AttenteFin = 0;
    DelaisViewer.DelaisRechargement = {500, 0, 0, 0};
    modules_.Telechargement = [this](QWidget* owner) {
      ExecuteTelechargement(owner, ModeleSites, DelaisViewer, modules_.ResoutAdresse);
    };
    // LecteurPrincipale is set only once NewForm has returned, so a datagram delivered while the
    // window is still being built finds it null and is dropped.
    modules_.ReceptionConfig = [](const std::string& d, const std::string& e) {
      if (LecteurPrincipale != nullptr)
        RechargementDe(*LecteurPrincipale).UDPConfigDataAvailable(d, e);
    };
    // zones_ is reached through the fixture at each datagram, which lets a test replace
    // MarqueAlarmeTuile after the window exists.
    modules_.ReceptionAlarmes = [this](const std::string& d, const std::string& e) {
      UDPAlDataAvailable(JeuVoies, ModeleSites, d, e, zones_);
    };
  }
  void TearDown() override {
    // The window goes first, while the fixture members its callbacks use are still alive. It is
    // null when a test stopped before Cree.
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    LecteurPrincipale = nullptr;
    fs::current_path(dossier_);
    ViewerAppTest::TearDown();
  }
  // The start-up question and the modal download dialog run inside NewForm, so this call can block
  // until they are answered. Box answers and operator timers must be in place before it, and
  // fenetre_ stays null until it returns.
  void Cree() {
    fenetre_ = plat::NewForm<TLecteurPrincipale>(nullptr, InstalleFonctionsFenetre, modules_,
                                                 ProprietairesDuProcessus());
    LecteurPrincipale = fenetre_;
  }
  // The thirteen record files of the data folder, feries_v1.dat empty.
  void FichiersLocaux(int portVideo, int portConfig) {
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                    EnregistreurOctets(sites_test::kEnregistreurDistant)
                        .I32(2747, portVideo)
                        .I32(2807, portConfig)
                        .str());
    // The record just written must be read before Cree, since the window takes its ports from it.
    LitCopiesEnregistreur();
    for (const char* nom : FichiersConfigurationEnvoyes) {
      const std::string n = nom;
      // Already written above with the two ports; the filler text would overwrite them.
      if (n == "enregistreurs_v1.dat") continue;
      // Bytes the protocol's own separators must not cut: ";", line ends, a zero.
      std::string octets = "contenu de " + n + ";;\r\n";
      // Added separately because appending a literal stops before its terminating zero.
      octets.push_back('\0');
      // One file stays empty so that the upload of zero bytes is covered too.
      inst_.WriteFile("DONNEES/" + n, n == "feries_v1.dat" ? std::string() : octets);
    }
  }

  std::string dossier_;
  TLecteurPrincipale* fenetre_ = nullptr;
  TModulesAlarmesZones zones_{.MarqueAlarmeTuile = [](int, int) {},
                              .HorlogeSecondes = HorlogeSecondesSysteme};
};

// The local record holds the peer's own port, and the one the peer serves holds 6123. Finding 6123
// in Modes.PortVideo at the end therefore shows that the downloaded record was both written and
// read again.
TEST_F(WindowConfigTest, YesToTheQuestionDownloadsThroughTheDialog) {
  peers::RecorderPeer peer;
  peers::RecorderConfig config(peer);
  config.SetDataFile("enregistreurs_v1.dat",
                     EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, 6123).str());
  config.SetDataFile("cameras_v1.dat", std::string(15928, 'c'));
  inst_.WriteFile(
      "DONNEES/enregistreurs_v1.dat",
      EnregistreurOctets(sites_test::kEnregistreurDistant).I32(2747, peer.Port()).str());
  LitCopiesEnregistreur();
  boxes_.Answer(dlg::IDYES);
  // The operator presses "OK" in the download dialog once it is shown.
  bool appuye = false;
  QTimer operateur;
  QObject::connect(&operateur, &QTimer::timeout, [&] {
    auto* d = qobject_cast<TDTelechargement*>(QApplication::activeModalWidget());
    // The timer keeps firing every 20 ms while the dialog is open, so the flag limits the operator
    // to a single press.
    if (d == nullptr || appuye) return;
    appuye = true;
    d->QSBouton1Click(d->QSBouton1);
  });
  // Started before Cree, whose modal dialog runs the event loop in which this timer fires.
  operateur.start(20);
  Cree();
  ASSERT_TRUE(appuye);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  // The literal is split because "c" is a hexadecimal digit and would otherwise be taken into the
  // \xE9 escape.
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Voulez-vous t\xE9l\xE9"
            "charger la configuration?");
  EXPECT_EQ(inst_.ReadFile("DONNEES/cameras_v1.dat"), std::string(15928, 'c'));
  EXPECT_EQ(Etat.ConfigurationTelechargee, 1);
  EXPECT_EQ(Modes.PortVideo, 6123);  // the downloaded record's port, read again after the dialog
}

TEST_F(WindowConfigTest, CancelInTheDialogClosesTheViewerAtTheFirstTick) {
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                  EnregistreurOctets(sites_test::kEnregistreurDistant).str());
  LitCopiesEnregistreur();
  boxes_.Answer(dlg::IDYES);
  QTimer operateur;
  QObject::connect(&operateur, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<TDTelechargement*>(QApplication::activeModalWidget())) {
      d->QSBouton2Click(d->QSBouton2);
    }
  });
  operateur.start(20);
  Cree();
  bool ferme = false;
  fenetre_->ApresFermeture = [&] { ferme = true; };
  // The cancellation is already recorded when Cree returns; the closing itself comes only once
  // Attend lets events run.
  EXPECT_EQ(Etat.TelechargementAnnule, 1);
  EXPECT_TRUE(Attend([&] { return ferme; }, 10000));
}

TEST_F(WindowConfigTest, HostedModeWithoutALoginAsksNoQuestion) {
  Modes.ModeHeberge = 1;
  modules_.Identification = nullptr;
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                  EnregistreurOctets(sites_test::kEnregistreurDistant).str());
  LitCopiesEnregistreur();
  Cree();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(fenetre_->FinDemandee());
  EXPECT_EQ(Etat.ModeLive, 1);
}

// Case is ignored but the whole datagram must match, so a trailing space, a line end or one more
// letter is enough to refuse it.
TEST(ReloadDatagram, OnlyTheWordItselfInAnyCase) {
  for (const char* oui : {"reload", "Reload", "RELOAD"})
    EXPECT_TRUE(EstDatagrammeReload(oui)) << oui;
  for (const char* non : {"RELOAD ", "RELOAD\r\n", "RELOADS", "", "LOAD"}) {
    EXPECT_FALSE(EstDatagrammeReload(non)) << non;
  }
  EXPECT_FALSE(EstDatagrammeReload(std::string(301, 'R')));
  // Every byte counts: a zero does not end the datagram's text.
  EXPECT_FALSE(EstDatagrammeReload(std::string("RELOAD\0", 7)));
  // The explicit length, 6 + 1 + 8 = 15, keeps the zero and what follows. Built from the plain
  // literal, the string would stop at "reload" and be accepted.
  EXPECT_FALSE(EstDatagrammeReload(std::string("reload\0anything", 15)));
}

TEST_F(WindowConfigTest, ReloadFromLoopbackUploadsTheThirteenFilesAndCloses) {
  peers::RecorderPeer peer;
  peers::RecorderConfig config(peer);
  const int portConfig = PortUdpLibre();
  FichiersLocaux(peer.Port(), portConfig);
  // Without the start-up question, the restart message is the only box that Shown may hold at the
  // end.
  Modes.SansQuestion = 1;
  ModeDebugLogs = true;
  Cree();
  // If the listener were not on this port, the datagram would be lost and the test would only fail
  // after a long wait.
  ASSERT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPConfig")->localPort(), portConfig);
  bool ferme = false;
  fenetre_->ApresFermeture = [&] { ferme = true; };
  boxes_.Answer(dlg::IDOK);
  ASSERT_TRUE(peers::SendDatagram("127.0.0.1", portConfig, "Reload"));
  ASSERT_TRUE(Attend([&] { return ferme; }, 20000));
  ASSERT_TRUE(config.WaitForEnd(10000));
  // The peer records the uploads on its own side, so the window's closing does not prove that all
  // thirteen are counted yet.
  ASSERT_TRUE(Attend([&] { return config.UploadCount() == 13; }, 10000));
  EXPECT_EQ(config.EndRequests(), 1);
  const std::vector<std::string> ordre(std::begin(FichiersConfigurationEnvoyes),
                                       std::end(FichiersConfigurationEnvoyes));
  EXPECT_EQ(config.UploadOrder(), ordre);
  for (const auto& [nom, octets] : config.Uploaded()) {
    EXPECT_EQ(octets, inst_.ReadFile("DONNEES/" + nom)) << nom;
  }
  EXPECT_EQ(config.Uploaded().at("feries_v1.dat"), "");
  // telecommandes_v1.dat is never part of it.
  for (const std::string& r : peer.Requests())
    EXPECT_EQ(r.find("telecommandes"), std::string::npos);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "L'enregistreur red\xE9marre, vous devez relancer l'application");
  // A viewer that closed on a datagram says so in its log.
  EXPECT_NE(inst_.ReadFile("Redirorurazur0.log").find("RELOAD de 127.0.0.1"), std::string::npos);
  ModeDebugLogs = false;
}

TEST_F(WindowConfigTest, ReloadFromAnotherHostIsLoggedAndDropped) {
  peers::RecorderPeer peer;
  peers::RecorderConfig config(peer);
  const int portConfig = PortUdpLibre();
  FichiersLocaux(peer.Port(), portConfig);
  Modes.SansQuestion = 1;
  ModeDebugLogs = true;
  Cree();
  ASSERT_TRUE(peers::SendDatagram("127.0.0.2", portConfig, "RELOAD"));
  // Waiting for the log line proves the datagram was handled; without it, the checks below would
  // also pass if it had never arrived.
  EXPECT_TRUE(Attend([&] {
    return inst_.ReadFile("Redirorurazur0.log").find("RELOAD refuse de 127.0.0.2") !=
           std::string::npos;
  }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(RechargementDe(*fenetre_).TimerReload.isActive());
  EXPECT_TRUE(peer.Requests().empty());
  ModeDebugLogs = false;
}

TEST_F(WindowConfigTest, UnreachableRecorderGivesOneErrorAndTheViewerStays) {
  int portParti = 0;
  {
    peers::RecorderPeer parti;
    // The port was really in use and is released when the peer leaves the block, so connecting to
    // it should find nobody listening.
    portParti = parti.Port();
  }
  FichiersLocaux(portParti, PortUdpLibre());
  Modes.SansQuestion = 1;
  Cree();
  bool ferme = false;
  fenetre_->ApresFermeture = [&] { ferme = true; };
  boxes_.Answer(dlg::IDOK);
  // The handler is called directly, which leaves the socket and datagram delivery out of this
  // test.
  RechargementDe(*fenetre_).UDPConfigDataAvailable("RELOAD", "127.0.0.1");
  ASSERT_TRUE(Attend([&] { return !boxes_.Shown().empty(); }, 10000));
  // Pending events run before the count, so a second error box already queued would be seen.
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Erreur de communication");
  EXPECT_FALSE(ferme);
}

// Both tiles show camera 12 and differ only by host, so the sender's address alone decides which
// one is marked.
TEST_F(WindowConfigTest, ZoneDatagramsReachTheChannelsOfTheirRecorder) {
  ModeleSites.ModeZones = 1;
  const int port = PortUdpLibre();
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                  EnregistreurOctets("127.0.0.1").I32(2751, port).str());
  LitCopiesEnregistreur();
  Cree();
  ASSERT_EQ(Composant<QUdpSocket>(*fenetre_, "UDPAl")->localPort(), port);
  std::vector<int> marques;
  // Tile and mode are packed into one number: tile 0 in mode 1 gives 1, while tile 1 would give
  // 11.
  zones_.MarqueAlarmeTuile = [&](int t, int mode) { marques.push_back(t * 10 + mode); };
  ModeleSites.NbTuiles = 2;
  for (int t = 0; t < 2; ++t) {
    JeuVoies[t].IdCamera = 12;
    CopieTexte(JeuVoies[t].Hote, t == 0 ? "127.0.0.1" : "127.0.0.3");
  }
  // A stranger first: nothing changes.
  ASSERT_TRUE(peers::SendDatagram("127.0.0.2", port, "MVT;12;DEF;12;OUI;"));
  ASSERT_TRUE(peers::SendDatagram("127.0.0.1", port, "MVT;12;DEF;12;OUI;"));
  ASSERT_TRUE(Attend([&] { return JeuVoies[0].Defaut == 1; }));
  // One and not two: the stranger's identical datagram, sent first, was not counted.
  EXPECT_EQ(JeuVoies[0].CompteurMouvement, 1);
  EXPECT_EQ(marques, std::vector<int>{1});
  EXPECT_EQ(JeuVoies[1].CompteurMouvement, 0);
  EXPECT_EQ(JeuVoies[1].Defaut, 0);
}

}  // namespace
