// Sound files played on SDL's dummy output: a WAV file written byte by byte plays and its
// output is closed once played; what is not a WAV file plays nothing.
#include "platform/audio/sound_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/bytes.h"
#include "tests/support/installation.h"

namespace {

using namespace plat::audio;

// 8,000 samples a second, mono, 16 bits: n samples of a square wave.
std::string Wav(std::uint32_t n) {
  testing_support::Bytes b(44 + 2 * n);
  b.Text(0, "RIFF").U32(4, 36 + 2 * n).Text(8, "WAVE").Text(12, "fmt ").U32(16, 16);
  b.U8(20, 1).U8(22, 1).U32(24, 8000).U32(28, 16000).U8(32, 2).U8(34, 16);
  b.Text(36, "data").U32(40, 2 * n);
  for (std::uint32_t i = 0; i < n; ++i) b.U8(44 + 2 * i + 1, (i / 10) % 2 ? 0x20 : 0xE0);
  return b.str();
}

TEST(SoundFile, AWavFilePlaysAndItsOutputClosesOnceDone) {
  testing_support::TempInstallation inst;
  inst.WriteFile("DONNEES/MESSAGES/sirene.wav", Wav(800));  // 0.1 s
  inst.WriteFile("DONNEES/MESSAGES/texte.wav", "pas un son");
  EXPECT_FALSE(PlaySoundFile(inst.Data("MESSAGES/texte.wav")));
  EXPECT_FALSE(PlaySoundFile(inst.Data("MESSAGES/absent.wav")));
  EXPECT_FALSE(SoundFilePlaying());
  EXPECT_TRUE(ReleaseSoundFileWhenDone());

  ASSERT_TRUE(PlaySoundFile(inst.Data("MESSAGES/sirene.wav")));
  bool released = false;
  for (int i = 0; i < 2000 && !released; ++i) {
    released = ReleaseSoundFileWhenDone();
    if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(released);
  EXPECT_FALSE(SoundFilePlaying());
  EXPECT_EQ(SoundFileSecondsLeft(), 0);
  // A new sound replaces the one playing.
  inst.WriteFile("DONNEES/MESSAGES/long.wav", Wav(80000));  // 10 s
  ASSERT_TRUE(PlaySoundFile(inst.Data("MESSAGES/long.wav")));
  EXPECT_TRUE(SoundFilePlaying());
  EXPECT_GT(SoundFileSecondsLeft(), 5);
  EXPECT_LE(SoundFileSecondsLeft(), 10);
  ASSERT_TRUE(PlaySoundFile(inst.Data("MESSAGES/sirene.wav")));
  EXPECT_LE(SoundFileSecondsLeft(), 0.1);
  StopSoundFile();
  EXPECT_FALSE(SoundFilePlaying());
}

}  // namespace
