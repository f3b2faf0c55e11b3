// Sound output: the double-buffered channel output over SDL's dummy driver (its pace driven by
// hand) and the steps of TH_Son.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/local_listener.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/audio_out.h"
#include "viewer/live/th_son.h"
#include "viewer/live/th_transp_client_son.h"
#include "viewer/live/th_transport_client.h"

namespace {

class Son : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own environment may lack the dummy driver setting: never a real card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SonDirect.SortieAudioManuelle = true;
    ASSERT_TRUE(CreeVerrouGlobal());
    tamponVoie_.reset(new std::uint8_t[kTailleTamponSon]);
    voies[3].TamponSon = tamponVoie_.get();
  }
  void TearDown() override {
    th_.reset();
    voies[3].TamponSon = nullptr;
    FermeVerrous(voies);
  }
  void Remplit(std::int32_t n, std::uint8_t depuis = 0) {
    for (std::int32_t i = 0; i < n; ++i)
      voies[3].TamponSon[i] = static_cast<std::uint8_t>(depuis + i);
    voies[3].RemplissageSon = n;
  }
  // A change made to channel 3 under its lock, the way the viewer's writers make it.
  void Change(const std::function<void(TVoie&)>& f) {
    ASSERT_EQ(voies.Verrou(3), 0);
    f(voies[3]);
    voies.Libere(3);
  }
  // The owners the threads are handed: the test's own, never the process's.
  testing_support::HarnaisThreads h;
  TJeuVoies& voies = h.Voies();
  std::unique_ptr<std::uint8_t[]> tamponVoie_;
  std::unique_ptr<TH_Son> th_;
};

TEST_F(Son, OutputPlaysBlocksInOrderAndRaisesItsOwnDoneFlag) {
  AUDIO_OUT_Init(voies, 9, 16000);
  AUDIO_OUT_Init(voies, 3, 16000);
  ASSERT_TRUE(AUDIO_OUT_Ouvert(9));
  EXPECT_EQ(+SonDirect.SortiesAudio[9].Format.wFormatTag, 7);
  EXPECT_EQ(+SonDirect.SortiesAudio[9].Format.nAvgBytesPerSec, 8000u);
  static const std::uint8_t bloc[20000] = {};
  AUDIO_OUT_WriteBlock(9, bloc, 3000);
  AUDIO_OUT_WriteBlock(9, bloc, 20000);  // cut to the buffer size
  EXPECT_EQ(SonDirect.SortiesAudio[9].Entetes[1].dwBufferLength, 16000u);
  EXPECT_EQ(AUDIO_OUT_EnAttente(9), 19000);
  EXPECT_EQ(AUDIO_OUT_Joue(9, 2999), 2999);
  EXPECT_EQ(SonDirect.SortiesAudio[9].Termine.load(), 0);
  AUDIO_OUT_Joue(9, 1);
  EXPECT_EQ(SonDirect.SortiesAudio[9].Termine.load(), 1);
  EXPECT_EQ(SonDirect.SortiesAudio[9].EnteteTermine.load(), &SonDirect.SortiesAudio[9].Entetes[0]);
  EXPECT_EQ(SonDirect.SortiesAudio[3].Termine.load(), 0);  // each channel has its own flag
  AUDIO_OUT_Stop(9);
  AUDIO_OUT_Stop(3);
  EXPECT_FALSE(AUDIO_OUT_Ouvert(9));
  EXPECT_EQ(AUDIO_OUT_QueueNextBuffer(9), -1);
  EXPECT_EQ(AUDIO_OUT_QueueNextBuffer(40), -1);
  EXPECT_EQ(AUDIO_OUT_TexteErreur(32), "Unsupported audio format.");
  EXPECT_EQ(AUDIO_OUT_TexteErreur(99), "raised an unknown error (code 99)");
}

TEST_F(Son, LiveModeTakes1600BytesAPassInArrivalOrder) {
  th_.reset(new TH_Son(true, 3, voies, h.Delais().DelaisSonSortie, EnvironnementSonParDefaut));
  Remplit(4000);
  EnvironnementSon live;
  live.ModeLive = true;
  for (std::int32_t attendu : {1600, 3200, 4000}) {
    th_->Recupere(live);
    EXPECT_EQ(th_->Tenus(), attendu);
  }
  EXPECT_EQ(voies[3].RemplissageSon, 0);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(th_->Tampon()[i], static_cast<std::uint8_t>(i));
}

TEST_F(Son, PlaybackPrimesTwoBlocksThenWritesOnEachNotice) {
  th_.reset(new TH_Son(true, 3, voies, h.Delais().DelaisSonSortie, EnvironnementSonParDefaut));
  const EnvironnementSon lecture;
  Remplit(16000);
  voies[3].LectureActive = voies[3].SonDisponible = voies[3].SonActif = 1;
  ASSERT_TRUE(th_->Passe());  // takes the 16,000 bytes and primes the double buffer
  EXPECT_EQ(voies[3].RemplissageSon, 0);
  EXPECT_EQ(th_->Tenus(), 0);
  EXPECT_EQ(AUDIO_OUT_EnAttente(3), 16000);
  Remplit(8000, 7);
  ASSERT_TRUE(th_->Passe());  // started: waits for a notice
  EXPECT_EQ(th_->Tenus(), 8000);
  EXPECT_EQ(AUDIO_OUT_EnAttente(3), 16000);
  AUDIO_OUT_Joue(3, 16000);
  ASSERT_TRUE(th_->Passe());
  EXPECT_EQ(th_->Tenus(), 0);
  EXPECT_EQ(AUDIO_OUT_EnAttente(3), 8000);
  EXPECT_EQ(SonDirect.SortiesAudio[3].Entetes[1].lpData[0], 7);
  // The sound reset drops what is held.
  Remplit(100);
  th_->Recupere(lecture);
  EXPECT_EQ(th_->Tenus(), 100);
  voies[3].RelanceSon = 1;
  th_->Recupere(lecture);
  EXPECT_EQ(th_->Tenus(), 0);
  EXPECT_EQ(voies[3].RelanceSon, 0);
}

TEST_F(Son, RealTimeModePlaysOneBlockAndDropsTheRest) {
  th_.reset(new TH_Son(true, 3, voies, h.Delais().DelaisSonSortie, EnvironnementSonParDefaut));
  EnvironnementSon tempsReel;
  tempsReel.SonTempsReel = true;
  Remplit(3000);
  th_->Recupere(tempsReel);
  th_->EcritBloc(tempsReel);
  EXPECT_EQ(th_->Tenus(), 0);
  EXPECT_EQ(AUDIO_OUT_EnAttente(3), 1000);
}

// The sound threads follow a count of their own: a tile that shows pictures without sound
// must not wake them with every picture and every received block.
TEST_F(Son, SoundCountMovesWithTheSoundOnlyNotWithPicturesOrIcons) {
  Change([](TVoie&) {});  // the first release only takes note of the record
  struct Cas {
    const char* nom;
    std::function<void(TVoie&)> change;
    bool son;    // wakes the sound threads
    bool voie;   // wakes the picture threads
  };
  const Cas cas[] = {
      {"picture published", [](TVoie& v) { v.NouvelleImageDirect = 1; }, false, true},
      // (a take moves only the hand-over count, which its publisher follows)
      {"picture taken", [](TVoie& v) { v.NouvelleImageDirect = 0; }, false, false},
      {"tile slot", [](TVoie& v) { v.EmplacementAffichage = 2; }, false, true},
      {"motion mark", [](TVoie& v) { v.CompteurMouvement = 1; }, false, true},
      {"camera command", [](TVoie& v) { v.DemandeMvt = 1; }, false, true},
      {"no signal", [](TVoie& v) { v.PasDeSignal = 1; }, false, true},
      {"live", [](TVoie& v) { v.DirectActif = 1; }, true, true},
      {"camera", [](TVoie& v) { std::strcpy(v.NomCamera, "Entree"); }, true, true},
      {"sound available", [](TVoie& v) { v.SonDisponible = 1; }, true, true},
      {"sound switched on", [](TVoie& v) { v.SonActif = 1; }, true, true},
      {"sound bytes", [](TVoie& v) { v.RemplissageSon = 800; }, true, false},
      {"sound restart", [](TVoie& v) { v.RelanceSon = 1; }, true, true},
      {"playback", [](TVoie& v) { v.LectureActive = 1; }, true, true},
  };
  for (const Cas& c : cas) {
    const std::uint64_t son = voies.CompteSon(3), voie = voies.Compte(3);
    Change(c.change);
    EXPECT_EQ(voies.CompteSon(3) != son, c.son) << c.nom;
    EXPECT_EQ(voies.Compte(3) != voie, c.voie) << c.nom;
  }
  const std::uint64_t son = voies.CompteSon(3);
  Change([](TVoie&) {});  // a release that changed nothing
  EXPECT_EQ(voies.CompteSon(3), son);
}

std::atomic<int> PortVideoSon{0};
EnvironnementTransport EnvironnementPortSon() {
  EnvironnementTransport e;
  e.PortVideo = PortVideoSon;
  return e;
}

// Both sound threads of a tile sleep far longer than the test waits: only their channel's
// sound waking them explains that the request leaves, that the bytes reach the output and
// that a block played out makes room for the next one.
TEST_F(Son, SleepingSoundThreadsWakeAtOnceForTheirTilesSound) {
  testing_support::LocalListener recorder;  // the recorder's video port
  PortVideoSon = recorder.Port();
  Change([](TVoie& v) {
    std::strcpy(v.Hote, "127.0.0.1");
    std::strcpy(v.NomCamera, "Entree");
    v.DirectActif = v.SonDisponible = 1;
    v.SonActif = 0;
  });
  DelaisSonTransport transport;
  transport.Demarrage = transport.AvantRequete = 0;
  transport.Repos = 10 * testing_support::kLongWaitMs;
  DelaisSon sortie;
  sortie.Demarrage = 0;
  sortie.Repos = 10 * testing_support::kLongWaitMs;
  std::unique_ptr<TH_TranspClientSon> transp(
      plat::NewThread<TH_TranspClientSon>(false, 3, voies, EnvironnementPortSon, transport));
  th_.reset(plat::NewThread<TH_Son>(false, 3, voies, sortie, EnvironnementSonParDefaut));
  // Sound not wanted: no connection (and time for both threads to fall asleep).
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(300),
                                           [&] { return recorder.Connected(); }));
  Change([](TVoie& v) { v.SonActif = 1; });
  EXPECT_TRUE(testing_support::WaitUntil([&] { return recorder.Received() == "SON;Entree;"; }))
      << recorder.Received();
  // The recorder's bytes go through the channel to the output, which is primed with them.
  // (One small send: loopback hands it over in one read, so it primes one block whole.)
  ASSERT_TRUE(recorder.Send(std::string(1000, '\x11')));
  EXPECT_TRUE(testing_support::WaitUntil([] { return AUDIO_OUT_EnAttente(3) == 1000; }));
  // More sound while that block plays: the thread takes it and holds it until the output has
  // played a block out.
  Change([](TVoie& v) {
    std::memset(v.TamponSon, 0x22, 4000);
    v.RemplissageSon = 4000;
  });
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    if (voies.Verrou(3) != 0) return false;
    const bool pris = voies[3].RemplissageSon == 0;
    voies.Libere(3);
    return pris;
  }));
  EXPECT_EQ(AUDIO_OUT_EnAttente(3), 1000);
  AUDIO_OUT_Joue(3, 1000);
  EXPECT_TRUE(testing_support::WaitUntil([] { return AUDIO_OUT_EnAttente(3) == 4000; }));
  th_.reset();
  transp.reset();
}

}  // namespace
