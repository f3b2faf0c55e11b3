// The viewer's registered messages end to end: the built Redirorurazur started on a temporary
// installation and stopped by kp9_post as the recording service stops it; and the viewer's
// own start-up in this process, its tiles bound from the site model, receiving the events
// that kp9_post (another process) broadcasts. With KP_VIEWER_GRAB_DIR set the window's grab
// is saved there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QProcess>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "tests/peers/recorder/recorder_peer.h"
#include "tests/viewer/app/app_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"

namespace {

using viewer_app_test::Attend;
namespace st = sites_test;
using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;

constexpr int kAttente = 60'000;  // a sanitized program on a loaded machine starts slowly

// kp9_post's words; its standard output.
std::string Poste(const QStringList& arguments) {
  QProcess poste;
  poste.start(QString::fromLatin1(POSTER_PATH), arguments);
  if (!poste.waitForFinished(kAttente)) return "<no end>";
  return poste.readAllStandardOutput().toStdString();
}

// The record of a recorder on this machine that accepts anonymous connections.
std::string Enregistreur(int portVideo) {
  return viewer_app_test::EnregistreurOctets("127.0.0.1").I32(2747, portVideo).U8(2832, 1).str();
}

class ProgrammeViewer : public ::testing::Test {
 protected:
  ProgrammeViewer() : inst_(Options()) {}
  static testing_support::TempInstallation::Options Options() {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }
  void SetUp() override {
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", Enregistreur(6000));
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    inst_.WriteFile("kp9_directx.ini", "0");
    EnregistreMessagesFenetre();
    ecoute_.Table().Ajoute(IdsMessages.OrvaleKp9WM_DISPATCH_FIN,
                           [this](std::uint32_t, std::int32_t) {
                             ++finsDispatch_;
                             return true;
                           });
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(kAttente);
    }
  }

  // Starts the built program; true once its main window listens on the bus.
  bool Demarre(const QStringList& arguments) {
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer_.start(QString::fromLatin1(VIEWER_PATH), arguments);
    if (!viewer_.waitForStarted(kAttente)) return false;
    const pid_t pid = static_cast<pid_t>(viewer_.processId());
    return Attend(
        [&] {
          const plat::msg::WindowHandle h = plat::msg::FindWindowByTitle("Monitoring");
          return h != 0 && plat::msg::HandleProcess(h) == pid;
        },
        kAttente);
  }
  bool Fini() {
    return Attend([&] { return viewer_.state() == QProcess::NotRunning; }, kAttente);
  }

  testing_support::TempInstallation inst_;
  FenetreMessages ecoute_{"Ecoute"};
  int finsDispatch_ = 0;
  QProcess viewer_;
};

TEST_F(ProgrammeViewer, TheStopRequestClosesTheViewerTheNormalWay) {
  ASSERT_TRUE(Demarre({"DIRECT"}));
  // The thumbnail listens once it is made, after the main window.
  ASSERT_TRUE(Attend([&] { return plat::msg::FindWindowByTitle("Vignette") != 0; }, kAttente));
  // The events reach the viewer's windows (its main window, its thumbnail, and this test's).
  const std::string sortie = Poste({"OrvaleKp9WM_DISPATCH_AL", "1", "5"});
  const std::size_t a = sortie.find("posted to ");
  ASSERT_NE(a, std::string::npos) << sortie;
  EXPECT_GE(std::atoi(sortie.c_str() + a + 10), 3) << sortie;
  Poste({"OrvaleKp9WM_INFO_ALARME", "5", "1"});
  Poste({"OrvaleKp9WM_ARRET_DEMANDE"});
  ASSERT_TRUE(Fini());
  EXPECT_EQ(viewer_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(viewer_.exitCode(), 0);
  // The close sequence ran: display settings saved, the end announced.
  EXPECT_TRUE(inst_.Exists("DONNEES/all_visu.ini"));
  EXPECT_TRUE(Attend([&] { return finsDispatch_ == 1; }));
}

TEST_F(ProgrammeViewer, OnTheRecordersMachineOnlyTheEmergencyStopEndsIt) {
  ASSERT_TRUE(Demarre({"MONITORING_LOCAL", "DIRECT"}));
  Poste({"OrvaleKp9WM_ARRET_DEMANDE"});
  Poste({"OrvaleKp9WM_RELOAD"});
  // Still there: it answers a post to its title.
  Attend([] { return false; }, 1000);
  EXPECT_EQ(viewer_.state(), QProcess::Running);
  EXPECT_NE(Poste({"--title", "Monitoring", "OrvaleKp9WM_DISPATCH_AL", "5", "0"}).find("posted"),
            std::string::npos);
  Poste({"OrvaleKp9WM_ARRET_URGENT"});
  ASSERT_TRUE(Fini());
  EXPECT_EQ(viewer_.exitCode(), 0);
  // No close sequence: nothing saved, no end notice.
  EXPECT_FALSE(inst_.Exists("DONNEES/all_visu.ini"));
  Attend([] { return false; }, 300);
  EXPECT_EQ(finsDispatch_, 0);
}

// The viewer's own start-up in this process, so that the tiles can be bound from the site
// model before the events come.
class DemarrageMessages : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    FermeVerrous(JeuVoies);
    InstalleFabriquesViewer();
    // The program's modules, without the session ones (not installed here); DirectX mode
    // only spares the frame buffers here: no check of the machine's OpenGL.
    modules_ = ModulesFenetreViewer();
    modules_.TermineProcessus = viewer_app_test::FinEnregistree;
    modules_.PremiereConnexion = [] {};
    modules_.Identification = nullptr;
    modules_.AffichageDirectXPossible = nullptr;
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    inst_.WriteFile(
        "DONNEES/enregistreurs_v1.dat",
        st::OctetsEnregistreur(1, st::kEnregistreurDistant, {5, 7, 9, 11}, peer_.Port()));
    std::string cameras;
    for (const st::Camera& c :
         {st::Camera{.id = 5, .libelle = "Entree"}, st::Camera{.id = 7, .libelle = "Parking"},
          st::Camera{.id = 9, .libelle = "Quai"}, st::Camera{.id = 11, .libelle = "Hall"}}) {
      cameras += st::OctetsCamera(c);
    }
    inst_.WriteFile("DONNEES/cameras_v1.dat", cameras);
    FauxProgramme("Derevevuzed");
    modules_.ResoutAdresse = &st::ResolveurTest;
    // The marks must outlive the three posts: a sanitized poster started three times on a
    // loaded machine takes longer than the marks' usual five seconds.
    delais_ = DelaisViewer.DelaisAffichageVisu;
    DelaisViewer.DelaisAffichageVisu.DureeAlarme = 3600;
  }
  void TearDown() override {
    FinViewer();
    DelaisViewer.DelaisAffichageVisu = delais_;
    ViewerAppTest::TearDown();
  }
  DelaisAffichage delais_;
  peers::RecorderPeer peer_;  // the tiles' live requests go here
};

TEST_F(DemarrageMessages, EventsFromAnotherProgramChangeTheAlarmListAndTheTiles) {
  DemarrageViewer("DIRECT", modules_, CreeLecteurPrincipale);
  ASSERT_NE(LecteurPrincipale, nullptr);
  TLecteurPrincipale& f = *LecteurPrincipale;
  ModeleSites.ConnexionAnonyme = 1;
  TVueModeleSites vue;
  f.LieModeleSites(vue);
  ChargeModeleSites(ModeleSites, vue, 1, st::ResolveurTest);
  ASSERT_EQ(ModeleSites.NbCamerasSites, 4);
  f.setAttribute(Qt::WA_DontShowOnScreen);
  f.show();
  f.setWindowState(Qt::WindowNoState);
  f.setGeometry(0, 0, 1280, 800);
  f.layout()->activate();
  DelaisViewer.DelaisMosaiqueViewer = DelaisMosaique{0, 0, 0, 0, 0, 0, 0};
  // The tiles' clean-up after the layout change empties the alarm list: it runs before the
  // events come, not at whatever moment a loaded machine lets its timer fire.
  DelaisViewer.DelaisTuiles.Nettoyage = 0;
  DelaisViewer.DelaisTuiles.InitTaille = 0;
  // The four cameras on the four tiles, as a saved screen puts them.
  const std::int32_t ids[] = {5, 7, 9, 11};
  for (int t = 0; t < 4; ++t) ReglagesAffichage.CamerasTuilesSauvees[t] = ids[t];
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(2, true));
  f.setWindowState(Qt::WindowNoState);
  f.setGeometry(0, 0, 1280, 800);
  f.layout()->activate();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  PlaceTuiles();
  ASSERT_EQ(ComposantTuile<QLabel>(f, "Titre", 3)->text(), "Hall");

  // What the poster said of each post (how many windows it reached) tells a lost message
  // from a lost event.
  std::string postes = Poste({"OrvaleKp9WM_DISPATCH_AL", "1", "7"});  // motion on Parking
  postes += Poste({"OrvaleKp9WM_DISPATCH_AL", "3", "9"});             // wrong way on Quai
  postes +=
      Poste({"OrvaleKp9WM_DISPATCH_AL", "0", QString::number(11 | (1 << 16))});  // Hall in fault
  const auto* liste = Composant<QListWidget>(f, "ListeAlarmes");
  ASSERT_TRUE(Attend([&] { return liste->count() == 3; }, kAttente))
      << postes << "alarm list: " << liste->count() << " lines";
  std::vector<std::string> lignes;
  for (int i = 0; i < liste->count(); ++i) {
    lignes.push_back(plat::text::FromQString(liste->item(i)->text()));
  }
  EXPECT_EQ(lignes, (std::vector<std::string>{"Cam\xE9ra Parking : mouvements d\xE9tect\xE9s",
                                              "Cam\xE9ra Quai : sens interdit d\xE9tect\xE9",
                                              "Cam\xE9ra Hall : en d\xE9"
                                              "faut"}));
  EXPECT_FALSE(ComposantTuile<QLabel>(f, "Alarme", 1)->isHidden());
  EXPECT_FALSE(ComposantTuile<QLabel>(f, "NoAlarme", 2)->isHidden());
  EXPECT_TRUE(ComposantTuile<QLabel>(f, "Alarme", 3)->isHidden());
  EXPECT_TRUE(ComposantTuile<QLabel>(f, "Alarme", 0)->isHidden());
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR")) {
    f.grab().save(QString::fromLocal8Bit(dossier) + "/alarms.png");
  }

  bool ferme = false;
  f.ApresFermeture = [&] { ferme = true; };
  Poste({"OrvaleKp9WM_ARRET_DEMANDE"});
  EXPECT_TRUE(Attend([&] { return ferme; }, kAttente));
  EXPECT_EQ(ArretGeneral, 1);
}

}  // namespace
