// Maps in a tile in the built viewer, as the operator and the recording service meet them:
// an alarm action of the dispatcher (kp9_post) puts a map in the first tile; the operator
// clicks its output buttons at the program's screen (Qt's VNC platform) and the simulated
// recorder receives the output commands; the recorder's alarm and input-state messages
// change the map's icons; a link button shows another map. Every icon is found on the screen
// by the colour of its picture. With KP_VIEWER_GRAB_DIR set, the screen with the camera
// point in alarm is kept there as map-tile-program.png.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <cstdlib>
#include <string>

#include "platform/msgbus/msgbus.h"
#include "recorder_peer.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/vnc_client.h"
#include "tests/support/wait.h"
#include "tests/viewer/core/sites_fixture.h"

namespace {

using testing_support::Bytes;
using testing_support::VncClient;
namespace st = sites_test;

constexpr int kAttente = 60'000;  // a sanitized program on a loaded machine starts slowly

bool Attend(const std::function<bool()>& condition, int ms = kAttente) {
  return testing_support::WaitUntil(condition, std::chrono::milliseconds(ms));
}

// The pictures the icons and maps are drawn with, each of its own colour.
constexpr QRgb kPlan = qRgb(0, 128, 128);
constexpr QRgb kSousSol = qRgb(128, 128, 0);
constexpr QRgb kPoussoirOff = qRgb(0, 0, 255);
constexpr QRgb kPoussoirOn = qRgb(255, 255, 0);
constexpr QRgb kCamera = qRgb(0, 255, 0);
constexpr QRgb kCameraAlarme = qRgb(255, 0, 0);
constexpr QRgb kEtatOff = qRgb(90, 90, 90);
constexpr QRgb kEtatOn = qRgb(255, 128, 0);
constexpr QRgb kLien = qRgb(255, 0, 255);
constexpr QRgb kTitre = qRgb(252, 199, 37);  // the look's title bar colour

bool Proche(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 &&
         std::abs(qBlue(a) - qBlue(b)) < 12;
}

// The places of the screen in that colour: the bounding box of each blob, left to right.
std::vector<QRect> Taches(const QImage& ecran, QRgb couleur, int minimum = 60) {
  std::vector<QRect> taches;
  if (ecran.isNull()) return taches;
  const QImage image = ecran.convertToFormat(QImage::Format_RGB32);
  std::vector<char> vu(static_cast<std::size_t>(image.width() * image.height()), 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y * image.width() + x);
      if (vu[i] || !Proche(image.pixel(x, y), couleur)) continue;
      QRect r(x, y, 1, 1);
      int n = 0;
      std::vector<QPoint> pile{{x, y}};
      vu[i] = 1;
      while (!pile.empty()) {
        const QPoint p = pile.back();
        pile.pop_back();
        ++n;
        r = r.united(QRect(p, QSize(1, 1)));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint q = p + d;
          if (q.x() < 0 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height()) continue;
          const std::size_t j = static_cast<std::size_t>(q.y() * image.width() + q.x());
          if (vu[j] || !Proche(image.pixel(q), couleur)) continue;
          vu[j] = 1;
          pile.push_back(q);
        }
      }
      if (n >= minimum) taches.push_back(r);
    }
  }
  std::sort(taches.begin(), taches.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  return taches;
}

class PlanProgramme : public ::testing::Test {
 protected:
  PlanProgramme() : inst_(Options()) {}
  static testing_support::TempInstallation::Options Options() {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }
  void SetUp() override {
    Bytes enregistreur(st::kTailleEnregistreur);
    enregistreur.U32(4, 1).Text(8, st::kEnregistreurDistant).I32(79, 2).U32(83, 5).U32(87, 7);
    enregistreur.I32(2747, peer_.Port()).U8(2832, 1);  // anonymous connections accepted
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", enregistreur.str());
    inst_.WriteFile("DONNEES/cameras_v1.dat",
                    st::OctetsCamera({.id = 5, .libelle = "Entree", .codec = 2}) +
                        st::OctetsCamera({.id = 7, .libelle = "Quai", .codec = 2}));
    inst_.WriteFile("DONNEES/peripheriques_v2.dat",
                    st::OctetsPeripherique(3, "Centrale", 1, "192.0.2.40") +
                        st::OctetsPeripherique(4, "IO Quai", 4, "", 7));
    st::Plan accueil{.id = 1, .libelle = "Accueil", .image = "accueil.png"};
    accueil.cameras = {{.x = 20, .y = 30, .id = 7}};
    accueil.commandes = {{.x = 40, .y = 50, .id = 3, .numero = 2, .stable = true},
                         {.x = 60, .y = 50, .id = 4, .numero = 1, .stable = false, .duree = 1}};
    accueil.etats = {{.x = 80, .y = 50, .id = 3, .numero = 1}};
    accueil.boutons = {{.x = 85, .y = 15, .cible = 2, .genre = 1, .image = "vers.bmp"}};
    st::Plan sousSol{.id = 2, .libelle = "Sous-sol", .image = "sous-sol.png"};
    sousSol.cameras = {{.x = 50, .y = 50, .id = 5}};
    inst_.WriteFile("DONNEES/plans_v1.dat", st::OctetsPlan(accueil) + st::OctetsPlan(sousSol));
    Image("DONNEES/PLANS/accueil.png", 640, 480, kPlan);
    Image("DONNEES/PLANS/sous-sol.png", 640, 480, kSousSol);
    Image("DONNEES/BOUTONS/vers.bmp", 18, 18, kLien);
    Image("Skins/ModelPoussoirOFF.bmp", 18, 18, kPoussoirOff);
    Image("Skins/ModelPoussoirON.bmp", 18, 18, kPoussoirOn);
    Image("Skins/camera_repos.bmp", 22, 16, kCamera);
    Image("Skins/camera_alarme.bmp", 22, 16, kCameraAlarme);
    Image("Skins/ModeleEtorOFF.bmp", 16, 16, kEtatOff);
    Image("Skins/ModeleEtorON.bmp", 16, 16, kEtatOn);
    // The operator's saved screen: four tiles, the two cameras first.
    inst_.WriteFile("DONNEES/all_visu.ini",
                    "1\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n2\r\n:5\r\n:7\r\n");
    inst_.WriteFile("kp9_directx.ini", "0");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    inst_.WriteFile("Derevevuzed", "#!/bin/sh\nexit 0\n");
    ::chmod(inst_.Path("Derevevuzed").c_str(), 0755);
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(kAttente);
    }
  }
  void Image(const std::string& relatif, int w, int h, QRgb couleur) {
    inst_.WriteFile(relatif, "");
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(couleur);
    ASSERT_TRUE(i.save(QString::fromStdString(inst_.Path(relatif))));
  }
  void Lance() {
    port_ = testing_support::FreeLoopbackPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", QString("vnc:size=1280x800:port=%1").arg(port_));
    env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
    viewer_.setProcessEnvironment(env);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer_.start(QStringLiteral(VIEWER_PROGRAM), {"DIRECT"});
    ASSERT_TRUE(viewer_.waitForStarted(kAttente));
    ASSERT_TRUE(ecran_.Connect(port_, kAttente));
  }
  void Poste(const QStringList& arguments) {
    QProcess poste;
    poste.start(QStringLiteral(POSTER_PATH), arguments);
    ASSERT_TRUE(poste.waitForFinished(kAttente));
  }
  bool Recu(const std::string& requete) {
    return peer_.WaitForRequest([&](const std::string& r) { return r == requete; }, kAttente);
  }
  int Nombre(const std::string& requete) const {
    int n = 0;
    for (const std::string& r : peer_.Requests()) n += r == requete ? 1 : 0;
    return n;
  }
  // Waits until the screen shows n blobs of the colour; the last screen seen stays in ecranVu_.
  std::vector<QRect> AttendTaches(QRgb couleur, std::size_t n, int minimum = 60) {
    std::vector<QRect> taches;
    Attend([&] {
      ecranVu_ = ecran_.Screen(5000);
      taches = Taches(ecranVu_, couleur, minimum);
      return taches.size() == n;
    });
    return taches;
  }
  void Clique(const QRect& r) { ecran_.Click(r.center().x(), r.center().y()); }

  testing_support::TempInstallation inst_;
  peers::RecorderPeer peer_;
  QProcess viewer_;
  VncClient ecran_;
  QImage ecranVu_;
  int port_ = 0;
};

TEST_F(PlanProgramme, AnAlarmMapInTheFirstTileDrivesTheOutputsOfItsButtons) {
  Lance();
  // The operator's tiles are bound: the anonymous session's cameras are live.
  ASSERT_TRUE(Recu("XNC;Entree;"));
  // The dispatcher's alarm action shows map 1.
  Poste({"OrvaleKp9WM_DISPATCH_AL", "11", "1"});
  ASSERT_EQ(AttendTaches(kPlan, 1, 20000).size(), 1u);
  const QRect plan = Taches(ecranVu_, kPlan, 20000).front();
  std::vector<QRect> boutons = AttendTaches(kPoussoirOff, 2);
  ASSERT_EQ(boutons.size(), 2u);
  // The icons stand at their percent of the map picture.
  EXPECT_NEAR(boutons[0].x(), plan.x() + plan.width() * 40 / 100, 2);
  EXPECT_NEAR(boutons[0].y(), plan.y() + plan.height() * 50 / 100, 2);
  ASSERT_EQ(AttendTaches(kCamera, 1).size(), 1u);
  ASSERT_EQ(AttendTaches(kEtatOff, 1).size(), 1u);

  // The switch: on, then off again, through a NetIO command to the recorder.
  Clique(boutons[0]);
  EXPECT_TRUE(Recu("CMD_NETIO;192.0.2.40;2;1;1;"));
  EXPECT_EQ(AttendTaches(kPoussoirOn, 1).size(), 1u);
  Clique(boutons[0]);
  EXPECT_TRUE(Recu("CMD_NETIO;192.0.2.40;2;0;0;"));
  // The push button of the camera's own output: its pulse, then the release a second later.
  Clique(boutons[1]);
  EXPECT_TRUE(Recu("CMD_IO;7;1;1;"));
  EXPECT_TRUE(Recu("CMD_IO;7;1;0;"));
  EXPECT_EQ(AttendTaches(kPoussoirOff, 2).size(), 2u);
  EXPECT_EQ(Nombre("CMD_IO;7;1;1;"), 1);

  // The recorder reports the camera in alarm: its point turns red, then back after 5 s.
  Poste({"OrvaleKp9WM_INFO_ALARME", "7", "1"});
  EXPECT_EQ(AttendTaches(kCameraAlarme, 1).size(), 1u);
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR"))
    ecranVu_.save(QString::fromLocal8Bit(dossier) + "/map-tile-program.png");
  EXPECT_EQ(AttendTaches(kCamera, 1).size(), 1u);
  EXPECT_TRUE(Taches(ecranVu_, kCameraAlarme).empty());
  // Input 1 of the device goes on.
  Poste({"OrvaleKp9WM_DISPATCH_AL", QString::number((3 << 16) | 13), QString::number((1 << 16) | 1)});
  EXPECT_EQ(AttendTaches(kEtatOn, 1).size(), 1u);

  // The link button shows the other map in the tile.
  const std::vector<QRect> liens = AttendTaches(kLien, 1);
  ASSERT_EQ(liens.size(), 1u);
  Clique(liens[0]);
  EXPECT_EQ(AttendTaches(kSousSol, 1, 20000).size(), 1u);
  EXPECT_TRUE(Taches(ecranVu_, kPlan, 20000).empty());
  EXPECT_TRUE(Taches(ecranVu_, kPoussoirOff).empty());
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// The keypad overlay: the tile's overlay label shows the window of the camera's keypad, which
// takes the live events that an outside program announces.
TEST_F(PlanProgramme, TheOverlayLabelOfATileShowsItsKeypadWithItsLiveEvents) {
  inst_.WriteFile("DONNEES/acces_v1.dat",
                  st::OctetsAcces(1, "Entree", {7}) + st::OctetsAcces(2, "Porte Nord", {5}));
  Lance();
  ASSERT_TRUE(Recu("XNC;Entree;"));
  // The two title bars of the upper row of the four-tile layout make one strip; tile 1's
  // label "AXC" lies 121 pixels before the end of its half.
  std::vector<QRect> titres;
  ASSERT_TRUE(Attend([&] {
    titres = Taches(ecran_.Screen(5000), kTitre, 2000);
    return titres.size() >= 2;
  }));
  std::sort(titres.begin(), titres.end(),
            [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
  const QRect titre = titres.front();
  const QPoint etiquette(titre.x() + titre.width() / 2 - 121 + 12, titre.center().y());
  // The keypad window shows once its label was clicked; an event of the keypad is then taken
  // (its file consumed), one of another keypad is left.
  inst_.WriteFile("DONNEES/clavier.tmp", "CLAVIER;Entree;Code 1234;");
  Poste({"OrvaleKp9WM_NEW_CLAVIER"});
  ASSERT_TRUE(Attend([&] {
    ecran_.Click(etiquette.x(), etiquette.y());
    inst_.WriteFile("DONNEES/clavier.tmp", "CLAVIER;Porte Nord;Badge 42 accepte;");
    QProcess poste;
    poste.start(QStringLiteral(POSTER_PATH), {"OrvaleKp9WM_NEW_CLAVIER"});
    poste.waitForFinished(kAttente);
    return testing_support::WaitUntil([&] { return !inst_.Exists("DONNEES/clavier.tmp"); },
                                      std::chrono::milliseconds(2000));
  }));
  ecranVu_ = ecran_.Screen(5000);
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR"))
    ecranVu_.save(QString::fromLocal8Bit(dossier) + "/keypad-overlay.png");
  inst_.WriteFile("DONNEES/clavier.tmp", "CLAVIER;Entree;Code 1234;");
  Poste({"OrvaleKp9WM_NEW_CLAVIER"});
  Attend([] { return false; }, 1000);
  EXPECT_TRUE(inst_.Exists("DONNEES/clavier.tmp"));
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

}  // namespace
