// The camera stream library against the media parser stand-in: through a simulated camera on
// 127.0.0.1 (RTSP, RTP over the RTSP connection) for the connection's life and its failures,
// and through scripted samples for the exact rules of the per-slot stream buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camlib/tovaxis.h"
#include "outside/axis_media_parser/axis_media_parser_testing.h"
#include "tests/peers/rtsp_camera.h"
#include "tests/support/installation.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using peers::Bytes;
using peers::RtspCamera;
using peers::RtspCameraOptions;
using Fault = RtspCameraOptions::Fault;

constexpr int32_t kMax = 2'000'000;
// A call that must end promptly ends well within this; what it guards against (waiting for
// the camera, or for the component's 10 s open time-out) takes longer.
constexpr long long kBorneArret = 5000;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// One call of TOVAXIS_ConnectionCamera in a thread of its own, as the acquisition thread.
class Connexion {
 public:
  Connexion(int32_t slot, std::string host, std::string user, std::string password,
            int32_t camera = 1)
      : slot_(slot) {
    thread_ = std::thread([=, this] {
      resultat_ =
          TOVAXIS_ConnectionCamera(slot, host.c_str(), user.c_str(), password.c_str(), camera);
      fin_ = Clock::now();
      finie_.store(true);
    });
  }
  ~Connexion() {
    if (thread_.joinable()) {
      TOVAXIS_DeconnectionCamera(slot_);
      thread_.join();
    }
  }
  bool Finie() const { return finie_.load(); }
  // Waits for the call's end (bounded) and gives its result.
  int32_t Resultat(std::chrono::milliseconds limite = testing_support::kLongWait) {
    EXPECT_TRUE(RtspCamera::WaitUntil([this] { return Finie(); }, limite));
    if (!Finie()) TOVAXIS_DeconnectionCamera(slot_);
    thread_.join();
    return resultat_;
  }
  Clock::time_point Fin() const { return fin_; }

 private:
  int32_t slot_;
  std::thread thread_;
  std::atomic<bool> finie_{false};
  int32_t resultat_ = 99;
  Clock::time_point fin_;
};

// The caller's reader: every millisecond it takes everything held (up to 2,000,000 bytes); after
// `silence` without data it ends the connection. The silence counts from the first bytes: the
// handshake before them may take longer on a busy machine (it is bounded by the long wait).
class Lecteur {
 public:
  Lecteur(int32_t slot, std::chrono::milliseconds silence) : slot_(slot), buffer_(kMax) {
    thread_ = std::thread([this, silence] {
      auto derniere = Clock::now();
      bool donnees = false;
      while (!arret_.load()) {
        std::this_thread::sleep_for(1ms);
        const int32_t n = TOVAXIS_LectureBuffer(slot_, buffer_.data(), kMax);
        if (n > 0) {
          derniere = Clock::now();
          donnees = true;
          std::lock_guard<std::mutex> garde(mutex_);
          recu_.insert(recu_.end(), buffer_.begin(), buffer_.begin() + n);
        } else if (Clock::now() - derniere > (donnees ? silence : testing_support::kLongWait)) {
          parSilence_.store(true);
          TOVAXIS_DeconnectionCamera(slot_);
          return;
        }
      }
    });
  }
  ~Lecteur() { Arrete(); }
  void Arrete() {
    arret_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  Bytes Recu() {
    std::lock_guard<std::mutex> garde(mutex_);
    return recu_;
  }
  bool ParSilence() const { return parSilence_.load(); }

 private:
  int32_t slot_;
  Bytes buffer_;
  std::thread thread_;
  std::atomic<bool> arret_{false};
  std::atomic<bool> parSilence_{false};
  std::mutex mutex_;
  Bytes recu_;
};

int Type(const Bytes& nal) {
  return nal.empty() ? -1 : nal[0] & 0x1F;
}

// What the reader got, seen against the camera's stream.
struct Analyse {
  bool commenceParConfig = false;  // 00 00 00 01 then the SPS
  int images = 0;                  // picture and SEI NAL units, all equal to the camera's
  int cles = 0;                    // IDR slices, each with SPS and PPS since the last picture
  std::string erreur;
};

Analyse Analyser(const Bytes& recu, const RtspCamera& camera, const Bytes& h264) {
  Analyse a;
  const std::vector<Bytes> nals = peers::SplitAnnexB(recu);
  a.commenceParConfig = recu.size() > 5 && recu[0] == 0 && recu[1] == 0 && recu[2] == 0 &&
                        recu[3] == 1 && !nals.empty() && nals[0] == camera.Sps();
  std::vector<Bytes> attendus;
  for (const Bytes& nal : peers::SplitAnnexB(h264))
    if (Type(nal) != 7 && Type(nal) != 8) attendus.push_back(nal);
  bool sps = false, pps = false;
  for (const Bytes& nal : nals) {
    const int t = Type(nal);
    if (t == 7) {
      if (nal != camera.Sps()) a.erreur = "foreign SPS";
      sps = true;
    } else if (t == 8) {
      if (nal != camera.Pps()) a.erreur = "foreign PPS";
      pps = true;
    } else {
      if (nal != attendus[static_cast<std::size_t>(a.images) % attendus.size()])
        a.erreur = "NAL unit " + std::to_string(a.images) + " differs";
      ++a.images;
      if (t == 5) {
        if (!sps || !pps) a.erreur = "key picture without parameter sets";
        ++a.cles;
      }
      if (t >= 1 && t <= 5) sps = pps = false;
    }
  }
  return a;
}

// Samples and key-picture requests delivered before the running test began: the stand-in
// counts them for the whole process, and the tests share one.
int gEchantillonsAvant = 0;
int gDemandesCleAvant = 0;

class TovAxis : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in as a program finds it: registered, on the network, counted from here.
    amp::testing::SetRegistered(true);
    amp::testing::ClearScript();
    gEchantillonsAvant = amp::testing::DeliveredSamples();
    gDemandesCleAvant = amp::testing::KeyPictureRequests();
    ancien_ = std::filesystem::current_path();
    std::filesystem::current_path(installation_.Dir());  // the library logs in the current folder
    h264_ = peers::ReadFileBytes(KP_FIXTURES_DIR "/testsrc_160x120.264");
    ASSERT_GT(h264_.size(), 1000u);
    // The whole handshake of a sound camera must fit in it on a loaded machine; only the test
    // of handshake failures shortens it, to bound its stalled cameras.
    amp::testing::SetOpenTimeout(20000);
  }
  void TearDown() override {
    std::filesystem::current_path(ancien_);
    amp::testing::ClearScript();
    amp::testing::SetRegistered(true);
  }

  RtspCameraOptions Options() {
    RtspCameraOptions o;
    o.h264 = h264_;
    return o;
  }

  testing_support::TempInstallation installation_;
  std::filesystem::path ancien_;
  Bytes h264_;
};

TEST_F(TovAxis, SlotsOutsideTheTableAreRefused) {
  EXPECT_EQ(TOVAXIS_InitGeneral(), 0);
  for (int32_t slot : {-1, 100}) {
    SCOPED_TRACE(slot);
    char octet = 0;
    EXPECT_EQ(TOVAXIS_ConnectionCamera(slot, "127.0.0.1", "u", "p", 1), -1);
    EXPECT_EQ(TOVAXIS_DeconnectionCamera(slot), -1);
    EXPECT_EQ(TOVAXIS_LectureBuffer(slot, &octet, 1), 0);
    EXPECT_EQ(TOVAXIS_PleaseIFrame(slot), -1);
    EXPECT_EQ(TOVAXIS_Restart(slot), -1);
  }
  EXPECT_EQ(amp::testing::LiveComponents(), 0);
  EXPECT_EQ(TOVAXIS_FermetureGeneral(), 0);
}

TEST_F(TovAxis, StreamsTheCamerasH264UntilDisconnected) {
  RtspCameraOptions o = Options();
  o.user = "admin";
  o.password = "p@ss:w/rd %";  // every character that needs escaping in a URL
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());

  EXPECT_EQ(TOVAXIS_PleaseIFrame(7), -1);  // before the connection
  Connexion connexion(7, camera.HostPort(), o.user, o.password, 3);
  Lecteur lecteur(7, testing_support::kLongWait);
  ASSERT_TRUE(RtspCamera::WaitUntil(
      [&] { return Analyser(lecteur.Recu(), camera, h264_).images >= 16; }));
  EXPECT_EQ(TOVAXIS_PleaseIFrame(7), 0);
  EXPECT_EQ(amp::testing::KeyPictureRequests() - gDemandesCleAvant, 1);

  const auto t0 = Clock::now();
  EXPECT_EQ(TOVAXIS_DeconnectionCamera(7), 0);
  EXPECT_EQ(connexion.Resultat(), 0);
  // One poll period, the component's stop and release, and the final pause.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(connexion.Fin() - t0).count(),
            kBorneArret);
  lecteur.Arrete();
  EXPECT_FALSE(lecteur.ParSilence());

  const Analyse a = Analyser(lecteur.Recu(), camera, h264_);
  EXPECT_TRUE(a.commenceParConfig);
  EXPECT_EQ(a.erreur, "");
  EXPECT_GE(a.cles, 3);

  // Ended: nothing to read, nothing to ask, the component released, the session torn down.
  char octet = 0;
  EXPECT_EQ(TOVAXIS_LectureBuffer(7, &octet, 1), 0);
  EXPECT_EQ(TOVAXIS_PleaseIFrame(7), -1);
  EXPECT_EQ(TOVAXIS_Restart(7), -1);
  EXPECT_EQ(amp::testing::LiveComponents(), 0);
  EXPECT_TRUE(RtspCamera::WaitUntil([&] { return camera.CountMethod("TEARDOWN") == 1; }));

  // The camera was asked for the library's URL, with the credentials in the header only.
  const std::string base = "/axis-media/media.amp?videocodec=h264&camera=3&fps=20";
  bool decrit = false;
  for (const RtspCamera::Request& r : camera.Requests()) {
    EXPECT_EQ(r.uri.find("p@ss"), std::string::npos) << r.uri;
    EXPECT_EQ(r.uri.find("admin"), std::string::npos) << r.uri;
    if (r.method == "DESCRIBE" && r.headers.count("authorization")) {
      decrit = true;
      EXPECT_EQ(r.uri, "rtsp://" + camera.HostPort() + base);
      EXPECT_EQ(r.headers.at("authorization"), "Basic " + peers::Base64("admin:p@ss:w/rd %"));
    }
  }
  EXPECT_TRUE(decrit);
  // The library's log is switched off.
  EXPECT_FALSE(std::filesystem::exists("TovAxis7.log"));
}

TEST_F(TovAxis, WrongPasswordFailsWithoutShowingIt) {
  RtspCameraOptions o = Options();
  o.user = "admin";
  o.password = "secret";
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());

  ::testing::internal::CaptureStderr();
  const int32_t r =
      TOVAXIS_ConnectionCamera(4, camera.HostPort().c_str(), "admin", "Faux-Mot-42", 1);
  const std::string sortie = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, -1);
  EXPECT_EQ(camera.CountMethod("PLAY"), 0);
  EXPECT_GE(camera.CountMethod("DESCRIBE"), 1);
  EXPECT_EQ(sortie.find("Faux-Mot-42"), std::string::npos) << sortie;
  EXPECT_EQ(sortie.find(peers::Base64("admin:Faux-Mot-42")), std::string::npos) << sortie;
  char octet = 0;
  EXPECT_EQ(TOVAXIS_LectureBuffer(4, &octet, 1), 0);
  EXPECT_EQ(amp::testing::LiveComponents(), 0);
}

TEST_F(TovAxis, HandshakeFailuresEndTheCallWithAnError) {
  // Long enough for a busy machine to reach the failing request within it.
  amp::testing::SetOpenTimeout(1000);
  struct Cas {
    Fault fault;
    const char* requete;
  };
  for (const Cas c :
       {Cas{Fault::kCloseEarly, "DESCRIBE"}, Cas{Fault::kGarbage, "DESCRIBE"},
        Cas{Fault::kStall, "SETUP"}, Cas{Fault::kStall, "PLAY"}, Cas{Fault::kCloseEarly, "PLAY"}}) {
    SCOPED_TRACE(std::string(c.requete) + " " + std::to_string(static_cast<int>(c.fault)));
    RtspCameraOptions o = Options();
    o.fault = c.fault;
    o.faultMethod = c.requete;
    RtspCamera camera(o);
    ASSERT_TRUE(camera.Start());
    const auto t0 = Clock::now();
    EXPECT_EQ(TOVAXIS_ConnectionCamera(2, camera.HostPort().c_str(), "", "", 1), -1);
    EXPECT_LT(MsSince(t0), kBorneArret);  // the open time-out and the final pause
    EXPECT_EQ(camera.CountMethod(c.requete), 1);
  }
  // Nobody listening.
  RtspCamera ferme(Options());
  ASSERT_TRUE(ferme.Start());
  const std::string hote = ferme.HostPort();
  ferme.Stop();
  EXPECT_EQ(TOVAXIS_ConnectionCamera(2, hote.c_str(), "", "", 1), -1);
  EXPECT_EQ(amp::testing::LiveComponents(), 0);
}

TEST_F(TovAxis, CameraThatStopsMidStreamIsEndedByTheReader) {
  for (Fault fault : {Fault::kCloseEarly, Fault::kStall}) {
    SCOPED_TRACE(static_cast<int>(fault));
    RtspCameraOptions o = Options();
    o.fault = fault;
    o.faultAfterFrames = 7;
    RtspCamera camera(o);
    ASSERT_TRUE(camera.Start());
    Connexion connexion(11, camera.HostPort(), "", "");
    Lecteur lecteur(11, 1000ms);  // longer than a busy machine holds the camera back
    // The reader sees the silence, disconnects, and the blocked call returns at once: the
    // component's stop does not wait for the camera (a stalled read is interrupted).
    EXPECT_TRUE(RtspCamera::WaitUntil([&] { return connexion.Finie(); }));
    EXPECT_EQ(connexion.Resultat(), 0);
    lecteur.Arrete();
    EXPECT_TRUE(lecteur.ParSilence());
    const Analyse a = Analyser(lecteur.Recu(), camera, h264_);
    EXPECT_TRUE(a.commenceParConfig);
    EXPECT_EQ(a.erreur, "");
    EXPECT_GE(a.images, 5);
    EXPECT_EQ(amp::testing::LiveComponents(), 0);
  }
}

TEST_F(TovAxis, GarbageInTheStreamNeitherCrashesNorBlocks) {
  RtspCameraOptions o = Options();
  o.fault = Fault::kGarbage;
  o.faultAfterFrames = 3;
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Connexion connexion(12, camera.HostPort(), "", "");
  Lecteur lecteur(12, testing_support::kLongWait);
  ASSERT_TRUE(RtspCamera::WaitUntil([&] { return camera.FramesSent() >= 12; }));
  const auto t0 = Clock::now();
  TOVAXIS_DeconnectionCamera(12);
  EXPECT_EQ(connexion.Resultat(), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(connexion.Fin() - t0).count(),
            kBorneArret);
  lecteur.Arrete();
  EXPECT_TRUE(Analyser(lecteur.Recu(), camera, h264_).commenceParConfig);
}

TEST_F(TovAxis, RestartOpensANewSessionAndTheStreamGoesOn) {
  RtspCamera camera(Options());
  ASSERT_TRUE(camera.Start());
  Connexion connexion(5, camera.HostPort(), "", "");
  Lecteur lecteur(5, testing_support::kLongWait);
  ASSERT_TRUE(RtspCamera::WaitUntil([&] { return !lecteur.Recu().empty(); }));
  EXPECT_EQ(TOVAXIS_Restart(5), 0);
  const std::size_t avant = lecteur.Recu().size();
  EXPECT_EQ(camera.CountMethod("PLAY"), 2);
  EXPECT_TRUE(RtspCamera::WaitUntil([&] { return lecteur.Recu().size() > avant + 5000; }));
  TOVAXIS_DeconnectionCamera(5);
  EXPECT_EQ(connexion.Resultat(), 0);
  lecteur.Arrete();
  EXPECT_EQ(TOVAXIS_Restart(5), -1);
  EXPECT_EQ(Analyser(lecteur.Recu(), camera, h264_).commenceParConfig, true);
}

TEST_F(TovAxis, MissingComponentGivesMinusTwo) {
  amp::testing::SetRegistered(false);
  EXPECT_EQ(TOVAXIS_ConnectionCamera(0, "127.0.0.1", "", "", 1), -2);
  char octet = 0;
  EXPECT_EQ(TOVAXIS_LectureBuffer(0, &octet, 1), 0);
  EXPECT_EQ(TOVAXIS_PleaseIFrame(0), -1);
}

// Scripted samples: exact types and sizes.

amp::testing::ScriptedSample Ech(int32_t type, std::size_t n, std::uint8_t octet) {
  amp::testing::ScriptedSample s;
  s.type = type;
  s.bytes.assign(n, octet);
  return s;
}

Bytes Octets(std::initializer_list<std::pair<std::size_t, std::uint8_t>> morceaux) {
  Bytes b;
  for (auto [n, o] : morceaux) b.insert(b.end(), n, o);
  return b;
}

Bytes ToutLire(int32_t slot) {
  Bytes b(kMax);
  const int32_t n = TOVAXIS_LectureBuffer(slot, b.data(), kMax);
  b.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return b;
}

bool Livres(int n) {
  return RtspCamera::WaitUntil(
      [n] { return amp::testing::DeliveredSamples() - gEchantillonsAvant >= n; });
}

TEST_F(TovAxis, ConfigurationIsRepeatedBeforeEveryKeyPicture) {
  auto etrangere = Ech(1, 50, 'z');
  etrangere.foreignCookie = true;  // no slot holds its cookie: ignored
  amp::testing::SetScript({Ech(206, 40, 'c'), Ech(207, 1000, 'k'), Ech(1, 300, 'p'), etrangere,
                           Ech(206, 600, 'G'), Ech(207, 10, 'K')});
  Connexion connexion(3, "camera", "", "");
  ASSERT_TRUE(Livres(6));
  // 40 + 40 + 1,000 + 300; then a 600-byte configuration is streamed but not kept, so the
  // next key picture gets the 40-byte one again.
  EXPECT_EQ(
      ToutLire(3),
      Octets({{40, 'c'}, {40, 'c'}, {1000, 'k'}, {300, 'p'}, {600, 'G'}, {40, 'c'}, {10, 'K'}}));
  TOVAXIS_DeconnectionCamera(3);
  EXPECT_EQ(connexion.Resultat(), 0);
}

TEST_F(TovAxis, ReadsTakeAtMostTheMaximumAndShiftTheRest) {
  auto s = Ech(1, 250, 0);
  for (std::size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = static_cast<std::uint8_t>(i);
  amp::testing::SetScript({s});
  Connexion connexion(0, "camera", "", "");
  ASSERT_TRUE(Livres(1));
  Bytes lu;
  std::vector<int32_t> tailles;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b[100];
    const int32_t n = TOVAXIS_LectureBuffer(0, b, 100);
    tailles.push_back(n);
    lu.insert(lu.end(), b, b + (n > 0 ? n : 0));
  }
  EXPECT_EQ(tailles, (std::vector<int32_t>{100, 100, 50, 0}));
  EXPECT_EQ(lu, s.bytes);
  std::uint8_t b[1];
  EXPECT_EQ(TOVAXIS_LectureBuffer(0, b, 0), 0);
  TOVAXIS_DeconnectionCamera(0);
  EXPECT_EQ(connexion.Resultat(), 0);
}

TEST_F(TovAxis, FullBufferDropsSamplesUntilTheReaderFreesRoom) {
  auto apres = Ech(207, 10, 'k');
  apres.pauseBefore = true;
  amp::testing::SetScript({Ech(1, 1'000'000, 'x'), Ech(1, 999'999, 'y'), Ech(1, 1, 'z'),
                           Ech(206, 40, 'c'), Ech(207, 10, 'k'), apres});
  Connexion connexion(99, "camera", "", "");
  ASSERT_TRUE(Livres(5));
  // 1,999,999 bytes held at most: the 1-byte sample, the configuration and the key picture
  // (with its configuration) are dropped, though the configuration is kept for later.
  EXPECT_EQ(ToutLire(99), Octets({{1'000'000, 'x'}, {999'999, 'y'}}));
  EXPECT_TRUE(ToutLire(99).empty());
  amp::testing::Resume();
  ASSERT_TRUE(Livres(6));
  EXPECT_EQ(ToutLire(99), Octets({{40, 'c'}, {10, 'k'}}));
  TOVAXIS_DeconnectionCamera(99);
  EXPECT_EQ(connexion.Resultat(), 0);
}

TEST_F(TovAxis, ConfigurationSurvivesTheConnectionButTheStreamDoesNot) {
  amp::testing::SetScript({Ech(206, 40, 'c'), Ech(1, 20, 'p')});
  {
    Connexion connexion(8, "camera", "", "");
    ASSERT_TRUE(Livres(2));
    TOVAXIS_DeconnectionCamera(8);
    EXPECT_EQ(connexion.Resultat(), 0);
  }
  EXPECT_TRUE(ToutLire(8).empty());  // the unread 60 bytes went with the connection
  amp::testing::SetScript({Ech(207, 10, 'k')});
  Connexion connexion(8, "camera", "", "");
  ASSERT_TRUE(Livres(3));
  EXPECT_EQ(ToutLire(8), Octets({{40, 'c'}, {10, 'k'}}));
  TOVAXIS_DeconnectionCamera(8);
  EXPECT_EQ(connexion.Resultat(), 0);
}

TEST_F(TovAxis, EachSlotGetsOnlyItsOwnConnectionsSamples) {
  amp::testing::SetScript({Ech(1, 1000, 'q')});
  Connexion a(0, "camera-a", "", "");
  Connexion b(99, "camera-b", "", "");
  ASSERT_TRUE(Livres(2));
  EXPECT_EQ(ToutLire(0).size(), 1000u);
  EXPECT_EQ(ToutLire(99).size(), 1000u);
  // InitGeneral forgets what is held.
  amp::testing::SetScript({Ech(1, 1000, 'q')});
  EXPECT_EQ(TOVAXIS_Restart(0), 0);
  ASSERT_TRUE(Livres(3));
  EXPECT_EQ(TOVAXIS_InitGeneral(), 0);
  EXPECT_TRUE(ToutLire(0).empty());
  TOVAXIS_DeconnectionCamera(0);
  TOVAXIS_DeconnectionCamera(99);
  EXPECT_EQ(a.Resultat(), 0);
  EXPECT_EQ(b.Resultat(), 0);
}

TEST_F(TovAxis, UrlCarriesTheCameraNumberAndTwentyCharactersOfTheHost) {
  amp::testing::SetScript({});
  struct Cas {
    const char* hote;
    int32_t camera;
    const char* url;
  };
  for (
      const Cas c :
      {Cas{"10.1.2.3", 0, "axrtsp://10.1.2.3/axis-media/media.amp?videocodec=h264&camera=1&fps=20"},
       Cas{"10.1.2.3", -5,
           "axrtsp://10.1.2.3/axis-media/media.amp?videocodec=h264&camera=1&fps=20"},
       Cas{"cam", 4, "axrtsp://cam/axis-media/media.amp?videocodec=h264&camera=4&fps=20"},
       Cas{"abcdefghijklmnopqrstuvwxy", 2,
           "axrtsp://abcdefghijklmnopqrst/axis-media/media.amp?videocodec=h264&camera=2&fps=20"}}) {
    SCOPED_TRACE(c.hote);
    Connexion connexion(1, c.hote, "", "", c.camera);
    ASSERT_TRUE(RtspCamera::WaitUntil([&] { return TOVAXIS_PleaseIFrame(1) == 0; }));
    EXPECT_EQ(amp::testing::LastMediaURL(), c.url);
    TOVAXIS_DeconnectionCamera(1);
    EXPECT_EQ(connexion.Resultat(), 0);
  }
}

}  // namespace
