// The built viewer's live display as the operator sees it: four H.264 cameras at 25 pictures
// a second on the saved four-tile screen, the "Affichage" button's picture rates in the
// bottom list, refreshed by the display timer, the fault picture the clock timer paints in
// the tile of a camera that stops sending, and the restarts of every channel that a camera
// whose stream turns undecodable asks for. The program runs offscreen with the test driver
// preloaded (tests/support/pilote), which clicks and reads its widgets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/format.h"
#include "recorder_peer.h"
#include "tests/support/bytes.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/h264_fixtures.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/app/quatre_cameras.h"
#include "tests/viewer/core/sites_fixture.h"

namespace {

using testing_support::Bytes;

using quatre_cameras::CameraDemo;
using quatre_cameras::kCameras;

// The live requests the recorder had for a camera.
int Demandes(const peers::RecorderPeer& recorder, const std::string& nom) {
  int n = 0;
  for (const std::string& q : recorder.Requests()) n += q == "XNC;" + nom + ";" ? 1 : 0;
  return n;
}

class AffichageDirect : public ::testing::Test {
 protected:
  void TearDown() override {
    if (viewer_.state() != QProcess::NotRunning) {
      viewer_.terminate();
      if (!viewer_.waitForFinished(10000)) viewer_.kill();
      viewer_.waitForFinished(10000);
    }
  }

  // One command to the driver and its reply ("" when none came).
  std::string Commande(const std::string& texte) {
    const int n = ++numero_;
    const std::string base = pilote_ + "/commande-" + std::to_string(n);
    testing_support::WriteAll(base + ".tmp", texte);
    std::filesystem::rename(base + ".tmp", base);
    const std::string reponse = pilote_ + "/reponse-" + std::to_string(n);
    if (!testing_support::WaitUntil([&] { return std::filesystem::exists(reponse); }))
      return {};
    return testing_support::ReadAll(reponse);
  }

  // The picture of a visible widget, through the driver.
  QImage Widget(const std::string& nom) {
    const std::string png = pilote_ + "/" + nom + std::to_string(numero_ + 1) + ".png";
    if (Commande("image " + nom + " " + png).rfind("ok", 0) != 0) return {};
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  }

  // The four cameras' streams (320 x 240 H.264, two seconds, of one colour each, or of
  // the ffmpeg source `sources` gives for a camera); false without ffmpeg.
  bool EncodeFlux(const std::map<std::string, std::string>& sources = {}) {
    if (::access(KP_FFMPEG, X_OK) != 0) return false;
    for (const CameraDemo& c : kCameras) {
      const auto source = sources.find(c.nom);
      const auto octets = testing_support::FfmpegStream(
          KP_FFMPEG, inst_.Dir(), std::string(c.nom) + ".h264",
          source != sources.end()
              ? source->second
              : plat::text::Format("color=c=0x%06X:size=320x240:rate=25", c.couleur),
          {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f",
           "h264"});
      if (octets.empty()) return false;
      flux_[c.nom] = std::string(octets.begin(), octets.end());
    }
    return true;
  }

  // The recorder and cameras records, the saved four-tile screen, then the built viewer with
  // the test driver; returns once it asked for every camera's live stream.
  void Demarre(peers::RecorderPeer& recorder, const QStringList& arguments) {
    quatre_cameras::EcritInstallation(inst_, recorder.Port());

    pilote_ = inst_.Path("pilote");
    std::filesystem::create_directories(pilote_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst_.Dir()));
    env.insert("LD_PRELOAD", KP_PILOTE_LIBRARY);
    env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote_));
    env.insert("KP_PILOTE_PROGRAMME", "Redirorurazur");
    // The sanitizer runtime would refuse a preloaded library ahead of it.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0");
    viewer_.setProcessEnvironment(env);
    viewer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program's logs are written in its working folder.
    viewer_.setWorkingDirectory(QString::fromStdString(inst_.Dir()));
    viewer_.start(QString::fromLatin1(KP_REDIRORURAZUR), arguments);
    ASSERT_TRUE(viewer_.waitForStarted(10000));
    for (const CameraDemo& c : kCameras) {
      const std::string r = plat::text::Format("XNC;%s;", c.nom);
      ASSERT_TRUE(recorder.WaitForRequest([&](const std::string& q) { return q == r; }, 60000))
          << r;
    }
  }

  // Serves the camera a live request names: its stream in fifty parts, one every 40 ms, over
  // and over. Before each part `autre` may give bytes to send in its place (none: nothing).
  void ServeCamera(peers::RecorderConnection& c, const std::string& requete,
                   const std::function<std::optional<std::string>(const std::string&)>& autre) {
    const std::size_t a = requete.find(';') + 1;
    const std::string nom = requete.substr(a, requete.find(';', a) - a);
    const auto it = flux_.find(nom);
    if (it == flux_.end()) return;
    const std::size_t part = it->second.size() / 50 + 1;
    while (!c.Stopping()) {
      for (std::size_t i = 0; i < it->second.size() && !c.Stopping(); i += part) {
        const std::optional<std::string> remplacement = autre(nom);
        const std::string octets = remplacement ? *remplacement : it->second.substr(i, part);
        if (!octets.empty() && !c.Send(octets)) return;
        c.Pause(40);
      }
    }
  }

  // The recorder serves the cameras; once `quaiCasse` is set, Quai's stream is undecodable:
  // predicted pictures (the decoder gives up on them and waits for a key picture), then a key
  // picture followed by more of them, over and over.
  void ServeQuaiCassable(peers::RecorderPeer& recorder, std::atomic<bool>& quaiCasse) {
    recorder.SetHandler("XNC", [&](peers::RecorderConnection& c, const std::string& requete) {
      int n = 0;
      ServeCamera(c, requete, [&](const std::string& nom) -> std::optional<std::string> {
        if (nom == "Quai" && quaiCasse) return testing_support::TrancheSansParametres(++n % 30 == 15);
        return std::nullopt;
      });
    });
  }

  std::map<std::string, std::string> flux_;
  testing_support::TempInstallation inst_{[] {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }()};
  std::string pilote_;
  int numero_ = 0;
  QProcess viewer_;
};

// Red pixels of the fault text and the white behind it.
bool MontreDefautCamera(const QImage& image) {
  int rouges = 0, blancs = 0;
  for (int y = 0; y < std::min(image.height(), 40); ++y)
    for (int x = 0; x < std::min(image.width(), 160); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++rouges;
      if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++blancs;
    }
  return rouges > 20 && blancs > 100;
}

TEST_F(AffichageDirect, DisplayRatesOfEveryTileAndTheFaultPictureOfASilentCamera) {
  if (!EncodeFlux()) GTEST_SKIP() << "ffmpeg not found";
  // "Quai" goes silent on request: the connection stays, nothing more comes.
  std::atomic<bool> quaiMuet{false};
  peers::RecorderPeer recorder;
  recorder.SetHandler("XNC", [&](peers::RecorderConnection& c, const std::string& requete) {
    ServeCamera(c, requete, [&](const std::string& nom) -> std::optional<std::string> {
      if (nom == "Quai" && quaiMuet) return std::string();
      return std::nullopt;
    });
  });
  Demarre(recorder, {"DIRECT"});
  if (HasFatalFailure()) return;

  // "Affichage": the list shows each camera's rate since the press, refreshed once a second
  // by the display timer, and their total.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Commande("clic BoutonAffichage") == "ok"; }));
  std::map<std::string, int> cadences;
  int total = -1;
  auto lit = [&] {
    const std::string lignes = Commande("lignes ListeEtats");
    cadences.clear();
    total = -1;
    std::istringstream in(lignes);
    std::string l;
    std::smatch m;
    while (std::getline(in, l)) {
      if (std::regex_match(l, m, std::regex("TOTAL : (\\d+) img/s"))) total = std::stoi(m[1]);
      else if (std::regex_match(l, m, std::regex("(\\w+) : (\\d+) img/s")))
        cadences[m[1]] = std::stoi(m[2]);
    }
    if (cadences.size() != 4 || total < 0) return false;
    for (const auto& [nom, n] : cadences)
      if (n <= 0) return false;
    return true;
  };
  EXPECT_TRUE(testing_support::WaitUntil(lit, std::chrono::seconds(60)))
      << Commande("lignes ListeEtats");
  int somme = 0;
  for (const CameraDemo& c : kCameras) {
    EXPECT_EQ(cadences.count(c.nom), 1u) << c.nom;
    somme += cadences[c.nom];
  }
  EXPECT_EQ(total, somme);

  // "Quai" stops sending: once its channel notices the silence the clock timer paints the
  // fault text over its tile (the installation has no fault pictures), and keeps it there.
  EXPECT_FALSE(MontreDefautCamera(Widget("Image3")));
  quaiMuet = true;
  EXPECT_TRUE(testing_support::WaitUntil([&] { return MontreDefautCamera(Widget("Image3")); },
                                         std::chrono::seconds(90)));
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR"); dossier != nullptr) {
    Commande(std::string("image Image3 ") + dossier + "/viewer-tile-fault.png");
    Commande(std::string("image GroupeAlarmes ") + dossier + "/viewer-display-rates.png");
  }
  EXPECT_FALSE(MontreDefautCamera(Widget("Image1")));
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// Pictures each tile painted, from the last count the display timer wrote to the general log
// (DEBUG): "Images affichees (ms T ) : p1 p2 ... / d1 d2 ...".
std::vector<long long> ImagesPeintes(const std::string& journal) {
  const std::string texte = testing_support::ReadAll(journal);
  const std::string cle = "Images affichees (ms ";
  const std::size_t p = texte.rfind(cle);
  std::vector<long long> peintes;
  if (p == std::string::npos) return peintes;
  std::istringstream in(texte.substr(p + cle.size(), texte.find('\n', p) - p - cle.size()));
  std::string mot;
  in >> mot >> mot;  // the clock with its ")", then ":"
  while (in >> mot && mot != "/") peintes.push_back(std::atoll(mot.c_str()));
  return peintes;
}

// A camera whose stream turns undecodable: the decoding thread asks for a restart, the display
// timer drops every live channel and connects them again; once the camera sends good pictures,
// its tile shows them again.
TEST_F(AffichageDirect, DecoderRestartReconnectsEveryLiveTileAndTheCameraShowsAgain) {
  if (!EncodeFlux()) GTEST_SKIP() << "ffmpeg not found";
  std::atomic<bool> quaiCasse{false};
  peers::RecorderPeer recorder;
  ServeQuaiCassable(recorder, quaiCasse);
  Demarre(recorder, {"DIRECT", "DEBUG"});
  if (HasFatalFailure()) return;
  const std::string journal = inst_.Path("Redirorurazur0.log");
  auto peintes = [&](int tuile) {
    const auto n = ImagesPeintes(journal);
    return tuile < static_cast<int>(n.size()) ? n[static_cast<std::size_t>(tuile)] : -1;
  };
  ASSERT_TRUE(testing_support::WaitUntil([&] { return peintes(2) > 5 && peintes(0) > 5; },
                                         std::chrono::seconds(60)))
      << testing_support::ReadAll(journal);
  const int entree = Demandes(recorder, "Entree");

  quaiCasse = true;
  // Every live channel drops and connects again: the healthy camera is asked for once more.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return Demandes(recorder, "Entree") > entree; },
                                         std::chrono::seconds(90)))
      << testing_support::ReadAll(inst_.Path("DecodeClient2.log"));
  EXPECT_NE(testing_support::ReadAll(inst_.Path("DecodeClient2.log")).find("->R\xE9initialisation"),
            std::string::npos);

  quaiCasse = false;
  const long long avant = peintes(2);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return peintes(2) > avant + 10; },
                                         std::chrono::seconds(90)));
  const QImage tuile = Widget("Image3");
  ASSERT_FALSE(tuile.isNull());
  const QColor centre = tuile.pixelColor(tuile.width() / 2, tuile.height() / 2);
  EXPECT_NEAR(centre.green(), 0xB0, 40) << centre.name().toStdString();
  EXPECT_LT(centre.red(), 0x70) << centre.name().toStdString();
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// A camera that stays broken keeps asking for restarts, and every restart drops and connects
// again every live channel; between two restarts the healthy tiles show their live pictures
// again. Entree's stream changes colour every second: its tile, looked at between the
// restarts, shows both colours.
TEST_F(AffichageDirect, HealthyTilesKeepShowingTheirPicturesWhileABrokenCameraRestartsThem) {
  constexpr std::uint32_t kAutreCouleur = 0x20C0C0;
  const std::uint32_t couleur = kCameras[0].couleur;
  if (!EncodeFlux({{"Entree",
                    plat::text::Format("color=c=0x%06X:size=320x240:rate=25:duration=1[a];"
                                       "color=c=0x%06X:size=320x240:rate=25:duration=1[b];"
                                       "[a][b]concat=n=2",
                                       couleur, kAutreCouleur)}}))
    GTEST_SKIP() << "ffmpeg not found";
  std::atomic<bool> quaiCasse{false};
  peers::RecorderPeer recorder;
  ServeQuaiCassable(recorder, quaiCasse);
  Demarre(recorder, {"DIRECT", "DEBUG"});
  if (HasFatalFailure()) return;
  auto proche = [](const QColor& c, std::uint32_t rgb) {
    return std::abs(c.red() - static_cast<int>((rgb >> 16) & 0xFF)) < 40 &&
           std::abs(c.green() - static_cast<int>((rgb >> 8) & 0xFF)) < 40 &&
           std::abs(c.blue() - static_cast<int>(rgb & 0xFF)) < 40;
  };
  // The colours Entree's tile showed since the last call.
  bool vuPremiere = false, vuAutre = false;
  auto regarde = [&] {
    const QImage tuile = Widget("Image1");
    if (tuile.isNull()) return false;
    const QColor centre = tuile.pixelColor(tuile.width() / 2, tuile.height() / 2);
    vuPremiere = vuPremiere || proche(centre, couleur);
    vuAutre = vuAutre || proche(centre, kAutreCouleur);
    return vuPremiere && vuAutre;
  };
  ASSERT_TRUE(testing_support::WaitUntil(regarde)) << "Entree's tile never showed its stream";

  quaiCasse = true;
  // A restart: every live channel dropped and connected again.
  const int entree = Demandes(recorder, "Entree");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Demandes(recorder, "Entree") > entree; },
                                         std::chrono::seconds(90)))
      << testing_support::ReadAll(inst_.Path("DecodeClient2.log"));
  vuPremiere = vuAutre = false;
  const int avant = Demandes(recorder, "Entree");
  EXPECT_TRUE(testing_support::WaitUntil(regarde, std::chrono::seconds(60)))
      << "Entree's tile stood still (first colour " << vuPremiere << ", second " << vuAutre
      << ")\n"
      << testing_support::ReadAll(inst_.Path("Redirorurazur0.log"));
  EXPECT_EQ(Demandes(recorder, "Entree"), avant) << "shown after a later restart only";
  // The broken camera restarts every channel again: the pictures were shown between two
  // restarts.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return Demandes(recorder, "Entree") > avant; },
                                         std::chrono::seconds(90)));
  EXPECT_NE(testing_support::ReadAll(inst_.Path("DecodeClient2.log")).find("->R\xE9initialisation"),
            std::string::npos);
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

}  // namespace
