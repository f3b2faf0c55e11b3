// Tile display and motion-JPEG live pictures: the display thread's checks, fluidity and icons
// on pictures published by hand, the detection overlay and the bottom-up picture rows checked
// pixel by pixel, the mark expiry, and the motion-JPEG scale, skip and scan rules.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "tests/viewer/live/tiles_fixture.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mjpeg_live.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/tile_picture.h"

namespace {

using Octets = std::vector<std::uint8_t>;
using tiles_test::Attend;
using tiles_test::FenetreTuiles;
using tiles_test::TuilesTest;

// The owners the display and decoding threads are handed: the tests' own, never the
// process's (the stand-in window's mosaic keeps the process's, as the window's tests do).
testing_support::HarnaisThreads& Harnais() {
  static testing_support::HarnaisThreads harnais;
  return harnais;
}

// f(record of the harness's channel) under its lock.
template <class F>
auto SousVerrou(int voie, F f) {
  return tiles_test::SousVerrou(Harnais().Voies(), voie, f);
}

void Ecrit32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A decoded picture written by hand: 54-byte header, rows bottom-up, blue-green-red. The
// bottom row is `bas`, every other row `reste` (both as b, g, r).
Octets Bmp(int w, int h, const std::uint8_t bas[3], const std::uint8_t reste[3],
           std::int32_t longueur = -1) {
  Octets o(static_cast<std::size_t>(longueur >= 0 ? longueur : 54 + w * h * 3), 0);
  o[0] = 'B';
  o[1] = 'M';
  Ecrit32(&o[2], static_cast<std::uint32_t>(54 + w * h * 3));
  Ecrit32(&o[10], 54);
  Ecrit32(&o[14], 40);
  Ecrit32(&o[18], static_cast<std::uint32_t>(w));
  Ecrit32(&o[22], static_cast<std::uint32_t>(h));
  o[26] = 1;
  o[28] = 24;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* c = y == 0 ? bas : reste;
    for (int x = 0; x < w; ++x) {
      const std::size_t i = 54 + (static_cast<std::size_t>(y) * w + x) * 3;
      if (i + 2 < o.size()) std::memcpy(&o[i], c, 3);
    }
  }
  return o;
}

const std::uint8_t kBleu[3] = {0xFF, 0, 0}, kRouge[3] = {0, 0, 0xFF}, kVert[3] = {0, 0xFF, 0};

TEST(ImageTuile, BottomUpRowsLandTopDown) {
  TImageTuile image;
  const Octets bmp = Bmp(4, 3, kRouge, kBleu);
  ASSERT_TRUE(image.ChargeBmp(bmp.data(), static_cast<std::int32_t>(bmp.size())));
  EXPECT_EQ(image.Picture().size(), QSize(4, 3));
  EXPECT_EQ(image.Picture().pixelColor(0, 2), QColor(255, 0, 0));  // the file's first row
  EXPECT_EQ(image.Picture().pixelColor(3, 0), QColor(0, 0, 255));
  // Same size: the picture is reused, not reallocated.
  const uchar* avant = image.Picture().constBits();
  ASSERT_TRUE(image.ChargeBmp(bmp.data(), static_cast<std::int32_t>(bmp.size())));
  EXPECT_EQ(image.Picture().constBits(), avant);
  // A header that announces more than the bytes, or another depth, is refused.
  EXPECT_FALSE(image.ChargeBmp(bmp.data(), static_cast<std::int32_t>(bmp.size()) - 1));
  Octets autre = bmp;
  autre[28] = 32;
  EXPECT_FALSE(image.ChargeBmp(autre.data(), static_cast<std::int32_t>(autre.size())));
  EXPECT_EQ(image.NbChargements(), 2);
}

// A picture reduced for its tile: each tile pixel is the rounded-up mean of the source pixels
// at a quarter and three quarters of its area, both ways (the two rows first, then the two
// columns). Checked against that rule on noise, at reductions that take the vector path and
// its remainder, and at the edges.
TEST(ImageTuile, AReducedPictureAveragesTheFourSamplesOfEachPixel) {
  const int w = 61, h = 37;
  Octets bmp = Bmp(w, h, kRouge, kBleu);
  std::uint32_t graine = 12345;
  for (std::size_t i = 54; i < bmp.size(); ++i) {
    graine = graine * 1103515245u + 12345u;
    bmp[i] = static_cast<std::uint8_t>(graine >> 16);
  }
  // Byte c (b, g, r) of the picture's pixel (x, y), y from the top.
  auto source = [&](int x, int y, int c) {
    return bmp[54 + (static_cast<std::size_t>(h - 1 - y) * w + x) * 3 + c];
  };
  auto echantillon = [](int i, int quart, int s, int d) {
    return static_cast<int>(((4 * static_cast<std::int64_t>(i) + quart) * s) / (4 * d));
  };
  auto moyenne = [](int a, int b) { return (a + b + 1) >> 1; };
  for (const QSize taille : {QSize(20, 12), QSize(9, 9), QSize(40, 24), QSize(1, 1)}) {
    QImage cible(taille, QImage::Format_RGB32);
    ASSERT_TRUE(ConvertitBmpPourTuile(bmp.data(), static_cast<std::int32_t>(bmp.size()), cible));
    int ecarts = 0;
    for (int y = 0; y < taille.height(); ++y) {
      const int ya = echantillon(y, 1, h, taille.height()), yb = echantillon(y, 3, h, taille.height());
      for (int x = 0; x < taille.width(); ++x) {
        const int xa = echantillon(x, 1, w, taille.width()), xb = echantillon(x, 3, w, taille.width());
        int attendu[3];
        for (int c = 0; c < 3; ++c) {
          attendu[c] = moyenne(moyenne(source(xa, ya, c), source(xa, yb, c)),
                               moyenne(source(xb, ya, c), source(xb, yb, c)));
        }
        if (cible.pixel(x, y) != qRgb(attendu[2], attendu[1], attendu[0])) ++ecarts;
      }
    }
    EXPECT_EQ(ecarts, 0) << taille.width() << " x " << taille.height();
  }
}

TEST(Detections, OverlayColoursAndScaling) {
  QImage image(200, 100, QImage::Format_BGR888);
  image.fill(Qt::white);
  TVoie v{};
  // Reference picture 400 x 200: every point lands at half its coordinates.
  v.SensInterditLargeurRef = 400;
  v.SensInterditHauteurRef = 200;
  v.NbPointsSensInterdit = 5;
  const int xs[5] = {40, 120, 200, 280, 360}, ys[5] = {60, 60, 60, 60, 60};
  for (int i = 0; i < 5; ++i) v.SensInterditX[i] = xs[i], v.SensInterditY[i] = ys[i];
  v.Portes[0] = 0;
  v.Portes[1] = 90;
  v.Portes[2] = 100;
  v.Portes[3] = 90;
  v.ObjetLargeurRef = 200;
  v.ObjetHauteurRef = 100;
  v.CompteurObjet = 1;
  v.ObjetX[0] = 100;
  v.ObjetY[0] = 60;
  DessineDetections(image, v);
  // The left edge of each wrong-way square (x - 10), in red, lime, blue, yellow, then black.
  const QColor attendu[5] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                             QColor(255, 255, 0), QColor(0, 0, 0)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(image.pixelColor(xs[i] / 2 - 10, 30), attendu[i]) << i;
  // The door line across at 90 % of the height, in yellow.
  EXPECT_EQ(image.pixelColor(50, 90), QColor(255, 255, 0));
  // The suspicious object's square at (100, 60), red (its top edge).
  EXPECT_EQ(image.pixelColor(100, 50), QColor(255, 0, 0));
  // Inside the squares the picture is untouched.
  EXPECT_EQ(image.pixelColor(20, 30), QColor(255, 255, 255));
}

TEST(Detections, MarksLastFiveSeconds) {
  const std::int32_t maintenant = 1'000'000;
  TVoie v{};
  v.CompteurMouvement = 2;
  v.HeureMouvement = maintenant - 5;
  v.CompteurObjet = 1;
  v.HeureObjet = maintenant - 6;
  EXPECT_TRUE(ExpireMarques(v, maintenant, 5));
  EXPECT_EQ(v.CompteurMouvement, 2);
  EXPECT_EQ(v.CompteurObjet, 0);
  v.AlarmeExterne = 1;
  v.CompteurSensInterdit = 1;
  v.HeureSensInterdit = maintenant - 7;
  v.HeureMouvement = maintenant - 6;
  EXPECT_TRUE(ExpireMarques(v, maintenant, 5));
  EXPECT_EQ(v.CompteurMouvement, 0);
  EXPECT_EQ(v.AlarmeExterne, 0);
  EXPECT_EQ(v.CompteurSensInterdit, 0);
  EXPECT_FALSE(ExpireMarques(v, maintenant, 5));
}

TEST(Fluidite, Thresholds) {
  const int tuiles[] = {32, 1, 4, 9, 16, 32, 32}, cadences[] = {32, 12, 16, 18, 28, 32, 32};
  for (int f = 0; f <= 6; ++f) {
    EXPECT_EQ(SeuilTuilesFluidite(f), tuiles[f]) << f;
    EXPECT_EQ(SeuilCadenceFluidite(f), cadences[f]) << f;
  }
}

// ---- The display thread ----------------------------------------------------------------------

EnvironnementAffichage EnvAff;
EnvironnementAffichage LitEnvAff() {
  return EnvAff;
}

class Affichage : public TuilesTest {
 protected:
  void SetUp() override {
    TuilesTest::SetUp();
    Harnais().CreeVerrous();
    Harnais().Voies().InitialiseVoies();
    Harnais().Sites().Vide();
    Harnais().JeuTuiles() = TTuiles{};
    EnvAff = EnvironnementAffichage{};
    delais_.Demarrage = 0;
    delais_.IconesMjpeg = 1;
    Harnais().Sites().NbTuiles = 1;
    SousVerrou(0, [](TVoie& v) {
      v.DirectActif = 1;
      v.CodecDirect = kCodecMpeg4;
      v.EmplacementAffichage = 0;
      return 0;
    });
  }
  void TearDown() override {
    thread_.reset();
    FermeVerrous(Harnais().Voies());
    TuilesTest::TearDown();
  }
  void Demarre() {
    thread_.reset(plat::NewThread<Th_VisuAff>(false, 0, Harnais().Voies(), Harnais().JeuTuiles(),
                                              Harnais().Sites(), modules_, delais_));
  }
  // The values the thread reads and what it redraws besides its tile (taken when it is
  // made).
  TModulesAffichage modules_ = ModulesAffichage();
  static TModulesAffichage ModulesAffichage() {
    TModulesAffichage m = ModulesAffichageMuets();
    m.Environnement = LitEnvAff;
    return m;
  }
  void IconesEtMarques();
  // Publishes a picture as a producer does, then waits until the consumer took it.
  bool Publie(const Octets& image) {
    images_.push_back(image);
    SousVerrou(0, [&](TVoie& v) {
      v.ImageDirect = images_.back().data();
      v.LongueurImageDirect = static_cast<std::int32_t>(images_.back().size());
      v.NouvelleImageDirect = 1;
      return 0;
    });
    return Attend(
        [] { return SousVerrou(0, [](TVoie& v) { return v.NouvelleImageDirect; }) == 0; });
  }
  // The same without running the main thread's events: a picture the display thread made
  // stays waiting in the tile, its take-over queued.
  bool PublieSansEcran(const Octets& image) {
    images_.push_back(image);
    SousVerrou(0, [&](TVoie& v) {
      v.ImageDirect = images_.back().data();
      v.LongueurImageDirect = static_cast<std::int32_t>(images_.back().size());
      v.NouvelleImageDirect = 1;
      return 0;
    });
    return testing_support::WaitUntil(
        [] { return SousVerrou(0, [](TVoie& v) { return v.NouvelleImageDirect; }) == 0; });
  }
  // The display thread frees the producer's picture before it hands the tile's picture over,
  // and the main thread swaps it in later: waits until the thread counted `affichees` pictures
  // made and the tile took `prises` of them, none left waiting.
  bool Montrees(int affichees, int prises) {
    return Attend([&] {
      return thread_->NbAffichees() == affichees && ImageTuile(0)->NbChargements() == prises &&
             !ImageTuile(0)->ImageEnAttente();
    });
  }

  DelaisAffichage delais_;
  std::unique_ptr<Th_VisuAff> thread_;
  std::vector<Octets> images_;
};

TEST_F(Affichage, ChecksTheLengthAgainstTheHeader) {
  FenetreTuiles f;
  Demarre();
  ASSERT_TRUE(Publie(Bmp(320, 240, kRouge, kVert)));  // 230,454 bytes
  ASSERT_TRUE(Montrees(1, 1));
  EXPECT_EQ(ImageTuile(0)->Picture().size(), QSize(320, 240));
  EXPECT_EQ(ImageTuile(0)->Picture().pixelColor(10, 10), QColor(0, 255, 0));
  EXPECT_EQ(SousVerrou(0, [](TVoie& v) { return v.NouvelleImageLecture; }), 1);
  ASSERT_TRUE(Publie(Bmp(320, 240, kBleu, kBleu, 230'455)));  // dropped, flag cleared
  EXPECT_EQ(thread_->NbAffichees(), 1);
  EXPECT_EQ(thread_->NbLaissees(), 1);
  EXPECT_EQ(ImageTuile(0)->NbChargements(), 1);
}

// Every picture is shown while the main thread keeps up, whatever the layout. When it has
// not yet taken a tile's picture, a crowded layout (at the fluidity's tile threshold) leaves
// the next one out; a smaller one replaces the waiting picture with the newer one.
TEST_F(Affichage, CrowdedLayoutLeavesOutWhatTheScreenCannotTakeYet) {
  FenetreTuiles f;
  EnvAff.FluiditeMjpeg = 3;  // threshold: 9 tiles
  const std::uint8_t jaune[3] = {0, 0xFF, 0xFF};
  for (const int tuiles : {9, 4}) {
    SCOPED_TRACE(tuiles);
    Harnais().Sites().NbTuiles = tuiles;
    const int prises = ImageTuile(0)->NbChargements();
    Demarre();
    for (int i = 1; i <= 6; ++i) {
      ASSERT_TRUE(Publie(Bmp(8, 8, kRouge, kVert)));
      ASSERT_TRUE(Montrees(i, prises + i)) << i;
    }
    EXPECT_EQ(thread_->NbLaissees(), 0);
    // Two pictures while the main thread is busy: the first waits in the tile.
    ASSERT_TRUE(PublieSansEcran(Bmp(8, 8, kBleu, kBleu)));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return thread_->NbAffichees() == 7; }));
    ASSERT_TRUE(PublieSansEcran(Bmp(8, 8, jaune, jaune)));
    if (tuiles == 9) {
      ASSERT_TRUE(Montrees(7, prises + 7));
      EXPECT_EQ(ImageTuile(0)->Picture().pixelColor(4, 4), QColor(0, 0, 255));
    } else {
      ASSERT_TRUE(Montrees(8, prises + 7));
      EXPECT_EQ(ImageTuile(0)->Picture().pixelColor(4, 4), QColor(255, 255, 0));
    }
    EXPECT_EQ(thread_->NbLaissees(), 1);
    thread_.reset();
  }
}

TEST_F(Affichage, OverlayOnlyWhenAsked) {
  FenetreTuiles f;
  SousVerrou(0, [](TVoie& v) {
    v.Portes[0] = 0, v.Portes[1] = 50, v.Portes[2] = 100, v.Portes[3] = 50;
    return 0;
  });
  Demarre();
  const std::uint8_t noir[3] = {0, 0, 0};
  ASSERT_TRUE(Publie(Bmp(100, 100, noir, noir)));
  ASSERT_TRUE(Montrees(1, 1));
  EXPECT_EQ(ImageTuile(0)->Picture().pixelColor(50, 50), QColor(0, 0, 0));
  EnvAff.MontrerMouvements = true;
  ASSERT_TRUE(Publie(Bmp(100, 100, noir, noir)));
  ASSERT_TRUE(Montrees(2, 2));
  EXPECT_EQ(ImageTuile(0)->Picture().pixelColor(50, 50), QColor(255, 255, 0));
}

TEST_F(Affichage, IdleOrOffScreenChannelsAreNotDrawn) {
  FenetreTuiles f;
  Demarre();
  // Neither live nor playing: the picture is dropped.
  SousVerrou(0, [](TVoie& v) { return v.DirectActif = 0; });
  ASSERT_TRUE(Publie(Bmp(8, 8, kRouge, kRouge)));
  EXPECT_EQ(thread_->NbAffichees(), 0);
  // Playing back: shown.
  SousVerrou(0, [](TVoie& v) { return v.LectureActive = 1; });
  ASSERT_TRUE(Publie(Bmp(8, 8, kRouge, kRouge)));
  ASSERT_TRUE(Montrees(1, 1));
  // A channel at or above the layout's tile count is left alone, its flag untouched.
  Harnais().Sites().NbTuiles = 0;
  images_.push_back(Bmp(8, 8, kRouge, kRouge));
  SousVerrou(0, [&](TVoie& v) {
    v.ImageDirect = images_.back().data();
    v.LongueurImageDirect = static_cast<std::int32_t>(images_.back().size());
    return v.NouvelleImageDirect = 1;
  });
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(30), [] {
    return SousVerrou(0, [](TVoie& v) { return v.NouvelleImageDirect; }) != 1;
  }));
  EXPECT_EQ(thread_->NbAffichees(), 1);
}

TEST_F(Affichage, NoDisplaySwitchEndsAtOnce) {
  FenetreTuiles f;
  EnvAff.SansAffichage = true;
  delais_.Demarrage = 60'000;  // would never end in time if it waited
  Demarre();
  ASSERT_TRUE(Attend([&] { return thread_->Finished(); }));
  EXPECT_EQ(thread_->NbAffichees(), 0);
}

// Both display modes: the accelerated display's pictures do not pass through the display
// thread, but its icons and marks do.
TEST_F(Affichage, IconsFollowTheChannelAndMarksExpire) {
  for (bool accelere : {false, true}) {
    SCOPED_TRACE(accelere);
    EnvAff.ModeDirectX = accelere;
    IconesEtMarques();
    thread_.reset();
  }
}

void Affichage::IconesEtMarques() {
  FenetreTuiles f;
  int listes = 0;
  modules_.MajListeAlarmes = [&] { ++listes; };
  const std::int32_t maintenant = static_cast<std::int32_t>(std::time(nullptr));
  SousVerrou(0, [&](TVoie& v) {
    v.Enregistrement = 1;
    v.PtzAutorise = 1;
    v.NbOMC = 3;
    v.IdCamera = 7;
    std::memcpy(v.NomCamera, "Entree", 7);
    v.CompteurMouvement = 1;
    v.HeureMouvement = maintenant - 10;
    return 0;
  });
  Demarre();
  ASSERT_TRUE(
      Attend([] { return SousVerrou(0, [](TVoie& v) { return v.CompteurMouvement; }) == 0; }));
  ASSERT_TRUE(Attend([&] { return listes > 0; }));
  EXPECT_FALSE(IconeTuile("Rec", 0)->isHidden());
  EXPECT_TRUE(IconeTuile("NoRec", 0)->isHidden());
  EXPECT_FALSE(IconeTuile("P", 0)->isHidden());
  EXPECT_FALSE(IconeTuile("L", 0)->isHidden());
  EXPECT_EQ(ImageTuile(0)->cursor().shape(), Qt::PointingHandCursor);
  // Recording switched off by the operator: the "not recording" icon.
  SousVerrou(0, [](TVoie& v) { return v.EnregistrementCoupe = 1; });
  ASSERT_TRUE(Attend([] { return !IconeTuile("NoRec", 0)->isHidden(); }));
  SousVerrou(0, [](TVoie& v) { return v.EnregistrementCoupe = 0; });
  // The camera gone from the tile (a layout change), its overlay data kept: no label.
  SousVerrou(0, [](TVoie& v) {
    v.IdCamera = -1;
    return v.NomCamera[0] = '\0';
  });
  ASSERT_TRUE(Attend([] { return IconeTuile("L", 0)->isHidden(); }));
}

// ---- Motion-JPEG -----------------------------------------------------------------------------

TEST(EchelleMJPEG, FitsTheTile) {
  struct {
    int qualite, H, W, h, w;
    bool plein;
    int echelle;
  } cas[] = {
      {2, 640, 480, 100, 80, false, 8},  {2, 640, 480, 300, 240, false, 4},
      {2, 640, 480, 500, 400, false, 2}, {1, 640, 480, 600, 480, false, 8},
      {3, 600, 800, 99, 100, false, 8},  {3, 600, 800, 299, 400, false, 4},
      {3, 600, 800, 449, 400, false, 2}, {3, 600, 800, 450, 400, false, 1},
      {4, 480, 640, 59, 640, false, 8},  {4, 480, 640, 480, 79, false, 8},
      {4, 480, 640, 119, 640, false, 4}, {4, 480, 640, 239, 640, false, 2},
      {4, 480, 640, 240, 320, false, 1}, {4, 480, 640, 10, 10, true, 1},
      {0, 480, 640, 10, 10, false, 8},  // any other quality reads as 4
      {2, 0, 640, 10, 10, false, 1},    // size unknown: full size
      {1, 480, 0, 10, 10, false, 1},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(EchelleMJPEG(c.qualite, c.H, c.W, c.h, c.w, c.plein), c.echelle)
        << c.qualite << " " << c.H << "x" << c.W << " in " << c.h << "x" << c.w;
  }
}

TEST(SautMJPEG, FluidityAndBacklog) {
  std::int32_t cadence = 0;
  // Fewer tiles than the threshold: the first picture, whatever the rate.
  EXPECT_EQ(SautMJPEG(3, 4, 0, 1000, 5000, 1000, 1000, cadence), 0);
  // 9 tiles at fluidity 3: 18 pictures a second or more skip one, fewer take it.
  EXPECT_EQ(SautMJPEG(3, 9, 0, 1000, 5000, 18, 1000, cadence), 1);
  EXPECT_EQ(cadence, 18);
  EXPECT_EQ(SautMJPEG(3, 9, 0, 1000, 5000, 17, 1000, cadence), 0);
  EXPECT_EQ(cadence, 17);
  // Fluidity 5 always takes.
  EXPECT_EQ(SautMJPEG(5, 16, 0, 1000, 5000, 500, 1000, cadence), 0);
  // Backlog: more than twice the last picture waiting (150,000 before any picture).
  EXPECT_EQ(SautMJPEG(5, 1, 10'001, 0, 5000, 0, 1000, cadence), 1);
  EXPECT_EQ(SautMJPEG(5, 1, 0, 10'001, 5000, 0, 1000, cadence), 1);
  EXPECT_EQ(SautMJPEG(5, 1, 0, 150'000, 0, 0, 1000, cadence), 0);
  EXPECT_EQ(SautMJPEG(5, 1, 0, 150'001, 0, 0, 1000, cadence), 1);
}

TEST(ScanneMJPEG, StartsEndsAndSkips) {
  // Picture A (0..5), picture B starting at 6 without its end.
  const Octets a = {0xFF, 0xD8, 0xFF, 0x01, 0xFF, 0xD9};
  Octets t = a;
  t.insert(t.end(), {0xFF, 0xD8, 0xFF, 0x02, 0x03});
  std::int32_t s = 0, e = 0, n = 0;
  EXPECT_EQ(ScanneMJPEG(t.data(), static_cast<std::int32_t>(t.size()), 0, s, e, n), 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 4);
  EXPECT_EQ(n, 1);
  // Skipping one: B has begun but not ended: nothing to take yet.
  EXPECT_EQ(ScanneMJPEG(t.data(), static_cast<std::int32_t>(t.size()), 1, s, e, n), 0);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(n, 2);
  // Skipping the only picture: nothing to take.
  EXPECT_EQ(ScanneMJPEG(a.data(), static_cast<std::int32_t>(a.size()), 1, s, e, n), -1);
  // No start at all.
  const Octets bruit = {0x00, 0xFF, 0xD9, 0x12};
  EXPECT_EQ(ScanneMJPEG(bruit.data(), 4, 0, s, e, n), -1);
}

// A real JPEG picture of one colour, encoded with libjpeg.
Octets Jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* sortie = nullptr;
  unsigned long taille = 0;
  jpeg_mem_dest(&c, &sortie, &taille);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> ligne(static_cast<std::size_t>(w) * 3);
  for (int x = 0; x < w; ++x) ligne[3 * x] = r, ligne[3 * x + 1] = g, ligne[3 * x + 2] = b;
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = ligne.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  Octets o(sortie, sortie + taille);
  jpeg_destroy_compress(&c);
  std::free(sortie);
  return o;
}

class MotionJpeg : public Affichage {
 protected:
  void SetUp() override {
    Affichage::SetUp();
    // A camera name of each case's own: the channel's motion-JPEG counts (last picture size,
    // rate) carry over between pictures of one camera and start afresh for another one.
    static int numero = 0;
    char nom[21];
    std::snprintf(nom, sizeof nom, "Mjpeg%d", ++numero);
    SousVerrou(0, [&nom](TVoie& v) {
      std::memcpy(v.NomCamera, nom, sizeof nom);
      return v.CodecDirect = kCodecMjpeg;
    });
    // Never started: its channel and tile only.
    decodeur_.reset(new TH_DecodeClient(true, 0, Harnais().Voies(), ThreadsDirect,
                                        ModulesDecodageMuets(),
                                        Harnais().Delais().DelaisDecodageClient));
  }
  void TearDown() override {
    decodeur_.reset();
    Affichage::TearDown();
  }
  std::int32_t Traite(const Octets& o, std::int32_t& consomme) {
    std::int32_t longueur = 0;
    return TraiteImageMJPEG(Harnais().Sites(), *decodeur_, o.data(),
                            static_cast<std::int32_t>(o.size()), nullptr, longueur, consomme, 0,
                            EnvAff);
  }
  std::unique_ptr<TH_DecodeClient> decodeur_;
};

TEST_F(MotionJpeg, ScaleFollowsTheTileAndTheQuality) {
  FenetreTuiles f;
  EnvAff.QualiteMjpeg = 2;
  EnvAff.FluiditeMjpeg = 5;
  const Octets jpeg = Jpeg(480, 640, 200, 40, 40);
  ImageTuile(0)->Place(0, 0, 80, 100);
  std::int32_t consomme = 0;
  // The first picture: size unknown, full size; it records the channel's size.
  ASSERT_EQ(Traite(jpeg, consomme), 0);
  EXPECT_EQ(consomme, static_cast<std::int32_t>(jpeg.size()));
  EXPECT_EQ(DerniereEchelleMJPEG(0), 1);
  SousVerrou(0, [](TVoie& v) {
    EXPECT_EQ(v.HauteurJPEGDirect, 640);
    EXPECT_EQ(v.LargeurJPEGDirect, 480);
    return 0;
  });
  // 640 high in a 100-pixel tile at quality 2: one eighth; in 300: a quarter; in 500: half.
  for (const auto& [h, echelle] : {std::pair{100, 8}, {300, 4}, {500, 2}}) {
    ImageTuile(0)->Place(0, 0, 80, h);
    ASSERT_EQ(Traite(jpeg, consomme), 0);
    EXPECT_EQ(DerniereEchelleMJPEG(0), echelle) << h;
    EXPECT_EQ(ImageTuile(0)->Picture().height(), 640 / echelle);
  }
  // The tile shows the picture's colour.
  const QColor c = ImageTuile(0)->Picture().pixelColor(5, 5);
  EXPECT_NEAR(c.red(), 200, 12);
  EXPECT_NEAR(c.green(), 40, 12);
  // A quality change measures the size again: full size once more.
  EnvAff.QualiteMjpeg = 3;
  ASSERT_EQ(Traite(jpeg, consomme), 0);
  EXPECT_EQ(DerniereEchelleMJPEG(0), 1);
}

TEST_F(MotionJpeg, FluidityOneDrawsEveryOtherPictureButCountsAll) {
  FenetreTuiles f;
  EnvAff.FluiditeMjpeg = 1;
  Harnais().Sites().NbTuiles = 0;  // below the tile threshold 1: no skipping of pictures
  const Octets jpeg = Jpeg(64, 48, 10, 200, 10);
  std::int32_t consomme = 0;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(Traite(jpeg, consomme), 0);
  EXPECT_EQ(ImageTuile(0)->NbChargements(), 3);
  EXPECT_EQ(SousVerrou(0, [](TVoie& v) { return v.NbImagesMesure; }), 6);
}

TEST_F(MotionJpeg, DamagedPictureEmptiesTheBuffer) {
  FenetreTuiles f;
  Octets faux = {0xFF, 0xD8, 0xFF, 0x00, 0x11, 0x22, 0xFF, 0xD9, 0xAA};
  std::int32_t consomme = 0;
  EXPECT_EQ(Traite(faux, consomme), -1);
  EXPECT_EQ(consomme, static_cast<std::int32_t>(faux.size()));
  EXPECT_EQ(ImageTuile(0)->NbChargements(), 0);
}

TEST_F(MotionJpeg, ChannelOnNoTileConsumesWithoutDrawing) {
  FenetreTuiles f;
  SousVerrou(0, [](TVoie& v) { return v.EmplacementAffichage = -1; });
  const Octets jpeg = Jpeg(64, 48, 10, 200, 10);
  std::int32_t consomme = 0;
  EXPECT_EQ(Traite(jpeg, consomme), 0);
  EXPECT_EQ(consomme, static_cast<std::int32_t>(jpeg.size()));
  EXPECT_EQ(ImageTuile(0)->NbChargements(), 0);
}

TEST_F(MotionJpeg, PreviewChannelGetsAHalfSizePicture) {
  decodeur_.reset(new TH_DecodeClient(true, kVoieVignette, Harnais().Voies(), ThreadsDirect,
                                      ModulesDecodageMuets(),
                                      Harnais().Delais().DelaisDecodageClient));
  const Octets jpeg = Jpeg(320, 240, 10, 10, 200);
  std::vector<std::uint8_t> image(kTailleImageDecodee);
  std::int32_t longueur = 0, consomme = 0;
  ASSERT_EQ(TraiteImageMJPEG(Harnais().Sites(), *decodeur_, jpeg.data(),
                             static_cast<std::int32_t>(jpeg.size()), image.data(), longueur,
                             consomme, kTailleImageDecodee, EnvAff),
            0);
  EXPECT_EQ(longueur, 54 + 160 * 120 * 3);
  std::int32_t w = 0, h = 0;
  ASSERT_TRUE(EnteteBmpValide(image.data(), longueur, w, h));
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
}

}  // namespace
