// Auto-tracking: the choice of the blob nearest the centre, the requests posted on the
// acquisition object (centring on the blob with the picture size, zoom in while below the
// tracking zoom), the step out after the quiet period (zoom-out requests, then the second
// preset), a step that does nothing while tracking is off or the camera has no pan-tilt-zoom
// family, and the requests as a simulated camera on 127.0.0.1 receives them from the sender.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "suite/folders.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/ptz_commands.h"
#include "settings/engine/ptz_requests.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "settings/engine/tracking.h"
#include "tests/peers/http_camera.h"
#include "tests/support/installation.h"

namespace {

using namespace std::chrono_literals;
using peers::HttpCamera;
using peers::HttpCameraOptions;

std::atomic<std::int32_t> Horloge{1000};
std::int32_t HorlogeTest() {
  return Horloge.load();
}

struct Suppression {
  void operator()(TH_RecupVideo* o) const { delete o; }
};
using Objet = std::unique_ptr<TH_RecupVideo, Suppression>;

TBlobs Blobs(std::vector<std::pair<int, int>> points) {
  TBlobs b;
  b.Nombre = static_cast<std::int32_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    b.X[i] = points[i].first;
    b.Y[i] = points[i].second;
  }
  return b;
}
const TBlobs kAucun;

// What is pending on the object, as the sender would take it.
struct Demandes {
  bool cible, zoomPlus, zoomMoins, preset;
};
Demandes Pendantes(const TH_RecupVideo& o) {
  return {o.DemandeCible != 0, o.DemandeZoomPlus != 0, o.DemandeZoomMoins != 0,
          o.DemandePreset != 0};
}
bool Aucune(const TH_RecupVideo& o) {
  const Demandes d = Pendantes(o);
  return !d.cible && !d.zoomPlus && !d.zoomMoins && !d.preset;
}
// The sender's side: takes every pending request.
void Prend(TH_RecupVideo& o) {
  o.DemandeCible = 0;
  o.DemandeZoomPlus = 0;
  o.DemandeZoomMoins = 0;
  o.DemandePreset = 0;
}

TEST(BlobLePlusCentral, NearestToTheCentreFirstOfEqualsAndBlobZeroByDefault) {
  struct Cas {
    std::vector<std::pair<int, int>> points;
    int hauteur, largeur, attendu;
  };
  // Picture 100 high, 200 wide: centre (100, 50), corner distance 100^2 + 50^2.
  const std::vector<Cas> cas = {
      {{{10, 10}, {90, 45}, {150, 80}}, 100, 200, 1},
      {{{90, 50}, {110, 50}, {100, 40}}, 100, 200, 0},  // three at distance 10: the first
      {{{150, 80}, {100, 60}, {100, 40}}, 100, 200, 1},
      {{{0, 0}, {200, 100}}, 100, 200, 0},       // both exactly at the corner distance
      {{{500, 500}, {-400, 300}}, 100, 200, 0},  // none nearer than the corner
      {{{0, 0}, {-3000000, 2000000}, {101, 51}}, 100, 200, 2},  // no overflow far away
      {{{3, 2}, {2, 2}}, 5, 5, 1},                              // centre (2, 2) by integer division
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(BlobLePlusCentral(Blobs(c.points), c.hauteur, c.largeur), c.attendu)
        << "first point " << c.points[0].first << "," << c.points[0].second;
  }
  TBlobs trop = Blobs({{0, 0}});
  trop.Nombre = 50;  // a count beyond the list is bounded by it
  trop.X[9] = 100;
  trop.Y[9] = 50;
  EXPECT_EQ(BlobLePlusCentral(trop, 100, 200), 9);
}

class Tracking : public ::testing::Test {
 protected:
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    ancienDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
    ancienneHorloge_ = SecondesAnalyse.exchange(&HorlogeTest);
    Horloge = 1000;
  }
  void TearDown() override {
    SecondesAnalyse = ancienneHorloge_;
    ProtocolesAcquisition = TProtocolesAcquisition();
    EtapesAnalyse.EtapeTracking = nullptr;
    AttenteVerrouDonnees = 60000;
    Dossiers.RepDevices = ancienDevices_;
  }

  // An acquisition object (never started) of a model with these driver lines, tracking on.
  Objet Cree(const std::string& lignes, int port = 80, int zoom = 3, int duree = 10) {
    inst.WriteFile("DEVICES/modeles.lst", "Camera;camera.drv\n");
    inst.WriteFile("DEVICES/camera.drv", lignes);
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "Hall");
    std::strcpy(p.AdresseIp, "127.0.0.1");
    std::strcpy(p.Login, "root");
    std::strcpy(p.MotDePasse, "S3cr3t");
    p.Voie = 2;
    p.Compression = kCompressionH264;
    p.ModeReglage = 1;
    p.PortHttp = port;
    p.Tracking = 1;
    p.ZoomTracking = zoom;
    p.DureeTracking = duree;
    return Objet(plat::NewThread<TH_RecupVideo>(true, 1, p));
  }

  testing_support::TempInstallation inst;

 private:
  std::string ancienDevices_;
  HorlogeSecondes ancienneHorloge_ = nullptr;
};

TEST_F(Tracking, ABlobPostsACentringOnItWithThePictureSizeAndAZoomIn) {
  Objet o = Cree("#PTZ:PTZ_AXIS\n");
  ASSERT_EQ(o->FamillePtz, kPtzAxis);
  ASSERT_EQ(o->ZoomTracking, 3);
  EtapeTracking(*o, Blobs({{10, 10}, {170, 130}, {300, 20}}), 288, 352);
  EXPECT_EQ(o->DemandeCible, 1);
  EXPECT_EQ(o->CibleX, 170);
  EXPECT_EQ(o->CibleY, 130);
  EXPECT_EQ(o->CibleHauteur, 288);
  EXPECT_EQ(o->CibleLargeur, 352);
  EXPECT_EQ(o->DemandeZoomPlus, 1);
  EXPECT_EQ(o->NiveauZoom, 2);
  EXPECT_EQ(o->DemandeZoomMoins, 0);
  EXPECT_EQ(o->DemandePreset, 0);
  EXPECT_EQ(o->TrackingEnCours, 1);
  EXPECT_EQ(o->DebutTracking, 1000);
  EXPECT_EQ(o->PauseTracking, 1);  // the analysis waits for the camera to move
  EXPECT_EQ(o->DebutPause, 1000);
}

// Tracking zoom 3, quiet period 10 s: zoom in at the first two passes with motion (counter
// 0, 2, 4), then four zoom-outs one per quiet pass after the period, then the second preset.
TEST_F(Tracking, ZoomsInWhileBelowTheTrackingZoomThenStepsOutAndGoesToThePreset) {
  Objet o = Cree("#PTZ:PTZ_AXIS\n", 80, 3, 10);
  const std::vector<bool> zoomsPlus = {true, true, false, false};
  for (bool zoom : zoomsPlus) {
    EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);
    EXPECT_EQ(o->DemandeCible, 1);
    EXPECT_EQ(o->DemandeZoomPlus != 0, zoom) << "counter " << o->NiveauZoom;
    Prend(*o);
    ++Horloge;
  }
  EXPECT_EQ(o->NiveauZoom, 4);
  const std::int32_t dernier = Horloge - 1;
  EXPECT_EQ(o->DebutTracking, dernier);

  // The quiet period: nothing up to exactly 10 s after the last move.
  for (Horloge = dernier; Horloge <= dernier + 10; ++Horloge) {
    EtapeTracking(*o, kAucun, 120, 160);
    EXPECT_TRUE(Aucune(*o)) << "at +" << Horloge - dernier;
  }
  Horloge = dernier + 11;
  for (int niveau = 3; niveau >= 0; --niveau) {
    EtapeTracking(*o, kAucun, 120, 160);
    const Demandes d = Pendantes(*o);
    EXPECT_TRUE(d.zoomMoins && !d.cible && !d.zoomPlus && !d.preset);
    EXPECT_EQ(o->NiveauZoom, niveau);
    EXPECT_EQ(o->TrackingEnCours, 1);
    Prend(*o);
  }
  o->DelaiRetourPreset = 7;  // whatever was left: the return asks for no timed return
  EtapeTracking(*o, kAucun, 120, 160);
  const Demandes d = Pendantes(*o);
  EXPECT_TRUE(d.preset && !d.cible && !d.zoomPlus && !d.zoomMoins);
  EXPECT_EQ(o->IndicePreset, 1);
  EXPECT_EQ(o->DelaiRetourPreset, 0);
  EXPECT_EQ(o->TrackingEnCours, 0);
  EXPECT_EQ(o->NiveauZoom, 0);
  Prend(*o);
  Horloge += 100;
  EtapeTracking(*o, kAucun, 120, 160);  // idle again
  EXPECT_TRUE(Aucune(*o));
}

TEST_F(Tracking, WithoutTrackingZoomTheCameraGoesStraightBackToThePreset) {
  Objet o = Cree("#PTZ:PTZ_AXIS\n", 80, 0, 5);
  EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);
  EXPECT_EQ(o->DemandeCible, 1);
  EXPECT_EQ(o->DemandeZoomPlus, 0);
  EXPECT_EQ(o->NiveauZoom, 0);
  Prend(*o);
  Horloge = 1006;
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_EQ(o->DemandePreset, 1);
  EXPECT_EQ(o->DemandeZoomMoins, 0);
  EXPECT_EQ(o->IndicePreset, 1);
  EXPECT_EQ(o->TrackingEnCours, 0);
}

TEST_F(Tracking, ABlobWhileSteppingOutFollowsAgainAndRenewsTheQuietPeriod) {
  Objet o = Cree("#PTZ:PTZ_AXIS\n", 80, 3, 10);
  EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);  // counter 2
  Prend(*o);
  Horloge = 1011;
  EtapeTracking(*o, kAucun, 120, 160);  // one step out: counter 1
  EXPECT_EQ(o->DemandeZoomMoins, 1);
  Prend(*o);
  Horloge = 1012;
  EtapeTracking(*o, Blobs({{20, 30}}), 120, 160);
  EXPECT_EQ(o->DemandeCible, 1);
  EXPECT_EQ(o->DemandeZoomPlus, 1);  // 1 < 3
  EXPECT_EQ(o->NiveauZoom, 3);
  EXPECT_EQ(o->DebutTracking, 1012);
  Prend(*o);
  Horloge = 1022;
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_TRUE(Aucune(*o));  // the period runs from the new move
  Horloge = 1023;
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_EQ(o->DemandeZoomMoins, 1);
}

TEST_F(Tracking, AClockSetBackRestartsTheQuietPeriod) {
  Objet o = Cree("#PTZ:PTZ_AXIS\n", 80, 0, 10);
  EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);
  Prend(*o);
  Horloge = 500;  // an hour change or a clock correction
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_TRUE(Aucune(*o));
  EXPECT_EQ(o->DebutTracking, 500);
  Horloge = 511;
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_EQ(o->DemandePreset, 1);
}

TEST_F(Tracking, NothingWhileTrackingIsOffOrTheCameraHasNoPanTiltZoom) {
  struct Cas {
    const char* nom;
    std::string lignes;
    bool tracking;
  };
  const std::vector<Cas> cas = {
      {"tracking off", "#PTZ:PTZ_AXIS\n", false},
      {"no family", "#H264:CGI\n", true},
  };
  for (const Cas& c : cas) {
    Objet o = Cree(c.lignes, 80, 3, 0);
    o->Tracking = c.tracking ? 1 : 0;
    EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);
    EXPECT_TRUE(Aucune(*o)) << c.nom;
    EXPECT_EQ(o->PauseTracking, 0) << c.nom;  // the analysis is not paused for nothing
    EXPECT_EQ(o->TrackingEnCours, 0) << c.nom;
    EXPECT_EQ(o->NiveauZoom, 0) << c.nom;

    // Following, then tracking switched off or the model changed: no step out either.
    o->TrackingEnCours = 1;
    o->NiveauZoom = 2;
    Horloge += 100;
    EtapeTracking(*o, kAucun, 120, 160);
    EXPECT_TRUE(Aucune(*o)) << c.nom;
    EXPECT_EQ(o->NiveauZoom, 2) << c.nom;
  }
  Objet o = Cree("#PTZ:PTZ_AXIS\n", 80, 3, 0);
  o->FamillePtz = kPtzIvs + 1;  // a code beyond the last family builds nothing either
  EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);
  EXPECT_TRUE(Aucune(*o));
}

TEST_F(Tracking, ABusyCameraLockPostsNothingButKeepsTheHints) {
  Objet o = Cree("#PTZ:PTZ_AXIS\n", 80, 3, 0);
  AttenteVerrouDonnees = 20;
  std::atomic<bool> tenu{false}, fin{false};
  std::thread autre([&] {
    if (VerrouDonnees() != 0) return;
    tenu = true;
    while (!fin) std::this_thread::sleep_for(1ms);
    LibereDonnees();
  });
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return tenu.load(); }));
  EtapeTracking(*o, Blobs({{50, 40}}), 120, 160);
  EXPECT_TRUE(Aucune(*o));
  EXPECT_EQ(o->NiveauZoom, 0);
  EXPECT_EQ(o->TrackingEnCours, 1);
  EXPECT_EQ(o->PauseTracking, 1);
  Horloge = 1005;
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_TRUE(Aucune(*o));
  EXPECT_EQ(o->TrackingEnCours, 1);
  fin = true;
  autre.join();
  EtapeTracking(*o, kAucun, 120, 160);
  EXPECT_EQ(o->DemandePreset, 1);
}

TEST_F(Tracking, InstalledAsTheAnalysisStep) {
  EtapesAnalyse.EtapeTracking = nullptr;
  InstalleTracking();
  EXPECT_NE(EtapesAnalyse.EtapeTracking, nullptr);
}

// From the step to the camera: the sender takes one request per call and writes it on its own
// connection to the camera's HTTP port.
TEST_F(Tracking, TheSenderCarriesTheRequestsToTheCamera) {
  DelaisMoteur.DelaisPtz.Connexion = 500;
  DelaisMoteur.DelaisPtz.Ecriture = 500;
  HttpCameraOptions options;
  options.silent = true;
  HttpCamera camera(options);
  ASSERT_TRUE(camera.Start());
  Objet o = Cree("#PTZ:PTZ_AXIS\n", camera.Port(), 1, 3);
  InstallePtz();

  EtapeTracking(*o, Blobs({{200, 150}}), 576, 704);
  o->EnvoieCommandePtz();
  o->EnvoieCommandePtz();
  Horloge = 1004;
  EtapeTracking(*o, kAucun, 576, 704);  // counter 2 -> 1
  o->EnvoieCommandePtz();
  EtapeTracking(*o, kAucun, 576, 704);  // 1 -> 0
  o->EnvoieCommandePtz();
  EtapeTracking(*o, kAucun, 576, 704);  // the preset
  o->EnvoieCommandePtz();
  o->EnvoieCommandePtz();  // nothing left

  ASSERT_TRUE(HttpCamera::WaitUntil(
      [&] { return camera.Connections() >= 5 && camera.OpenConnections() == 0; }));
  const std::string axe = "/axis-cgi/com/ptz.cgi?camera=2&";
  auto get = [](const std::string& chemin) {
    return "GET " + chemin + " HTTP/1.0\r\nAuthorization: Basic cm9vdDpTM2NyM3Q=\r\n\r\n";
  };
  const std::vector<std::string> attendu = {
      get(axe + "center=200,150&imagewidth=704&imageheight=576"), get(axe + "rzoom=1000"),
      get(axe + "rzoom=-1000"), get(axe + "rzoom=-1000"), get(axe + "gotoserverpresetno=2")};
  EXPECT_EQ(camera.ConnectionBytes(), attendu);
  EXPECT_EQ(o->RetourPresetArme, 0);  // no timed return to preset 1
}

}  // namespace
