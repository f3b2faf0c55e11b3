// Mosaic: the layout geometry of every code over one and two monitors (expected places written
// by hand), the placing of a tile's picture, and the binding of channels to cameras, maps and
// predefined screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/forms/sequence.h"
#include "tests/viewer/live/tiles_fixture.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"

namespace {

using tiles_test::FenetreTuiles;
using tiles_test::SousVerrou;
using tiles_test::TuilesTest;

using R = TRectTuile;

struct CasGeometrie {
  int code;
  std::vector<R> tuiles;  // left, top, width, height of tiles 1..n
};

// Cell (colonne, ligne) of the 4 x 4 grid of the picture area.
R Quart(int colonne, int ligne) {
  return {colonne * 250, ligne * 200, 250, 200};
}

// A picture area of 1000 x 800.
const std::vector<CasGeometrie> kCas = {
    {0,
     {Quart(0, 0), Quart(1, 0), Quart(2, 0), Quart(3, 0), Quart(0, 1), Quart(1, 1), Quart(2, 1),
      Quart(3, 1), Quart(0, 2), Quart(1, 2), Quart(2, 2), Quart(3, 2), Quart(0, 3), Quart(1, 3),
      Quart(2, 3), Quart(3, 3)}},
    {1,
     {{0, 0, 333, 266},
      {333, 0, 333, 266},
      {666, 0, 333, 266},
      {0, 266, 333, 266},
      {333, 266, 333, 266},
      {666, 266, 333, 266},
      {0, 533, 333, 266},
      {333, 533, 333, 266},
      {666, 533, 333, 266}}},
    {2, {{0, 0, 500, 400}, {500, 0, 500, 400}, {0, 400, 500, 400}, {500, 400, 500, 400}}},
    {3,
     {{0, 0, 500, 400},
      {500, 0, 500, 400},
      {0, 400, 500, 400},
      Quart(2, 2),
      Quart(3, 2),
      Quart(2, 3),
      Quart(3, 3)}},
    {4,
     {{0, 0, 666, 533},
      {0, 533, 333, 266},
      {333, 533, 333, 266},
      {666, 533, 333, 266},
      {666, 266, 333, 266},
      {666, 0, 333, 266}}},
    {5, {{0, 0, 1000, 800}}},
    {6,
     {{0, 0, 500, 400},
      Quart(2, 0),
      Quart(3, 0),
      Quart(2, 1),
      Quart(3, 1),
      Quart(0, 2),
      Quart(1, 2),
      Quart(2, 2),
      Quart(3, 2),
      Quart(0, 3),
      Quart(1, 3),
      Quart(2, 3),
      Quart(3, 3)}},
    {7,
     {{0, 0, 750, 600},
      Quart(0, 3),
      Quart(1, 3),
      Quart(2, 3),
      Quart(3, 3),
      Quart(3, 2),
      Quart(3, 1),
      Quart(3, 0)}},
    {8, {{0, 0, 1000, 400}, {0, 400, 1000, 400}}},
    {9, {{0, 0, 1000, 400}, {0, 400, 500, 400}, {500, 400, 500, 400}}},
    {10,
     {{0, 0, 500, 200},
      {500, 0, 500, 200},
      {0, 200, 500, 200},
      {500, 200, 500, 200},
      {0, 400, 500, 200},
      {500, 400, 500, 200},
      {0, 600, 500, 200},
      {500, 600, 500, 200}}},
    {11, {{0, 0, 1000, 800}}},
    // Two monitors of 1280 x 1024 and 1024 x 768; the picture area starts 270 pixels in.
    {12, {{0, 0, 1010, 800}, {1010, 0, 1024, 800}}},
    {13,
     {{0, 0, 1010, 800},
      {1010, 0, 512, 400},
      {1522, 0, 512, 400},
      {1010, 400, 512, 400},
      {1522, 400, 512, 400}}},
    {14, {{0, 212, 500, 375}, {500, 212, 500, 375}}},
    // Any other code: the 4 x 4 places.
    {15, {Quart(0, 0), Quart(1, 0)}},
    {-1, {Quart(0, 0)}},
};

class Geometrie : public ::testing::TestWithParam<CasGeometrie> {};

TEST_P(Geometrie, PlacesTheTilesOfTheCode) {
  const CasGeometrie& c = GetParam();
  const TMoniteurMosaique m1{0, 0, 1280, 1024}, m2{0, 1280, 1024, 768};
  const R ancien{7, 7, 7, 7};
  R tuiles[kNbTuilesMax];
  for (R& r : tuiles) r = ancien;
  GeometrieTuiles(c.code, 1000, 800, m1, m2, 270, tuiles);
  for (std::size_t i = 0; i < c.tuiles.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(tuiles[i].Gauche, c.tuiles[i].Gauche);
    EXPECT_EQ(tuiles[i].Haut, c.tuiles[i].Haut);
    EXPECT_EQ(tuiles[i].Largeur, c.tuiles[i].Largeur);
    EXPECT_EQ(tuiles[i].Hauteur, c.tuiles[i].Hauteur);
  }
  // Tiles the layout does not list keep their previous place.
  const int listees = c.code >= 0 && c.code <= 14 ? NbTuilesCode(c.code) : 16;
  EXPECT_EQ(static_cast<std::size_t>(listees), c.code > 14 || c.code < 0 ? 16 : c.tuiles.size());
  for (int i = listees; i < kNbTuilesMax; ++i) EXPECT_EQ(tuiles[i], ancien) << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Codes, Geometrie, ::testing::ValuesIn(kCas), [](const auto& i) {
  return i.param.code < 0 ? std::string("Negative") : "Code" + std::to_string(i.param.code);
});

TEST(GeometrieEcrans, OneMonitorLeavesTheSecondScreenTilesEmpty) {
  // With one monitor listed the second one has no size.
  const TMoniteurMosaique m1{0, 0, 1280, 1024}, aucun{};
  R tuiles[kNbTuilesMax];
  GeometrieTuiles(13, 1000, 800, m1, aucun, 0, tuiles);
  EXPECT_EQ(tuiles[0], (R{0, 0, 1280, 800}));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(tuiles[i].Largeur, 0) << i + 1;
  EXPECT_EQ(tuiles[2].Gauche, 1280);
  // A first monitor that does not start at 0 takes its own left and top.
  const TMoniteurMosaique decale{10, 100, 1280, 1024};
  GeometrieTuiles(12, 1000, 800, decale, m1, 50, tuiles);
  EXPECT_EQ(tuiles[0], (R{100, 10, 1130, 800}));
  EXPECT_EQ(tuiles[1], (R{1130, 0, 1280, 800}));
}

TEST(GeometrieEcrans, Layout14KeepsFourThirdsCentred) {
  R tuiles[kNbTuilesMax];
  GeometrieTuiles(14, 1000, 700, {}, {}, 0, tuiles);
  EXPECT_EQ(tuiles[0], (R{0, 162, 500, 375}));
  EXPECT_EQ(tuiles[1], (R{500, 162, 500, 375}));
}

TEST(GeometrieEcrans, TileCounts) {
  const int attendu[] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2, 5, 2};
  for (int code = 0; code < 15; ++code) EXPECT_EQ(NbTuilesCode(code), attendu[code]) << code;
  EXPECT_EQ(NbTuilesCode(15), 0);
  EXPECT_EQ(NbTuilesCode(-1), 0);
}

// ---- Picture of a tile ---------------------------------------------------------------------

TEST(PlaceImageTuile, FittedLayout9FitsTheLowerTilesOnlyAndRealSize) {
  // Layout 9, "Ajuster", a live camera tile showing a 640 x 480 picture.
  // Tile 1 (1000 x 400): only the height is set.
  TPlaceImage p = PlaceImage(9, 0, 1000, 400, 20, false, true, true, true, 640, 480);
  EXPECT_EQ(p.Rect, (R{1, 20, 998, 378}));
  // Tiles 2 and 3 (500 x 400): rp 1.25 < ri 1.333: the width fills, the height follows.
  p = PlaceImage(9, 1, 500, 400, 20, false, true, true, true, 640, 480);
  EXPECT_EQ(p.Rect, (R{0, (400 + 22 - 375) / 2, 500, 375}));
  // A wide tile: the height fills, the width follows 4:3.
  p = PlaceImage(2, 0, 800, 400, 20, false, true, true, true, 640, 480);
  EXPECT_EQ(p.Rect, (R{(800 - 504) / 2, (400 + 22 - 378) / 2, 504, 378}));
  EXPECT_TRUE(p.Etirer);
  // Not fitted when the tile is not live, or shows no picture: the filling rectangle.
  for (const auto& q : {PlaceImage(2, 0, 800, 400, 20, false, true, true, false, 640, 480),
                        PlaceImage(2, 0, 800, 400, 20, false, true, true, true, 0, 0),
                        PlaceImage(2, 0, 800, 400, 0, false, false, true, true, 640, 480)}) {
    EXPECT_TRUE(q.Etirer);
    EXPECT_EQ(q.Rect.Gauche, 1);
    EXPECT_EQ(q.Rect.Largeur, 798);
  }
  EXPECT_EQ(PlaceImage(2, 0, 800, 400, 0, false, false, true, true, 640, 480).Rect,
            (R{1, 0, 798, 398}));
  // Real size: the picture's own size under the title bar, not stretched; a map tile fills.
  p = PlaceImage(5, 0, 800, 400, 20, true, true, true, true, 640, 480);
  EXPECT_FALSE(p.Etirer);
  EXPECT_EQ(p.Rect, (R{0, 22, 640, 480}));
  EXPECT_TRUE(PlaceImage(5, 0, 800, 400, 20, true, true, false, true, 640, 480).Etirer);
}

TEST_F(TuilesTest, PlacingATileSwitchesItsSoundOff) {
  FenetreTuiles f;
  ModeleSites.NbTuiles = 4;
  Tuiles.CodeMosaique = 2;
  SousVerrou(2, [](TVoie& v) { return v.SonDisponible = v.SonActif = 1; });
  PlaceTuiles();
  EXPECT_EQ(SousVerrou(2, [](TVoie& v) { return v.SonActif; }), 0);
  EXPECT_FALSE(IconeTuile("NoSon", 2)->isHidden());
  EXPECT_TRUE(IconeTuile("NoSon", 1)->isHidden());
  // The four panels of layout 2 are shown, the others hidden; pictures under their title bar.
  for (int t = 0; t < kNbTuilesMax; ++t) EXPECT_EQ(PanelTuile(t)->isHidden(), t >= 4) << t;
  EXPECT_EQ(PanelTuile(3)->geometry(), QRect(500, 400, 500, 400));
  EXPECT_EQ(ImageTuile(3)->geometry(), QRect(1, 20, 498, 378));
  EXPECT_EQ(TitreTuile(3)->geometry(), QRect(0, 0, 500, 18));
  // The icons keep their distance from the title's right edge.
  EXPECT_EQ(IconeTuile("Rec", 3)->x(), 500 - 22);
  EXPECT_EQ(IconeTuile("L", 3)->x(), 500 - 121);
  // Hidden title bars leave the whole panel to the picture; the placing is announced (the
  // measure windows follow it).
  std::vector<TChangementTuiles> entendus;
  const TAbonnementTuiles abonnement =
      Tuiles.Avis.Ecoute([&](const TChangementTuiles& c) { entendus.push_back(c); });
  f.masquerBandeaux->setChecked(true);
  PlaceImageTuile(3);
  EXPECT_EQ(ImageTuile(3)->geometry(), QRect(1, 0, 498, 398));
  const std::vector<TChangementTuiles> attendus = {
      {.Genre = TGenreChangementTuiles::Controle, .Tuile = 3}};
  EXPECT_EQ(entendus, attendus);
}

// ---- Binding ---------------------------------------------------------------------------------

EnvironnementMosaique EnvTest;
EnvironnementMosaique LitEnvTest() {
  return EnvTest;
}

// The window's values come from EnvTest (each test's window reads them through its modules).
class Liaison : public TuilesTest {
 protected:
  void SetUp() override {
    TuilesTest::SetUp();
    EnvTest = EnvironnementMosaique{};
  }
  std::string NomVoie(int v) {
    return SousVerrou(v, [](TVoie& voie) { return std::string(voie.NomCamera); });
  }
};

TEST_F(Liaison, FromScreenBindsCamerasMapsAndEmptyTiles) {
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  TCameraSite& a = Camera(5, "ENTREE");
  a.CodecDirect = kCodecH264;
  a.Portes[2] = 77;
  a.SonDisponible = 1;
  a.BlocLEO.Nb = 2;
  Camera(6, "QUAI");
  TPlanVisu* plan = ModeleSites.PlanVisuEnConstruction();
  ASSERT_NE(plan, nullptr);
  CopieTexte(plan->Nom, "REZ");
  CopieTexte(plan->Image, "rez.bmp");
  plan->NbCameras = 1;
  ASSERT_TRUE(ModeleSites.GardePlanVisu());
  // Tile 3 names a map that does not exist, tile 4 a camera id no entry has.
  const std::int32_t ecran[] = {6, 5, kBaseCameraPlan, kBaseCameraPlan + 1, 99};
  for (int t = 0; t < 5; ++t) EnvTest.CamerasTuiles[t] = ecran[t];
  // A stale identity above the layout's tiles is emptied.
  SousVerrou(9, [](TVoie& v) { return CopieTexte(v.NomCamera, "VIEUX"), v.VoieEnregistreur = 3; });
  std::vector<TChangementTuiles> entendus;
  const TAbonnementTuiles abonnement =
      Tuiles.Avis.Ecoute([&](const TChangementTuiles& c) { entendus.push_back(c); });

  plat::TSequences::Fenetre().Lance(AppliqueMosaique(1, true));

  EXPECT_EQ(Tuiles.CodeMosaique, 1);
  EXPECT_EQ(ModeleSites.NbTuiles, 9);
  EXPECT_EQ(NomVoie(0), "QUAI");
  EXPECT_EQ(NomVoie(1), "ENTREE");
  SousVerrou(1, [](TVoie& v) {
    EXPECT_EQ(v.IdCamera, 5);
    EXPECT_EQ(v.VoieEnregistreur, 5);
    EXPECT_EQ(v.CodecDirect, kCodecH264);
    EXPECT_EQ(v.Portes[2], 77);
    EXPECT_EQ(v.SonDisponible, 1);
    EXPECT_EQ(v.BlocLEO.Nb, 2);
    EXPECT_STREQ(v.Hote, "127.0.0.1");
    // The rebuild starts the live camera tiles on their own slot.
    EXPECT_EQ(v.DirectActif, 1);
    EXPECT_EQ(v.EmplacementAffichage, 1);
    return 0;
  });
  SousVerrou(2, [](TVoie& v) {
    EXPECT_STREQ(v.NomCamera, "REZ");
    EXPECT_EQ(v.TuilePlan, 1);
    EXPECT_STREQ(v.CheminPlan, "rez.bmp");
    EXPECT_EQ(v.DirectActif, 0);
    EXPECT_EQ(v.EmplacementAffichage, -1);
    EXPECT_EQ(v.IdCamera, -1);
    return 0;
  });
  EXPECT_EQ(Tuiles.PlanAffiche, 1);
  EXPECT_EQ(SousVerrou(2, [](TVoie& v) { return v.TuilePlan; }), 1);
  for (int t : {3, 4, 9}) {
    SousVerrou(t, [&](TVoie& v) {
      EXPECT_STREQ(v.NomCamera, "") << t;
      EXPECT_EQ(v.VoieEnregistreur, -1) << t;
      return 0;
    });
  }
  // Announced once, at the end, in the live mode it was applied in.
  ASSERT_FALSE(entendus.empty());
  const TChangementTuiles fin = {.Genre = TGenreChangementTuiles::Mosaique, .EnDirect = true};
  EXPECT_EQ(entendus.back(), fin);
  EXPECT_EQ(std::count(entendus.begin(), entendus.end(), fin), 1);
}

TEST_F(Liaison, SiteOrZoneHostChoosesBetweenEqualIds) {
  Camera(5, "A1", "alpha", "10.0.0.1");
  Camera(5, "B1", "beta", "10.0.0.2");
  EXPECT_EQ(ChercheCameraTuile(ModeleSites, 5, "beta", true, false), 1);
  // One recorder: the first entry.
  EXPECT_EQ(ChercheCameraTuile(ModeleSites, 5, "beta", false, false), 0);
  EXPECT_EQ(ChercheCameraTuile(ModeleSites, 5, "10.0.0.2", false, true), 1);
  EXPECT_EQ(ChercheCameraTuile(ModeleSites, 5, "gamma", true, false), -1);

  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  EnvTest.ModeMulti = true;
  EnvTest.CamerasTuiles[0] = 5;
  CopieTexte(EnvTest.SitesTuiles[0], "beta");
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(5, true));
  EXPECT_EQ(NomVoie(0), "B1");
}

struct CasRemplissage {
  const char* debut;
  bool planEnPremiere;
  std::vector<const char*> attendu;  // names of tiles 0..3
};

class Remplissage : public Liaison, public ::testing::WithParamInterface<CasRemplissage> {};

TEST_P(Remplissage, FillsFromTheStartCamera) {
  const CasRemplissage& c = GetParam();
  for (int i = 0; i < 14; ++i) Camera(100 + i, ("CAM" + std::to_string(i + 1)).c_str());
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  f.autoRemplissage->setChecked(true);
  f.debut->setText(QString::fromLatin1(c.debut));
  EnvTest.PlanEnPremiereTuile = c.planEnPremiere;
  int logos = 0, connexions = 0;
  f.modules.AfficheLogoTuile = [&](int) { ++logos; };
  f.modules.AfficheImageConnexion = [&](int) { ++connexions; };
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(2, false));
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(NomVoie(t), c.attendu[t]) << t;
    EXPECT_EQ(SousVerrou(t, [](TVoie& v) { return v.DirectActif; }), c.attendu[t][0] != '\0') << t;
  }
  int liees = 0;
  for (const char* n : c.attendu) liees += n[0] != '\0';
  // The rebuild shows the connection picture on the 4 tiles, the fill on those it bound.
  EXPECT_EQ(connexions, 4 + liees);
}

INSTANTIATE_TEST_SUITE_P(
    Debuts, Remplissage,
    ::testing::Values(CasRemplissage{"1", false, {"CAM1", "CAM2", "CAM3", "CAM4"}},
                      CasRemplissage{" 12a", false, {"CAM12", "CAM13", "CAM14", ""}},
                      CasRemplissage{"2", true, {"", "CAM2", "CAM3", "CAM4"}},
                      // No digits: the fill starts at camera -1 and binds nothing.
                      CasRemplissage{"x", false, {"", "", "", ""}},
                      CasRemplissage{"99", false, {"", "", "", ""}}),
    [](const auto& i) { return "Cas" + std::to_string(i.index); });

TEST_F(Liaison, WithoutFillEveryChannelIsCleared) {
  Camera(1, "CAM1");
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  f.autoRemplissage->setChecked(false);
  SousVerrou(12, [](TVoie& v) { return CopieTexte(v.NomCamera, "VIEUX"), v.TuilePlan = 1; });
  std::vector<std::pair<int, bool>> reinit;
  f.modules.ReinitTuile = [&](int t, bool efface) { reinit.emplace_back(t, efface); };
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(0, false));
  for (int t = 0; t < 16; ++t) EXPECT_EQ(NomVoie(t), "") << t;
  EXPECT_EQ(SousVerrou(12, [](TVoie& v) { return v.TuilePlan; }), 0);
  // Once by the rebuild, once by the clearing; no map shown: the map flags are cleared.
  ASSERT_EQ(reinit.size(), 32u);
  EXPECT_TRUE(reinit[0].second);
  EXPECT_TRUE(reinit[16].second);
}

TEST_F(Liaison, CodeOutsideTheTableShowsNoTile) {
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(17, false));
  EXPECT_EQ(ModeleSites.NbTuiles, 0);
  for (int t = 0; t < kNbTuilesMax; ++t) EXPECT_TRUE(PanelTuile(t)->isHidden()) << t;
}

TEST_F(Liaison, SlowLinkWithMpeg4SetsTheFluidityWithoutArming) {
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  EnvTest.ModeADSL = true;
  EnvTest.EncodageMP4Adsl = true;
  struct {
    int code, fluidite;
  } cas[] = {{5, 3}, {0, 1}, {1, 1}, {8, 3}, {14, 3}, {2, 2}, {13, 2}};
  for (const auto& c : cas) {
    Tuiles.FluiditeArmee = 1;
    plat::TSequences::Fenetre().Lance(AppliqueMosaique(c.code, false));
    EXPECT_EQ(f.fmjpeg->value(), c.fluidite) << c.code;
    EXPECT_EQ(Tuiles.FluiditeArmee, 0);
  }
  // Without MPEG-4 on the slow link the slider is left alone.
  EnvTest.EncodageMP4Adsl = false;
  f.fmjpeg->setValue(4);
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(5, false));
  EXPECT_EQ(f.fmjpeg->value(), 4);
}

TEST_F(Liaison, SlowLinkRebuildStartsCameraTilesOnly) {
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  EnvTest.ModeADSL = true;
  ModeleSites.NbTuiles = 2;
  Tuiles.CodeMosaique = 8;
  SousVerrou(0, [](TVoie& v) { return CopieTexte(v.NomCamera, "CAM1"), v.TuilePlan = 0; });
  SousVerrou(1, [](TVoie& v) { return CopieTexte(v.NomCamera, "CARTE"), v.TuilePlan = 1; });
  std::vector<int> connexions;
  f.modules.AfficheImageConnexion = [&](int t) { connexions.push_back(t); };
  plat::TSequences::Fenetre().Lance(ConstruitMosaique(true));
  EXPECT_EQ(SousVerrou(0, [](TVoie& v) { return v.DirectActif; }), 1);
  EXPECT_EQ(SousVerrou(1, [](TVoie& v) { return v.DirectActif; }), 0);
  EXPECT_EQ(connexions, std::vector<int>{0});
}

TEST_F(Liaison, LayoutButtonsNeedTheRightAndTwoMonitors) {
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  bool droit = false;
  f.modules.DroitModifAffichage = [&] { return droit; };
  Tuiles.VueUneCamera = 1;
  ClicBoutonMosaique(2, false);
  EXPECT_EQ(Tuiles.CodeMosaique, 0);
  EXPECT_EQ(Tuiles.VueUneCamera, 1);
  droit = true;
  ClicBoutonMosaique(2, false);
  EXPECT_EQ(Tuiles.CodeMosaique, 2);
  EXPECT_EQ(Tuiles.VueUneCamera, 0);
  EnvTest.NbMoniteurs = 1;
  ClicBoutonMosaique(12, true);
  EXPECT_EQ(Tuiles.CodeMosaique, 2);
  EnvTest.NbMoniteurs = 2;
  EnvTest.Moniteurs[0] = {0, 0, 1280, 1024};
  EnvTest.Moniteurs[1] = {0, 1280, 1024, 768};
  ClicBoutonMosaique(12, true);
  EXPECT_EQ(Tuiles.CodeMosaique, 12);
  // The window covers both monitors.
  EXPECT_EQ(f.fenetre->geometry(), QRect(0, 0, 2304, 768));
}

TEST_F(Liaison, PredefinedScreenIsCopiedLeftOffThenRebuiltInOneSequence) {
  TEcran* e = ModeleSites.NouvelEcran();
  ASSERT_NE(e, nullptr);
  e->CodeMosaique = 8;
  CopieTexte(e->Cameras[0].Nom, "HALL");
  CopieTexte(e->Cameras[0].Hote, "10.1.1.1");
  e->Cameras[0].IdCamera = 4;
  e->Cameras[0].VoieEnregistreur = 2;
  e->Cameras[1].Plan = 1;
  CopieTexte(e->Cameras[1].Nom, "CARTE");
  CopieTexte(e->Cameras[1].ImagePlan, "c:\\plans\\carte.bmp");
  SousVerrou(0, [](TVoie& v) { return v.DirectActif = v.Defaut = v.PasDeSignal = 1; });
  SousVerrou(5, [](TVoie& v) { return CopieTexte(v.NomCamera, "VIEUX"); });
  FenetreTuiles f;
  f.modules.Environnement = LitEnvTest;
  EnvTest.ModeLive = true;
  Tuiles.EcranCourant = 0;
  auto& sequences = plat::TSequences::Fenetre();
  sequences.Lance(AfficheEcranCourant(), plat::TSequences::kFenetreLibre);
  // In the pause: the screen's cameras bound, every channel cut.
  ASSERT_TRUE(sequences.EnCours());
  EXPECT_EQ(Tuiles.CodeMosaique, 8);
  EXPECT_EQ(ModeleSites.NbTuiles, 2);
  SousVerrou(0, [](TVoie& v) {
    EXPECT_STREQ(v.NomCamera, "HALL");
    EXPECT_STREQ(v.Hote, "10.1.1.1");
    EXPECT_EQ(v.IdCamera, 4);
    EXPECT_EQ(v.DirectActif, 0);
    EXPECT_EQ(v.Defaut, 0);
    EXPECT_EQ(v.PasDeSignal, 0);
    return 0;
  });
  SousVerrou(1, [](TVoie& v) {
    EXPECT_EQ(v.TuilePlan, 1);
    EXPECT_STREQ(v.CheminPlan, "c:\\plans\\carte.bmp");
    return 0;
  });
  EXPECT_EQ(NomVoie(5), "");
  EXPECT_EQ(Tuiles.PlanAffiche, 1);
  // Then the tiles rebuilt: the camera goes live on its tile.
  ASSERT_TRUE(tiles_test::Attend([&] { return !sequences.EnCours(); }));
  SousVerrou(0, [](TVoie& v) {
    EXPECT_EQ(v.DirectActif, 1);
    EXPECT_EQ(v.EmplacementAffichage, 0);
    return 0;
  });
  // An index outside the screens changes nothing.
  Tuiles.EcranCourant = 3;
  SousVerrou(0, [](TVoie& v) { return v.DirectActif = 0; });
  sequences.Lance(AfficheEcranCourant(), plat::TSequences::kFenetreLibre);
  EXPECT_FALSE(sequences.EnCours());
  EXPECT_EQ(Tuiles.CodeMosaique, 8);
  EXPECT_EQ(SousVerrou(0, [](TVoie& v) { return v.DirectActif; }), 0);
}

TEST(EntierTexte, LeadingDigits) {
  EXPECT_EQ(EntierTexte("12a"), 12);
  EXPECT_EQ(EntierTexte("  -3"), -3);
  EXPECT_EQ(EntierTexte("x1"), 0);
  EXPECT_EQ(EntierTexte(""), 0);
}

}  // namespace
