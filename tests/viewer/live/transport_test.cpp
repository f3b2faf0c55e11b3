#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recorder_peer.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/th_transport_client.h"

namespace {

std::mutex g_envMutex;
EnvironnementTransport g_env;

EnvironnementTransport LitEnv() {
  std::lock_guard<std::mutex> lock(g_envMutex);
  return g_env;
}

class Transport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < kNbVoies; ++n) ASSERT_TRUE(voies.CreeVerrou(n));
    ASSERT_TRUE(CreeVerrouGlobal());
    voies.InitialiseVoies();
    ArretGeneral = 0;
    {
      std::lock_guard<std::mutex> lock(g_envMutex);
      g_env = EnvironnementTransport{};
      g_env.PortVideo = peer.Port();
    }
    delais.Demarrage = 0;
    delais.AvantBoucle = 0;
    delais.NouvelleCamera = 2;
    delais.EchecConnexion = 5;
    delais.ApresDeconnexion = 2;
    delais.LienLent = 2;
    delais.AttenteDonnees = 5;
    delais.PauseBoucle = 1;
    // Silence only where a test is about it: a busy machine can hold the peer back for longer
    // than a short silence, which would drop the connection under the other tests.
    delais.PasDeSignal = 60'000;
    delais.Silence = 60'000;
    delais.SilenceLienLent = 60'000;
    delais.Connexion = 10'000;
  }
  void TearDown() override {
    thread.reset();
    FermeVerrous(voies);
  }
  // cond under the channel lock of the test's set (voie >= 0), or as it is (voie < 0).
  std::function<bool()> SousVerrouVoie(const std::function<bool()>& cond, int voie) {
    return [this, cond, voie] {
      if (voie < 0) return cond();
      if (voies.Verrou(voie) != 0) return false;
      const bool ok = cond();
      voies.Libere(voie);
      return ok;
    };
  }
  // Waits until cond holds (generous deadline).
  bool Attend(const std::function<bool()>& cond, int voie = 0) {
    return testing_support::WaitUntil(SousVerrouVoie(cond, voie));
  }
  // True when cond never held during the window: for what must not happen.
  bool JamaisPendant(int ms, const std::function<bool()>& cond, int voie = -1) {
    return testing_support::NeverWithin(std::chrono::milliseconds(ms), SousVerrouVoie(cond, voie));
  }
  template <class F>
  void SousVerrou(int voie, F f) {
    ASSERT_EQ(voies.Verrou(voie), 0);
    f(voies[voie]);
    voies.Libere(voie);
  }
  void Env(const std::function<void(EnvironnementTransport&)>& f) {
    std::lock_guard<std::mutex> lock(g_envMutex);
    f(g_env);
  }
  void Camera(int voie, const char* nom = "CAM1", const char* hote = "127.0.0.1") {
    SousVerrou(voie, [&](TVoie& v) {
      CopieTexte(v.Hote, hote);
      CopieTexte(v.NomCamera, nom);
      v.Port = peer.Port();
      v.CodecDirect = kCodecH264;
      v.IdCamera = 40 + voie;
      v.DirectActif = 1;
    });
  }
  // The recorder's live streams: `nombre` times the chunk, `intervalleMs` apart.
  void Direct(const std::string& morceau, int nombre, int intervalleMs) {
    peers::RecorderLive live;
    live.chunk = morceau;
    live.chunkCount = nombre;
    live.chunkIntervalMs = intervalleMs;
    peer.SetLive(live);
  }
  void CourtSilence() { delais.PasDeSignal = delais.Silence = delais.SilenceLienLent = kSilence; }
  static constexpr int kSilence = 150;
  void Start(int voie = 0) {
    thread.reset(plat::NewThread<TH_TransportClient>(false, voie, voies, LitEnv, delais));
  }
  std::string Tampon(int voie = 0) {
    std::string s;
    SousVerrou(voie, [&](TVoie&) {
      s.assign(reinterpret_cast<const char*>(thread->TamponReception),
               static_cast<std::size_t>(thread->RemplissageReception));
    });
    return s;
  }
  int CountRequests(const std::string& prefix) {
    int n = 0;
    for (const auto& r : peer.Requests()) n += r.rfind(prefix, 0) == 0;
    return n;
  }

  // The owners the thread is handed: the test's own, never the process's (the channel set's
  // locks made again at each start).
  testing_support::HarnaisThreads h;
  TJeuVoies& voies = h.Voies();
  peers::RecorderPeer peer;
  DelaisTransport delais;
  std::unique_ptr<TH_TransportClient> thread;
};

TEST_F(Transport, LiveRequestAndBytesIntoTheBuffer) {
  Direct("ABC", 3, 2);
  Camera(0);
  Start();
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "XNC;CAM1;");
  ASSERT_TRUE(Attend([&] { return thread->RemplissageReception == 9; }));
  EXPECT_EQ(Tampon(), "ABCABCABC");
  SousVerrou(0, [](TVoie& v) {
    EXPECT_EQ(v.NouvelleConnexion, 1);
    EXPECT_EQ(v.PasDeSignal, 0);
  });
  EXPECT_EQ(thread->CodecFlux(), kCodecH264);
  EXPECT_TRUE(thread->Connecte());
}

TEST_F(Transport, KeepAlivesAreDroppedAndSilenceReconnectsWithoutNewConnectionFlag) {
  peers::RecorderLive live;
  live.chunk = "XY";
  live.chunkCount = 2;
  live.keepAliveIntervalMs = 15;
  peer.SetLive(live);
  Camera(0);
  CourtSilence();
  Start();
  // Data clears the no-signal flag (looked at in the same locked step: the silence is short).
  ASSERT_TRUE(Attend([&] {
    if (thread->RemplissageReception != 4 || voies[0].PasDeSignal != 0) return false;
    voies[0].NouvelleConnexion = 0;  // taken by the decode thread
    return true;
  }));
  // Keep-alives only from now on: the no-signal flag rises, then the thread reconnects.
  ASSERT_TRUE(Attend([this] { return voies[0].PasDeSignal == 1; }));
  ASSERT_TRUE(Attend([&] { return peer.Connections() >= 2; }, -1));
  ASSERT_TRUE(peer.WaitForRequests(2));
  EXPECT_EQ(peer.Requests()[1], "XNC;CAM1;");
  // No "BIDON" byte ever reached the buffer (it is emptied on the silence drop).
  EXPECT_EQ(Tampon().find("BIDON"), std::string::npos);
  SousVerrou(0, [](TVoie& v) { EXPECT_EQ(v.NouvelleConnexion, 0); });
}

TEST_F(Transport, CameraInFaultKeepsASilentConnection) {
  peers::RecorderLive live;
  live.keepAlivesOnly = true;
  live.keepAliveIntervalMs = 20;
  peer.SetLive(live);
  Camera(0);
  SousVerrou(0, [](TVoie& v) { v.Defaut = 1; });
  CourtSilence();
  Start();
  ASSERT_TRUE(Attend([&] { return peer.LiveOpen() == 1; }, -1));
  ASSERT_TRUE(Attend([this] { return voies[0].PasDeSignal == 1; }));
  // Three silence limits later the same connection still holds.
  EXPECT_TRUE(
      JamaisPendant(3 * kSilence, [&] { return peer.Connections() != 1 || peer.LiveOpen() != 1; }));
}

TEST_F(Transport, ClosedConnectionIsDroppedAfterSilenceEvenForACameraInFault) {
  peer.SetFault(peers::RecorderFault::CloseEarly);
  CourtSilence();
  for (std::uint8_t defaut : {0, 1}) {
    thread.reset();
    const int before = peer.Connections();
    voies.InitialiseVoies();
    Camera(0);
    SousVerrou(0, [&](TVoie& v) { v.Defaut = defaut; });
    const auto t0 = std::chrono::steady_clock::now();
    Start();
    ASSERT_TRUE(Attend([&] { return peer.Connections() >= before + 2; }, -1));
    // Treated as silence, not as a reason to hammer the recorder.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(delais.Silence));
    SousVerrou(0, [](TVoie& v) { EXPECT_EQ(v.PasDeSignal, 1); });
  }
}

TEST_F(Transport, RefusingRecorderIsRetriedUntilItAccepts) {
  peer.SetRefuse(true);  // returns with the listener closed
  Camera(0);
  Start();
  ASSERT_TRUE(Attend([this] { return voies[0].PasDeSignal == 1; }));
  EXPECT_TRUE(JamaisPendant(50, [&] { return peer.Connections() > 0; }));
  peer.SetRefuse(false);
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "XNC;CAM1;");
}

TEST_F(Transport, DroppedChannelClosesAndEmptiesTheBuffer) {
  peers::RecorderLive live;
  live.chunk = "DATA";
  live.chunkCount = 1;
  peer.SetLive(live);
  Camera(0);
  Start();
  ASSERT_TRUE(Attend([&] { return thread->RemplissageReception == 4; }));
  SousVerrou(0, [](TVoie& v) { v.DirectActif = 0; });
  ASSERT_TRUE(Attend([&] { return peer.LiveOpen() == 0; }, -1));
  ASSERT_TRUE(Attend([&] { return thread->RemplissageReception == 0 && !thread->Connecte(); }));
  // A map tile is not live either.
  SousVerrou(0, [](TVoie& v) {
    v.DirectActif = 1;
    v.TuilePlan = 1;
  });
  EXPECT_TRUE(JamaisPendant(30, [&] { return peer.Connections() > 1; }));
}

// A channel given another camera with its live flag kept (or given back before the thread
// looked) drops the first camera's stream and asks for the new one.
TEST_F(Transport, AChannelGivenAnotherCameraAsksForIt) {
  Direct("DATA", 1000, 5);
  Camera(0, "CAM1");
  Start();
  ASSERT_TRUE(peer.WaitForRequests(1));
  Camera(0, "CAM2");
  ASSERT_TRUE(Attend([&] { return CountRequests("XNC;CAM2;") == 1; }, -1)) << peer.Requests()[0];
  EXPECT_EQ(CountRequests("XNC;CAM1;"), 1);
  EXPECT_TRUE(Attend([&] { return peer.LiveOpen() == 1; }, -1));
}

TEST_F(Transport, EmptyHostTakesTheRecorderAddressAndMultiModeTheChannelPort) {
  Env([](EnvironnementTransport& e) { e.AdresseEnregistreur = "127.0.0.1"; });
  Camera(0, "CAM1", "");
  Start();
  ASSERT_TRUE(peer.WaitForRequests(1));
  SousVerrou(0, [](TVoie& v) { EXPECT_STREQ(v.Hote, "127.0.0.1"); });
  thread.reset();

  // MULTI: the channel's own port, not the recorder's video port (here a dead one).
  peers::RecorderPeer autre;
  Env([&](EnvironnementTransport& e) {
    e.ModeMulti = true;
    e.PortVideo = peer.Port();
  });
  voies.InitialiseVoies();
  Camera(0, "CAM2");
  SousVerrou(0, [&](TVoie& v) { v.Port = autre.Port(); });
  Start();
  ASSERT_TRUE(autre.WaitForRequests(1));
  EXPECT_EQ(autre.Requests()[0], "XNC;CAM2;");
  EXPECT_EQ(CountRequests("XNC;CAM2;"), 0);
}

TEST_F(Transport, SlowLinkRequest) {
  Env([](EnvironnementTransport& e) {
    e.ModeADSL = true;
    e.FluiditeMjpeg = 4;
    e.NbTuiles = 9;
    e.Login = "jean";
  });
  Camera(0, "CAMERA-AU-NOM-TROP-LONG");
  Start();
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "XNC_WEB_4;CAMERA-AU-NOM-TROP-L;4;jean;");
  EXPECT_EQ(thread->CodecFlux(), kCodecMjpeg);
}

TEST_F(Transport, CommandsLeaveOnFreshConnectionsInScanOrder) {
  peers::RecorderLive live;
  live.keepAlivesOnly = true;
  live.keepAliveIntervalMs = 20;
  peer.SetLive(live);
  Camera(0);
  delais.Silence = delais.PasDeSignal = 10'000;
  Start();
  ASSERT_TRUE(Attend([&] { return peer.LiveOpen() == 1; }, -1));
  // Everything queued in one locked step on our channel.
  SousVerrou(0, [](TVoie& v) {
    v.IdCamera = 45;
    v.SortieIsinIO = 2;
    v.EtatIsinIO = 1;
    v.DemandeIsinIO = 1;
    v.ZoneX = -3, v.ZoneY = 4, v.ZoneH = 5, v.ZoneW = 6;
    v.DemandeMvt = 1;
    v.DemandeStp = 1;
    v.EtatRondes = 0;
    v.DemandeRnd = 1;
    v.DemandeZoomPlus = 1;
    v.NumeroPreset = 3;
    v.DemandeGpr = 1;
    v.DemandeEnrNon = 1;
    CopieTexte(v.PeripheriqueNetIO, "BOX");
    v.SortieNetIO = 2, v.EtatNetIO = 1, v.ValeurNetIO = 7;
    v.DemandeNetIO = 1;
  });
  const std::vector<std::string> attendus = {
      "CMD_NETIO;BOX;2;1;7;", "CMD_ISIN_IO;45;2;1;", "MVT;CAM1;X=-3;Y=4;H=5;W=6;",
      "RND;CAM1;0;",          "ZOO;CAM1;P;",         "STP;CAM1;",
      "GPR;CAM1;3;",          "ENR;CAM1;NON;"};
  ASSERT_TRUE(peer.WaitForRequests(1 + attendus.size()));
  std::vector<std::string> recus = peer.Requests();
  recus.erase(recus.begin());  // the live request
  std::sort(recus.begin(), recus.end());
  std::vector<std::string> tries = attendus;
  std::sort(tries.begin(), tries.end());
  EXPECT_EQ(recus, tries);  // exact texts, nothing more on each connection
  auto rang = [&](const std::string& t) {
    auto r = peer.Requests();
    return std::find(r.begin(), r.end(), t) - r.begin();
  };
  // A move and a stop: the move first; zoom before preset before recording off.
  EXPECT_LT(rang("MVT;CAM1;X=-3;Y=4;H=5;W=6;"), rang("STP;CAM1;"));
  EXPECT_LT(rang("ZOO;CAM1;P;"), rang("GPR;CAM1;3;"));
  EXPECT_LT(rang("GPR;CAM1;3;"), rang("ENR;CAM1;NON;"));
  EXPECT_EQ(peer.Connections(), 1 + static_cast<int>(attendus.size()));
  EXPECT_EQ(peer.LiveOpen(), 1);  // the stream connection was kept
  SousVerrou(0, [](TVoie& v) {
    EXPECT_EQ(v.DemandeMvt + v.DemandeStp + v.DemandeRnd + v.DemandeZoomPlus + v.DemandeGpr +
                  v.DemandeEnrNon + v.DemandeNetIO,
              0);
  });
  // Sent once: nothing more comes.
  EXPECT_TRUE(JamaisPendant(30, [&] { return peer.Requests().size() > 1 + attendus.size(); }));
}

TEST_F(Transport, NetIOCommandWithNoCameraShownGoesToTheRecorder) {
  Env([](EnvironnementTransport& e) { e.AdresseEnregistreur = "127.0.0.1"; });
  Start(3);
  SousVerrou(3, [](TVoie& v) {
    CopieTexte(v.PeripheriqueNetIO, "NETIO-1");
    v.SortieNetIO = 4, v.EtatNetIO = 0, v.ValeurNetIO = 0;
    v.DemandeNetIO = 1;
  });
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "CMD_NETIO;NETIO-1;4;0;0;");
  EXPECT_FALSE(thread->Connecte());
}

TEST_F(Transport, CommandToARefusingRecorderIsLostQuietly) {
  Env([](EnvironnementTransport& e) { e.AdresseEnregistreur = "127.0.0.1"; });
  peer.SetRefuse(true);  // returns with the listener closed
  Start(3);
  SousVerrou(3, [](TVoie& v) {
    CopieTexte(v.PeripheriqueNetIO, "PERDU");
    v.DemandeNetIO = 1;
  });
  ASSERT_TRUE(Attend([this] { return voies[3].DemandeNetIO == 0; }, 3));
  // The thread takes a command, then sends it: a second command taken proves that the
  // first one's attempt is over.
  SousVerrou(3, [](TVoie& v) {
    CopieTexte(v.PeripheriqueNetIO, "TEMOIN");
    v.DemandeNetIO = 1;
  });
  ASSERT_TRUE(Attend([this] { return voies[3].DemandeNetIO == 0; }, 3));
  peer.SetRefuse(false);
  EXPECT_TRUE(JamaisPendant(50, [&] {  // not retried
    for (const std::string& r : peer.Requests())
      if (r.find("PERDU") != std::string::npos) return true;
    return false;
  }));
}

// Each channel's commands go to that channel's own recorder, whether or not the channel shows
// live video; another channel's thread never takes them.
TEST_F(Transport, CommandsGoToTheRecorderOfTheChannelThatQueuedThem) {
  peers::RecorderPeer autre;
  peers::RecorderLive live;
  live.keepAlivesOnly = true;
  live.keepAliveIntervalMs = 20;
  peer.SetLive(live);
  Env([](EnvironnementTransport& e) {
    e.ModeMulti = true;
    e.AdresseEnregistreur = "127.0.0.1";
  });
  Camera(0);  // live on the first recorder
  Start(0);
  ASSERT_TRUE(Attend([&] { return peer.LiveOpen() == 1; }, -1));
  // Channel 5: no live video, its site on the other recorder.
  std::unique_ptr<TH_TransportClient> cinq(
      plat::NewThread<TH_TransportClient>(false, 5, voies, LitEnv, delais));
  SousVerrou(5, [&](TVoie& v) {
    CopieTexte(v.Hote, "127.0.0.1");
    v.Port = autre.Port();
    CopieTexte(v.NomCamera, "QUAI");
    v.IdCamera = 77;
    v.SortieIO = 1, v.EtatIO = 1;
    v.DemandeIO = 1;
    CopieTexte(v.PeripheriqueNetIO, "BOX");
    v.SortieNetIO = 3, v.EtatNetIO = 1, v.ValeurNetIO = 1;
    v.DemandeNetIO = 1;
    v.NumeroPreset = 2;
    v.DemandeGpr = 1;
  });
  ASSERT_TRUE(autre.WaitForRequests(3));
  std::vector<std::string> recus = autre.Requests();
  std::sort(recus.begin(), recus.end());
  EXPECT_EQ(recus,
            (std::vector<std::string>{"CMD_IO;77;1;1;", "CMD_NETIO;BOX;3;1;1;", "GPR;QUAI;2;"}));
  EXPECT_TRUE(JamaisPendant(50, [&] { return peer.Requests().size() > 1; }));
  cinq.reset();
}

// A camera name holding the separator, CR or LF would add fields of its own: nothing goes out
// for it, neither the live request nor its commands, and the commands are not kept pending.
TEST_F(Transport, CameraNameThatWouldBreakTheRequestIsNeverSent) {
  Env([](EnvironnementTransport& e) { e.AdresseEnregistreur = "127.0.0.1"; });
  for (const char* nom : {"A;ENR;B", "A\r\nB"}) {
    SCOPED_TRACE(nom);
    Camera(0, nom);
    SousVerrou(0, [](TVoie& v) {
      v.DemandeZoomPlus = 1;
      v.DemandeStp = 1;
      v.DemandeEnrOui = 1;
    });
    Start();
    ASSERT_TRUE(Attend([this] {
      return voies[0].DemandeZoomPlus + voies[0].DemandeStp + voies[0].DemandeEnrOui == 0;
    }));
    EXPECT_TRUE(JamaisPendant(50, [&] { return !peer.Requests().empty(); }));
    thread.reset();
  }
}

// Coded (H.264) bytes stop being read at a quarter of the buffer and wait in the connection
// until the decode thread has taken them: none is lost. Motion-JPEG fills the whole buffer and
// purges it when full.
TEST_F(Transport, FullBufferWaitsForH264AndIsPurgedForMotionJpeg) {
  peers::RecorderLive live;
  live.chunk = std::string(700'000, 'v');
  live.chunkCount = 2;
  live.chunkIntervalMs = 1;
  peer.SetLive(live);
  constexpr int kCap = TH_TransportClient::kTailleTamponReception;
  constexpr int kCode = TH_TransportClient::kRemplissageCode;
  constexpr int kTotal = 2 * 700'000;
  const int reste = kTotal - kCap;

  Camera(0);  // H.264: reading stops while the buffer holds kCode bytes
  Start();
  ASSERT_TRUE(Attend([&] { return thread->RemplissageReception == kCode; }));
  EXPECT_TRUE(JamaisPendant(
      20, [&] { return thread->RemplissageReception != kCode; }, 0));
  // Taken as the decode thread takes them: every byte sent arrives, one buffer at a time.
  int recus = 0;
  while (recus < kTotal) {
    const int attendu = std::min(kCode, kTotal - recus);
    ASSERT_TRUE(Attend([&] { return thread->RemplissageReception == attendu; })) << recus;
    SousVerrou(0, [&](TVoie&) { thread->RemplissageReception = 0; });
    recus += attendu;
  }
  EXPECT_TRUE(JamaisPendant(
      20, [&] { return thread->RemplissageReception != 0; }, 0));
  thread.reset();

  voies.InitialiseVoies();
  Camera(0);
  SousVerrou(0, [](TVoie& v) { v.CodecDirect = kCodecMjpeg; });  // motion-JPEG: purged
  Start();
  ASSERT_TRUE(Attend([&] { return thread->RemplissageReception == reste; }));
}

// A stream whose bytes nobody takes (the buffer stays full) is as dead as a silent one: after
// the silence limit the connection is dropped and the stream asked again.
TEST_F(Transport, AStreamNobodyReadsIsAskedAgain) {
  peers::RecorderLive live;
  live.chunk = std::string(TH_TransportClient::kRemplissageCode + 1000, 'v');
  live.chunkCount = 1;
  peer.SetLive(live);
  Camera(0);
  CourtSilence();
  Start();
  ASSERT_TRUE(
      Attend([&] { return thread->RemplissageReception == TH_TransportClient::kRemplissageCode; }));
  ASSERT_TRUE(Attend([&] { return CountRequests("XNC;CAM1;") >= 2; }, -1));
  // Dropped without the new-connection flag of a camera newly shown.
  SousVerrou(0, [](TVoie& v) { v.NouvelleConnexion = 0; });
  ASSERT_TRUE(Attend([&] { return CountRequests("XNC;CAM1;") >= 3; }, -1));
  SousVerrou(0, [](TVoie& v) { EXPECT_EQ(v.NouvelleConnexion, 0); });
}

TEST_F(Transport, StopFlagEndsTheThread) {
  Camera(0);
  Start();
  ASSERT_TRUE(peer.WaitForRequests(1));
  ASSERT_EQ(VerrouGlobal(), 0);
  ArretGeneral = 1;
  LibereGlobal();
  ASSERT_TRUE(Attend([&] { return thread->Finished(); }, -1));
  ASSERT_TRUE(Attend([&] { return peer.LiveOpen() == 0; }, -1));
  ArretGeneral = 0;
}

TEST_F(Transport, ChannelOutsideTheTableEndsAtOnce) {
  thread.reset(plat::NewThread<TH_TransportClient>(false, 17, voies, LitEnv, delais));
  ASSERT_TRUE(Attend([&] { return thread->Finished(); }, -1));
}

}  // namespace
