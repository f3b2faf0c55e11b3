// The built settings program on a temporary installation, worked at its screen the way an
// installer would (Qt's VNC platform, our own client on 127.0.0.1 that reads the screen,
// moves the mouse and presses keys): the map page opened from the settings tree, its camera
// icon dragged, an output command added through the context menu and its dialog, the page
// stored when the tree selection moves, everything sent with "Envoyer"; then the map file
// read back and compared with bytes written by hand.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <cstddef>
#include <string>
#include <thread>

#include "suite/records/device.h"
#include "tests/settings/pages/ecran_vnc.h"
#include "tests/settings/pages/pages_support.h"
#include "tests/support/installation.h"
#include "tests/support/source_tree.h"

namespace {

using pages_test::EcranVnc;
using testing_support::Bytes;

constexpr QRgb kMagenta = 0xFF00FF;  // the map picture
constexpr QRgb kCyan = 0x00FFFF;     // the camera icon's picture
constexpr QRgb kRougeInterrupteur = 0xE04030;  // inside the output-command symbol
constexpr int kAttente = 60000;
constexpr int kPas = 10000;  // what one key shows

int PortLibre() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

Bytes Plan() {
  Bytes b(5871);
  b.I32(0, 1).Text(4, "Zone").Text(35, "plan.bmp");
  b.I32(291, 1).I32(295, 10).I32(299, 10).I32(303, 1).I32(307, 1).Text(311, "cam.bmp");
  return b;
}

class ProgrammeReglage : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                                 "settings/install/langue/multilingue.xml")));
    inst.WriteFile("DONNEES/cameras_v1.dat", pages_test::Camera(1, "Hall", false).str());
    Bytes periph(sizeof(TParamPeripherique));
    periph.I32(4, 4).Text(8, "Barriere");
    periph.I32(offsetof(TParamPeripherique, NbEntrees), 2);
    periph.I32(offsetof(TParamPeripherique, NbSorties), 2);
    periph.I32(offsetof(TParamPeripherique, PortHttp), 80);
    inst.WriteFile("DONNEES/peripheriques_v2.dat", periph.str());
    inst.WriteFile("DONNEES/plans_v1.dat", Plan().str());
    inst.WriteFile("DONNEES/PLANS/plan.bmp", pages_test::Bmp(100, 75, 255, 0, 255));
    inst.WriteFile("DONNEES/BOUTONS/cam.bmp", pages_test::Bmp(40, 40, 0, 255, 255));
  }
  void TearDown() override {
    if (programme.state() != QProcess::NotRunning) {
      programme.kill();
      programme.waitForFinished(10000);
    }
  }
  void Lance() {
    port = PortLibre();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", QString("vnc:size=1024x768:port=%1").arg(port));
    programme.setProcessEnvironment(env);
    programme.setWorkingDirectory(QString::fromStdString(inst.Dir()));
    programme.setProcessChannelMode(QProcess::ForwardedChannels);
    programme.start(QString::fromStdString(testing_support::BuildPath(KP_ZOROVIDI_PROGRAM)), {});
    ASSERT_TRUE(programme.waitForStarted(10000));
  }
  // What the screen showed last, kept in the test's folder for the one who reads a failure.
  void GardeEcran(const char* nom) { ecran.DerniereCapture().save(QString::fromLatin1(nom)); }

  testing_support::TempInstallation inst;
  QProcess programme;
  int port = 0;
  EcranVnc ecran;
};

TEST_F(ProgrammeReglage, MapEditedAtTheScreenIsSentAndReadBack) {
  Lance();
  ASSERT_TRUE(ecran.Connecte(port, 30000));
  // The main window is up when its tree (white) fills the left panel.
  ASSERT_TRUE(ecran.AttendEcran(
      [](const QImage& i) { return (i.pixel(130, 700) & 0xFFFFFF) == 0xFFFFFF; }, kAttente));

  // The tree takes the keys: the maps folder by its name, opened, its first map. The tree's
  // search by name starts again after a pause between two keys, which a loaded machine can
  // make: the gesture is made again from the top of the tree until the page shows. Two
  // "right" keys open the folder and go to its first map whether it was open or not.
  QRect plan;
  bool ouverte = false;
  for (int essai = 0; essai < 4 && !ouverte; ++essai) {
    ecran.Clic(130, 700);
    ecran.Touche(EcranVnc::kDebut);
    ecran.Texte("Plans");
    ecran.Touche(EcranVnc::kDroite);
    ecran.Touche(EcranVnc::kDroite);
    ouverte = ecran.AttendEcran(
        [&](const QImage& i) {
          plan = EcranVnc::Zone(i, kMagenta);
          return plan.width() >= 400;
        },
        kAttente / 4);
  }
  ASSERT_TRUE(ouverte)
      << (GardeEcran("arbre.png"), "the map page did not open");
  EXPECT_EQ(plan.size(), QSize(500, 375));
  const QRect icone = EcranVnc::Zone(ecran.DerniereCapture(), kCyan);
  ASSERT_EQ(icone.topLeft(), plan.topLeft() + QPoint(50, 37));

  // The camera icon dragged past the bottom-right corner stays inside the picture.
  ecran.Glisse(icone.center(), plan.bottomRight() + QPoint(60, 60));
  ASSERT_TRUE(ecran.AttendEcran(
      [&](const QImage& i) {
        return EcranVnc::Zone(i, kCyan).topLeft() == plan.topLeft() + QPoint(460, 333);
      },
      kAttente))
      << (GardeEcran("glisse.png"), "the icon did not move");

  // An output command through the context menu and its dialog (Enter in its list is Ok).
  const QRect dialogue(500, 140, 485, 264);
  // The menus open below the dialogs' places, so that a dialog is seen when it comes.
  const QPoint fond = plan.topLeft() + QPoint(20, 300);
  const QRect menu(fond + QPoint(2, 2), QSize(60, 40));
  ASSERT_TRUE(ecran.CliqueJusquA(fond, 4, menu, kAttente)) << (GardeEcran("menu.png"), "no menu");
  ecran.Touches({EcranVnc::kBas, EcranVnc::kBas, EcranVnc::kDroite}, kPas);
  QImage avant = ecran.Capture();
  ecran.Touche(EcranVnc::kEntree);
  ASSERT_TRUE(ecran.AttendChangement(avant, dialogue, kAttente))
      << (GardeEcran("commande.png"), "no output dialog");
  ecran.Touches({EcranVnc::kBas}, kPas);
  ecran.Touche(EcranVnc::kEntree);
  ASSERT_TRUE(ecran.AttendEcran(
      [&](const QImage& i) { return plan.contains(EcranVnc::Zone(i, kRougeInterrupteur)); },
      kAttente))
      << (GardeEcran("commande_ajoutee.png"), "no command icon");

  // Moving the tree's selection stores the page after its question (Yes, the default).
  ecran.Clic(130, 700);
  avant = ecran.Capture();
  ecran.Touche(EcranVnc::kHaut);
  ASSERT_TRUE(ecran.AttendChangement(avant, QRect(312, 284, 400, 200), kAttente))
      << (GardeEcran("question.png"), "no question");
  ecran.Touche(EcranVnc::kEntree);

  // "Fichier" by its key; from its first entry, up past the last four entries (camera search,
  // quit, multi-site export, virtual keyboard) to "Envoyer"; its question answered Yes: every
  // record file is written.
  const std::string ancien = inst.ReadFile("DONNEES/plans_v1.dat");
  avant = ecran.Capture();
  ecran.AltTouche('f');
  ecran.AttendEcran([&](const QImage& i) { return i != avant; }, kPas);
  ecran.Touches({EcranVnc::kHaut, EcranVnc::kHaut, EcranVnc::kHaut, EcranVnc::kHaut,
                 EcranVnc::kHaut},
                kPas);
  avant = ecran.Capture();
  ecran.Touche(EcranVnc::kEntree);
  ASSERT_TRUE(ecran.AttendChangement(avant, QRect(312, 284, 400, 200), kAttente))
      << (GardeEcran("envoi.png"), "no question before sending");
  ecran.Touche(EcranVnc::kEntree);
  ASSERT_TRUE(ecran.AttendEcran(
      [&](const QImage&) { return inst.ReadFile("DONNEES/plans_v1.dat") != ancien; }, kAttente))
      << (GardeEcran("envoye.png"), "nothing was sent");

  Bytes attendu = Plan();
  attendu.I32(295, 100 * (500 - 40) / 500).I32(299, 100 * (375 - 40) / 375);
  attendu.I32(871, 1).I32(875, 50).I32(879, 50).I32(883, 4).I32(887, 1).U8(891, 0).I32(892, 2);
  EXPECT_TRUE(pages_test::MemesOctets(inst.ReadFile("DONNEES/plans_v1.dat"), attendu.str()));
  EXPECT_EQ(programme.state(), QProcess::Running);
}

}  // namespace
