// The camera engine in the running settings program: the installer clicks a camera's page in
// the tree, the preview link points the engine at that camera, and what the camera receives,
// what the preview shows and what the analysis writes are checked from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/net/udp_socket.h"
#include "settings/common/traces.h"
#include "tests/peers/http_camera.h"
#include "tests/peers/rtsp_camera.h"
#include "tests/settings/engine/programme_fixture.h"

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

}  // namespace
