#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "outside/tovmp4.h"
#include "platform/paths/paths.h"
#include "suite/folders.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/mjpeg_analysis.h"
#include "settings/engine/motion_zones.h"
#include "settings/engine/picture_header.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

using testing_support::ReadAll;
using testing_support::TempInstallation;

namespace {

using Octets = std::vector<std::uint8_t>;
using Horloge = std::chrono::steady_clock;

std::atomic<std::int32_t> SecondesFactices{1000000};
std::int32_t HorlogeFactice() {
  return SecondesFactices.load();
}

// Polls a condition (generous deadline: the sanitised build decodes slowly).
bool Attend(const std::function<bool()>& condition) {
  return testing_support::WaitUntil(condition);
}

// The 54 header bytes of a picture of that size, written out by hand.
Octets EnteteAttendue(std::uint32_t h, std::uint32_t w) {
  const std::uint32_t image = w * h * 3;
  const std::uint32_t fichier = image + 54;
  Octets e(54, 0);
  e[0] = 0x42;
  e[1] = 0x4D;
  for (int i = 0; i < 4; ++i) {
    e[2 + i] = static_cast<std::uint8_t>(fichier >> (8 * i));
    e[18 + i] = static_cast<std::uint8_t>(w >> (8 * i));
    e[22 + i] = static_cast<std::uint8_t>(h >> (8 * i));
    e[34 + i] = static_cast<std::uint8_t>(image >> (8 * i));
  }
  e[10] = 54;
  e[14] = 40;
  e[26] = 1;
  e[28] = 24;
  e[38] = 0x13;
  e[39] = 0x0B;
  e[42] = 0x13;
  e[43] = 0x0B;
  return e;
}

// Pixel (x from the left, y from the top) of a packed bottom-up picture with its header.
const std::uint8_t* Pixel(const std::uint8_t* image, std::int32_t h, std::int32_t w, std::int32_t x,
                          std::int32_t y) {
  return image + 54 + (static_cast<std::size_t>(h - 1 - y) * w + x) * 3;
}

// ---------------------------------------------------------------------------------------------
// Streams from the ffmpeg command line

#ifdef KP_FFMPEG
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

#ifdef KP_FFMPEG
#define SAUTE_SANS_FFMPEG() (void)0
#else
#define SAUTE_SANS_FFMPEG() GTEST_SKIP() << "ffmpeg not found"
#endif

Octets Flux(const TempInstallation& dossier, const std::string& nom, const std::string& source,
            const std::vector<std::string>& options) {
  return testing_support::FfmpegStream(kFfmpeg, dossier.Dir(), nom, source, options);
}

// ---------------------------------------------------------------------------------------------
// Synthetic pictures

// A black picture of w x h with a white square of side c whose top-left corner is (x, y).
Octets Carre(std::int32_t h, std::int32_t w, std::int32_t x, std::int32_t y, std::int32_t c) {
  Octets p(static_cast<std::size_t>(w) * h * 3, 0);
  for (std::int32_t r = y; r < y + c && r < h; ++r)
    for (std::int32_t k = x; k < x + c && k < w; ++k)
      std::memset(&p[(static_cast<std::size_t>(h - 1 - r) * w + k) * 3], 255, 3);
  return p;
}

// Intra MPEG-4 pictures of the outside encoder.
Octets EncodeMp4(const Octets& pixels, std::int32_t h, std::int32_t w) {
  Octets sortie(1 << 20);
  const int n =
      TOVMP4_ENC_EncodeImageMP4(7, pixels.data(), static_cast<std::int32_t>(pixels.size()),
                                sortie.data(), static_cast<std::int32_t>(sortie.size()), 1);
  if (n <= 0) return {};
  sortie.resize(static_cast<std::size_t>(n));
  (void)h;
  (void)w;
  return sortie;
}

// A JPEG of w x h, white in its top half and black below, from libjpeg.
Octets Jpeg(std::int32_t w, std::int32_t h) {
  jpeg_compress_struct info;
  jpeg_error_mgr erreur;
  info.err = jpeg_std_error(&erreur);
  jpeg_create_compress(&info);
  unsigned char* tampon = nullptr;
  unsigned long taille = 0;
  jpeg_mem_dest(&info, &tampon, &taille);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> ligne(static_cast<std::size_t>(w) * 3);
  while (info.next_scanline < info.image_height) {
    std::fill(ligne.begin(), ligne.end(), info.next_scanline < info.image_height / 2 ? 255 : 0);
    JSAMPROW l = ligne.data();
    jpeg_write_scanlines(&info, &l, 1);
  }
  jpeg_finish_compress(&info);
  Octets o(tampon, tampon + taille);
  jpeg_destroy_compress(&info);
  free(tampon);
  return o;
}

// ---------------------------------------------------------------------------------------------
// Fixture: slot 0 with its acquisition object (never started: the test plays the
// acquisition and the distribution) and, on demand, its analysis thread.

class AnalyseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisAnalyse.Demarrage = 1;
    DelaisMoteur.DelaisAnalyse.Passe = 1;
    DelaisMoteur.DelaisAnalyse.FermetureDecodeur = 0;
    DelaisMoteur.DelaisAnalyse.ResetDetecteur = 0;
    DelaisMoteur.DelaisAnalyse.Destruction = 0;
    DelaisMoteur.DelaisAnalyse.ApresJpeg = 0;
    DelaisMoteur.DelaisAnalyse.Intervalle = 0;
    DelaisMoteur.DelaisAnalyse.IntervalleSensInterdit = 0;
    DelaisMoteur.DelaisAnalyse.DelaiH264 = 0;
    SecondesAnalyse = &HorlogeFactice;
    ancienRepDevices_ = Dossiers.RepDevices;
    ancienRepDonnees_ = Dossiers.RepDonnees;
    Dossiers.RepDevices = inst.Path("DEVICES");
    Dossiers.RepDonnees = inst.Path("DONNEES");
  }
  void TearDown() override {
    delete analyse;
    analyse = nullptr;
    delete acq;
    acq = nullptr;
    ThreadsMoteur = TThreadsMoteur{};
    FinApplication = 0;
    EtapesAnalyse = TEtapesAnalyse();
    Dossiers.RepDevices = ancienRepDevices_;
    Dossiers.RepDonnees = ancienRepDonnees_;
  }

  void CreeAcquisition(std::int32_t compression) {
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "CAM1");
    p.Compression = compression;
    p.Modele = -1;
    p.ModeReglage = 1;
    p.SensibiliteMouvement = 60;  // kept as 100 - 60
    acq = plat::NewThread<TH_RecupVideo>(true, 1, p);
    ThreadsMoteur.TabRecupVideo[0] = acq;
    ThreadsMoteur.NbRecupVideo = 1;
  }
  void Demarre(std::int32_t compression, bool suspendu = false) {
    CreeAcquisition(compression);
    analyse = plat::NewThread<TH_analyse>(suspendu, true, 1, 0, 0);
  }

  // The acquisition appends to the fresh frames and the distribution hands them over.
  void Alimente(const Octets& donnees) {
    std::size_t pos = 0;
    while (pos < donnees.size()) {
      const std::size_t n = std::min<std::size_t>(donnees.size() - pos, 1 << 20);
      ASSERT_EQ(VerrouCamera(0), 0);
      std::memcpy(acq->ImageFraiche.get() + acq->TailleImageFraiche, donnees.data() + pos, n);
      acq->TailleImageFraiche += static_cast<std::int32_t>(n);
      DistribueImagesFraiches(*acq, 0);
      LibereCamera(0);
      pos += n;
    }
  }
  std::int32_t TailleEntree() {
    EXPECT_EQ(VerrouCamera(0), 0);
    const std::int32_t t = acq->TailleBufferAnalyse;
    LibereCamera(0);
    return t;
  }
  // The display's take: the published picture (empty when none), its flag cleared.
  Octets PrendApercu() {
    Octets o;
    EXPECT_EQ(VerrouCamera(0), 0);
    if (analyse->ApercuPret) {
      o.assign(analyse->ImageApercu.get(), analyse->ImageApercu.get() + analyse->TailleApercu);
      analyse->ApercuPret = false;
    }
    LibereCamera(0);
    return o;
  }
  Octets PrendVue() {
    Octets o;
    EXPECT_EQ(VerrouCamera(0), 0);
    if (analyse->VueMouvementPrete) {
      o.assign(analyse->VueMouvement.get(),
               analyse->VueMouvement.get() + analyse->TailleVueMouvement);
      analyse->VueMouvementPrete = false;
    }
    LibereCamera(0);
    return o;
  }
  TReperes Reperes() {
    EXPECT_EQ(VerrouCamera(0), 0);
    const TReperes r = analyse->ReperesDetection;
    LibereCamera(0);
    return r;
  }
  void ZoneMoitieGauche(bool exclusion) {
    acq->ZonesActives = 1;
    acq->ZoneActive[0] = 1;
    acq->ZoneExclusion = exclusion;
    acq->NbPointsZone[0] = 4;
    acq->PointsZone[0][0] = {0, 0};
    acq->PointsZone[0][1] = {50, 0};
    acq->PointsZone[0][2] = {50, 100};
    acq->PointsZone[0][3] = {0, 100};
  }
  std::string FichierMouvement() const { return inst.Data("__CAM1.bmp"); }

  TempInstallation inst;
  TH_RecupVideo* acq = nullptr;
  TH_analyse* analyse = nullptr;

 private:
  std::string ancienRepDevices_;
  std::string ancienRepDonnees_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reduction and motion view

TEST(Reduction, StepFollowsSizeCodecAndObjectAnalysis) {
  struct Cas {
    std::int32_t h, w, compression;
    bool objet;
    std::int32_t pas;
  } cas[] = {
      {576, 704, kCompressionMp4, false, 2},   {576, 704, kCompressionMp4, true, 1},
      {720, 1280, kCompressionH264, false, 4}, {720, 1280, kCompressionH264, true, 2},
      {120, 160, kCompressionMp4, false, 1},   {121, 160, kCompressionMp4, false, 2},
      {180, 320, kCompressionMjpeg, false, 1}, {180, 320, kCompressionMjpeg, true, 1},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(PasReduction(c.h, c.w, c.compression, c.objet), c.pas) << c.h << "x" << c.w;
  }
}

TEST(Reduction, TakesEveryStepthPixelOfEveryStepthRow) {
  // 4 x 3 picture, pixel (row r from the bottom, column c) = (r, c, 9).
  Octets image(54 + 4 * 3 * 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      image[54 + (r * 4 + c) * 3] = static_cast<std::uint8_t>(r);
      image[54 + (r * 4 + c) * 3 + 1] = static_cast<std::uint8_t>(c);
      image[54 + (r * 4 + c) * 3 + 2] = 9;
    }
  Octets reduite(200, 0xEE);
  ASSERT_EQ(ReduitImage(image.data(), 3, 4, 2, reduite.data(), 200), 54 + 1 * 2 * 3);
  const Octets attendu = {0, 0, 9, 0, 2, 9};
  EXPECT_EQ(Octets(reduite.begin() + 54, reduite.begin() + 60), attendu);
  EXPECT_EQ(reduite[60], 0xEE);
  EXPECT_EQ(ReduitImage(image.data(), 3, 4, 2, reduite.data(), 59), 0);  // would not fit
}

TEST(VueMouvement, PaintsMarkedPixelsNearBlobsGreenCountingRowsFromTheTop) {
  const std::int32_t h = 20, w = 20;
  Octets image(54 + h * w * 3, 255);  // every pixel marked (white)
  std::uint8_t* noir = const_cast<std::uint8_t*>(Pixel(image.data(), h, w, 4, 3));
  noir[0] = noir[1] = noir[2] = 0;
  TBlobs b;
  b.Nombre = 1;
  b.X[0] = 4;
  b.Y[0] = 3;
  PeintVueMouvement(image.data(), h, w, b, 1);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = Pixel(image.data(), h, w, x, y);
      const bool pres = x >= 3 && x <= 5 && y >= 2 && y <= 4;
      if (x == 4 && y == 3) {
        EXPECT_EQ(p[0] + p[1] + p[2], 0);  // a black pixel stays black
      } else if (pres) {
        EXPECT_TRUE(p[0] == 0 && p[1] == 255 && p[2] == 0) << x << "," << y;
      } else {
        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
      }
    }
}

// ---------------------------------------------------------------------------------------------
// Zones

TEST(Zones, InclusionExclusionSwitchesAndPointLimit) {
  TZonesMouvement gauche;
  gauche.ZonesActives = true;
  gauche.ZoneActive[0] = true;
  gauche.NbPointsZone[0] = 4;
  gauche.PointsZone[0][0] = {0, 0};
  gauche.PointsZone[0][1] = {50, 0};
  gauche.PointsZone[0][2] = {50, 100};
  gauche.PointsZone[0][3] = {0, 100};

  // 200 x 100 picture: the zone covers columns 0..99.
  EXPECT_TRUE(PointDansZones(gauche, 10, 50, 100, 200));
  EXPECT_TRUE(PointDansZones(gauche, 99, 50, 100, 200));
  EXPECT_FALSE(PointDansZones(gauche, 100, 50, 100, 200));
  EXPECT_FALSE(PointDansZones(gauche, 150, 50, 100, 200));

  TZonesMouvement exclusion = gauche;
  exclusion.ZoneExclusion = true;
  EXPECT_FALSE(PointDansZones(exclusion, 10, 50, 100, 200));
  EXPECT_TRUE(PointDansZones(exclusion, 150, 50, 100, 200));

  TZonesMouvement sansZones = gauche;
  sansZones.ZonesActives = false;
  EXPECT_TRUE(PointDansZones(sansZones, 150, 50, 100, 200));

  // A zone whose switch is off takes no part, even with points: inclusion drops every blob.
  TZonesMouvement eteinte = gauche;
  eteinte.ZoneActive[0] = false;
  eteinte.ZoneActive[2] = true;  // active but without points
  EXPECT_FALSE(PointDansZones(eteinte, 10, 50, 100, 200));
  eteinte.ZoneExclusion = true;
  EXPECT_TRUE(PointDansZones(eteinte, 10, 50, 100, 200));

  // Two points build no region.
  TZonesMouvement deux = gauche;
  deux.NbPointsZone[0] = 2;
  EXPECT_FALSE(PointDansZones(deux, 10, 50, 100, 200));

  // A count of 25: the outline is the 20 stored points (the left half), nothing beyond them.
  TZonesMouvement longue;
  longue.ZonesActives = true;
  longue.ZoneActive[1] = true;
  longue.NbPointsZone[1] = 25;
  for (int k = 0; k < 17; ++k) longue.PointsZone[1][k] = {0, 100 - k * 100 / 16};
  longue.PointsZone[1][17] = {50, 0};
  longue.PointsZone[1][18] = {50, 50};
  longue.PointsZone[1][19] = {50, 100};
  EXPECT_TRUE(PointDansZones(longue, 40, 50, 100, 200));
  EXPECT_FALSE(PointDansZones(longue, 150, 50, 100, 200));
}

TEST(Zones, WindingRuleKeepsTheInnerLoopOfASelfCrossingOutline) {
  // The outline goes round the square twice: winding 2 inside, still inside.
  const TPointImage deuxTours[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10},
                                   {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointDansPolygone(deuxTours, 8, 5, 5));
  EXPECT_FALSE(PointDansPolygone(deuxTours, 8, 15, 5));
  EXPECT_FALSE(PointDansPolygone(deuxTours, 2, 5, 5));
}

TEST_F(AnalyseTest, MotionStepShowsEveryBlobFiltersByZonesAndPacesTheFile) {
  Demarre(kCompressionMp4, true);
  ZoneMoitieGauche(false);
  acq->AnalyseMouvement = 1;
  acq->MouvementDetecte = 1;
  // A decoded picture as the decoder leaves it: its own header, then the pixels.
  analyse->TailleDecodee = static_cast<std::int32_t>(TailleImageBMP(120, 160));
  std::memset(analyse->ImageDecodee.get(), 0x11, static_cast<std::size_t>(analyse->TailleDecodee));
  analyse->DerniereAlarme = SecondesFactices;

  TBlobs dedans;
  dedans.Nombre = 2;
  dedans.X[0] = 120;  // right half: outside
  dedans.Y[0] = 10;
  dedans.X[1] = 20;  // left half: inside
  dedans.Y[1] = 30;

  struct Pas {
    int avance;  // seconds since the previous picture
    bool fichier;
  } pas[] = {{2, true}, {1, false}, {1, true}};
  for (const Pas& p : pas) {
    SecondesFactices += p.avance;
    std::remove(FichierMouvement().c_str());
    analyse->EtapeMouvement(dedans, 60, 80);
    EXPECT_EQ(plat::paths::FileExists(FichierMouvement()), p.fichier);
  }
  EXPECT_EQ(ReadAll(FichierMouvement()).size(), static_cast<std::size_t>(analyse->TailleDecodee));
  EXPECT_EQ(static_cast<std::uint8_t>(ReadAll(FichierMouvement())[0]), 0x11);  // decoder's header
  EXPECT_EQ(acq->MouvementDetecte, 1);

  // Only blobs outside the zone: none left, the flag is cleared, but both are shown.
  TBlobs dehors;
  dehors.Nombre = 2;
  dehors.X[0] = 60;
  dehors.Y[0] = 5;
  dehors.X[1] = 41;
  dehors.Y[1] = 59;
  SecondesFactices += 10;
  std::remove(FichierMouvement().c_str());
  analyse->EtapeMouvement(dehors, 60, 80);
  EXPECT_FALSE(plat::paths::FileExists(FichierMouvement()));
  EXPECT_EQ(acq->MouvementDetecte, 0);
  const TReperes r = Reperes();
  EXPECT_EQ(r.Reserve, 0);
  EXPECT_EQ(r.Nombre, 2);
  EXPECT_EQ(r.Hauteur, 60);
  EXPECT_EQ(r.Largeur, 80);
  EXPECT_EQ(r.X[0], 60);
  EXPECT_EQ(r.Y[1], 59);
}

TEST_F(AnalyseTest, MotionFileOfAMotionJpegCameraGetsItsOwnHeader) {
  Demarre(kCompressionMjpeg, true);
  analyse->Reglages.Compression = kCompressionMjpeg;
  std::strcpy(analyse->Reglages.NomCamera, "CAM1");
  acq->AnalyseMouvement = 1;
  analyse->TailleDecodee = static_cast<std::int32_t>(TailleImageBMP(2, 3));
  std::memset(analyse->ImageDecodee.get(), 0x77, static_cast<std::size_t>(analyse->TailleDecodee));
  analyse->DerniereAlarme = SecondesFactices - 5;
  TBlobs b;
  b.Nombre = 1;
  analyse->EtapeMouvement(b, 2, 3);
  const std::string f = ReadAll(FichierMouvement());
  ASSERT_EQ(f.size(), 54u + 18u);
  EXPECT_EQ(Octets(f.begin(), f.begin() + 54), EnteteAttendue(2, 3));
  EXPECT_EQ(static_cast<std::uint8_t>(f[54]), 0x77);
}

TEST_F(AnalyseTest, ClockSetBackDoesNotHoldTheMotionFileBack) {
  Demarre(kCompressionMp4, true);
  acq->AnalyseMouvement = 1;
  analyse->TailleDecodee = 54;
  analyse->DerniereAlarme = SecondesFactices + 3600;
  TBlobs b;
  b.Nombre = 1;
  analyse->EtapeMouvement(b, 60, 80);
  EXPECT_TRUE(plat::paths::FileExists(FichierMouvement()));
  EXPECT_EQ(analyse->DerniereAlarme, SecondesFactices.load());
}

// ---------------------------------------------------------------------------------------------
// Motion JPEG decoding

TEST_F(AnalyseTest, JpegScaleFollowsTheNativeWidth) {
  Demarre(kCompressionMjpeg, true);
  struct Cas {
    std::int32_t natif, decode;
  } cas[] = {{1920, 240}, {1280, 320}, {721, 181}, {720, 360},
             {704, 352},  {361, 181},  {360, 360}, {352, 352}};
  for (const Cas& c : cas) {
    const Octets j = Jpeg(c.natif, 16);
    analyse->HauteurJpeg = 16;
    analyse->LargeurJpeg = c.natif;
    std::int32_t longueur = -1, consomme = -1, largeur = -1, hauteur = -1;
    ASSERT_EQ(
        analyse->DecodeJpeg(j.data(), static_cast<std::int32_t>(j.size()),
                            analyse->ImageDecodee.get(), &longueur, &consomme, &largeur, &hauteur),
        0)
        << c.natif;
    EXPECT_EQ(largeur, c.decode) << c.natif;
    EXPECT_EQ(longueur, 54 + largeur * hauteur * 3);
    EXPECT_EQ(consomme, static_cast<std::int32_t>(j.size()));
  }
}

TEST_F(AnalyseTest, JpegIsDecodedBottomRowFirstAndLearnsTheNativeSize) {
  Demarre(kCompressionMjpeg, true);
  const Octets j = Jpeg(64, 32);  // white top half, black bottom half
  Octets entree = {0x00, 0x11};   // leading bytes before the start marker
  entree.insert(entree.end(), j.begin(), j.end());
  entree.insert(entree.end(), j.begin(), j.begin() + j.size() / 2);  // half a second picture
  std::int32_t longueur = 0, consomme = 0, largeur = 0, hauteur = 0;
  std::uint8_t* image = analyse->ImageDecodee.get();
  std::memset(image, 0xAB, 54);
  ASSERT_EQ(analyse->DecodeJpeg(entree.data(), static_cast<std::int32_t>(entree.size()), image,
                                &longueur, &consomme, &largeur, &hauteur),
            0);
  EXPECT_EQ(largeur, 64);  // native size unknown: full size
  EXPECT_EQ(hauteur, 32);
  EXPECT_EQ(consomme, static_cast<std::int32_t>(2 + j.size()));
  EXPECT_EQ(analyse->HauteurJpeg, 32);
  EXPECT_EQ(analyse->LargeurJpeg, 64);
  EXPECT_EQ(image[0], 0xAB);                       // the header area is left alone
  EXPECT_LT(Pixel(image, 32, 64, 10, 30)[1], 20);  // bottom rows black, stored first
  EXPECT_GT(Pixel(image, 32, 64, 10, 2)[1], 235);  // top rows white
  EXPECT_LT(image[54 + 1], 20);                    // first stored row is the bottom one
}

TEST_F(AnalyseTest, JpegIncompleteDamagedOrTooLarge) {
  Demarre(kCompressionMjpeg, true);
  const Octets j = Jpeg(64, 32);
  std::int32_t longueur = 0, consomme = 0, largeur = 0, hauteur = 0;
  std::uint8_t* image = analyse->ImageDecodee.get();

  // A start marker without an end: nothing consumed.
  Octets debut(j.begin(), j.end() - 2);
  EXPECT_EQ(analyse->DecodeJpeg(debut.data(), static_cast<std::int32_t>(debut.size()), image,
                                &longueur, &consomme, &largeur, &hauteur),
            -1);
  EXPECT_EQ(consomme, 0);

  // Garbage between the markers: skipped with its bytes.
  const Octets abime = {0x01, 0xFF, 0xD8, 0x12, 0x34, 0x56, 0xFF, 0xD9, 0x99};
  EXPECT_EQ(analyse->DecodeJpeg(abime.data(), static_cast<std::int32_t>(abime.size()), image,
                                &longueur, &consomme, &largeur, &hauteur),
            -1);
  EXPECT_EQ(consomme, 8);

  // Larger than the model's picture buffer: a result without a picture, nothing learned.
  analyse->Reglages.TailleImage = 54 + 64 * 32 * 3 - 1;
  EXPECT_EQ(analyse->DecodeJpeg(j.data(), static_cast<std::int32_t>(j.size()), image, &longueur,
                                &consomme, &largeur, &hauteur),
            0);
  EXPECT_EQ(longueur, 0);
  EXPECT_EQ(largeur, 0);
  EXPECT_EQ(consomme, static_cast<std::int32_t>(j.size()));
  EXPECT_EQ(analyse->LargeurJpeg, 0);
}

// ---------------------------------------------------------------------------------------------
// The thread on real streams

TEST_F(AnalyseTest, Mpeg4StreamIsPublishedAndReducedByTheAnalysisKind) {
  SAUTE_SANS_FFMPEG();
  const Octets flux = Flux(inst, "a.m4v", "testsrc=size=704x576:rate=10",
                           {"-t", "0.3", "-c:v", "mpeg4", "-q:v", "5", "-f", "m4v"});
  ASSERT_FALSE(flux.empty());
  struct Cas {
    bool objet;
    std::int32_t h, w;
  } cas[] = {{false, 288, 352}, {true, 576, 704}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.objet);
    Demarre(kCompressionMp4);
    acq->AnalyseMouvement = !c.objet;
    acq->AnalyseObjet = c.objet;
    Octets debut(100, 0x5A);  // bytes before the sequence start are dropped
    debut.insert(debut.end(), flux.begin(), flux.end());
    Alimente(debut);
    ASSERT_TRUE(Attend([&] { return analyse->NbAnalyses >= 2; }));
    const Octets apercu = PrendApercu();
    ASSERT_EQ(apercu.size(), 54u + 704u * 576u * 3u);
    EXPECT_EQ(Octets(apercu.begin(), apercu.begin() + 54), EnteteAttendue(576, 704));
    EXPECT_EQ(analyse->HauteurDetecteur, c.h);
    EXPECT_EQ(analyse->LargeurDetecteur, c.w);
    const Octets vue = PrendVue();
    ASSERT_EQ(vue.size(), 54u + static_cast<std::size_t>(c.h) * c.w * 3);
    EXPECT_EQ(Octets(vue.begin(), vue.begin() + 54),
              EnteteAttendue(static_cast<std::uint32_t>(c.h), static_cast<std::uint32_t>(c.w)));
    if (!c.objet) {
      const TReperes r = Reperes();
      EXPECT_EQ(r.Hauteur, 288);
      EXPECT_EQ(r.Largeur, 352);
    }
    ASSERT_TRUE(Attend([&] { return TailleEntree() == 0; }));
    delete analyse;
    analyse = nullptr;
    EXPECT_EQ(acq->BufferAnalyse, nullptr);  // freed with the analysis
    delete acq;
    acq = nullptr;
    ThreadsMoteur.TabRecupVideo[0] = nullptr;
  }
}

TEST_F(AnalyseTest, H264PicturesOfTheFirstSecondsAreNotUsed) {
  SAUTE_SANS_FFMPEG();
  const Octets flux = Flux(inst, "a.264", "testsrc=size=1280x720:rate=10",
                           {"-t", "0.5", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0",
                            "-g", "5", "-f", "h264"});
  ASSERT_FALSE(flux.empty());
  DelaisMoteur.DelaisAnalyse.DelaiH264 = 3;
  Demarre(kCompressionH264);
  acq->AnalyseMouvement = 1;
  Octets entree(5000, 0x00);  // no key picture in the first 5,000 bytes
  entree.insert(entree.end(), flux.begin(), flux.end());
  Alimente(entree);
  // Every picture but the last (which waits for the next start) is consumed, none published.
  ASSERT_TRUE(Attend([&] { return TailleEntree() < static_cast<std::int32_t>(flux.size()) / 3; }));
  EXPECT_TRUE(PrendApercu().empty());
  EXPECT_EQ(analyse->NbImages, 0);

  SecondesFactices += 3;
  Alimente(flux);
  ASSERT_TRUE(Attend([&] { return analyse->NbAnalyses >= 1; }));
  const Octets apercu = PrendApercu();
  ASSERT_EQ(apercu.size(), 54u + 1280u * 720u * 3u);
  EXPECT_EQ(Octets(apercu.begin(), apercu.begin() + 54), EnteteAttendue(720, 1280));
  EXPECT_EQ(analyse->HauteurDetecteur, 180);
  EXPECT_EQ(analyse->LargeurDetecteur, 320);
}

TEST_F(AnalyseTest, MotionJpegDropsTheFirstPictureThenPublishesScaledPictures) {
  SAUTE_SANS_FFMPEG();
  const Octets flux = Flux(inst, "a.mjpeg", "testsrc=size=1280x720:rate=10",
                           {"-t", "0.3", "-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg"});
  ASSERT_FALSE(flux.empty());
  Demarre(kCompressionMjpeg);
  acq->AnalyseMouvement = 1;
  Alimente(flux);
  // The first picture is decoded at full size and dropped; the rest of the input with it.
  ASSERT_TRUE(Attend([&] { return TailleEntree() == 0 && analyse->LargeurJpeg == 1280; }));
  EXPECT_TRUE(PrendApercu().empty());
  EXPECT_EQ(analyse->HauteurJpeg, 720);

  Alimente(flux);
  ASSERT_TRUE(Attend([&] { return analyse->ApercuPret.load(); }));
  const Octets apercu = PrendApercu();
  ASSERT_EQ(apercu.size(), 54u + 320u * 180u * 3u);
  EXPECT_EQ(Octets(apercu.begin(), apercu.begin() + 54), EnteteAttendue(180, 320));
  EXPECT_TRUE(Attend([&] { return TailleEntree() == 0; }));

  // A camera switch forgets the native size: the next first picture is dropped again.
  ASSERT_EQ(VerrouCamera(0), 0);
  analyse->RazAnalyse();
  LibereCamera(0);
  Alimente(flux);
  ASSERT_TRUE(Attend([&] { return TailleEntree() == 0 && analyse->LargeurJpeg == 1280; }));
  EXPECT_TRUE(PrendApercu().empty());
}

// ---------------------------------------------------------------------------------------------
// The thread on synthetic pictures: a square moving inside or outside a zone

class CarreTest : public AnalyseTest {
 protected:
  void SetUp() override {
    AnalyseTest::SetUp();
    ASSERT_EQ(TOVMP4_ENC_InitEncoderMPEG4(7, 320, 240, 8000000, 1, 1), 0);
  }
  void TearDown() override {
    TOVMP4_ENC_Mp4Close(7);
    AnalyseTest::TearDown();
  }
  // Feeds one picture and waits until it has been analysed.
  void Image(std::int32_t x, std::int32_t y) {
    const Octets code = EncodeMp4(Carre(240, 320, x, y, 40), 240, 320);
    ASSERT_FALSE(code.empty());
    const std::int32_t avant = analyse->NbAnalyses;
    Alimente(code);
    ASSERT_TRUE(Attend([&] { return analyse->NbAnalyses > avant; }));
  }
  void Prepare(bool exclusion) {
    Demarre(kCompressionMp4);
    ASSERT_EQ(VerrouCamera(0), 0);  // as the motion page writes its settings
    ZoneMoitieGauche(exclusion);
    acq->AnalyseMouvement = 1;
    acq->SensibiliteMouvement = 40;
    acq->SeuilMouvement = 20;
    LibereCamera(0);
  }
};

TEST_F(CarreTest, SquareMovingInsideTheZoneWritesTheMotionFile) {
  Prepare(false);
  Image(20, 100);
  EXPECT_FALSE(plat::paths::FileExists(FichierMouvement()));  // first picture: no blob
  SecondesFactices += 2;      // the file waits 2 seconds after the thread's start
  acq->MouvementDetecte = 1;  // as the simplified detection sets it
  Image(40, 100);
  const TReperes r = Reperes();
  ASSERT_GE(r.Nombre, 1);
  EXPECT_EQ(r.Hauteur, 120);
  EXPECT_EQ(r.Largeur, 160);
  for (int i = 0; i < r.Nombre; ++i) {
    EXPECT_LT(r.X[i], 80);
    EXPECT_GE(r.Y[i], 45);  // y from the top: the square lies at rows 50..69 of 120
    EXPECT_LE(r.Y[i], 75);
  }
  EXPECT_TRUE(plat::paths::FileExists(FichierMouvement()));
  EXPECT_EQ(ReadAll(FichierMouvement()).size(), 54u + 320u * 240u * 3u);
  EXPECT_EQ(acq->MouvementDetecte, 1);
}

TEST_F(CarreTest, SquareMovingOutsideTheZoneClearsTheMotionFlag) {
  Prepare(false);
  Image(200, 100);
  SecondesFactices += 2;
  acq->MouvementDetecte = 1;
  Image(220, 100);
  const TReperes r = Reperes();
  ASSERT_GE(r.Nombre, 1);  // shown although outside
  EXPECT_GE(r.X[0], 80);
  EXPECT_FALSE(plat::paths::FileExists(FichierMouvement()));
  EXPECT_EQ(acq->MouvementDetecte, 0);
}

// A camera of 160 x 120: the detector gets the picture at its size and finds the square.
TEST_F(AnalyseTest, SmallPictureIsAnalysedAtItsSize) {
  ASSERT_EQ(TOVMP4_ENC_InitEncoderMPEG4(7, 160, 120, 4000000, 1, 1), 0);
  Demarre(kCompressionMp4);
  ASSERT_EQ(VerrouCamera(0), 0);
  acq->AnalyseMouvement = 1;
  acq->SensibiliteMouvement = 40;
  acq->SeuilMouvement = 20;
  LibereCamera(0);
  for (const std::int32_t x : {20, 60}) {
    const Octets code = EncodeMp4(Carre(120, 160, x, 40, 30), 120, 160);
    ASSERT_FALSE(code.empty());
    const std::int32_t avant = analyse->NbAnalyses;
    Alimente(code);
    ASSERT_TRUE(Attend([&] { return analyse->NbAnalyses > avant; }));
  }
  TOVMP4_ENC_Mp4Close(7);
  const TReperes r = Reperes();
  ASSERT_GE(r.Nombre, 1);
  EXPECT_EQ(r.Hauteur, 120);
  EXPECT_EQ(r.Largeur, 160);
  EXPECT_GE(r.Y[0], 40);
  EXPECT_LE(r.Y[0], 70);
}

TEST_F(CarreTest, ExclusionZoneDropsTheSquareInside) {
  Prepare(true);
  Image(20, 100);
  SecondesFactices += 2;
  acq->MouvementDetecte = 1;
  Image(40, 100);
  EXPECT_FALSE(plat::paths::FileExists(FichierMouvement()));
  EXPECT_EQ(acq->MouvementDetecte, 0);
}

TEST_F(CarreTest, UntakenPicturesAreNotOverwrittenAndLaterStepsSeeThePictureAsItWas) {
  Prepare(false);
  static Octets vuParLeSuivi;
  vuParLeSuivi.clear();
  EtapesAnalyse.EtapeTracking = [](TH_analyse& a, const TBlobs&, std::int32_t, std::int32_t) {
    vuParLeSuivi.assign(a.ImageReduite.get(), a.ImageReduite.get() + a.TailleReduite);
  };
  acq->Tracking = 1;
  Image(20, 100);
  Image(40, 100);  // neither the preview nor the motion view of the first picture was taken

  const Octets apercu = PrendApercu();
  ASSERT_EQ(apercu.size(), 54u + 320u * 240u * 3u);
  EXPECT_GT(Pixel(apercu.data(), 240, 320, 25, 120)[1], 200);  // still the first picture
  EXPECT_LT(Pixel(apercu.data(), 240, 320, 70, 120)[1], 50);

  // The motion view of the first picture (no blob: the mask is black), not the second's.
  const Octets vue = PrendVue();
  ASSERT_EQ(vue.size(), 54u + 160u * 120u * 3u);
  for (std::size_t i = 54; i < vue.size(); ++i) ASSERT_EQ(vue[i], 0) << i;

  // The reduced picture handed to the later steps is the picture, not the detector's mask:
  // the overlap of the two squares (unchanged, so black in the mask) is white.
  ASSERT_EQ(vuParLeSuivi.size(), 54u + 160u * 120u * 3u);
  EXPECT_GT(Pixel(vuParLeSuivi.data(), 120, 160, 25, 60)[1], 200);

  // Taken: the next moving picture publishes its view, green near the blobs.
  Image(60, 100);
  const Octets vue2 = PrendVue();
  ASSERT_EQ(vue2.size(), 54u + 160u * 120u * 3u);
  const TReperes r = Reperes();
  int verts = 0;
  for (std::int32_t y = 0; y < 120; ++y)
    for (std::int32_t x = 0; x < 160; ++x) {
      const std::uint8_t* p = Pixel(vue2.data(), 120, 160, x, y);
      if (!(p[0] == 0 && p[1] == 255 && p[2] == 0)) continue;
      ++verts;
      bool pres = false;
      for (int i = 0; i < r.Nombre; ++i)
        pres = pres || (std::abs(x - r.X[i]) <= 10 && std::abs(y - r.Y[i]) <= 10);
      EXPECT_TRUE(pres) << x << "," << y;
    }
  EXPECT_GT(verts, 0);
}

TEST_F(CarreTest, StopFlagEndsTheThread) {
  Prepare(false);
  Image(20, 100);
  ASSERT_EQ(VerrouDonnees(), 0);
  FinApplication = 1;
  LibereDonnees();
  EXPECT_TRUE(Attend([&] { return analyse->Finished(); }));
  // Nothing is decoded any more.
  const std::int32_t images = analyse->NbImages;
  Alimente(EncodeMp4(Carre(240, 320, 0, 0, 40), 240, 320));
  EXPECT_EQ(analyse->NbImages, images);
  EXPECT_GT(TailleEntree(), 0);
}
