/*
 * Exercises the video acquisition and distribution threads of the engine through their shared slot
 * table, global delays and locks. A parameter block built from a camera record or by hand creates
 * an acquisition object. That object picks a transport from codec and protocol, appends received
 * chunks to its fresh-image buffer, and a distribution cycle moves those bytes on to the analysis
 * inputs. A fake transport replaces the network, so tests can watch counts, flags and session
 * numbers while real threads run. Counts shared with a running thread are touched under the camera
 * or data lock, and objects must be gone before the fixture clears the slot table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "suite/folders.h"
#include "suite/records/camera.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;
using testing_support::TempInstallation;

namespace {

using namespace std::chrono_literals;

using Horloge = std::chrono::steady_clock;

// Polls a condition (generous deadline; the threads run with 1 ms waits).
bool Attend(const std::function<bool()>& condition) {
  return testing_support::WaitUntil(condition);
}

// Runs fn under the data lock, as the preview link writes the connection and model fields.
void SousVerrou(const std::function<void()>& fn) {
  // A failed assertion returns from this helper alone: fn is then skipped, nothing is released,
  // and the calling test goes on with the failure recorded.
  ASSERT_EQ(VerrouDonnees(), 0);
  fn();
  LibereDonnees();
}

// Holds a lock from another thread until released, so that the test thread's waits time out.
class Detenteur {
 public:
  // Returns once the helper thread has finished trying, whether or not it got the lock, so a test
  // has to check Ok() before relying on the hold. The thread is started in the body, not in the
  // initializer list, because fil_ is declared before the atomics that the thread reads.
  explicit Detenteur(std::int32_t (*verrou)(), void (*libere)()) {
    fil_ = std::thread([this, verrou, libere] {
      // The waits may be short in the test: retry until held (a worker holds it briefly).
      testing_support::WaitUntil([&] { return ok_ = verrou() == 0; });
      // Set after ok_, so that when the constructor stops waiting the value given by Ok() is
      // already final.
      pris_ = true;
      while (!lacher_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The release happens on the thread that took the lock, and is skipped when the lock was not
      // obtained.
      if (ok_) libere();
    });
    while (!pris_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Detenteur() { Lache(); }
  // Joins the helper thread, so the lock is free again when this returns. The joinable check makes
  // a second call harmless, which the destructor needs after an explicit Lache() in a test.
  void Lache() {
    lacher_ = true;
    if (fil_.joinable()) fil_.join();
  }
  bool Ok() const { return ok_; }

 private:
  std::thread fil_;
  std::atomic<bool> pris_{false};
  std::atomic<bool> lacher_{false};
  std::atomic<bool> ok_{false};
};

// Short waits for every test; globals back to their start values afterwards.
class MoteurTest : public ::testing::Test {
 protected:
  // Runs before a test creates its threads, so that they read the shortened delays from their
  // first pass. The devices folder is pointed at the temporary installation, where a test writes
  // its own model list and driver files.
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Demarrage = 1;
    DelaisMoteur.DelaisRecupVideo.Passe = 1;
    DelaisMoteur.DelaisRecupVideo.Inactif = 1;
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisRecupVideo.Erreur = 1;
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisDistrib.Demarrage = 1;
    DelaisMoteur.DelaisDistrib.Pas = 1;
    DelaisMoteur.DelaisDistrib.NbPas = 3;
    ancienRepDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
  }
  // The test body's local thread objects are already destroyed here, so the slot table holds just
  // stale pointers to clear. FinApplication goes back to 0 because a leftover 1 would end the next
  // test's threads at once.
  void TearDown() override {
    FinApplication = 0;
    AttenteVerrouDonnees = 60000;
    AttenteVerrouThreads = 60000;
    ProtocolesAcquisition = TProtocolesAcquisition();
    EntreeAnaSimplifiee = nullptr;
    for (auto*& t : ThreadsMoteur.TabRecupVideo) t = nullptr;
    ThreadsMoteur.NbRecupVideo = 0;
    Dossiers.RepDevices = ancienRepDevices_;
  }

  // Zeroes the whole block first, which leaves the camera in slot 0 with sound and analyses off.
  // The default compression 1 is motion-JPEG. As Modele is -1, no protocol comes from a driver
  // file, and a test that wants a transport sets the protocol itself.
  static TParamRecupVideo Bloc(const char* adresse = "127.0.0.1", std::int32_t compression = 1) {
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "CAM1");
    std::strcpy(p.AdresseIp, adresse);
    std::strcpy(p.Login, "root");
    std::strcpy(p.MotDePasse, "pass");
    p.Compression = compression;
    p.Modele = -1;  // no catalogue line
    p.ModeReglage = 1;
    p.PortRtp = kPortRtpReglage;
    return p;
  }

  TempInstallation inst;

 private:
  std::string ancienRepDevices_;
};

// ---------------------------------------------------------------- parameter block

TEST_F(MoteurTest, ParamBlockLayoutMatchesHandWrittenBytes) {
  // The start-up's filling from a camera record built byte by byte at its file offsets.
  Bytes rec(sizeof(TParamCamera));
  rec.Text(8, "Entree principale nord")  // 22 characters: 20 are kept
      .I32(40, 7)
      .I32(44, 2)
      .I32(48, 1)
      .Text(52, "camera-nord.local.example")
      .Text(92, "administrateur-du-site")
      .Text(113, "motdepasse-tres-long")
      .I32(134, 8080)
      .I32(138, 554)
      .I32(144, 12)
      .I32(152, 30)
      .Text(156, std::string(210, 'R'))
      .U8(413, 1)
      .I32(516, 35)
      .I32(520, 4)
      .I32(524, 6)
      .U8(628, 1)
      .I32(629, 3)
      .I32(633, 45)
      .I32(9538, 70)
      .I32(9542, 3)
      .I32(9546, 20)
      .I32(9558, 11)
      .I32(9562, 12)
      .I32(9558 + 160 + 8 * 19 + 4, 99)
      .U8(10198, 1)
      .U8(10199, 1)
      .U8(10202, 1)
      .U8(10203, 1)
      .I32(10305, 150)
      .Text(10529, "192.168.1.50-and-more-text")
      .U8(10570, 3)
      .U8(10571, 1)
      .U8(10930, 1);
  TParamCamera camera;
  std::memcpy(&camera, rec.str().data(), sizeof camera);
  TParamRecupVideo p;
  // The 0xAA fill would show through in a byte the filling does not write, so the zero checks
  // further down prove that it clears the block itself instead of relying on the caller.
  std::memset(&p, 0xAA, sizeof p);
  RemplitParamRecupVideo(camera, 0, p);
  std::string b(reinterpret_cast<const char*>(&p), sizeof p);

  // Fatal on purpose: the reads below use fixed offsets up to 1407 and make sense only for this
  // exact size.
  ASSERT_EQ(b.size(), 1408u);
  EXPECT_EQ(GetText(b, 0), "Entree principale no");
  EXPECT_EQ(GetI32(b, 32), 0);
  EXPECT_EQ(GetI32(b, 40), 7);
  EXPECT_EQ(GetI32(b, 44), 1);
  EXPECT_EQ(GetI32(b, 48), 3);
  EXPECT_EQ(GetText(b, 52), "camera-nord.local.ex");
  EXPECT_EQ(GetText(b, 93), "administrateur-du-si");
  // Exactly 20 characters, so this text survives whole, while the 22-character name above loses
  // its last two.
  EXPECT_EQ(GetText(b, 114), "motdepasse-tres-long");
  EXPECT_EQ(GetText(b, 136), std::string(200, 'R'));
  EXPECT_EQ(GetU8(b, 337), 0);  // motion analysis stays off
  EXPECT_EQ(GetU8(b, 338), 1);
  EXPECT_EQ(GetI32(b, 340), 70);
  EXPECT_EQ(GetI32(b, 352), 35);
  EXPECT_EQ(GetI32(b, 360), 150);
  EXPECT_EQ(GetU8(b, 484), 1);
  EXPECT_EQ(GetI32(b, 488), 3);
  EXPECT_EQ(GetI32(b, 492), 45);
  EXPECT_EQ(GetI32(b, 496), 30);
  EXPECT_EQ(GetI32(b, 500), 4);
  EXPECT_EQ(GetI32(b, 504), 6);
  EXPECT_EQ(GetI32(b, 508), 12);
  EXPECT_EQ(GetText(b, 512), "192.168.1.50-and-mor");
  EXPECT_EQ(GetU8(b, 533), 3);
  EXPECT_EQ(GetU8(b, 534), 1);
  EXPECT_EQ(GetI32(b, 536), 8080);
  EXPECT_EQ(GetI32(b, 540), 554);
  // No value in the record above is 55555, so this port is supplied by the filling, not copied
  // from the camera.
  EXPECT_EQ(GetI32(b, 544), 55555);
  EXPECT_EQ(GetI32(b, 548), 3);
  EXPECT_EQ(GetI32(b, 552), 20);
  EXPECT_EQ(GetI32(b, 564), 11);
  EXPECT_EQ(GetI32(b, 568), 12);
  // Offset 564 + 160 + 152 + 4 = 880: the second 160-byte group, its twentieth 8-byte pair, second
  // half. It shows that the copy reaches the end of a group and keeps the record's stride, where
  // the checks at 564 and 568 see the first pair alone.
  EXPECT_EQ(GetI32(b, 564 + 160 + 8 * 19 + 4), 99);
  EXPECT_EQ(GetU8(b, 1204), 1);
  EXPECT_EQ(GetU8(b, 1205), 1);
  EXPECT_EQ(GetU8(b, 1208), 1);
  EXPECT_EQ(GetU8(b, 1209), 1);
  EXPECT_EQ(GetU8(b, 1210), 1);
  EXPECT_EQ(GetU8(b, 1211), 0);
  EXPECT_EQ(GetU8(b, 1212), 1);
  // Everything else is zero, the gaps and the multi-camera fields included.
  for (std::size_t i = 1216; i < 1408; ++i) EXPECT_EQ(GetU8(b, i), 0) << i;
  for (std::size_t i : {31u, 36u, 37u, 38u, 39u, 135u, 339u, 535u}) EXPECT_EQ(GetU8(b, i), 0) << i;
}

// ---------------------------------------------------------------- pure helpers

TEST(CheminAcquisitionTest, DispatchTableFirstMatchingRow) {
  using C = TCheminAcquisition;
  struct Cas {
    std::int32_t compression, h264, mp4, mjpeg;
    C attendu;
  };
  // The codec does not simply select one column. Compression 1 with kProtocoleMp4RtspDigitus in
  // the mp4 column goes to Rtsp, while the same codec with mp4 variant 1 goes nowhere. The last
  // row has a usable protocol in each column, but compression 3 matches no row of the dispatch.
  const Cas cas[] = {
      {2, kProtocoleH264Axis, 0, 0, C::Axis},
      {2, kProtocoleH264Axis, kProtocoleMp4RtspEneoV2, 0, C::Axis},  // first row wins
      {0, 0, kProtocoleMp4Cgi, 0, C::Http},
      {0, 0, kProtocoleMp4CgiRtp, 0, C::Http},
      {0, 0, kProtocoleMp4Direct, 0, C::Http},
      {1, 0, 0, kProtocoleMjpegCgi, C::Http},
      {1, 0, 0, kProtocoleMjpegDirect, C::Http},
      {2, kProtocoleH264Cgi, 0, 0, C::Http},
      {1, 0, 0, kProtocoleMjpegCgiSanyo, C::PhotoCookie},
      {0, 0, 1, 0, C::Rtsp},
      {0, 0, 10, 0, C::Rtsp},
      {1, 0, kProtocoleMp4RtspDigitus, 0, C::Rtsp},
      {1, 0, 0, 4, C::Rtsp},
      {1, 0, 0, 8, C::Rtsp},
      {2, 0, kProtocoleMp4RtspEneoV2, 0, C::Rtsp},
      {2, kProtocoleH264RtspBrickcom, 0, 0, C::Rtsp},
      {2, kProtocoleH264RtspDynlan, 0, 0, C::Rtsp},
      {2, kProtocoleH264Rtsp, 0, 0, C::Aucun},  // plain RTSP for H.264: nothing serves it
      {1, 0, 1, 0, C::Aucun},                   // motion-JPEG with an MPEG-4 RTSP variant
      {0, 0, 0, kProtocoleMjpegCgi, C::Aucun},
      {3, kProtocoleH264Axis, kProtocoleMp4Cgi, kProtocoleMjpegCgi, C::Aucun},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(CheminAcquisition(c.compression, c.h264, c.mp4, c.mjpeg), c.attendu)
        << c.compression << " " << c.h264 << " " << c.mp4 << " " << c.mjpeg;
  }
}

TEST(CompteDebutsImagesTest, PictureStartsPerCodec) {
  auto compte = [](std::int32_t compression, const std::vector<std::uint8_t>& d) {
    return CompteDebutsImages(compression, d.data(), static_cast<std::int32_t>(d.size()));
  };
  // MPEG-4: only the VOP start code counts.
  EXPECT_EQ(compte(0, {0, 0, 1, 0xB6, 9, 0, 0, 1, 0xB0, 9, 0, 0, 1, 0xB6, 9, 9}), 2);
  // A code whose last byte is the chunk's next-to-last is past the scan bound.
  EXPECT_EQ(compte(0, {9, 0, 0, 1, 0xB6}), 0);
  // H.264: an SPS (low bits 7) swallows the PPS and slice start codes within 100 bytes.
  std::vector<std::uint8_t> h(150, 0x55);
  // Writes a three-byte start code and its type byte at i. The 0x55 filling around it cannot form
  // a start code by accident.
  auto code = [&h](std::size_t i, std::uint8_t type) {
    h[i] = 0;
    h[i + 1] = 0;
    h[i + 2] = 1;
    h[i + 3] = type;
  };
  code(0, 0x67);
  code(20, 0x68);
  code(60, 0x65);
  code(120, 0x41);
  // The code at 0 is an SPS (0x67 & 0x1F = 7) and counts once, hiding those at 20 and 60. The
  // slice at 120 lies beyond the 100 bytes, so it counts as a second picture.
  EXPECT_EQ(compte(2, h), 2);
  // Motion-JPEG: every FF D8, embedded thumbnails included.
  EXPECT_EQ(compte(1, {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xD8, 0, 0xFF, 0xD9, 0}), 2);
  // The marker's second byte is the last of the chunk, so it falls outside the scan and is not
  // counted.
  EXPECT_EQ(compte(1, {0, 0xFF, 0xD8}), 0);
  EXPECT_EQ(CompteDebutsImages(1, nullptr, 10), 0);
}

// ---------------------------------------------------------------- the acquisition object

// A transport that streams frames of a fixed chunk while the camera is wanted.
class RecupFactice : public TH_RecupVideo {
 public:
  using TH_RecupVideo::TH_RecupVideo;
  // The thread has to stop here, while the derived part still exists: its loop calls the overrides
  // below and they use the counters of this class, both gone by the time the base destructor runs.
  ~RecupFactice() override { ArreteThread(); }

  // Runs on the acquisition thread and holds it until termination, the stop flag or an unwanted
  // camera ends the session. One call therefore covers a whole streaming period, and sessionsHttp
  // counts connections, not passes.
  void SessionHttp(const std::string& identifiants) override {
    // A plain string, readable by the test because it is written before the atomic counters go up:
    // a test that has seen envois rise also sees this value.
    identifiantsVus = identifiants;
    ++sessionsHttp;
    while (!Terminated() && !LitFinApplication() && !CameraInutile()) {
      if (leve) throw std::runtime_error("socket");
      // Eight bytes with one FF D8 at the front: each accepted chunk adds one picture start, and
      // the buffer size stays a multiple of 8.
      const std::uint8_t chunk[] = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9, 0};
      AjouteDonnees(chunk, sizeof chunk);
      // Raised after the chunk is offered, so a test that sees envois above 0 knows that
      // AjouteDonnees has already returned once.
      ++envois;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Returns at once, unlike the HTTP session, so the loop comes back and dispatches again on its
  // next pass. That is what lets a test change the protocol between passes.
  void SessionRtsp(const std::string&) override { ++sessionsRtsp; }
  void SessionAxis() override { ++sessionsAxis; }

  std::atomic<int> sessionsHttp{0};
  std::atomic<int> sessionsRtsp{0};
  std::atomic<int> sessionsAxis{0};
  std::atomic<int> envois{0};
  std::atomic<bool> leve{false};
  std::string identifiantsVus;
};

// The caller owns the object; the slot table keeps a raw pointer to it. Without suspendu the
// thread may already be running before the slot is filled and before the test sets a field, so
// tests that need a known state for the first pass create it suspended and call Resume() later.
std::unique_ptr<RecupFactice> CreeRecup(const TParamRecupVideo& p, bool suspendu = false) {
  std::unique_ptr<RecupFactice> r(plat::NewThread<RecupFactice>(suspendu, 42, p));
  ThreadsMoteur.TabRecupVideo[p.NoCamera] = r.get();
  ThreadsMoteur.NbRecupVideo = p.NoCamera + 1;
  return r;
}

TEST_F(MoteurTest, ConstructorCopiesTheBlockInSettingsMode) {
  inst.WriteFile("DEVICES/modeles.lst", "Autre;autre.drv\nTest;test.drv\n");
  inst.WriteFile("DEVICES/test.drv",
                 "#MEGAPIXEL:1\n#MJPEG:CGI\n#CGI_MJPEG:/mjpg?fps=[v]&ch=[c]\n#H264:H264_AXIS\n");
  TParamRecupVideo p = Bloc();
  std::strcpy(p.NomCamera, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");  // 30 characters
  // Model numbers count from 0 in modeles.lst, so 1 selects the second line, test.drv.
  p.Modele = 1;
  p.Voie = 2;
  p.SensibiliteMouvement = 30;
  p.SensibiliteObjet = 100;
  p.SensibiliteSensInterdit = 250;
  p.PointsZone[1][2] = {5, 6};
  p.AnalyseMouvement = 1;
  auto r = CreeRecup(p, true);
  EXPECT_EQ(r->IdCamera, 42);
  EXPECT_STREQ(r->NomCamera, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_STREQ(r->AdresseIp, "127.0.0.1");
  EXPECT_EQ(r->ProtocoleMjpeg, kProtocoleMjpegCgi);
  EXPECT_EQ(r->ProtocoleH264, kProtocoleH264Axis);
  // [c] is replaced by Voie, here 2. The 12 put in place of [v] is not a value this test sets.
  EXPECT_STREQ(r->CgiMjpeg, "/mjpg?fps=12&ch=2");
  // Settings mode: the largest buffers, whatever the model said.
  EXPECT_EQ(r->CapaciteImage, 4194304);
  EXPECT_EQ(r->TailleBufferTravail, 4194304);
  EXPECT_EQ(r->TailleImage, 15728694);
  EXPECT_EQ(r->CapaciteAllouee(), 4194304);
  // The settings are turned round: 100 - 30 = 70. For 100 and 250 the difference is 0 and -150,
  // and both end at the lower limit of 1.
  EXPECT_EQ(r->SensibiliteMouvement, 70);
  EXPECT_EQ(r->SensibiliteObjet, 1);
  EXPECT_EQ(r->SensibiliteSensInterdit, 1);
  EXPECT_EQ(r->PointsZone[1][2].X, 5);
  EXPECT_EQ(r->PointsZone[1][2].Y, 6);
  EXPECT_EQ(r->AnalyseMouvement, 1);
  EXPECT_EQ(r->AcquisitionActive, 0);
  EXPECT_EQ(r->NumeroCSeq, 5);
  EXPECT_EQ(r->SocketUdpCgi, -1);
  EXPECT_EQ(r->ThSon, nullptr);
  // Reloading a smaller model later does not shrink the sizes below the buffers'.
  r->ChargeModele(0);
  EXPECT_EQ(r->CapaciteImage, 4194304);
  // Model 0 names autre.drv, which this test does not write, so the protocol falls back to 0 and
  // the CGI value of the previous model does not linger.
  EXPECT_EQ(r->ProtocoleMjpeg, 0);
}

TEST_F(MoteurTest, EmptyAddressKeepsTheWantedCameraIdle) {
  auto r = CreeRecup(Bloc(""));
  EXPECT_STREQ(r->AdresseIp, "");
  SousVerrou([&] { r->ProtocoleMjpeg = kProtocoleMjpegCgi; });  // as the preview link writes
  r->AcquisitionActive = 1;
  r->DemandeConnexion = 1;
  // Arrete may still be 1 from a pass before the request, so this wait alone proves little. The 20
  // ms watch on sessionsHttp is what shows that the missing address blocks the connection.
  EXPECT_TRUE(Attend([&] { return r->Arrete == 1; }));
  EXPECT_TRUE(testing_support::NeverWithin(20ms, [&] { return r->sessionsHttp != 0; }));
}

TEST_F(MoteurTest, AudioThreadOnlyWhenTheModelGivesAudio) {
  // Static, so that the lambda can count without a capture. It is reset by hand because its value
  // would survive a repeated run of the test.
  static std::atomic<int> creations{0};
  creations = 0;
  ProtocolesAcquisition.CreeRecupAudio = [](TH_RecupVideo&) -> plat::Thread* {
    ++creations;
    struct Audio : plat::Thread {
      Audio() : plat::Thread(false) {}
      // Ends and joins its own thread before the object disappears, since Execute() is an override
      // of this class.
      ~Audio() override {
        Terminate();
        WaitFor();
      }
      void Execute() override {
        while (!SleepOrTerminated(1)) {
        }
      }
    };
    return plat::NewThread<Audio>();
  };
  inst.WriteFile("DEVICES/modeles.lst", "Son;son.drv\nMuet;muet.drv\n");
  inst.WriteFile("DEVICES/son.drv", "#CGI_AUDIO:/audio.cgi\n");
  inst.WriteFile("DEVICES/muet.drv", "#MJPEG:CGI\n");
  TParamRecupVideo p = Bloc();
  p.SonCamera = 1;
  p.Modele = 1;
  {
    auto r = CreeRecup(p);
    EXPECT_EQ(r->ThSon, nullptr);
  }
  p.Modele = 0;
  {
    auto r = CreeRecup(p);
    EXPECT_NE(r->ThSon, nullptr);  // deleted with the object
  }
  EXPECT_EQ(creations, 1);
}

TEST_F(MoteurTest, CameraInutileRules) {
  // Suspended, so that no pass changes the fields while the table is being applied.
  auto r = CreeRecup(Bloc(), true);
  struct Cas {
    int active, defaut, demande, mvt, obj, sens;
    bool inutile;
  };
  // An active camera is dropped only when the fault, the connection request and the three analyses
  // are all 0. The rows raise these one at a time, so a switch left out of the rule would make its
  // own row fail.
  const Cas cas[] = {
      {0, 1, 1, 1, 1, 1, true},   // not active: always dropped
      {1, 1, 0, 0, 0, 0, false},  // in fault: retried
      {1, 0, 0, 0, 0, 0, true},  {1, 0, 1, 0, 0, 0, false}, {1, 0, 0, 1, 0, 0, false},
      {1, 0, 0, 0, 1, 0, false}, {1, 0, 0, 0, 0, 1, false},
  };
  for (const Cas& c : cas) {
    r->AcquisitionActive = c.active;
    r->Defaut = c.defaut;
    r->DemandeConnexion = c.demande;
    r->AnalyseMouvement = c.mvt;
    r->AnalyseObjet = c.obj;
    r->AnalyseSensInterdit = c.sens;
    EXPECT_EQ(r->CameraInutile(), c.inutile)
        << c.active << c.defaut << c.demande << c.mvt << c.obj << c.sens;
  }
}

TEST_F(MoteurTest, AjouteDonneesAppendsWholeChunksStrictlyBelowCapacity) {
  auto r = CreeRecup(Bloc(), true);
  const std::int32_t cap = r->CapaciteImage;
  std::vector<std::uint8_t> gros(static_cast<std::size_t>(cap) - 10, 0);
  gros[0] = 0xFF;
  gros[1] = 0xD8;
  // The fill leaves 10 bytes: 4194304 - 10 = 4194294. Ten more would reach 4194304, which is not
  // strictly below the capacity, whereas nine give 4194303 and fit.
  r->AjouteDonnees(gros.data(), static_cast<std::int32_t>(gros.size()));
  EXPECT_EQ(r->TailleImageFraiche, cap - 10);
  // Exactly reaching the capacity: dropped, but its picture start is counted.
  const std::uint8_t dix[10] = {0xFF, 0xD8, 3, 4, 5, 6, 7, 8, 9, 10};
  r->AjouteDonnees(dix, 10);
  EXPECT_EQ(r->TailleImageFraiche, cap - 10);
  EXPECT_EQ(r->CompteurImages, 2);
  r->AjouteDonnees(dix, 9);
  EXPECT_EQ(r->TailleImageFraiche, cap - 1);
  EXPECT_EQ(0, std::memcmp(r->ImageFraiche.get() + cap - 10, dix, 9));
  EXPECT_EQ(r->CompteurImages, 3);
}

TEST_F(MoteurTest, AjouteDonneesSkipsEverythingWhenTheSlotLockTimesOut) {
  auto r = CreeRecup(Bloc(), true);
  // Shortened before the lock is held, otherwise the call below would wait for the full 60000
  // before giving up.
  AttenteVerrouDonnees = 5;
  Detenteur d(&VerrouDonnees, &LibereDonnees);
  ASSERT_TRUE(d.Ok());
  const std::uint8_t chunk[] = {0xFF, 0xD8, 1, 2};
  r->AjouteDonnees(chunk, 4);
  EXPECT_EQ(r->TailleImageFraiche, 0);
  // Unlike a chunk refused for lack of room, a chunk that meets a busy lock does not even have its
  // picture starts counted.
  EXPECT_EQ(r->CompteurImages, 0);
  d.Lache();
  r->AjouteDonnees(chunk, 4);
  EXPECT_EQ(r->TailleImageFraiche, 4);
  EXPECT_EQ(r->CompteurImages, 1);
}

TEST_F(MoteurTest, IdlePassesSetArreteAndEmptyTheHandOffCounts) {
  auto r = CreeRecup(Bloc());
  ASSERT_TRUE(Attend([&] { return r->Arrete == 1; }));
  ASSERT_EQ(VerrouCamera(0), 0);
  r->TailleImageFraiche = 50;
  r->TailleBufferAnalyse = 60;
  r->NbImagesAnalyse = 3;
  LibereCamera(0);
  // A lock that cannot be taken counts as "not yet" and is retried, and the three counts are read
  // under one hold so that they belong to the same moment.
  EXPECT_TRUE(Attend([&] {
    if (VerrouCamera(0) != 0) return false;
    const bool vide =
        r->TailleImageFraiche == 0 && r->TailleBufferAnalyse == 0 && r->NbImagesAnalyse == 0;
    LibereCamera(0);
    return vide;
  }));
}

TEST_F(MoteurTest, IdlePassWithTheSlotLockTimedOutKeepsTheCounts) {
  AttenteVerrouDonnees = 2;
  // Suspended until the counts are set and the lock is held: a pass running earlier would empty
  // them and the test would prove nothing.
  auto r = CreeRecup(Bloc(), true);
  r->TailleImageFraiche = 50;
  r->NbImagesAnalyse = 3;
  Detenteur d(&VerrouDonnees, &LibereDonnees);
  ASSERT_TRUE(d.Ok());
  r->Resume();
  ASSERT_TRUE(Attend([&] { return r->Arrete == 1; }));  // the thread lock still works
  // Nothing is emptied while the slot lock cannot be taken.
  EXPECT_TRUE(testing_support::NeverWithin(
      20ms, [&] { return r->TailleImageFraiche != 50 || r->NbImagesAnalyse != 3; }));
  d.Lache();
  EXPECT_TRUE(Attend([&] {
    if (VerrouCamera(0) != 0) return false;
    const bool vide = r->TailleImageFraiche == 0 && r->NbImagesAnalyse == 0;
    LibereCamera(0);
    return vide;
  }));
}

TEST_F(MoteurTest, StreamingHandsFramesOverAndRazCameraEndsTheSession) {
  auto r = CreeRecup(Bloc());
  // The block names no model, so without this the dispatch would find no transport for
  // motion-JPEG.
  SousVerrou([&] { r->ProtocoleMjpeg = kProtocoleMjpegCgi; });  // as the preview link writes
  r->AcquisitionActive = 1;
  r->DemandeConnexion = 1;
  ASSERT_TRUE(Attend([&] { return r->envois > 5; }));
  EXPECT_EQ(r->Arrete, 0);
  EXPECT_EQ(r->identifiantsVus, "root:pass");
  ASSERT_EQ(VerrouCamera(0), 0);
  EXPECT_GT(r->TailleImageFraiche, 0);
  EXPECT_EQ(r->TailleImageFraiche % 8, 0);  // whole chunks only
  EXPECT_GT(r->CompteurImages, 0);
  EXPECT_EQ(0, std::memcmp(r->ImageFraiche.get(), "\xFF\xD8\x01\x02\x03\xFF\xD9", 7));
  r->RazCamera();  // as the preview link does, under the data lock
  LibereCamera(0);
  EXPECT_TRUE(Attend([&] { return r->Arrete == 1; }));
  EXPECT_EQ(r->AcquisitionActive, 0);
  // Taken after Arrete is seen at 1, when the session has returned, so a later rise would mean
  // that the camera was connected again.
  const int envois = r->envois;
  EXPECT_TRUE(testing_support::NeverWithin(10ms, [&] { return r->envois != envois; }));
  EXPECT_EQ(r->sessionsHttp, 1);
}

TEST_F(MoteurTest, DefautKeepsTheCameraRetriedWithoutConnectionRequest) {
  auto r = CreeRecup(Bloc());
  SousVerrou([&] { r->ProtocoleMjpeg = kProtocoleMjpegCgi; });  // as the preview link writes
  ASSERT_TRUE(Attend([&] { return r->Arrete == 1; }));  // started: Defaut is not reset again
  r->Defaut = 1;
  r->AcquisitionActive = 1;
  // The fake session returns at once when the camera is not wanted; here it is wanted through
  // the fault, so it streams.
  EXPECT_TRUE(Attend([&] { return r->envois > 0; }));
  // Defaut is still 1 here: an inactive camera is dropped even in fault, which ends the streaming
  // session.
  r->AcquisitionActive = 0;
  EXPECT_TRUE(Attend([&] { return r->Arrete == 1; }));
}

TEST_F(MoteurTest, DispatchReachesTheTransportOfTheCodecOrNone) {
  auto r = CreeRecup(Bloc("127.0.0.1", kCompressionH264), true);
  r->ProtocoleH264 = kProtocoleH264Rtsp;  // no transport serves it
  r->AcquisitionActive = 1;
  r->DemandeConnexion = 1;
  r->Resume();
  // Wanted, so not idle, but nothing is run.
  EXPECT_TRUE(testing_support::NeverWithin(20ms, [&] {
    return r->Arrete != 0 || r->sessionsHttp + r->sessionsRtsp + r->sessionsAxis != 0;
  }));
  ASSERT_EQ(VerrouCamera(0), 0);
  // The thread is running and reads this field, hence the lock. The next pass picks up the new
  // value without the object being recreated.
  r->ProtocoleH264 = kProtocoleH264RtspDynlan;
  LibereCamera(0);
  EXPECT_TRUE(Attend([&] { return r->sessionsRtsp > 0; }));
  ASSERT_EQ(VerrouCamera(0), 0);
  r->ProtocoleH264 = kProtocoleH264Axis;
  LibereCamera(0);
  EXPECT_TRUE(Attend([&] { return r->sessionsAxis > 0; }));
}

TEST_F(MoteurTest, DefaultHooksCallTheInstalledTransports) {
  static std::atomic<int> appels{0};
  appels = 0;
  ProtocolesAcquisition.SessionRtsp = [](TH_RecupVideo& o, const std::string& id) {
    // Counts only calls with the expected login pair and slot, so a wrong argument shows up as a
    // count that does not rise.
    if (id == "root:pass" && o.NoCamera == 0) ++appels;
  };
  TParamRecupVideo p = Bloc("127.0.0.1", kCompressionMp4);
  std::unique_ptr<TH_RecupVideo> r(plat::NewThread<TH_RecupVideo>(true, 1, p));
  ThreadsMoteur.TabRecupVideo[0] = r.get();
  ThreadsMoteur.NbRecupVideo = 1;
  r->ProtocoleMp4 = kProtocoleMp4Rtsp;
  r->AcquisitionActive = 1;
  r->DemandeConnexion = 1;
  r->Resume();
  EXPECT_TRUE(Attend([&] { return appels > 2; }));  // reconnects on every pass
}

TEST_F(MoteurTest, ErrorOfAPassDropsTheCamera) {
  auto r = CreeRecup(Bloc());
  SousVerrou([&] { r->ProtocoleMjpeg = kProtocoleMjpegCgi; });  // as the preview link writes
  r->AcquisitionActive = 1;
  r->DemandeConnexion = 1;
  ASSERT_TRUE(Attend([&] { return r->envois > 0; }));
  r->leve = true;
  ASSERT_TRUE(Attend([&] { return r->AcquisitionActive == 0; }));
  // Read without waiting: the fault has to be recorded before AcquisitionActive falls to 0,
  // because the test looks at it as soon as that happens.
  EXPECT_EQ(r->Defaut, 1);
  EXPECT_TRUE(Attend([&] { return r->Arrete == 1; }));
  ASSERT_EQ(VerrouCamera(0), 0);
  EXPECT_EQ(r->TailleImageFraiche, 0);
  LibereCamera(0);
}

TEST_F(MoteurTest, StopFlagEndsTheLoopAndStopsTheCgiRtpPush) {
  static std::atomic<int> ouvertures{0}, arrets{0};
  ouvertures = 0;
  arrets = 0;
  ProtocolesAcquisition.OuvreUdpCgi = [](TH_RecupVideo&) { ++ouvertures; };
  ProtocolesAcquisition.ArreteFluxCgi = [](TH_RecupVideo&) { ++arrets; };
  inst.WriteFile("DEVICES/modeles.lst", "Push;push.drv\n");
  // CGI_RTP is served by the HTTP session, as the dispatch table test shows, so the fake stream
  // runs while the two hooks watch the UDP side.
  inst.WriteFile("DEVICES/push.drv", "#MP4:CGI_RTP\n");
  TParamRecupVideo p = Bloc("127.0.0.1", kCompressionMp4);
  p.Modele = 0;
  auto r = CreeRecup(p);
  r->AcquisitionActive = 1;
  r->DemandeConnexion = 1;
  ASSERT_TRUE(Attend([&] { return r->envois > 0; }));
  ASSERT_EQ(VerrouDonnees(), 0);
  FinApplication = 1;
  LibereDonnees();
  EXPECT_TRUE(Attend([&] { return r->Finished(); }));
  EXPECT_EQ(r->Arrete, 1);
  // One opening and one stop for the object's whole run, although the loop goes through its passes
  // again and again.
  EXPECT_EQ(ouvertures, 1);
  EXPECT_EQ(arrets, 1);
}

TEST_F(MoteurTest, FailedStopFlagReadCountsAsClear) {
  AttenteVerrouThreads = 2;
  FinApplication = 1;
  Detenteur d(&VerrouThreads, &LibereThreads);
  ASSERT_TRUE(d.Ok());
  // The flag is 1, yet the read gives false because the lock wait of 2 runs out. A thread that
  // cannot read the flag therefore carries on, and sees the stop at a later read.
  EXPECT_FALSE(LitFinApplication());
  d.Lache();
  EXPECT_TRUE(LitFinApplication());
}

// ---------------------------------------------------------------- distribution

// A fake simplified analysis input of slot 0.
std::vector<std::uint8_t>* EntreeFactice = nullptr;
std::int32_t TailleEntreeFactice = 0;
// Stands in for the simplified analysis. It hands out a pointer to the count, not a copy, so the
// distribution updates TailleEntreeFactice directly. A false return means that the slot has no
// such input.
bool AccesFactice(std::int32_t slot, TEntreeSimplifiee& e) {
  if (slot != 0 || EntreeFactice == nullptr) return false;
  e.Buffer = EntreeFactice->data();
  e.Taille = &TailleEntreeFactice;
  return true;
}

class DistribTest : public MoteurTest {
 protected:
  // The base set-up comes first because the acquisition object is created under its delays and
  // folders. That object stays suspended, so a test calling the distribution directly is alone in
  // changing the counts.
  void SetUp() override {
    MoteurTest::SetUp();
    recup = CreeRecup(Bloc(), true);
    analyse.assign(kTailleBufferAnalyse, 0);
    recup->BufferAnalyse = analyse.data();
    entree.assign(kTailleEntreeSimplifiee, 0);
    EntreeFactice = &entree;
    TailleEntreeFactice = 0;
    EntreeAnaSimplifiee = &AccesFactice;
  }
  // The acquisition object goes first, while the buffer it points to and the slot table still
  // exist. Resetting it again after a test has already done so has no effect.
  void TearDown() override {
    recup.reset();
    EntreeFactice = nullptr;
    MoteurTest::TearDown();
  }
  // Takes no lock: the caller holds the camera lock if a distribution thread is running. n must
  // not exceed CapaciteImage.
  void Fraiches(std::int32_t n, std::uint8_t octet = 0x5A) {
    std::memset(recup->ImageFraiche.get(), octet, static_cast<std::size_t>(n));
    recup->TailleImageFraiche = n;
  }

  std::unique_ptr<RecupFactice> recup;
  std::vector<std::uint8_t> analyse;
  std::vector<std::uint8_t> entree;
};

TEST_F(DistribTest, CycleRoutesFreshBytesByTheSwitches) {
  struct Cas {
    int mvt, simp;
    bool versSimplifiee;
  };
  // The simplified input is fed only when both switches are on, whereas the main analysis gets the
  // 100 bytes in all four cases.
  const Cas cas[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}};
  for (const Cas& c : cas) {
    recup->TailleBufferAnalyse = 0;
    recup->NbImagesAnalyse = 0;
    TailleEntreeFactice = 0;
    recup->AnalyseMouvement = c.mvt;
    recup->DetectionSimplifiee = c.simp;
    Fraiches(100);
    DistribueImagesFraiches(*recup, 0);
    EXPECT_EQ(recup->TailleBufferAnalyse, 100);
    // One per append, not per picture: 100 bytes of 0x5A contain no picture start.
    EXPECT_EQ(recup->NbImagesAnalyse, 1);
    EXPECT_EQ(TailleEntreeFactice, c.versSimplifiee ? 100 : 0) << c.mvt << c.simp;
    EXPECT_EQ(recup->TailleImageFraiche, 0);
  }
  EXPECT_EQ(analyse[99], 0x5A);
}

TEST_F(DistribTest, CycleBoundsFaultAndNegativeCount) {
  // 4 * 4194304 = 16777216, and the sum must stay strictly below it. From borne - 100, another 100
  // bytes reach it exactly and are refused; from borne - 101 they end at 16777215 and are
  // accepted.
  const std::int32_t borne = 4 * recup->CapaciteImage;
  // Exactly at the bound: no append, the fresh bytes are dropped for the analysis.
  recup->TailleBufferAnalyse = borne - 100;
  Fraiches(100);
  DistribueImagesFraiches(*recup, 0);
  EXPECT_EQ(recup->TailleBufferAnalyse, borne - 100);
  EXPECT_EQ(recup->NbImagesAnalyse, 0);
  EXPECT_EQ(recup->TailleImageFraiche, 0);
  // One byte below: appended up to the last byte of the input.
  recup->TailleBufferAnalyse = borne - 101;
  Fraiches(100, 0x77);
  DistribueImagesFraiches(*recup, 0);
  EXPECT_EQ(recup->TailleBufferAnalyse, borne - 1);
  // The bytes land at borne - 101 to borne - 2, so this is the last one copied.
  EXPECT_EQ(analyse[static_cast<std::size_t>(borne) - 2], 0x77);
  // Simplified input at its own bound.
  recup->AnalyseMouvement = 1;
  recup->DetectionSimplifiee = 1;
  recup->TailleBufferAnalyse = 0;
  // Adding 100 would reach the limit exactly, so this append is refused. The main analysis still
  // receives its bytes, as the two limits are checked separately.
  TailleEntreeFactice = kTailleEntreeSimplifiee - 100;
  Fraiches(100);
  DistribueImagesFraiches(*recup, 0);
  EXPECT_EQ(TailleEntreeFactice, kTailleEntreeSimplifiee - 100);
  EXPECT_EQ(recup->TailleBufferAnalyse, 100);
  // A negative count left by a consumer: reset without an append; a negative simplified
  // count is never used as an offset.
  recup->TailleBufferAnalyse = -5;
  TailleEntreeFactice = -3;
  Fraiches(100);
  DistribueImagesFraiches(*recup, 0);
  EXPECT_EQ(recup->TailleBufferAnalyse, 0);
  EXPECT_EQ(TailleEntreeFactice, -3);
  EXPECT_EQ(recup->TailleImageFraiche, 0);
  // In fault: the fresh bytes stay.
  recup->Defaut = 1;
  Fraiches(100);
  DistribueImagesFraiches(*recup, 0);
  // Called twice to show that a fault holds the bytes back for as long as it lasts, not for one
  // cycle.
  DistribueImagesFraiches(*recup, 0);
  EXPECT_EQ(recup->TailleImageFraiche, 100);
  EXPECT_EQ(recup->TailleBufferAnalyse, 0);
  // No analysis input yet: the fresh bytes are still emptied.
  recup->Defaut = 0;
  recup->BufferAnalyse = nullptr;
  DistribueImagesFraiches(*recup, 0);
  EXPECT_EQ(recup->TailleImageFraiche, 0);
}

TEST_F(DistribTest, ThreadHandsOverEveryCycleAndSkipsCyclesWithoutTheLock) {
  AttenteVerrouDonnees = 2;
  std::unique_ptr<TH_Distrib> distrib(plat::NewThread<TH_Distrib>(false, true, 0));
  ASSERT_EQ(VerrouCamera(0), 0);
  Fraiches(10);
  LibereCamera(0);
  auto analyseRecue = [&] {
    if (VerrouCamera(0) != 0) return false;
    const bool ok = recup->TailleBufferAnalyse >= 10;
    LibereCamera(0);
    return ok;
  };
  ASSERT_TRUE(Attend(analyseRecue));
  {
    // The first bytes have already been handed over, so the fresh buffer is empty when the lock is
    // taken and the 10 set below are the only ones waiting.
    Detenteur d(&VerrouDonnees, &LibereDonnees);
    ASSERT_TRUE(d.Ok());
    recup->TailleImageFraiche = 10;  // written by the lock holder's side
    EXPECT_TRUE(testing_support::NeverWithin(30ms, [&] {  // several skipped cycles
      return recup->TailleImageFraiche != 10 || recup->TailleBufferAnalyse != 10;
    }));
  }
  EXPECT_TRUE(Attend([&] {
    if (VerrouCamera(0) != 0) return false;
    // 10 + 10 = 20: the bytes kept back during the skipped cycles arrive once the lock is free,
    // and are handed over a single time.
    const bool ok = recup->TailleBufferAnalyse == 20 && recup->TailleImageFraiche == 0;
    LibereCamera(0);
    return ok;
  }));
  EXPECT_EQ(recup->NbImagesAnalyse, 2);
}

TEST_F(DistribTest, ThreadEndsOnStopFlagOrMissingSlot) {
  {
    std::unique_ptr<TH_Distrib> distrib(plat::NewThread<TH_Distrib>(false, true, 0));
    FinApplication = 1;
    EXPECT_TRUE(Attend([&] { return distrib->Finished(); }));
    // Cleared so that the threads created below can end only because of their slot, not because of
    // the flag.
    FinApplication = 0;
  }
  // One slot is registered, so 1 is the first number past the end; -1 and 5 lie further outside on
  // either side.
  for (std::int32_t slot : {-1, 1, 5}) {
    std::unique_ptr<TH_Distrib> distrib(plat::NewThread<TH_Distrib>(false, true, slot));
    EXPECT_TRUE(Attend([&] { return distrib->Finished(); })) << slot;
  }
  // The slot number is now within the count but its entry is empty, which has to end the thread as
  // well.
  ThreadsMoteur.TabRecupVideo[0] = nullptr;
  std::unique_ptr<TH_Distrib> distrib(plat::NewThread<TH_Distrib>(false, true, 0));
  EXPECT_TRUE(Attend([&] { return distrib->Finished(); }));
}

TEST_F(DistribTest, WholeSlotStopsCleanlyInStartUpOrder) {
  // The start-up's thread set on one slot, stopped as its end block does: stop flag under
  // the data lock, then the distribution first and the acquisition last.
  recup->ProtocoleMjpeg = kProtocoleMjpegCgi;
  recup->Resume();
  ThreadsMoteur.ThDistrib = plat::NewThread<TH_Distrib>(false, true, 0);
  recup->AcquisitionActive = 1;
  recup->DemandeConnexion = 1;
  // More than one hand-over shows that chunks travel the whole way, from the fake session through
  // the fresh buffer to the analysis input, before the stop is tested.
  ASSERT_TRUE(Attend([&] {
    if (VerrouCamera(0) != 0) return false;
    const bool ok = recup->NbImagesAnalyse > 1;
    LibereCamera(0);
    return ok;
  }));
  ASSERT_EQ(VerrouDonnees(), 0);
  FinApplication = 1;
  LibereDonnees();
  // Deleted before the acquisition object, because the distribution thread reaches that object
  // through the slot table and must not run once it is freed.
  delete ThreadsMoteur.ThDistrib;
  ThreadsMoteur.ThDistrib = nullptr;
  recup.reset();
  ThreadsMoteur.TabRecupVideo[0] = nullptr;
}

}  // namespace
