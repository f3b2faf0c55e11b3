#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "outside/tovvideo.h"
#include "tests/outside/pictures.h"

namespace {

using namespace outside_test;

constexpr int kW = 160;
constexpr int kH = 120;
const Couleur kGris{100, 100, 100};

struct Blobs {
  int32_t resultat = 99;
  int32_t nb = -1;
  std::vector<int32_t> x = std::vector<int32_t>(10, -1);
  std::vector<int32_t> y = std::vector<int32_t>(10, -1);
};

Blobs Analyse(int32_t contexte, Image& im, int32_t sensibilite = 30, int32_t parametre = 0,
              std::uint8_t marquer = 0) {
  Blobs b;
  b.resultat = TOVVIDEO_NouvelleImage(contexte, sensibilite, im.data(), im.taille(), &b.nb,
                                      b.x.data(), b.y.data(), marquer, parametre, nullptr);
  return b;
}

class TovVideo : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TOVVIDEO_InitVideo(0, kH, kW), 0); }
  void TearDown() override { TOVVIDEO_ResetVideo(0); }
};

TEST_F(TovVideo, StillSceneGivesNoBlob) {
  Image fond(kW, kH, kGris);
  fond.Rectangle(20, 20, 30, 30, kRouge);
  const Blobs premier = Analyse(0, fond, 1);
  EXPECT_EQ(premier.resultat, 0);
  EXPECT_EQ(premier.nb, 0);  // nothing to compare with yet
  for (int i = 0; i < 3; ++i) {
    const Blobs b = Analyse(0, fond, 1);
    EXPECT_EQ(b.resultat, 0);
    EXPECT_EQ(b.nb, 0);
  }
}

TEST_F(TovVideo, SquareThatAppearsGivesOneBlobAtItsCentreCountedFromTheTop) {
  Image fond(kW, kH, kGris);
  Analyse(0, fond);
  Image avec = fond;
  avec.Rectangle(100, 10, 16, 16, kBlanc);  // columns 100..115, rows 10..25 from the top
  const Blobs b = Analyse(0, avec);
  ASSERT_EQ(b.resultat, 0);
  ASSERT_EQ(b.nb, 1);
  EXPECT_NEAR(b.x[0], 107, 1);
  EXPECT_NEAR(b.y[0], 17, 1);
}

TEST_F(TovVideo, MovingSquareGivesOneBlobBetweenItsTwoPlaces) {
  Image a(kW, kH, kGris);
  a.Rectangle(40, 60, 20, 20, kBlanc);  // centre (49.5, 69.5)
  Image b(kW, kH, kGris);
  b.Rectangle(46, 63, 20, 20, kBlanc);  // centre (55.5, 72.5)
  Analyse(0, a);
  const Blobs r = Analyse(0, b);
  ASSERT_EQ(r.resultat, 0);
  ASSERT_EQ(r.nb, 1);  // the trailing and leading edges make one blob
  EXPECT_NEAR(r.x[0], 52, 3);
  EXPECT_NEAR(r.y[0], 71, 3);
  // Back again: the same place.
  const Blobs retour = Analyse(0, a);
  ASSERT_EQ(retour.nb, 1);
  EXPECT_NEAR(retour.x[0], 52, 3);
}

TEST_F(TovVideo, SensitivityAndSmallestBlobAreRespected) {
  struct Cas {
    int ecart;        // luminance step of the 16 x 16 square
    int sensibilite;  // a change must be strictly above it
    int parametre;    // smallest blob in changed pixels
    int attendus;
  };
  const Cas cas[] = {
      {40, 40, 0, 0},   {41, 40, 0, 1},   {41, 60, 0, 0},
      {100, 1, 256, 1}, {100, 1, 257, 0}, {100, 0, 0, 1},  // a sensitivity below 1 counts as 1
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.ecart << " / " << c.sensibilite << " / " << c.parametre);
    ASSERT_EQ(TOVVIDEO_InitVideo(0, kH, kW), 0);
    Image fond(kW, kH, kGris);
    Analyse(0, fond, c.sensibilite, c.parametre);
    Image carre = fond;
    const auto v = static_cast<std::uint8_t>(100 + c.ecart);
    carre.Rectangle(70, 50, 16, 16, Couleur{v, v, v});  // grey: luminance = v
    EXPECT_EQ(Analyse(0, carre, c.sensibilite, c.parametre).nb, c.attendus);
  }
}

TEST_F(TovVideo, AtMostTenBlobsTheLargestFirst) {
  Image fond(kW, kH, kGris);
  Analyse(0, fond);
  Image carres = fond;
  // Eleven squares far apart (4 rows of 3, last one missing), sides 4..14.
  for (int i = 0; i < 11; ++i) {
    const int cote = 4 + i;
    carres.Rectangle(5 + (i % 4) * 40, 5 + (i / 4) * 40, cote, cote, kBlanc);
  }
  const Blobs b = Analyse(0, carres);
  ASSERT_EQ(b.nb, 10);
  // The largest (side 14, square 10) first; the smallest (side 4, square 0) left out.
  EXPECT_NEAR(b.x[0], 5 + 2 * 40 + 7, 1);
  EXPECT_NEAR(b.y[0], 5 + 2 * 40 + 7, 1);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(b.x[i] <= 9 && b.y[i] <= 9) << i;
}

TEST_F(TovVideo, MarkingTurnsThePictureIntoTheMotionMask) {
  Image fond(kW, kH, kGris);
  Image copie = fond;
  Analyse(0, fond, 30, 0, 1);
  // The first picture has no change: all black, header area left alone.
  for (size_t i = 54; i < fond.octets().size(); ++i) ASSERT_EQ(fond.octets()[i], 0) << i;
  Image avec = copie;
  avec.data()[0] = 0x42;
  avec.Rectangle(10, 10, 8, 8, kBlanc);
  const Image avant = avec;
  Image sansMarque = avec;
  ASSERT_EQ(Analyse(0, avec, 30, 0, 1).nb, 1);
  EXPECT_EQ(avec.data()[0], 0x42);
  const std::uint8_t* dedans = avec.Pixel(12, 12);
  const std::uint8_t* dehors = avec.Pixel(100, 100);
  EXPECT_EQ(dedans[0], 255);
  EXPECT_EQ(dedans[1], 255);
  EXPECT_EQ(dedans[2], 255);
  EXPECT_EQ(dehors[0] | dehors[1] | dehors[2], 0);
  // Without marking the picture is left as it was (the previous picture is still the grey
  // scene, since the mask is not what the context keeps).
  TOVVIDEO_InitVideo(0, kH, kW);
  Analyse(0, copie);
  ASSERT_EQ(Analyse(0, sansMarque).nb, 1);
  EXPECT_EQ(sansMarque.octets(), avant.octets());
}

TEST_F(TovVideo, ContextsKeepTheirOwnPreviousPicture) {
  ASSERT_EQ(TOVVIDEO_InitVideo(1, kH, kW), 0);
  Image gris(kW, kH, kGris);
  Image blanc(kW, kH, kBlanc);
  Analyse(0, gris);
  Analyse(1, blanc);
  EXPECT_EQ(Analyse(0, gris).nb, 0);
  EXPECT_EQ(Analyse(1, blanc).nb, 0);
  EXPECT_EQ(Analyse(1, gris).nb, 1);
  TOVVIDEO_ResetVideo(1);
}

TEST_F(TovVideo, BadCallsFail) {
  Image im(kW, kH, kGris);
  Blobs b;
  // Byte count other than 54 + width x height x 3 (the analysis hands 0 for a picture it did
  // not reduce), null pointers, contexts out of range or not prepared.
  for (int32_t octets : {0, 54, im.taille() - 1, im.taille() + 3, -1}) {
    b.nb = 5;
    EXPECT_EQ(TOVVIDEO_NouvelleImage(0, 30, im.data(), octets, &b.nb, b.x.data(), b.y.data(), 1, 0,
                                     nullptr),
              TOVVIDEO_ERR_ARGUMENT)
        << octets;
    EXPECT_EQ(b.nb, 0);
  }
  EXPECT_EQ(TOVVIDEO_NouvelleImage(0, 30, nullptr, im.taille(), &b.nb, b.x.data(), b.y.data(), 1, 0,
                                   nullptr),
            TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(TOVVIDEO_NouvelleImage(0, 30, im.data(), im.taille(), nullptr, b.x.data(), b.y.data(),
                                   1, 0, nullptr),
            TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(TOVVIDEO_NouvelleImage(0, 30, im.data(), im.taille(), &b.nb, b.x.data(), nullptr, 1, 0,
                                   nullptr),
            TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(Analyse(TOVVIDEO_NB_CONTEXTES, im).resultat, TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(Analyse(-1, im).resultat, TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(Analyse(9, im).resultat, TOVVIDEO_ERR_FERME);
  EXPECT_EQ(TOVVIDEO_InitVideo(9, 0, kW), TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(TOVVIDEO_InitVideo(9, kH, TOVVIDEO_COTE_MAX + 1), TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(TOVVIDEO_InitVideo(TOVVIDEO_NB_CONTEXTES, kH, kW), TOVVIDEO_ERR_ARGUMENT);
  // A context prepared for another size refuses this picture; released, it is closed.
  ASSERT_EQ(TOVVIDEO_InitVideo(9, 60, 80), 0);
  EXPECT_EQ(Analyse(9, im).resultat, TOVVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(TOVVIDEO_ResetVideo(9), 0);
  EXPECT_EQ(Analyse(9, im).resultat, TOVVIDEO_ERR_FERME);
  EXPECT_EQ(TOVVIDEO_ResetVideo(9), 0);
}

// Six squares, each a different luminance step above the grey scene, far apart.
struct Essai {
  Blobs blobs;
  Image masque{kW, kH};
};
Essai Detecte(int32_t sensibilite, int32_t parametre) {
  EXPECT_EQ(TOVVIDEO_InitVideo(0, kH, kW), 0);
  Image fond(kW, kH, kGris);
  Analyse(0, fond, sensibilite, parametre);
  Essai e;
  e.masque = Image(kW, kH, kGris);
  const int ecarts[] = {8, 20, 35, 60, 95, 150};
  for (int i = 0; i < 6; ++i) {
    const auto v = static_cast<std::uint8_t>(100 + ecarts[i]);
    e.masque.Rectangle(8 + (i % 3) * 52, 10 + (i / 3) * 60, 6 + 3 * i, 6 + 3 * i, Couleur{v, v, v});
  }
  e.blobs = Analyse(0, e.masque, sensibilite, parametre, 1);
  return e;
}

TEST_F(TovVideo, SensitivityAndParameterActOneWayOnly) {
  // From the least to the most sensitive: every marked pixel stays marked, blobs only add.
  Essai avant = Detecte(200, 0);
  EXPECT_EQ(avant.blobs.nb, 0);
  for (int32_t s : {140, 90, 50, 30, 15, 5, 1}) {
    SCOPED_TRACE(s);
    Essai e = Detecte(s, 0);
    EXPECT_GE(e.blobs.nb, avant.blobs.nb);
    for (size_t i = 54; i < e.masque.octets().size(); ++i)
      ASSERT_GE(e.masque.octets()[i], avant.masque.octets()[i]) << i;
    avant = std::move(e);
  }
  EXPECT_EQ(avant.blobs.nb, 6);
  // A larger parameter keeps only blobs that a smaller one reports.
  Essai petit = Detecte(1, 1);
  for (int32_t p : {40, 100, 200, 300, 400}) {
    SCOPED_TRACE(p);
    const Essai e = Detecte(1, p);
    EXPECT_LE(e.blobs.nb, petit.blobs.nb);
    for (int i = 0; i < e.blobs.nb; ++i) {
      bool trouve = false;
      for (int j = 0; j < petit.blobs.nb; ++j)
        trouve |= e.blobs.x[i] == petit.blobs.x[j] && e.blobs.y[i] == petit.blobs.y[j];
      EXPECT_TRUE(trouve) << i;
    }
    petit = Detecte(1, p);
  }
  EXPECT_EQ(Detecte(1, 400).blobs.nb, 1);  // only the 21 x 21 square holds 400 pixels
}

TEST_F(TovVideo, MovingSquareIsFollowedAndAStillSceneGivesNothing) {
  // 20 pictures: a square moving 4 pixels a picture, then the same picture 10 times.
  Image im(kW, kH, kGris);
  Analyse(0, im, 20, 10);
  int x = 10;
  for (int i = 0; i < 20; ++i, x += 4) {
    Image suivante(kW, kH, kGris);
    suivante.Rectangle(x, 50, 16, 16, kBlanc);
    const Blobs b = Analyse(0, suivante, 20, 10);
    ASSERT_EQ(b.nb, 1) << i;
    EXPECT_NEAR(b.x[0], x + 8 - 2, 4) << i;  // between the old and the new place
    EXPECT_NEAR(b.y[0], 57, 2) << i;
    im = suivante;
  }
  for (int i = 0; i < 10; ++i) {
    Image pareille = im;
    EXPECT_EQ(Analyse(0, pareille, 20, 10).nb, 0) << i;
  }
}

}  // namespace
