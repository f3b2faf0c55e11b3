// Sound output: the double-buffered channel output over SDL's dummy driver (its pace driven by
// hand) and the steps of TH_Son.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/audio_out.h"
#include "viewer/live/th_son.h"

namespace {

class Son : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own environment may lack the dummy driver setting: never a real card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SortieAudioManuelle = true;
    ASSERT_TRUE(CreeVerrouVoie(3));
    ASSERT_TRUE(CreeVerrouGlobal());
    InitialiseVoies();
    tamponVoie_.reset(new std::uint8_t[kTailleTamponSon]);
    Voies[3].TamponSon = tamponVoie_.get();
  }
  void TearDown() override {
    th_.reset();
    Voies[3].TamponSon = nullptr;
    FermeVerrous();
  }
  void Remplit(std::int32_t n, std::uint8_t depuis = 0) {
    for (std::int32_t i = 0; i < n; ++i)
      Voies[3].TamponSon[i] = static_cast<std::uint8_t>(depuis + i);
    Voies[3].RemplissageSon = n;
  }
  std::unique_ptr<std::uint8_t[]> tamponVoie_;
  std::unique_ptr<TH_Son> th_;
};

TEST_F(Son, OutputPlaysBlocksInOrderAndRaisesItsOwnDoneFlag) {
  AUDIO_OUT_Init(9, 16000);
  AUDIO_OUT_Init(3, 16000);
  ASSERT_TRUE(AUDIO_OUT_Ouvert(9));
  EXPECT_EQ(+SortiesAudio[9].Format.wFormatTag, 7);
  EXPECT_EQ(+SortiesAudio[9].Format.nAvgBytesPerSec, 8000u);
  static const std::uint8_t bloc[20000] = {};
  AUDIO_OUT_WriteBlock(9, bloc, 3000);
  AUDIO_OUT_WriteBlock(9, bloc, 20000);  // cut to the buffer size
  EXPECT_EQ(SortiesAudio[9].Entetes[1].dwBufferLength, 16000u);
  EXPECT_EQ(AUDIO_OUT_EnAttente(9), 19000);
  EXPECT_EQ(AUDIO_OUT_Joue(9, 2999), 2999);
  EXPECT_EQ(SortiesAudio[9].Termine.load(), 0);
  AUDIO_OUT_Joue(9, 1);
  EXPECT_EQ(SortiesAudio[9].Termine.load(), 1);
  EXPECT_EQ(SortiesAudio[9].EnteteTermine.load(), &SortiesAudio[9].Entetes[0]);
  EXPECT_EQ(SortiesAudio[3].Termine.load(), 0);  // each channel has its own flag
  AUDIO_OUT_Stop(9);
  AUDIO_OUT_Stop(3);
  EXPECT_FALSE(AUDIO_OUT_Ouvert(9));
  EXPECT_EQ(AUDIO_OUT_QueueNextBuffer(9), -1);
  EXPECT_EQ(AUDIO_OUT_QueueNextBuffer(40), -1);
  EXPECT_EQ(AUDIO_OUT_TexteErreur(32), "Unsupported audio format.");
  EXPECT_EQ(AUDIO_OUT_TexteErreur(99), "raised an unknown error (code 99)");
  EXPECT_EQ(MuLawVersLineaire(0xFF), 0);
  EXPECT_EQ(MuLawVersLineaire(0x00), -32124);
}

TEST_F(Son, LiveModeTakes1600BytesAPassInArrivalOrder) {
  th_.reset(new TH_Son(true, 3));
  Remplit(4000);
  EnvironnementSon live;
  live.ModeLive = true;
  for (std::int32_t attendu : {1600, 3200, 4000}) {
    th_->Recupere(live);
    EXPECT_EQ(th_->Tenus(), attendu);
  }
  EXPECT_EQ(Voies[3].RemplissageSon, 0);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(th_->Tampon()[i], static_cast<std::uint8_t>(i));
}

TEST_F(Son, PlaybackPrimesTwoBlocksThenWritesOnEachNotice) {
  th_.reset(new TH_Son(true, 3));
  const EnvironnementSon lecture;
  Remplit(16000);
  Voies[3].LectureActive = Voies[3].SonDisponible = Voies[3].SonActif = 1;
  ASSERT_TRUE(th_->Passe());  // takes the 16,000 bytes and primes the double buffer
  EXPECT_EQ(Voies[3].RemplissageSon, 0);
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
  EXPECT_EQ(SortiesAudio[3].Entetes[1].lpData[0], 7);
  // The sound reset drops what is held.
  Remplit(100);
  th_->Recupere(lecture);
  EXPECT_EQ(th_->Tenus(), 100);
  Voies[3].RelanceSon = 1;
  th_->Recupere(lecture);
  EXPECT_EQ(th_->Tenus(), 0);
  EXPECT_EQ(Voies[3].RelanceSon, 0);
}

TEST_F(Son, RealTimeModePlaysOneBlockAndDropsTheRest) {
  th_.reset(new TH_Son(true, 3));
  EnvironnementSon tempsReel;
  tempsReel.SonTempsReel = true;
  Remplit(3000);
  th_->Recupere(tempsReel);
  th_->EcritBloc(tempsReel);
  EXPECT_EQ(th_->Tenus(), 0);
  EXPECT_EQ(AUDIO_OUT_EnAttente(3), 1000);
}

}  // namespace
