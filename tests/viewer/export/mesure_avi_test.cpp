// What the AVI export measures before it writes: the picture rate from the measured duration
// and pictures, and the measuring pass over minute files written by hand in a local store
// (headers by hand, motion-JPEG pictures made by Qt).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <vector>

#include "platform/datetime/datetime.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/export/export_film.h"

namespace {

TEST(CadenceAvi, RateFromPicturesAndDurationOrTheLastMinutesOwn) {
  struct Cas {
    const char* quoi;
    bool son;
    double T, N;
    std::int64_t dernierRm;
    std::int32_t W;
    std::int64_t R;
  } cas[] = {
      {"two minutes", false, 120'000, 3000, 25'000, 320, 25'000},
      {"truncated", false, 120'000, 2999.5, 0, 320, 24'995},
      // Under a minute without sound the last minute's own rate, not the average.
      {"under a minute", false, 20'000, 450, 25'000, 320, 25'000},
      {"under a minute, no minute rate", false, 20'000, 450, 0, 320, 22'500},
      {"under a minute with sound", true, 20'000, 450, 25'000, 320, 22'500},
      {"a minute", false, 60'000, 1200, 25'000, 320, 20'000},
      {"no duration", false, 0, 100, 25'000, 320, kExportVide},
      {"no whole picture", false, 60'000, 0.9, 25'000, 320, kExportVide},
      {"no picture size", false, 60'000, 100, 25'000, 0, kExportVide},
      {"a rate of 0", true, 2'000'000, 1, 0, 320, kExportSansCadence},
  };
  for (const Cas& c : cas) {
    TMesureAvi m;
    m.son = c.son;
    m.T = c.T;
    m.N = c.N;
    m.dernierRm = c.dernierRm;
    m.W = c.W;
    m.H = c.W * 3 / 4;
    EXPECT_EQ(CadenceAvi(m), c.R) << c.quoi;
  }
}

std::string Jpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(qRgb(40, 120, 200));
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG");
  return octets.toStdString();
}

std::string MinuteVideo(std::uint32_t images, std::uint32_t dureeMs, const std::string& flux) {
  return testing_support::Bytes(8).U32(0, images).U32(4, dureeMs).str() + flux;
}

// A local store of one camera: 10:00 with pictures that do not decode, 10:01 missing, 10:02
// with a picture but a header of 0 pictures, 10:03 a short minute (30 s) at its own rate.
class MesureAvi : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string jour = "05-03-2024";
    ASSERT_TRUE(plat::dt::ParseDay(jour, d.Date));
    const std::string dossier = inst.Path("store/Cam/" + jour + "/10/");
    std::filesystem::create_directories(dossier);
    const std::string jpeg = Jpeg(64, 48);
    ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    testing_support::WriteAll(dossier + jour + "-10-00.mjp", MinuteVideo(1500, 60'000, "XXXX"));
    testing_support::WriteAll(dossier + jour + "-10-02.mjp", MinuteVideo(0, 60'000, jpeg));
    testing_support::WriteAll(dossier + jour + "-10-03.mjp", MinuteVideo(600, 30'000, "ab" + jpeg + jpeg));
    d.Camera.Stockage = inst.Path("store/Cam");
    d.Camera.CodecEnregistre = 1;
    d.LectureLocale = true;
    d.HeureDeb = d.HeureFin = 10;
    d.MinuteDeb = 0;
    d.SecondeDeb = 15;
    d.MinuteFin = 3;
    d.SecondeFin = 45;
    d.Avance = [this] { ++pas; };
  }
  std::vector<plat::dt::TDateTime> Minutes() const {
    const plat::dt::TDateTime heure = d.Date + 10.0 / 24;
    return {heure, heure + 1.0 / 1440, heure + 2.0 / 1440, heure + 3.0 / 1440};
  }

  testing_support::TempInstallation inst;
  TDemandeExport d;
  int pas = 0;
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kTailleImageExport);
};

TEST_F(MesureAvi, MinutesCutAtTheSecondsCountTheirShareAndTheFirstPictureThatDecodesGivesTheSize) {
  TMesureAvi m;
  ASSERT_EQ(MesureVideoAvi(DelaisViewer, ModeleSites, d, Minutes(), 0, image.data(), m), kExportOk);
  EXPECT_FALSE(m.son);
  // 10:00 from second 15: 45 s and 1,125 of its pictures; 10:03 up to second 45 of its 30 s:
  // 15 s and half its pictures. 10:01 (missing) and 10:02 (no pictures) add nothing.
  EXPECT_DOUBLE_EQ(m.T, 60'000);
  EXPECT_DOUBLE_EQ(m.N, 1125 + 300);
  EXPECT_EQ(m.dernierRm, 20'000);  // 600 pictures in 30 s
  EXPECT_EQ(m.W, 64);
  EXPECT_EQ(m.H, 48);
  EXPECT_EQ(pas, 4);
  EXPECT_EQ(CadenceAvi(m), 23'750);
  // 10:00 alone, first and last minute (seconds 15 to 45): half its pictures, none that
  // decodes, so no size and no AVI.
  ASSERT_EQ(MesureVideoAvi(DelaisViewer, ModeleSites, d, {Minutes()[0]}, 0, image.data(), m),
            kExportOk);
  EXPECT_DOUBLE_EQ(m.T, 30'000);
  EXPECT_DOUBLE_EQ(m.N, 750);
  EXPECT_EQ(m.W, 0);
  EXPECT_EQ(CadenceAvi(m), kExportVide);
}

TEST_F(MesureAvi, WithSoundTheMinutesAreWholeAndTheDurationIsTheSounds) {
  d.Audio = true;
  TMesureAvi m;
  ASSERT_EQ(MesureVideoAvi(DelaisViewer, ModeleSites, d, Minutes(), 8'000 * 150, image.data(), m),
            kExportOk);
  EXPECT_TRUE(m.son);
  EXPECT_DOUBLE_EQ(m.T, 150'000);
  EXPECT_DOUBLE_EQ(m.N, 1500 + 600);
  EXPECT_EQ(m.W, 64);
  EXPECT_EQ(CadenceAvi(m), 14'000);
  // No sound file held anything: the durations of the minutes, whole.
  ASSERT_EQ(MesureVideoAvi(DelaisViewer, ModeleSites, d, Minutes(), 0, image.data(), m), kExportOk);
  EXPECT_FALSE(m.son);
  EXPECT_DOUBLE_EQ(m.T, 60'000 + 30'000);
}

}  // namespace
