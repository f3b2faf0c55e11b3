// The camera stream library session: the reader thread against a stand-in of the library's
// three entry points (exact timing rules), and the whole acquisition loop through the real
// library and a simulated RTSP camera on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "suite/folders.h"
#include "settings/engine/acquisition_axis.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "tests/peers/rtsp_camera.h"
#include "tests/support/installation.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

long long MsDepuis(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

bool Attend(const std::function<bool()>& cond,
            std::chrono::milliseconds limite = testing_support::kLongWait) {
  return peers::RtspCamera::WaitUntil(cond, limite);
}

std::string Fraiches(TH_RecupVideo& o) {
  std::string s;
  if (VerrouCamera(o.NoCamera) != 0) return s;
  s.assign(reinterpret_cast<const char*>(o.ImageFraiche.get()),
           static_cast<std::size_t>(o.TailleImageFraiche));
  LibereCamera(o.NoCamera);
  return s;
}

// Stand-in of the library: the connection call blocks until the slot is disconnected (or
// returns a result at once); the buffer serves queued chunks.
struct Bibliotheque {
  std::mutex mutex;
  std::condition_variable reveil;
  bool connecte = false;
  std::int32_t resultatImmediat = 0;  // not 0: the connection call returns it at once
  std::deque<std::string> morceaux;
  std::atomic<int> connexions{0};
  std::atomic<int> deconnexions{0};
  std::atomic<int> lectures{0};
  std::string hote, utilisateur, motDePasse;
  std::int32_t camera = 0;
  std::int32_t slot = -1;
  Clock::time_point deconnexion;
};
Bibliotheque* biblio = nullptr;

std::int32_t FausseConnexion(std::int32_t slot, const char* host, const char* user,
                             const char* password, std::int32_t camera) {
  std::unique_lock<std::mutex> l(biblio->mutex);
  ++biblio->connexions;
  biblio->slot = slot;
  biblio->hote = host;
  biblio->utilisateur = user;
  biblio->motDePasse = password;
  biblio->camera = camera;
  if (biblio->resultatImmediat != 0) return biblio->resultatImmediat;
  biblio->connecte = true;
  biblio->reveil.wait_for(l, 5s, [] { return !biblio->connecte; });
  return 0;
}

std::int32_t FausseLecture(std::int32_t, void* destination, std::int32_t maximum) {
  std::lock_guard<std::mutex> l(biblio->mutex);
  ++biblio->lectures;
  if (biblio->morceaux.empty()) return 0;
  std::string m = biblio->morceaux.front();
  biblio->morceaux.pop_front();
  const auto n = std::min<std::int32_t>(maximum, static_cast<std::int32_t>(m.size()));
  std::memcpy(destination, m.data(), static_cast<std::size_t>(n));
  return n;
}

std::int32_t FausseDeconnexion(std::int32_t) {
  std::lock_guard<std::mutex> l(biblio->mutex);
  ++biblio->deconnexions;
  biblio->deconnexion = Clock::now();
  biblio->connecte = false;
  biblio->reveil.notify_all();
  return 0;
}

struct Suppression {
  void operator()(TH_RecupVideo* o) const { delete o; }
};
using Objet = std::unique_ptr<TH_RecupVideo, Suppression>;

class Axis : public ::testing::Test {
 protected:
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Demarrage = 1;
    DelaisMoteur.DelaisRecupVideo.Passe = 1;
    DelaisMoteur.DelaisRecupVideo.Inactif = 1;
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisRecupVideo.Erreur = 1;
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisAxis.Aleatoire = 5;
    DelaisMoteur.DelaisAxis.DemarrageLecteur = 5;
    DelaisMoteur.DelaisAxis.Pas = 1;
    DelaisMoteur.DelaisAxis.Silence = 3000;
    DelaisMoteur.DelaisAxis.ApresEchec = 10;
    DelaisMoteur.DelaisAxis.FinSession = 5;
    biblio = &bib;
    FonctionsTovAxis = {&FausseConnexion, &FausseLecture, &FausseDeconnexion};
    ancienDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
    inst.WriteFile("DEVICES/modeles.lst", "Axis;axis.drv\n");
    inst.WriteFile("DEVICES/axis.drv", "#H264:H264_AXIS\n");
    ancienDossier_ = std::filesystem::current_path();
    std::filesystem::current_path(inst.Dir());
  }
  void TearDown() override {
    std::filesystem::current_path(ancienDossier_);
    FonctionsTovAxis = FonctionsTovAxisBibliotheque();
    ProtocolesAcquisition = TProtocolesAcquisition();
    FinApplication = 0;
    for (auto*& t : ThreadsMoteur.TabRecupVideo) t = nullptr;
    Dossiers.RepDevices = ancienDevices_;
    biblio = nullptr;
  }

  // The acquisition object of a slot, in the table, wanted.
  Objet Cree(std::int32_t slot) {
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "Quai");
    std::strcpy(p.AdresseIp, "127.0.0.1");
    std::strcpy(p.Login, "viewer");
    std::strcpy(p.MotDePasse, "Mdp-Axis-9");
    p.NoCamera = slot;
    p.Compression = kCompressionH264;
    p.Voie = 3;
    p.ModeReglage = 1;
    Objet o(plat::NewThread<TH_RecupVideo>(true, 1, p));
    o->AcquisitionActive = 1;
    o->DemandeConnexion = 1;
    ThreadsMoteur.TabRecupVideo[slot] = o.get();
    return o;
  }

  Bibliotheque bib;
  testing_support::TempInstallation inst;

 private:
  std::string ancienDevices_;
  std::filesystem::path ancienDossier_;
};

TEST_F(Axis, ReaderFeedsTheFreshFramesAndEndsWhenTheCameraIsDropped) {
  Objet o = Cree(4);
  ASSERT_EQ(o->ProtocoleH264, kProtocoleH264Axis);
  bib.morceaux = {std::string("\0\0\0\x01g-sps", 9), "", std::string("\0\0\0\x01e-idr", 9)};

  std::atomic<bool> fini{false};
  std::thread fil([&] {
    SessionAxis(*o);
    fini = true;
  });
  ASSERT_TRUE(Attend([&] { return Fraiches(*o).size() == 18; }));
  EXPECT_EQ(Fraiches(*o), std::string("\0\0\0\x01g-sps\0\0\0\x01e-idr", 18));
  EXPECT_EQ(o->ModeAxis.load(), 1);
  EXPECT_EQ(o->Defaut.load(), 0);

  // The silence would end the session too: far off here, so that only the reader's poll
  // can have seen the camera dropped, however busy the machine.
  DelaisMoteur.DelaisAxis.Silence = testing_support::kLongWaitMs;
  const auto t0 = Clock::now();
  o->RazCamera();
  ASSERT_TRUE(Attend([&] { return bib.deconnexions.load() == 1; }));
  EXPECT_LT(MsDepuis(t0), testing_support::kLongWaitMs / 3);  // not the silence
  ASSERT_TRUE(Attend([&] { return fini.load(); }));
  fil.join();
  EXPECT_EQ(o->ModeAxis.load(), 0);
  EXPECT_EQ(o->Defaut.load(), 0);
  // The library got the slot, the address, the credentials and the camera number.
  EXPECT_EQ(bib.slot, 4);
  EXPECT_EQ(bib.hote, "127.0.0.1");
  EXPECT_EQ(bib.utilisateur, "viewer");
  EXPECT_EQ(bib.motDePasse, "Mdp-Axis-9");
  EXPECT_EQ(bib.camera, 3);
  // The per-thread logs are off.
  EXPECT_FALSE(std::filesystem::exists("RecupAxis4.log"));
  EXPECT_FALSE(std::filesystem::exists("Dialog4.log"));
}

TEST_F(Axis, CameraThatStopsSendingIsEndedAfterTheSilence) {
  DelaisMoteur.DelaisAxis.Silence = 120;
  Objet o = Cree(5);
  bib.morceaux = {"abc"};
  const auto t0 = Clock::now();
  SessionAxis(*o);  // the reader ends the library's session by its time-out
  const long long duree = MsDepuis(t0);
  EXPECT_GE(duree, 120);
  EXPECT_LT(duree, 2500);  // the silence set here, not the usual 3 s
  EXPECT_EQ(bib.deconnexions.load(), 1);
  EXPECT_EQ(o->Defaut.load(), 1);
  EXPECT_EQ(o->ModeAxis.load(), 0);
  EXPECT_EQ(Fraiches(*o), "abc");  // a normal end of the call: nothing emptied
}

TEST_F(Axis, LibraryFailureIsAFaultAndTheReaderIsGoneBeforeTheSessionReturns) {
  DelaisMoteur.DelaisAxis.ApresEchec = 60;
  for (const std::int32_t resultat : {-1, -2}) {
    SCOPED_TRACE(resultat);
    bib.resultatImmediat = resultat;
    bib.deconnexions = 0;
    bib.lectures = 0;
    Objet o = Cree(6);
    const std::uint8_t octets[] = {9, 9};
    o->AjouteDonnees(octets, 2);
    SessionAxis(*o);
    EXPECT_EQ(o->Defaut.load(), 1);
    EXPECT_EQ(Fraiches(*o), "");
    EXPECT_EQ(o->ModeAxis.load(), 0);
    // The reader polled while the session waited, saw ModeAxis cleared and was gone before
    // the return, so it cannot touch the object after the loop has moved on.
    const int lectures = bib.lectures.load();
    EXPECT_GT(lectures, 0);
    EXPECT_TRUE(testing_support::NeverWithin(20ms, [&] { return bib.lectures.load() != lectures; }));
    EXPECT_LE(bib.deconnexions.load(), 1);
    ThreadsMoteur.TabRecupVideo[6] = nullptr;
  }
}

TEST_F(Axis, ProgramStopEndsTheSession) {
  Objet o = Cree(7);
  std::atomic<bool> fini{false};
  std::thread fil([&] {
    SessionAxis(*o);
    fini = true;
  });
  ASSERT_TRUE(Attend([&] { return bib.connexions.load() == 1; }));
  FinApplication = 1;
  ASSERT_TRUE(Attend([&] { return fini.load(); }));
  fil.join();
  EXPECT_EQ(bib.deconnexions.load(), 1);
}

TEST_F(Axis, AcquisitionLoopStreamsThroughTheLibraryFromAnRtspCamera) {
  FonctionsTovAxis = FonctionsTovAxisBibliotheque();
  // The fixture's absolute path: the test runs in the installation folder.
  const std::filesystem::path fixture = std::filesystem::path(KP_FIXTURES) / "testsrc_160x120.264";
  peers::RtspCameraOptions opt;
  opt.h264 = peers::ReadFileBytes(fixture.string());
  ASSERT_GT(opt.h264.size(), 1000u);
  opt.user = "viewer";
  opt.password = "Mdp-Axis-9";
  peers::RtspCamera camera(opt);
  ASSERT_TRUE(camera.Start());

  InstalleAcquisitionAxis();
  Objet o = Cree(0);
  // The library takes "address:port"; the camera listens on a port of its own.
  std::snprintf(o->AdresseIp, sizeof o->AdresseIp, "%s", camera.HostPort().c_str());
  o->Resume();

  const std::string sps(camera.Sps().begin(), camera.Sps().end());
  ASSERT_TRUE(Attend([&] { return Fraiches(*o).find(sps) != std::string::npos; }));
  EXPECT_EQ(o->Defaut.load(), 0);
  EXPECT_EQ(o->ModeAxis.load(), 1);

  o->RazCamera();
  ASSERT_TRUE(Attend([&] { return camera.CountMethod("TEARDOWN") == 1; }));
  ASSERT_TRUE(Attend([&] { return o->ModeAxis.load() == 0 && o->Arrete.load() == 1; }));
  o.reset();
  for (const auto& r : camera.Requests())
    EXPECT_EQ(r.uri.find("Mdp-Axis-9"), std::string::npos) << r.uri;
}

}  // namespace
