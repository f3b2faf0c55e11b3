// Playback in the built viewer, as an operator does it: the program runs on a virtual X screen
// of its own against the simulated recorder's recorded day (three cameras: H.264, MPEG-4 and
// motion JPEG, with sound and measures); the test clicks the window's controls (it learns
// where they are from the test driver preloaded into the program, tests/support/pilote) and
// looks at the screen and at what the recorder receives.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (viewer-calendar.png,
// viewer-playback.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "platform/com/com.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "recorder_playback.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"
#include "tests/viewer/core/sites_fixture.h"

namespace {

using testing_support::Bytes;
using testing_support::WaitUntil;

constexpr std::chrono::milliseconds kAttente{60'000};

std::string Aujourdhui() {
  const std::time_t t = std::time(nullptr);
  std::tm j{};
  ::localtime_r(&t, &j);
  char texte[16];
  std::strftime(texte, sizeof texte, "%d-%m-%Y", &j);
  return texte;
}

class LectureProgramme : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KP_HAVE_X11
    GTEST_SKIP() << "no X client library";
#else
    if (!screen_.Ok()) GTEST_SKIP() << screen_.Why();
    std::string erreur;
    if (!peers::MakeRecordedStreams(KP_FFMPEG, KP_PEER_CACHE, peers::DefaultRecordedDay(jour_),
                                    flux_, erreur)) {
      GTEST_SKIP() << erreur;
    }
    lecture_ = std::make_unique<peers::RecorderPlayback>(peer_, peers::DefaultRecordedDay(jour_),
                                                         flux_);
    pilote_ = inst_.Path("pilote");
    std::filesystem::create_directories(pilote_);
#endif
  }
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  void Installation(bool lienLent = false, bool accelere = false) {
    std::string enregistreur =
        sites_test::OctetsEnregistreur(1, "127.0.0.1", {101, 102, 103}, peer_.Port());
    enregistreur[2832] = 1;  // anonymous connections accepted
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", enregistreur);
    std::string cameras;
    const struct {
      std::int32_t id;
      const char* nom;
      std::int32_t codec;
      bool son;
    } liste[] = {{101, "Entree", 2, true}, {102, "Quai", 0, false}, {103, "Bureau", 1, false}};
    for (const auto& c : liste) {
      sites_test::Camera camera;
      camera.id = c.id;
      camera.libelle = c.nom;
      camera.codec = c.codec;
      camera.adresse = "127.0.0.1";
      camera.stockage = std::string("D:\\rec\\") + c.nom;
      camera.audio = c.son;
      cameras += sites_test::OctetsCamera(camera);
    }
    inst_.WriteFile("DONNEES/cameras_v1.dat", cameras);
    // A measuring point on the first camera: the measure overlay family.
    inst_.WriteFile("DONNEES/mesures_v1.dat",
                    Bytes(5072).U32(4, 1).Text(8, "Temp").I32(29, 1).U32(33, 101).str());
    inst_.WriteFile("kp9_directx.ini", accelere ? "1" : "0");
    if (accelere) {
      // The installation step: the push source and the filter modules in the class registry.
      registre_ = inst_.Path("com-classes.ini");
      ::setenv(plat::com::kClassRegistryEnv, registre_.c_str(), 1);
      ASSERT_EQ(plat::com::RegisterServerModule(PUSH_MODULE_FILE), plat::com::S_OK);
      ASSERT_EQ(plat::com::RegisterServerModule(FILTRES_MODULE_FILE), plat::com::S_OK);
      ::unsetenv(plat::com::kClassRegistryEnv);
    }
    inst_.WriteFile("DONNEES/reseau.adsl", lienLent ? "1" : "0");
    inst_.WriteFile("Derevevuzed", "#!/bin/sh\nexit 0\n");
    ::chmod(inst_.Path("Derevevuzed").c_str(), 0755);
    inst_.WriteFile("stat", "cpu  100 0 100 10000 0 0 0 0 0 0\n");
  }

  void Lance(const QStringList& arguments = {"DIRECT"}) {
    QProcessEnvironment env = screen_.ProgramEnvironment();
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites.log")));
    env.insert("KP9_CPU_STAT_FILE", QString::fromStdString(inst_.Path("stat")));
    if (!registre_.empty()) env.insert("KP9_COM_REGISTRY", QString::fromStdString(registre_));
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
    env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
    env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") +
                                   "detect_leaks=0:verify_asan_link_order=0");
    viewer_.setProcessEnvironment(env);
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer_.start(KP_REDIRORURAZUR, arguments);
    ASSERT_TRUE(viewer_.waitForStarted(30000));
  }

  // One command to the driver and its reply ("" when none came).
  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!WaitUntil([&] { return std::filesystem::exists(reponse); }, kAttente)) return {};
    return testing_support::ReadAll(reponse);
  }
  // The screen rectangle of a visible widget of the program (empty when none).
  QRect Position(const std::string& nom) {
    const std::string r = Commande("position " + nom);
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(r.c_str(), "ok %d %d %d %d", &x, &y, &w, &h) != 4) return {};
    return QRect(x, y, w, h);
  }
  std::string Texte(const std::string& nom) {
    const std::string r = Commande("texte " + nom);
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : std::string("<") + r + ">";
  }
  // A click at a point of a widget (its centre by default), as the mouse gives it.
  bool Clic(const std::string& nom, std::optional<QPoint> dans = std::nullopt) {
    QRect r;
    if (!WaitUntil([&] { return !(r = Position(nom)).isEmpty(); }, kAttente)) return false;
    const QPoint global = r.topLeft() + (dans ? *dans : QPoint(r.width() / 2, r.height() / 2));
    // The topmost window there (a modal dialog over the main window takes the click).
    const std::vector<testing_support::XSession::Window> fenetres = screen_.TopLevels();
    for (auto it = fenetres.rbegin(); it != fenetres.rend(); ++it) {
      if (it->popup || !it->viewable || !it->geometry.contains(global)) continue;
      screen_.Click(*it, global - it->geometry.topLeft());
      return true;
    }
    return false;
  }
  std::vector<std::string> Requetes(const std::string& debut) {
    std::vector<std::string> r;
    for (const std::string& q : peer_.Requests())
      if (q.rfind(debut, 0) == 0) r.push_back(q);
    return r;
  }
  bool Recu(const std::string& fragment) {
    for (const std::string& q : peer_.Requests())
      if (q.find(fragment) != std::string::npos) return true;
    return false;
  }
  // A picture of a visible widget of the program.
  QImage Image(const std::string& nom) {
    const std::string png = pilote_ + "/image-" + std::to_string(numero_ + 1) + ".png";
    if (Commande("image " + nom + " " + png).rfind("ok", 0) != 0) return {};
    return QImage(QString::fromStdString(png));
  }
  void Garde(const QImage& image, const char* nom) {
    const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR");
    if (dossier != nullptr && !image.isNull()) image.save(QString(dossier) + "/" + nom);
  }

  // The calendar's multi-camera page: every camera ticked, then OK.
  void ChoisitToutesLesCameras() {
    ASSERT_TRUE(Clic("BoutonCalendrier"));
    ASSERT_TRUE(
        screen_.WaitForTitle("S\xC3\xA9lection multiple pour magn\xC3\xA9to", 60000).has_value())
        << Commande("fenetres");
    const QRect onglets = Position("OngletBarre");
    ASSERT_FALSE(onglets.isEmpty());
    ASSERT_TRUE(Clic("OngletBarre", QPoint(onglets.width() * 3 / 4, onglets.height() / 2)));
    ASSERT_TRUE(Clic("BoutonTout"));
    ASSERT_TRUE(Clic("BoutonOK"));
    ASSERT_TRUE(WaitUntil([&] { return Position("BoutonOK").isEmpty(); }, kAttente));
  }

  testing_support::XSession screen_{1400, 1000};
  testing_support::TempInstallation inst_;
  peers::RecorderPeer peer_;
  std::string jour_ = Aujourdhui();
  std::map<std::string, peers::RecordedStream> flux_;
  std::unique_ptr<peers::RecorderPlayback> lecture_;
  std::string pilote_;
  std::string registre_;
  int numero_ = 0;
  QProcess viewer_;
};

// Pixels of an image near a colour.
int Pixels(const QImage& image, QColor c, int tolerance = 40) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < tolerance && std::abs(p.green() - c.green()) < tolerance &&
          std::abs(p.blue() - c.blue()) < tolerance)
        ++n;
    }
  return n;
}

// The distinct colours of a picture, in steps of 32 per component.
int Couleurs(const QImage& image) {
  std::set<int> c;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) {
      const QColor p = image.pixelColor(x, y);
      c.insert((p.red() / 32) * 64 + (p.green() / 32) * 8 + p.blue() / 32);
    }
  return static_cast<int>(c.size());
}

TEST_F(LectureProgramme, CalendarChoosesTheCamerasAndTheirRecordingsPlayMinuteAfterMinute) {
  Installation();
  Lance();
  ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";

  // Playback mode.
  ASSERT_TRUE(Clic("BoutonMagneto"));
  ASSERT_TRUE(screen_.WaitForTitle("Magn\xC3\xA9to", 60000));
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");

  // The calendar, on its single-camera page: today's cell painted from the recorder's hours
  // (the first camera has motion at 10:02: red), then the day's hours.
  ASSERT_TRUE(Clic("BoutonCalendrier"));
  ASSERT_TRUE(
      screen_.WaitForTitle("S\xC3\xA9lection multiple pour magn\xC3\xA9to", 60000).has_value())
      << Commande("fenetres");
  const std::string requeteHeure =
      plat::text::Format("MAGNETO;AL_HEURE;D:\\rec\\Entree;%s;10;2;", jour_.c_str());
  ASSERT_TRUE(WaitUntil([&] { return Recu(requeteHeure); }, kAttente));
  QImage cal;
  ASSERT_TRUE(WaitUntil([&] { return Pixels(cal = Image("Cal1"), QColor(255, 0, 0)) > 200; },
                        kAttente));
  // A click on today's cell colours the day's hours: 10 h red, 14 h blue.
  {
    const QRect r = Position("Cal1");
    const std::time_t t = std::time(nullptr);
    std::tm j{};
    ::localtime_r(&t, &j);
    std::tm premier = j;
    premier.tm_mday = 1;
    std::mktime(&premier);
    const int decalageBrut = 2 - ((premier.tm_wday + 1) - 1 + 7) % 7;  // weeks start on Monday
    const int decalage = decalageBrut == 2 ? -5 : decalageBrut;
    const int col = ((j.tm_mday - decalage) % 7 + 7) % 7, ligne = (j.tm_mday - decalage) / 7 + 1;
    const int lw = (r.width() - 6) / 7, lh = (r.height() - 6) / 7;
    ASSERT_TRUE(Clic("Cal1", QPoint(col * (lw + 1) + lw / 2, ligne * (lh + 1) + lh / 2)));
  }
  QImage heures;
  EXPECT_TRUE(WaitUntil(
      [&] {
        heures = Image("GrilleMono");
        return Pixels(heures, QColor(255, 0, 0)) > 100 && Pixels(heures, QColor(0, 0, 255)) > 100;
      },
      kAttente));
  Garde(screen_.Grab(), "viewer-calendar.png");

  // The multi-camera page: every camera ticked.
  {
    const QRect onglets = Position("OngletBarre");
    ASSERT_FALSE(onglets.isEmpty());
    ASSERT_TRUE(Clic("OngletBarre", QPoint(onglets.width() * 3 / 4, onglets.height() / 2)));
  }
  ASSERT_TRUE(Clic("BoutonTout"));
  ASSERT_TRUE(Clic("BoutonOK"));
  ASSERT_TRUE(WaitUntil([&] { return Position("BoutonOK").isEmpty(); }, kAttente));
  // Three cameras on a layout of four tiles, the day's first hour with recordings selected:
  // 10 h on the hour bar is red.
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  EXPECT_TRUE(Image("I9").isNull());  // hidden: nothing at 9 h
  EXPECT_FALSE(Image("I14").isNull());

  // Sound on for the first camera, at its tile's sound icon.
  ASSERT_TRUE(Clic("NoSon1"));
  EXPECT_TRUE(WaitUntil([&] { return !Position("Son1").isEmpty(); }, kAttente));

  // Play.
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  const std::string minute0 = plat::text::Format("%s\\10\\%s-10-00", jour_.c_str(), jour_.c_str());
  for (const char* fichier : {"Entree\\", "Quai\\", "Bureau\\"}) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const std::string& q : Requetes("MAGNETO;FIC_BLOC;"))
            if (q.find(std::string(fichier) + minute0) != std::string::npos) return true;
          return false;
        },
        kAttente))
        << fichier;
  }
  // The recorded pictures in the tiles (the test pattern's many colours), the first camera's
  // sound and measures following the cursor.
  for (int t = 1; t <= 3; ++t) {
    const std::string tuile = "Image" + std::to_string(t);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << tuile;
  }
  EXPECT_TRUE(WaitUntil([&] { return Recu(minute0 + ".pcm"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Recu(minute0 + ".msr"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") != "10:00:00"; }, kAttente));
  Garde(screen_.Grab(), "viewer-playback.png");

  // Faster: the next minute follows once every tile has played its own.
  ASSERT_TRUE(Clic("JaugeVitesse", QPoint(Position("JaugeVitesse").width() - 4, 10)));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelVitesse") != "x 1"; }, kAttente));
  // The motion-JPEG tile keeps the speed its minute started with (several tiles shown), so
  // the next minute may wait for the whole of that tile's minute: a whole minute of pictures
  // at speed 1, which a loaded machine plays several times slower.
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-01.264"); },
                        std::chrono::milliseconds(400'000)));

  // Pause, one step, stop.
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  const std::string heure = Texte("LabelHeure");
  ASSERT_TRUE(Clic("BoutonSuivant"));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));

  // Back to live.
  ASSERT_TRUE(Clic("BoutonLive"));
  EXPECT_TRUE(screen_.WaitForTitle("Monitoring", 60000));
}

// Over a slow link the panel asks the hour bar in one query for the whole day, and Play hands the
// tiles to the reduced playback: the recorder sends small pictures from the cursor second.
TEST_F(LectureProgramme, OverASlowLinkTheTilesPlayTheReducedPictures) {
  Installation(true);
  Lance();
  ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";
  ASSERT_TRUE(Clic("BoutonMagneto"));
  ASSERT_TRUE(screen_.WaitForTitle("Magn\xC3\xA9to", 60000));
  ChoisitToutesLesCameras();
  const std::string jour24 =
      plat::text::Format("MAGNETO;AL_24HEURE;D:\\rec\\Entree;%s;2;", jour_.c_str());
  EXPECT_TRUE(WaitUntil([&] { return Recu(jour24); }, kAttente));
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));

  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  for (const char* camera : {"Entree", "Quai", "Bureau"}) {
    const std::string debut =
        plat::text::Format("MAG_ADSL_REDUIT;%s;4;%s;10;0;", camera, jour_.c_str());
    EXPECT_TRUE(WaitUntil([&] { return !Requetes(debut).empty(); }, kAttente)) << camera;
  }
  EXPECT_TRUE(Requetes("MAGNETO;FIC_BLOC;").empty());
  for (int t = 1; t <= 3; ++t) {
    const std::string tuile = "Image" + std::to_string(t);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(tuile)) > 12; }, kAttente)) << tuile;
  }
  EXPECT_TRUE(WaitUntil([&] { return lecture_->ReducedPictures() > 10; }, kAttente));
  Garde(screen_.Grab(), "viewer-playback-slow-link.png");
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));
}

// With the accelerated display the recorded pictures go, undecoded, through each tile's graph:
// the tiles' controls show them (the screen, not the ordinary pictures, which stay hidden),
// pause holds the picture, a step moves it on, and live mode takes the graphs back.
TEST_F(LectureProgramme, WithTheAcceleratedDisplayTheRecordingsPlayThroughTheTilesGraphs) {
  Installation(false, true);
  Lance({"DIRECT", "DEBUG"});
  ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";
  ASSERT_TRUE(Clic("BoutonMagneto"));
  ASSERT_TRUE(screen_.WaitForTitle("Magn\xC3\xA9to", 60000));
  ChoisitToutesLesCameras();
  ASSERT_TRUE(WaitUntil([&] { return Pixels(Image("I10"), QColor(255, 0, 0)) > 100; }, kAttente));
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));

  // The part of the screen a tile's control covers.
  auto ecranTuile = [&](int t) {
    const QRect r = Position("QSDirectXH264_" + std::to_string(t));
    return r.isEmpty() ? QImage() : screen_.Grab().copy(r);
  };
  for (int t = 1; t <= 3; ++t) {
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(ecranTuile(t)) > 12; }, kAttente)) << t;
    EXPECT_TRUE(Position("Image" + std::to_string(t)).isEmpty()) << t;
  }
  Garde(screen_.Grab(), "viewer-accelerated-playback.png");
  const std::string journal = inst_.ReadFile("Redirorurazur0.log");
  for (int t = 1; t <= 3; ++t) {
    EXPECT_NE(journal.find(plat::text::Format("DX : Activation %d ", t)), std::string::npos) << t;
    const std::string magneto = inst_.ReadFile(plat::text::Format("Magneto%d.log", t - 1));
    EXPECT_NE(magneto.find("DX : Connexion => 1"), std::string::npos) << t;
    EXPECT_NE(magneto.find("DX D\xE9" "code : 0 - "), std::string::npos) << t;
  }
  EXPECT_EQ(journal.find("ECHEC"), std::string::npos) << journal;

  // Paused, the H.264 tile (ten moving pictures a second) holds its picture; a step moves it.
  ASSERT_TRUE(Clic("BoutonPause"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  QImage tenue;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage a = ecranTuile(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        tenue = ecranTuile(1);
        return !a.isNull() && a == tenue;
      },
      kAttente));
  ASSERT_TRUE(Clic("BoutonSuivant"));
  EXPECT_TRUE(WaitUntil([&] { return ecranTuile(1) != tenue; }, kAttente));
  ASSERT_TRUE(Clic("BoutonStop"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "STOP"; }, kAttente));

  // Back to live: each playback thread gives its tile's graph back.
  ASSERT_TRUE(Clic("BoutonLive"));
  EXPECT_TRUE(screen_.WaitForTitle("Monitoring", 60000));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return inst_.ReadFile("Magneto0.log").find("DX : D\xE9" "connexion") != std::string::npos;
      },
      kAttente));
}

}  // namespace
