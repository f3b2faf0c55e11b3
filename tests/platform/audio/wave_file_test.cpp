// WAV files and the mu-law coding: the header of a mu-law file against bytes written by hand,
// what a file is found to hold, the writer that replaces a file only once its new content is
// whole, every mu-law byte through 16 bits and back, and the capture of SDL's disk driver
// handing on the samples of its input file.
#include "platform/audio/wave_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/audio/capture.h"
#include "platform/audio/g711.h"
#include "platform/audio/wave_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait.h"

namespace {

using namespace plat::audio;
using testing_support::Bytes;

TEST(WaveFile, MuLawHeaderAsThePlatformWritesIt) {
  for (std::uint32_t n : {8000u, 3u}) {
    SCOPED_TRACE(n);
    Bytes b(58);
    // The RIFF size leaves out its own first eight bytes: 58 - 8 = 50 header bytes, plus the
    // samples, plus a pad byte when their number is odd. For n = 3 that is 50 + 3 + 1 = 54, while
    // the fact and data fields below still say 3.
    b.Text(0, "RIFF").U32(4, 50 + n + n % 2).Text(8, "WAVE");
    b.Text(12, "fmt ").U32(16, 18);
    // Mu-law takes one byte a sample, so the byte rate equals the sample rate. The zero at 36 is
    // the size of the format's extension; it makes this chunk 18 bytes instead of the 16 of plain
    // PCM.
    b.U8(20, 7).U8(22, 1).U32(24, 8000).U32(28, 8000).U8(32, 1).U8(34, 8).U8(36, 0);
    b.Text(38, "fact").U32(42, 4).U32(46, n);
    b.Text(50, "data").U32(54, n);
    EXPECT_EQ(MuLawWaveHeader(n), b.str());
  }
  EXPECT_EQ(kMuLawHeaderSize, 58u);
}

TEST(WaveFile, WhatAFileHolds) {
  testing_support::TempInstallation inst;
  std::string son(1601, '\x20');  // odd: the data chunk ends with a pad byte
  inst.WriteFile("mulaw.wav", MuLawWaveHeader(1601) + son + '\0');
  Bytes pcm(44 + 16000);  // 16 bits, 8,000 a second: 1 s
  pcm.Text(0, "RIFF").U32(4, 36 + 16000).Text(8, "WAVE").Text(12, "fmt ").U32(16, 16);
  pcm.U8(20, 1).U8(22, 1).U32(24, 8000).U32(28, 16000).U8(32, 2).U8(34, 16);
  pcm.Text(36, "data").U32(40, 16000);
  inst.WriteFile("pcm.wav", pcm.str());
  // 12 bytes of RIFF and WAVE, 26 of format chunk (8 + 18), 8 of data chunk header and 10 of
  // sound: the data chunk starts at 12 + 26 = 38.
  Bytes mp3(12 + 26 + 8 + 10);  // MPEG sound in a WAV file
  mp3.Text(0, "RIFF").U32(4, 4 + 26 + 18).Text(8, "WAVE").Text(12, "fmt ").U32(16, 18);
  mp3.U8(20, 0x55).U8(22, 1).U32(24, 8000).U32(28, 1000).U8(32, 1);
  mp3.Text(38, "data").U32(42, 10);
  inst.WriteFile("mp3.wav", mp3.str());
  // The first 50 bytes end just before the data chunk, so the format can still be read: the tag
  // comes back as 7 although the status is Unsupported.
  inst.WriteFile("sans_donnees.wav", MuLawWaveHeader(0).substr(0, 50));
  inst.WriteFile("texte.wav", "Appeler le gardien");
  inst.WriteFile("vide.wav", "");
  const struct {
    const char* nom;
    WaveStatus status;
    std::uint16_t tag;
    double secondes;
  } cas[] = {
      {"mulaw.wav", WaveStatus::Ok, 7, 1601 / 8000.0},
      {"pcm.wav", WaveStatus::Ok, 1, 1.0},
      {"mp3.wav", WaveStatus::Unsupported, 0x55, 0},
      {"sans_donnees.wav", WaveStatus::Unsupported, 7, 0},
      {"texte.wav", WaveStatus::NotWave, 0, 0},
      {"vide.wav", WaveStatus::NotWave, 0, 0},
      {"absent.wav", WaveStatus::Unreadable, 0, 0},
  };
  // An empty file can be read but is no WAV file, whereas a missing one is Unreadable. For
  // mulaw.wav the length is 1601 / 8000 = 0.200125 s: the pad byte is not counted as sound.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const WaveInfo info = InspectWaveFile(inst.Path(c.nom));
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(info.format.wFormatTag, c.tag);
    EXPECT_NEAR(info.seconds, c.secondes, 1e-9);
  }
  const WaveFormatEx f = InspectWaveFile(inst.Path("mulaw.wav")).format;
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 8000u);
  EXPECT_EQ(f.wBitsPerSample, 8);
}

std::vector<std::string> Noms(const std::string& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(dossier))
    noms.push_back(e.path().filename().string());
  // directory_iterator gives no particular order, and the test compares whole lists.
  std::sort(noms.begin(), noms.end());
  return noms;
}

TEST(WaveFile, TheWriterReplacesTheFileOnlyWhenCommitted) {
  testing_support::TempInstallation inst;
  const std::string dossier = inst.Path("sons");
  std::filesystem::create_directories(dossier);
  const std::string chemin = dossier + "/porte.wav";
  testing_support::WriteAll(chemin, "ancien");
  ::chmod(chemin.c_str(), 0640);
  {
    MuLawWaveWriter abandonne;  // given up by its end
    ASSERT_TRUE(abandonne.Open(chemin));
    ASSERT_TRUE(abandonne.Append("xy", 2));
    EXPECT_EQ(Noms(dossier).size(), 2u);  // the new file lies beside the old one
  }
  MuLawWaveWriter w;
  ASSERT_TRUE(w.Open(chemin));
  ASSERT_TRUE(w.Append("ab", 2));
  w.Abandon();
  EXPECT_EQ(testing_support::ReadAll(chemin), "ancien");
  EXPECT_EQ(Noms(dossier), std::vector<std::string>{"porte.wav"});

  ASSERT_TRUE(w.Open(chemin));
  ASSERT_TRUE(w.Append("ab", 2));
  ASSERT_TRUE(w.Append("c", 1));
  EXPECT_EQ(testing_support::ReadAll(chemin), "ancien");
  EXPECT_EQ(w.DataBytes(), 3u);
  ASSERT_TRUE(w.Commit());
  // The length 4 is needed: without it the string would stop at the zero, which is the pad byte
  // after three samples.
  EXPECT_EQ(testing_support::ReadAll(chemin), MuLawWaveHeader(3) + std::string("abc\0", 4));
  EXPECT_EQ(Noms(dossier), std::vector<std::string>{"porte.wav"});
  struct stat st {};
  ASSERT_EQ(::stat(chemin.c_str(), &st), 0);
  // The new content is written to another file, so the old file's mode has to be carried over to
  // it.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(InspectWaveFile(chemin).status, WaveStatus::Ok);

  EXPECT_FALSE(w.Open(dossier + "/absent/porte.wav"));
  EXPECT_FALSE(w.Open(dossier));  // a folder is no sound
  if (::geteuid() != 0) {         // the superuser writes any file
    ::chmod(chemin.c_str(), 0440);
    // A new file beside this one needs write access to the folder only, so the refusal has to come
    // from the mode of the file to be replaced.
    EXPECT_FALSE(w.Open(chemin));
  }
  EXPECT_FALSE(w.Commit());
}

TEST(WaveFile, EveryMuLawByteComesBackFromSixteenBits) {
  EXPECT_EQ(MuLawToLinear(0xFF), 0);
  EXPECT_EQ(MuLawToLinear(0x00), -32124);
  EXPECT_EQ(MuLawToLinear(0x80), 32124);
  // 255 of the 256 codes must survive the round trip; 0x7F decodes to 0 as well, and 0 encodes as
  // 0xFF.
  for (int b = 0; b < 256; ++b) {
    if (b == 0x7F) continue;  // minus zero: zero is 0xFF
    EXPECT_EQ(LinearToMuLaw(MuLawToLinear(static_cast<std::uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(LinearToMuLaw(0), 0xFF);
  // Samples beyond the loudest code are clipped: 32767 gets the code of 32124, and -32768 that of
  // -32124.
  EXPECT_EQ(LinearToMuLaw(32767), 0x80);
  EXPECT_EQ(LinearToMuLaw(-32768), 0x00);
}

TEST(Capture, TheDiskDriverHandsOnItsInputFileThenSilence) {
  testing_support::TempInstallation inst;
  std::string entree;
  for (int i = 0; i < 1000; ++i) {
    // Runs from -15000 to 999 * 31 - 15000 = 15969, within 16 bits, and never hits zero, so no
    // sample of the file can pass for the silence after it.
    const std::int16_t e = static_cast<std::int16_t>(i * 31 - 15000);
    entree.append(reinterpret_cast<const char*>(&e), 2);
  }
  inst.WriteFile("micro.raw", entree);
  testing_support::ScopedEnv pilote("SDL_AUDIODRIVER", "disk");
  testing_support::ScopedEnv sortie("SDL_DISKAUDIOFILE", inst.Path("hp.raw"));
  {
    testing_support::ScopedEnv absente("SDL_DISKAUDIOFILEIN", inst.Path("absent.raw"));
    Capture sans;
    EXPECT_EQ(sans.Open(8000, 1, 256, [](const std::int16_t*, int) {}),
              Capture::OpenResult::NoDevice);
    EXPECT_FALSE(sans.IsOpen());
    EXPECT_FALSE(sans.Error().empty());
  }
  testing_support::ScopedEnv micro("SDL_DISKAUDIOFILEIN", inst.Path("micro.raw"));
  // The mutex and the buffer are declared before capture, so they are destroyed after it and
  // outlive its callback.
  std::mutex mutex;
  std::string recu;
  Capture capture;
  ASSERT_EQ(capture.Open(8000, 1, 256,
                         [&](const std::int16_t* e, int n) {
                           std::lock_guard<std::mutex> garde(mutex);
                           recu.append(reinterpret_cast<const char*>(e), 2 * n);
                         }),
            Capture::OpenResult::Opened);
  capture.Start();
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    std::lock_guard<std::mutex> garde(mutex);
    // Waits for the whole file, 2,000 bytes, and 512 more, one buffer of 256 samples, so that
    // there is silence to check.
    return recu.size() >= entree.size() + 512;
  }));
  // The checks below read recu without the lock, so the capture must be closed first.
  capture.Close();
  EXPECT_FALSE(capture.IsOpen());
  EXPECT_EQ(recu.substr(0, entree.size()), entree);
  EXPECT_EQ(recu.substr(entree.size()), std::string(recu.size() - entree.size(), '\0'));
}

}  // namespace
