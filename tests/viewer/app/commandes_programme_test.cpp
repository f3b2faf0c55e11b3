// The built viewer driven as an operator drives it, on a virtual X screen of its own, against
// the simulated recorder: the pan-tilt-zoom window's buttons, a click on the tile picture, the
// wheel, the tile icons, the joystick (a virtual one attached inside the program) and the
// tile's sound. What reaches the recorder is read back there: each command alone on its own
// connection, as its exact text; the history gets its lines; the sound the recorder streams
// comes out of SDL's disk driver.
// With KP_VIEWER_GRAB_DIR set, the picture of the pan-tilt-zoom window is kept there as
// viewer-ptz.png.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/g711.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/live/audio_out.h"

#ifdef KP_HAVE_X11
#include "tests/support/x11_session.h"

namespace {

using testing_support::Bytes;
using testing_support::XSession;
using Fenetre = XSession::Window;

class ProgrammeCommandes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Ok()) GTEST_SKIP() << x_.Why();
    pilote_ = inst_.Path("pilote");
    std::filesystem::create_directories(pilote_);
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!testing_support::WaitUntil([&] { return std::filesystem::exists(reponse); })) return {};
    return testing_support::ReadAll(reponse);
  }

  // The screen rectangle of a visible widget of the program.
  bool Position(const std::string& nom, QRect& r) {
    std::string reponse;
    testing_support::WaitUntil([&] {
      reponse = Commande("position " + nom);
      return reponse.rfind("ok ", 0) == 0;
    });
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(reponse.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return false;
    r = QRect(x, y, w, h);
    return true;
  }

  // A click as the user makes it, at a point of the widget (its centre by default).
  void Clique(const Fenetre& f, const std::string& nom, QPoint dans = QPoint(-1, -1)) {
    QRect r;
    ASSERT_TRUE(Position(nom, r)) << nom;
    const QPoint p = dans.x() < 0 ? r.center() : r.topLeft() + dans;
    x_.Click(f, p - f.geometry.topLeft());
  }

  // The request has arrived, alone on its connection, at least that many times.
  bool Recoit(const std::string& texte, int fois = 1) {
    return testing_support::WaitUntil([&] {
      const auto r = recorder_.Requests();
      return std::count(r.begin(), r.end(), texte) >= fois;
    });
  }

  XSession x_;
  testing_support::TempInstallation::Options options_ = [] {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }();
  testing_support::TempInstallation inst_{options_};
  std::string son_;  // what the recorder streams as the camera's sound (outlives the peer)
  peers::RecorderPeer recorder_;
  QProcess viewer_;
  std::string pilote_;
  int numero_ = 0;
};

TEST_F(ProgrammeCommandes, CommandsFromEveryControlReachTheRecorderAndTheSoundPlays) {
  // Sound: one second of mu-law bytes, streamed over and over.
  for (int i = 0; i < 8000; ++i) son_.push_back(static_cast<char>(0x10 + (i % 0x60)));
  recorder_.SetHandler("SON", [this](peers::RecorderConnection& c, const std::string&) {
    while (!c.Stopping() && c.Send(son_)) c.Pause(500);
  });
  peers::RecorderLive live;
  live.keepAlivesOnly = true;
  live.keepAliveIntervalMs = 200;
  recorder_.SetLive(live);

  // The recorder (another machine's) with one pan-tilt-zoom camera that has sound, anonymous
  // access.
  Bytes enregistreur(sites_test::kTailleEnregistreur);
  enregistreur.U32(4, 1)
      .Text(8, sites_test::kEnregistreurDistant)
      .I32(79, 1)
      .U32(83, 101)
      .I32(2747, recorder_.Port());
  enregistreur.U8(2832, 1);
  inst_.WriteFile("DONNEES/enregistreurs_v1.dat", enregistreur.str());
  sites_test::Camera camera;
  camera.id = 101;
  camera.libelle = "Entree";
  camera.codec = 2;
  camera.ptz = true;
  camera.audio = true;
  camera.presets = {{0, "Porte"}, {1, "Quai"}};
  inst_.WriteFile("DONNEES/cameras_v1.dat", sites_test::OctetsCamera(camera));
  inst_.WriteFile("kp9_directx.ini", "0");
  inst_.WriteFile("DONNEES/reseau.adsl", "0");
  // Four tiles, the camera on the first.
  inst_.WriteFile("DONNEES/all_visu.ini",
                  "1\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n2\r\n:101\r\n:-1\r\n:-1\r\n:-1\r\n");

  const std::string sortieSon = inst_.Path("sortie-son.raw");
  QProcessEnvironment env = x_.ProgramEnvironment();
  env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
  env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
  // Wheel notches come as the core protocol's buttons 4 and 5.
  env.insert("QT_XCB_NO_XI2", "1");
  env.insert("SDL_AUDIODRIVER", "disk");
  env.insert("SDL_DISKAUDIOFILE", QString::fromStdString(sortieSon));
  env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
  env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
  env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
  const QString asan = env.value("ASAN_OPTIONS");
  env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") +
                                 "detect_leaks=0:verify_asan_link_order=0");
  viewer_.setProcessEnvironment(env);
  viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
  viewer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  viewer_.start(QString::fromLatin1(KP_REDIRORURAZUR), {"DIRECT"});
  ASSERT_TRUE(viewer_.waitForStarted(30000));
  const auto principale = x_.WaitForTitle("Monitoring", 60000);
  ASSERT_TRUE(principale.has_value());
  ASSERT_TRUE(Recoit("XNC;Entree;"));

  // The tile icon opens the pan-tilt-zoom window, captioned with the camera and its presets.
  Clique(*principale, "P1");
  const auto ptz = x_.WaitForTitle("Entree", 30000);
  ASSERT_TRUE(ptz.has_value());
  const std::string image = inst_.Path("viewer-ptz.png");
  ASSERT_EQ(Commande("image CmdPtz " + image).rfind("ok", 0), 0u);
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR")) {
    std::filesystem::copy_file(image, std::string(dossier) + "/viewer-ptz.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  QRect tuile;
  ASSERT_TRUE(Position("Image1", tuile));
  const int W = tuile.width(), H = tuile.height();

  Clique(*ptz, "QSBouton2");  // preset 2 ("Atteindre")
  EXPECT_TRUE(Recoit("GPR;Entree;1;"));
  Clique(*ptz, "QSBouton25");  // centring, bottom-right
  EXPECT_TRUE(Recoit(plat::text::Format("PTZ;Entree;X=%d;Y=%d;H=%d;W=%d;", 3 * W / 4, 3 * H / 4,
                                        H, W)));
  Clique(*ptz, "QSBouton36");  // slow, top: pressed then released
  EXPECT_TRUE(Recoit("MVT;Entree;X=0;Y=20;H=1;W=41;"));
  EXPECT_TRUE(Recoit("STP;Entree;"));
  Clique(*ptz, "QSBouton29");  // fast, right
  EXPECT_TRUE(Recoit("MVT;Entree;X=40;Y=0;H=81;W=1;"));
  EXPECT_TRUE(Recoit("STP;Entree;", 2));
  Clique(*ptz, "BoutonZoomPlus");
  EXPECT_TRUE(Recoit("ZOO;Entree;P;"));
  Clique(*ptz, "QSBouton44");  // slow pair, minus
  EXPECT_TRUE(Recoit("ZOO;Entree;M;"));
  Clique(*ptz, "FlagPlanningRondes");  // shown checked: switched off
  EXPECT_TRUE(Recoit("RND;Entree;0;"));

  // A single click on the picture centres the camera on the clicked point.
  Clique(*principale, "Image1", QPoint(40, 30));
  EXPECT_TRUE(Recoit(plat::text::Format("PTZ;Entree;X=40;Y=30;H=%d;W=%d;", H, W)));
  // The wheel over the tile zooms.
  x_.Wheel(*principale, tuile.center() - principale->geometry.topLeft(), true);
  EXPECT_TRUE(Recoit("ZOO;Entree;P;", 2));

  // Recording and photo icons.
  QRect r;
  const bool noRec = Commande("position NoRec1").rfind("ok", 0) == 0;
  Clique(*principale, noRec ? "NoRec1" : "Rec1");
  EXPECT_TRUE(Recoit(noRec ? "ENR;Entree;OUI;" : "ENR;Entree;NON;"));

  // The joystick: managed once its box is checked; the stick fully right, then released; a
  // button goes to its preset.
  Clique(*principale, "cbFlagGestionJoystick");
  ASSERT_EQ(Commande("joystick-branche").rfind("ok", 0), 0u);
  ASSERT_EQ(Commande("joystick-axe 0 32767"), "ok");
  EXPECT_TRUE(Recoit("MVT;Entree;X=40;Y=0;H=81;W=1;", 2));
  ASSERT_EQ(Commande("joystick-axe 0 0"), "ok");
  EXPECT_TRUE(Recoit("STP;Entree;", 3));
  ASSERT_EQ(Commande("joystick-bouton 2 1"), "ok");  // button 3: preset index 2
  EXPECT_TRUE(Recoit("GPR;Entree;2;"));
  // Button 9: the driven tile alone on the mosaic, and back.
  ASSERT_EQ(Commande("joystick-bouton 8 1"), "ok");
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    QRect seule;
    return Position("Image1", seule) && seule.width() > 3 * W / 2;
  })) << "no one-camera view";
  // Released, then pressed again: the thread looks at the buttons at its own pace, and the
  // view switches at most once a second, so each press waits a while for its effect.
  int etat = 1;
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] {
        etat = 1 - etat;
        if (Commande("joystick-bouton 8 " + std::to_string(etat)) != "ok") return false;
        return testing_support::WaitUntil(
            [&] {
              QRect retour;
              return Position("Image1", retour) && retour.width() == W;
            },
            std::chrono::seconds(3));
      },
      3 * testing_support::kLongWait))
      << "the mosaic did not come back";

  // Live sound: the tile's sound icon switches it on; the recorder's bytes come out of the
  // output, expanded to 16-bit samples.
  Clique(*principale, "NoSon1");
  EXPECT_TRUE(Recoit("SON;Entree;"));
  ASSERT_TRUE(Position("Son1", r));  // the icon of a tile whose sound is on
  std::string attendu;
  for (int i = 0; i < 200; ++i) {
    const std::int16_t e = plat::audio::MuLawToLinear(static_cast<std::uint8_t>(son_[static_cast<std::size_t>(i)]));
    attendu.append(reinterpret_cast<const char*>(&e), 2);
  }
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    return testing_support::ReadAll(sortieSon).find(attendu) != std::string::npos;
  }));

  // Each command text was read back alone: a connection carrying two would match none.
  for (const std::string& q : recorder_.Requests()) EXPECT_EQ(q.find(";Entree;", 4), std::string::npos) << q;
  const std::string historique = inst_.ReadFile("DONNEES/historique.txt");
  EXPECT_NE(historique.find("D\xE9placement au Preset 2"), std::string::npos) << historique;
  EXPECT_NE(historique.find("D\xE9placement au Preset 3"), std::string::npos) << historique;
  EXPECT_NE(historique.find("D\xE9placement manuel"), std::string::npos) << historique;
  EXPECT_NE(historique.find("Commande d'enregistrement"), std::string::npos) << historique;
}

}  // namespace

#endif  // KP_HAVE_X11
