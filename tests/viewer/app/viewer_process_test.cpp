// The built viewer as an operator starts it: an installation folder with a recorder record
// (127.0.0.1, the simulated recorder's video port), four active H.264 cameras on its channels,
// the operator's saved four-tile screen, and no user defined (anonymous connections allowed).
// The program runs on a virtual X display of its own; the test watches what the recorder
// receives and grabs the screen until every tile shows its camera's live picture.
// With KP_VIEWER_GRAB_DIR set, the last grab is kept there as viewer-live-4.png.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/format.h"
#include "recorder_peer.h"
#include "tests/support/bytes.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "tests/viewer/app/quatre_cameras.h"
#include "tests/viewer/core/sites_fixture.h"

namespace {

using testing_support::Bytes;

bool Executable(const std::string& chemin) {
  return ::access(chemin.c_str(), X_OK) == 0;
}

bool Attend(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A virtual X display on a free number, for the life of the object.
class EcranVirtuel {
 public:
  bool Demarre() {
    for (int essai = 0; essai < 20; ++essai) {
      const int n = 200 + (static_cast<int>(::getpid()) + essai * 37) % 700;
      const std::string socket = plat::text::Format("/tmp/.X11-unix/X%d", n);
      if (::access(socket.c_str(), F_OK) == 0 ||
          ::access(plat::text::Format("/tmp/.X%d-lock", n).c_str(), F_OK) == 0) {
        continue;
      }
      xvfb_.start(QString::fromLatin1(KP_XVFB),
                  {QString(":%1").arg(n), "-screen", "0", "1400x900x24", "-nolisten", "tcp"});
      if (!xvfb_.waitForStarted(5000)) return false;
      if (Attend(
              [&] {
                return ::access(socket.c_str(), F_OK) == 0 || xvfb_.state() == QProcess::NotRunning;
              },
              20000) &&
          xvfb_.state() == QProcess::Running) {
        affichage_ = plat::text::Format(":%d", n);
        return true;
      }
      xvfb_.kill();
      xvfb_.waitForFinished(5000);
    }
    return false;
  }
  ~EcranVirtuel() {
    if (xvfb_.state() != QProcess::NotRunning) {
      xvfb_.terminate();
      if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
      xvfb_.waitForFinished(5000);
    }
  }
  const std::string& Affichage() const { return affichage_; }

 private:
  QProcess xvfb_;
  std::string affichage_;
};

using quatre_cameras::CameraDemo;
using quatre_cameras::kCameras;

// Pixels of the grab within a small distance of the colour.
int PixelsProches(const QImage& image, std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int n = 0;
  for (int y = 0; y < image.height(); y += 2) {
    const QRgb* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb p = ligne[x];
      if (std::abs(qRed(p) - r) < 28 && std::abs(qGreen(p) - g) < 28 && std::abs(qBlue(p) - b) < 28)
        ++n;
    }
  }
  return n;
}

// The built viewer on the virtual screen, in live mode on the installation.
bool LanceViewer(QProcess& viewer, const std::string& ecran, const std::string& installation) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", QString::fromStdString(ecran));
  env.insert("KP9_INSTALL_DIR", QString::fromStdString(installation));
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  viewer.setProcessEnvironment(env);
  viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  viewer.start(QString::fromLatin1(KP_REDIRORURAZUR), {"DIRECT"});
  return viewer.waitForStarted(10000);
}

TEST(ViewerProgram, FourH264CamerasShowTheirLivePicturesInTheSavedFourTileScreen) {
  if (!Executable(KP_XVFB)) GTEST_SKIP() << "Xvfb not found";
  if (!Executable(KP_FFMPEG)) GTEST_SKIP() << "ffmpeg not found";
  testing_support::TempInstallation::Options options;
  options.programName = "Redirorurazur";
  testing_support::TempInstallation inst(options);

  // One short H.264 stream per camera, a plain colour each, served over and over.
  std::map<std::string, std::string> flux;
  for (const CameraDemo& c : kCameras) {
    const std::string source = plat::text::Format("color=c=0x%06X:size=320x240:rate=25", c.couleur);
    const auto octets =
        testing_support::FfmpegStream(KP_FFMPEG, inst.Dir(), std::string(c.nom) + ".h264", source,
                                      {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g",
                                       "10", "-bf", "0", "-f", "h264"});
    ASSERT_FALSE(octets.empty()) << c.nom;
    flux[c.nom] = std::string(octets.begin(), octets.end());
  }
  peers::RecorderPeer recorder;
  recorder.SetHandler("XNC", [&](peers::RecorderConnection& c, const std::string& requete) {
    const std::size_t a = requete.find(';') + 1;
    const auto it = flux.find(requete.substr(a, requete.find(';', a) - a));
    if (it == flux.end()) return;
    // At about the stream's own pace: the two seconds of pictures in 50 parts.
    const std::size_t part = it->second.size() / 50 + 1;
    while (!c.Stopping()) {
      for (std::size_t i = 0; i < it->second.size(); i += part) {
        if (!c.Send(it->second.substr(i, part))) return;
        c.Pause(40);
        if (c.Stopping()) return;
      }
    }
  });

  // The installation: recorder record, cameras, the stored choices, the saved screen.
  quatre_cameras::EcritInstallation(inst, recorder.Port());

  EcranVirtuel affichage;
  ASSERT_TRUE(affichage.Demarre());
  QProcess viewer;
  ASSERT_TRUE(LanceViewer(viewer, affichage.Affichage(), inst.Dir()));

  // The live requests of the four tiles (the start of a sanitizer build on a busy machine is
  // slow).
  for (const CameraDemo& c : kCameras) {
    const std::string r = plat::text::Format("XNC;%s;", c.nom);
    EXPECT_TRUE(recorder.WaitForRequest([&](const std::string& q) { return q == r; },
                                        4 * testing_support::kLongWaitMs))
        << r;
  }
  // The screen, until each camera's colour covers a good part of a tile.
  const std::string grab = inst.Path("grab.png");
  QImage image;
  auto toutesVisibles = [&] {
    ::unlink(grab.c_str());
    QProcess outil;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("DISPLAY", QString::fromStdString(affichage.Affichage()));
    outil.setProcessEnvironment(e);
    outil.start(QString::fromLatin1(KP_SCREEN_GRAB), {QString::fromStdString(grab)});
    if (!outil.waitForFinished(20000) || outil.exitCode() != 0) return false;
    if (!image.load(QString::fromStdString(grab))) return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    for (const CameraDemo& c : kCameras)
      if (PixelsProches(image, c.couleur) < 8000) return false;
    return true;
  };
  const bool visibles = Attend(toutesVisibles, 60000);
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR");
      dossier != nullptr && !image.isNull())
    image.save(QString::fromLocal8Bit(dossier) + "/viewer-live-4.png");
  EXPECT_TRUE(visibles);
  for (const CameraDemo& c : kCameras) {
    EXPECT_GE(PixelsProches(image, c.couleur), 8000) << c.nom;
  }
  EXPECT_EQ(viewer.state(), QProcess::Running);

  viewer.terminate();
  if (!viewer.waitForFinished(10000)) viewer.kill();
  viewer.waitForFinished(10000);
}

// The voluntary context switches (wake-ups) of each thread of a process of that name.
std::map<int, long long> ReveilsDesFils(qint64 pid, const std::string& nom) {
  std::map<int, long long> reveils;
  const std::string dossier = plat::text::Format("/proc/%lld/task", static_cast<long long>(pid));
  std::error_code erreur;
  for (const auto& tache : std::filesystem::directory_iterator(dossier, erreur)) {
    std::string comm;
    std::getline(std::ifstream(tache.path() / "comm"), comm);
    if (comm != nom) continue;
    std::ifstream statut(tache.path() / "status");
    for (std::string ligne; std::getline(statut, ligne);) {
      if (ligne.rfind("voluntary_ctxt_switches:", 0) == 0)
        reveils[std::atoi(tache.path().filename().c_str())] = std::atoll(ligne.c_str() + 24);
    }
  }
  return reveils;
}

// The four live tiles of the saved screen, with their recorder not there (its port closed):
// the tiles wait for their cameras and the viewer costs (almost) nothing meanwhile. The tile
// display threads wake for what changes in their channel, not ten times a second to look at
// their icons again; the two players of the comparison window, whose channels are not lent,
// sleep too, and the processor meter, which nobody reads while no byte arrives, keeps its
// slow pace. The installation has a measuring point, so the tiles' measure playback threads
// run too: with no tile playing they wait for their channel's playback to start.
// A TCP port of 127.0.0.1 that nobody listens on.
int PortFerme() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

TEST(ViewerProgram, LiveTilesWaitingForAnAbsentRecorderLeaveTheirDisplayThreadsAsleep) {
  if (!Executable(KP_XVFB)) GTEST_SKIP() << "Xvfb not found";
  testing_support::TempInstallation::Options options;
  options.programName = "Redirorurazur";
  testing_support::TempInstallation inst(options);
  // A port of 127.0.0.1 nobody listens on: the recorder is not there.
  const int port = PortFerme();
  ASSERT_GT(port, 0);
  quatre_cameras::EcritInstallation(inst, port);
  // One measuring-point record (5,072 bytes): the measure overlay family is in use.
  inst.WriteFile("DONNEES/mesures_v1.dat", std::string(5072, '\0'));

  EcranVirtuel affichage;
  ASSERT_TRUE(affichage.Demarre());
  QProcess viewer;
  ASSERT_TRUE(LanceViewer(viewer, affichage.Affichage(), inst.Dir()));

  // The 16 display threads running (past their start-up pause), the tiles asking for their
  // cameras in vain.
  std::map<int, long long> avant;
  ASSERT_TRUE(Attend(
      [&] {
        avant = ReveilsDesFils(viewer.processId(), "Th_VisuAff");
        if (avant.size() < 16) return false;
        for (const auto& [fil, n] : avant)
          if (n < 2) return false;
        return true;
      },
      60000));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  avant = ReveilsDesFils(viewer.processId(), "Th_VisuAff");
  const std::map<int, long long> comparaisonAvant = ReveilsDesFils(viewer.processId(), "Th_Comparer");
  const std::map<int, long long> compteurAvant = ReveilsDesFils(viewer.processId(), "Th_Cpu_Visu");
  const std::map<int, long long> mesuresAvant =
      ReveilsDesFils(viewer.processId(), "ThMagnetoMesure");
  const auto debut = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const std::map<int, long long> apres = ReveilsDesFils(viewer.processId(), "Th_VisuAff");
  const std::map<int, long long> comparaisonApres = ReveilsDesFils(viewer.processId(), "Th_Comparer");
  const std::map<int, long long> compteurApres = ReveilsDesFils(viewer.processId(), "Th_Cpu_Visu");
  const std::map<int, long long> mesuresApres =
      ReveilsDesFils(viewer.processId(), "ThMagnetoMesure");
  const double secondes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  ASSERT_EQ(apres.size(), avant.size());
  for (const auto& [fil, n] : apres) {
    ASSERT_EQ(avant.count(fil), 1u) << fil;
    // Waiting on their channel: a few wake-ups for the channel's changes (the connection
    // attempts), not the ten a second of a look at the icons' period.
    EXPECT_LT(static_cast<double>(n - avant.at(fil)) / secondes, 2.0) << "thread " << fil;
  }
  // The comparison's players wait for their channel to be lent, not twenty times a second.
  ASSERT_EQ(comparaisonApres.size(), 2u);
  for (const auto& [fil, n] : comparaisonApres) {
    ASSERT_EQ(comparaisonAvant.count(fil), 1u) << fil;
    // (Each change of the channel, a connection attempt, wakes them twice: the look, then
    // the short pause before the next one.)
    EXPECT_LT(static_cast<double>(n - comparaisonAvant.at(fil)) / secondes, 5.0)
        << "comparison player " << fil;
  }
  // The CPU meter at rest: one measure a second, not ten.
  ASSERT_EQ(compteurApres.size(), 1u);
  ASSERT_EQ(compteurAvant.size(), 1u);
  EXPECT_LT(static_cast<double>(compteurApres.begin()->second - compteurAvant.begin()->second) /
                secondes,
            5.0);
  // The measure playback threads wait for their tile to play, not a thousand times a second.
  ASSERT_EQ(mesuresApres.size(), 16u);
  for (const auto& [fil, n] : mesuresApres) {
    ASSERT_EQ(mesuresAvant.count(fil), 1u) << fil;
    EXPECT_LT(static_cast<double>(n - mesuresAvant.at(fil)) / secondes, 5.0)
        << "measure playback thread " << fil;
  }
  EXPECT_EQ(viewer.state(), QProcess::Running);

  viewer.terminate();
  if (!viewer.waitForFinished(10000)) viewer.kill();
  viewer.waitForFinished(10000);
}

}  // namespace
