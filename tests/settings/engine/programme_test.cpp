// The camera engine in the running settings program: the installer clicks a camera's page in
// the tree, the preview link points the engine at that camera, and what the camera receives,
// what the preview shows and what the analysis writes are checked from outside.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/net/icmp_echo.h"
#include "platform/net/udp_socket.h"
#include "suite/traces.h"
#include "tests/peers/http_camera.h"
#include "tests/peers/rtsp_camera.h"
#include "tests/settings/engine/programme_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using programme::Attend;
using programme::JpegCarre;
using programme::Octets;
using programme::Programme;
using programme::TraverseeCarre;
using namespace std::chrono_literals;

constexpr std::int32_t kMp4 = 0, kMjpeg = 1;

int Occurrences(const std::string& texte, const std::string& motif) {
  int n = 0;
  for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

// --- Credentials in the request -----------------------------------------------------------

TEST_F(Programme, CredentialsGoEncodedIntoTheUrlAndALineEndSendsNothing) {
  peers::HttpCameraOptions o;
  o.jpegs = {JpegCarre(320, 240, 0, 0, 40)};
  peers::HttpCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
  std::snprintf(Camera(1, "CamA", 0, kMjpeg, camera.Port()).MotDePasse, 21, "p&x=1");
  std::snprintf(Camera(2, "CamB", 0, kMjpeg, camera.Port()).MotDePasse, 21, "p\r\nX-Inj: 1");
  Lance(true);

  Ouvre(1, "SENSOR");
  ASSERT_TRUE(Attend([&] { return !camera.Requests().empty(); }));
  const std::string premiere = camera.Requests()[0].raw;
  EXPECT_EQ(premiere.substr(0, premiere.find("\r\n")),
            "GET /video.cgi?user=root&pwd=p%26x%3D1 HTTP/1.1");

  // The camera whose password holds a line end is never contacted; the trace names the field.
  Ouvre(2, "SENSOR");
  ASSERT_TRUE(Attend([&] {
    return inst.ReadFile("Zorovidi.txt")
               .find(
                   "cam\xE9ra CamB : retour \xE0 la ligne dans le champ "
                   "mot de passe") != std::string::npos;
  }));
  const int connexions = camera.Connections();
  Ouvre(1, "SENSOR");  // back to the first camera: it is streamed again
  ASSERT_TRUE(Attend([&] { return camera.Connections() > connexions; }));
  for (const auto& r : camera.Requests()) {
    EXPECT_EQ(r.raw.find("X-Inj"), std::string::npos);
    EXPECT_EQ(r.target, "/video.cgi?user=root&pwd=p%26x%3D1");
  }
  for (const char* fichier : {"Zorovidi.txt", "Zorovidi.log"})
    EXPECT_EQ(inst.ReadFile(fichier).find("X-Inj"), std::string::npos) << fichier;
}

// --- RTSP over the RTSP connection ----------------------------------------------------------

// A motion-JPEG camera of an RTSP model that streams right after the reply to PLAY.
const char* const kModeleRtspMjpeg = "#MJPEG:RTSP_DIGITUS\n";

TEST_F(Programme, ReportBeforeTheFirstPictureStillShowsThePreview) {
  peers::RtspCameraOptions o;
  for (const Octets& j : TraverseeCarre(320, 240, 40, 20)) o.payloads.push_back(j);
  o.frameIntervalMs = 40;
  o.interleavedChannel = 2;  // video on 2, its reports on 3
  o.rtcpFirst = true;
  o.senderReportEveryFrames = 10;
  peers::RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({kModeleRtspMjpeg});
  Camera(1, "CamA", 0, kMjpeg, 80, camera.Port());
  Lance();
  Ouvre(1, "SETUP");
  EXPECT_TRUE(Attend([&] { return ApercuMontreLaCamera(); }));
  EXPECT_EQ(camera.Connections(), 1);
}

TEST_F(Programme, StreamWithoutPicturesIsDroppedAndReconnected) {
  peers::RtspCameraOptions o;
  o.reportsOnly = true;  // bytes keep coming, never a picture
  o.frameIntervalMs = 40;
  peers::RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({kModeleRtspMjpeg});
  Camera(1, "CamA", 0, kMjpeg, 80, camera.Port());
  Lance();
  Ouvre(1, "SETUP");
  ASSERT_TRUE(Attend([&] { return camera.FramesSent() > 0; }));
  EXPECT_TRUE(Attend([&] { return camera.Connections() >= 2; }));
}

// --- RTP over UDP ---------------------------------------------------------------------------

TEST_F(Programme, ForeignUdpSenderDoesNotKeepASilentCameraAlive) {
  peers::RtspCameraOptions o;
  o.acceptUdp = true;
  o.fault = peers::RtspCameraOptions::Fault::kStall;  // silent once PLAY is answered
  peers::RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({"#MP4:RTSP_TTLINK\n"});
  Camera(1, "CamA", 0, kMp4, 80, camera.Port());
  Lance();
  // Another host sends to the engine's RTP port all along.
  std::atomic<bool> fin{false};
  std::thread intrus([&] {
    plat::net::UdpSocket s;
    if (!s.Bind("127.0.0.2", 0)) return;
    const std::uint8_t rtp[20] = {0x80, 96, 0, 1, 0, 0,    0, 0, 0, 0,
                                  0,    1,  0, 0, 1, 0xB6, 1, 2, 3, 4};
    while (!fin) {
      s.SendTo("127.0.0.1", 55555, rtp, sizeof rtp);
      std::this_thread::sleep_for(20ms);
    }
  });
  Ouvre(1, "SETUP");
  ASSERT_TRUE(Attend([&] { return camera.CountMethod("PLAY") >= 1; }));
  // The camera's silence ends the UDP mode: the engine connects again.
  EXPECT_TRUE(Attend([&] { return camera.Connections() >= 2; }, 40000ms));
  fin = true;
  intrus.join();
}

// --- Detection of the edited camera ---------------------------------------------------------

// Two motion-JPEG cameras on one simulated camera whose square crosses the picture.
class Detection : public Programme {
 protected:
  void Cameras(int largeur, int hauteur) {
    peers::HttpCameraOptions o;
    o.jpegs = TraverseeCarre(largeur, hauteur, largeur / 8, largeur / 32);
    o.frameIntervalMs = 40;
    camera_ = std::make_unique<peers::HttpCamera>(o);
    ASSERT_TRUE(camera_->Start());
    Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
    a = &Camera(1, "CamA", 0, kMjpeg, camera_->Port());
    b = &Camera(2, "CamB", 0, kMjpeg, camera_->Port());
  }
  TParamCamera* a = nullptr;  // the first record, which the engine's slot is made from
  TParamCamera* b = nullptr;

 private:
  std::unique_ptr<peers::HttpCamera> camera_;
};

TEST_F(Detection, MotionRegionsAreTheEditedCamerasOwn) {
  Cameras(320, 240);
  // The first camera only looks at a corner where nothing moves; the edited one at all.
  a->MvtActif = 1;
  a->MvtParRegions = 1;
  a->MvtRegionActive[0] = 1;
  a->MvtNbPoints[0] = 4;
  a->MvtPoints[0][0] = {0, 0};
  a->MvtPoints[0][1] = {10, 0};
  a->MvtPoints[0][2] = {10, 10};
  a->MvtPoints[0][3] = {0, 10};
  b->MvtActif = 1;
  b->MvtParRegions = 1;
  b->MvtRegionActive[1] = 1;
  b->MvtNbPoints[1] = 4;
  b->MvtPoints[1][0] = {0, 0};
  b->MvtPoints[1][1] = {100, 0};
  b->MvtPoints[1][2] = {100, 100};
  b->MvtPoints[1][3] = {0, 100};
  Lance();
  Ouvre(2, "SENSOR");
  // The motion picture file of the edited camera is written when a blob lies in its regions.
  EXPECT_TRUE(Attend([&] { return Donnee("__CamB.bmp").size() > 54; }));
}

TEST_F(Detection, DoorsFollowTheCameraBeingEdited) {
  Cameras(320, 240);
  // The square goes from left to right. The first camera forbids it at its door 1, the
  // second at its door 2 only.
  auto porte = [](TParamCamera& c, int d, TPointImage cote) {
    c.SensInterditActif = 1;
    c.PorteActive[d] = 1;
    c.PorteNbPoints[d] = 3;
    c.PortePoints[d][0] = {50, 10};
    c.PortePoints[d][1] = {50, 90};
    c.PortePoints[d][2] = cote;
  };
  porte(*a, 0, {70, 50});
  porte(*b, 1, {70, 50});
  Lance();
  Ouvre(1, "CIRCULATION");
  ASSERT_TRUE(Attend([&] {
    return Donnee("historique.txt").find("\tSens interdit porte 1\tE\t\tC\tCamA\t") !=
           std::string::npos;
  }));
  Ouvre(2, "CIRCULATION");
  EXPECT_TRUE(Attend([&] {
    return Donnee("historique.txt").find("\tSens interdit porte 2\tE\t\tC\tCamB\t") !=
           std::string::npos;
  }));
  EXPECT_EQ(Occurrences(Donnee("historique.txt"), "porte 1\tE\t\tC\tCamB"), 0);
}

TEST_F(Detection, SmallCameraPictureIsAnalysed) {
  Cameras(160, 120);
  b->MvtActif = 1;  // global detection
  Lance();
  Ouvre(2, "SENSOR");
  EXPECT_TRUE(Attend([&] { return Donnee("__CamB.bmp").size() == 54u + 160u * 120u * 3u; }));
}

// --- Tracking -------------------------------------------------------------------------------

int Demandes(const peers::HttpCamera& camera, const std::string& motif) {
  int n = 0;
  for (const auto& r : camera.Requests()) n += r.target.find(motif) != std::string::npos;
  return n;
}

// A picture that is not the flat grey a page paints without anything to show.
bool PasGrisUni(const QImage& image) {
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0x808080) return true;
  return false;
}

// The tracking page of a pan-tilt-zoom camera whose square keeps crossing the picture: while
// the page is open the preview follows the motion (the camera is asked on its own HTTP port
// to centre on the square and to zoom in) and the page's feedback picture shows what the
// analysis sees. Deleting the camera then stops its preview: its stream is closed and not
// opened again.
TEST_F(Programme, TrackingPageFollowsTheMotionAndDeletingTheCameraStopsItsPreview) {
  peers::HttpCameraOptions o;
  o.jpegs = TraverseeCarre(320, 240, 40, 10);
  o.frameIntervalMs = 40;
  peers::HttpCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n#PTZ:PTZ_AXIS\n"});
  TParamCamera& dome = Camera(1, "Dome", 0, kMjpeg, camera.Port());
  dome.Ptz = 1;
  dome.TrackingZoom = 3;
  dome.TrackingDuree = 60;
  Lance();

  Ouvre(1, "TRACKING");
  EXPECT_TRUE(Attend([&] {
    return Demandes(camera, "/axis-cgi/com/ptz.cgi?camera=1&center=") >= 2;
  })) << camera.Requests().size()
      << " requests";
  EXPECT_GE(Demandes(camera, "/axis-cgi/com/ptz.cgi?camera=1&rzoom=1000"), 1);
  for (const auto& r : camera.Requests()) {
    const std::size_t p = r.target.find("&center=");
    if (p == std::string::npos) continue;
    // The square's centre in the analysed picture, with that picture's size.
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(r.target.c_str() + p, "&center=%d,%d&imagewidth=%d&imageheight=%d", &x,
                          &y, &w, &h),
              4)
        << r.target;
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << r.target;
  }
  EXPECT_TRUE(Attend([&] {
    const std::string png = inst.Path("pilote/feedback.png");
    return Commande("image ImageFeedback " + png).rfind("ok", 0) == 0 &&
           PasGrisUni(QImage(QString::fromStdString(png)));
  })) << "the feedback picture stays grey";

  // The camera's node, then its deletion answered Yes twice: the preview lets the camera go.
  ASSERT_EQ(Commande("noeud CAMERA 1 CAMERA"), "ok");
  ASSERT_EQ(Commande("clic MenuCameraSuppr"), "ok");
  ASSERT_TRUE(Attend([&] {
    return Donnee("cameras_v1.dat").empty() || Commande("arbre").find("Dome") == std::string::npos;
  })) << Journal("boites");
  EXPECT_TRUE(Attend([&] { return camera.OpenConnections() == 0; })) << "the stream stays open";
  const int connexions = camera.Connections();
  ASSERT_EQ(Commande("clic ButtonAlarmes"), "ok");  // a later command: the program went on
  EXPECT_EQ(camera.Connections(), connexions);
}

// --- Reachability check ---------------------------------------------------------------------

// This test's own network: a namespace of its own whose loopback takes TCP connections while
// its kernel answers ICMP echoes or drops them, as the test says.
class ReseauPropre {
 public:
  // False, with the reason, when no network namespace can be made here.
  bool Ouvre(std::string& pourquoi) {
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      pourquoi = std::string("no network namespace: ") + std::strerror(errno);
      return false;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
    const bool haut = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0 &&
                      (ifr.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    if (s >= 0) ::close(s);
    if (!haut) {
      pourquoi = "the namespace's loopback cannot be brought up";
      return false;
    }
    return true;
  }
  bool Echos(bool repondus) {
    std::ofstream f("/proc/sys/net/ipv4/icmp_echo_ignore_all");
    f << (repondus ? "0" : "1");
    f.close();
    return f.good();
  }
};

// A camera that does not answer the echo before its preview: the page says so on its preview
// picture (message 35), the messages pane names the failed connection, and the camera is
// never contacted. Once its echo is answered again, choosing it again streams it.
TEST_F(Programme, CameraWithoutEchoIsNeitherShownNorContacted) {
  ReseauPropre reseau;
  std::string pourquoi;
  if (!reseau.Ouvre(pourquoi)) GTEST_SKIP() << pourquoi;
  ASSERT_TRUE(reseau.Echos(false));
  const plat::net::EchoResult echo = plat::net::IcmpEcho("127.0.0.1", 500);
  if (echo == plat::net::EchoResult::Unavailable) GTEST_SKIP() << "no ICMP socket here";
  ASSERT_EQ(echo, plat::net::EchoResult::NoReply) << "the echo is still answered";

  peers::HttpCameraOptions o;
  o.jpegs = {JpegCarre(320, 240, 0, 0, 40)};
  o.frameIntervalMs = 40;
  peers::HttpCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Muette", 0, kMjpeg, camera.Port());
  inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                               "settings/install/langue/multilingue.xml")));
  inst.WriteFile("Zorovidi.INI", "[TcpIp]\r\nPingTimeOutMs=1000\r\n");
  Lance();

  Ouvre(1, "SETUP");
  EXPECT_TRUE(Attend([&] {
    return Commande("texte MemoMessages").find("Echec connexion Muette") != std::string::npos;
  })) << Commande("texte MemoMessages");
  // The preview: grey with the message written in white across its middle.
  EXPECT_TRUE(Attend([&] {
    const QImage image = Apercu();
    int blancs = 0, gris = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y) & 0xFFFFFF;
        blancs += p == 0xFFFFFF;
        gris += p == 0x808080;
      }
    return blancs > 20 && gris > image.width() * image.height() / 2;
  }));
  EXPECT_FALSE(ApercuMontreLaCamera());
  EXPECT_EQ(camera.Connections(), 0);

  // Answered again: the camera chosen again is contacted and shown.
  ASSERT_TRUE(reseau.Echos(true));
  ASSERT_EQ(Commande("noeud RECORDER 1 SETUP"), "ok");
  Ouvre(1, "SETUP");
  EXPECT_TRUE(Attend([&] { return camera.Connections() >= 1; }));
  EXPECT_TRUE(Attend([&] { return ApercuMontreLaCamera(); }));
}

}  // namespace
