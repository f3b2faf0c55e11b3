#include "viewer/core/site_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The values the program starts with, taken before the first case runs (the cases of this
// program share one process and fill the tables).
struct ModeleAuDepart {
  std::int32_t nbCamerasSites, nbEcrans, nbPlansVisu, nbSites, nbZones, nbTuiles;
  TZone* zones;
  std::vector<std::string> nomsSites, adressesSites;
  std::vector<std::int32_t> portsSites;
  double vitesseMagneto;
  std::uint8_t arretGeneral, connexionAnonyme;
  std::string dateCurseur, adresseServeurDroits;
};
ModeleAuDepart Depart;

class ReleveDepart : public ::testing::Environment {
 public:
  void SetUp() override {
    Depart = {NbCamerasSites, NbEcrans, NbPlansVisu, NbSites, NbZones, NbTuiles, Zones,
              {}, {}, {}, VitesseMagneto, ArretGeneral, ConnexionAnonyme,
              CurseurMagneto.Date, AdresseServeurDroits};
    for (int s = 0; s < kNbMaxSites; ++s) {
      Depart.nomsSites.push_back(NomsSites[s]);
      Depart.adressesSites.push_back(AdressesSites[s]);
      Depart.portsSites.push_back(PortsSites[s]);
    }
  }
};
[[maybe_unused]] ::testing::Environment* const kReleveDepart =
    ::testing::AddGlobalTestEnvironment(new ReleveDepart);

TEST(SiteModelDefaults, TablesStartEmptyWithTheDescribedDefaults) {
  EXPECT_EQ(Depart.nbCamerasSites, 0);
  EXPECT_EQ(Depart.nbEcrans, 0);
  EXPECT_EQ(Depart.nbPlansVisu, 0);
  EXPECT_EQ(Depart.nbSites, 0);
  EXPECT_EQ(Depart.nbZones, 0);
  EXPECT_EQ(Depart.zones, nullptr);
  EXPECT_EQ(Depart.nbTuiles, 0);
  ASSERT_EQ(Depart.portsSites.size(), static_cast<std::size_t>(kNbMaxSites));
  for (int s = 0; s < kNbMaxSites; ++s) {
    ASSERT_EQ(Depart.nomsSites[s], "");
    ASSERT_EQ(Depart.adressesSites[s], "");
    ASSERT_EQ(Depart.portsSites[s], 6000) << s;
  }
  EXPECT_EQ(Depart.vitesseMagneto, 1.0);
  EXPECT_EQ(Depart.arretGeneral, 0);
  EXPECT_EQ(Depart.dateCurseur, "");
  EXPECT_EQ(Depart.connexionAnonyme, 0);
  EXPECT_EQ(Depart.adresseServeurDroits, "");
}

TEST(SiteModelDefaults, OverlayBlocksHaveTheSizesTheOverlayCodeExpects) {
  EXPECT_EQ(sizeof(BlocLEO), 1904u);
  EXPECT_EQ(offsetof(BlocLEO, Caisses), 4u);
  EXPECT_EQ(offsetof(TEntreeLEO, LibelleCaisse), 4u);
  EXPECT_EQ(offsetof(TEntreeLEO, OuvertureAuto), 379u);  // the display option is last
  EXPECT_EQ(sizeof(BlocAXC), 314u);
  EXPECT_EQ(offsetof(BlocAXC, Acces), 4u);
  EXPECT_EQ(sizeof(TEntreeAXC), 62u);
}

TEST(SiteModel, CameraTableStopsAtTwoThousand) {
  VideModeleSites();
  for (int i = 0; i < kNbMaxCamerasSites; ++i) {
    TCameraSite* c = NouvelleCameraSite();
    ASSERT_NE(c, nullptr) << i;
    ASSERT_EQ(c, &CamerasSites[i]);
    c->IdCamera = i + 1;
  }
  EXPECT_EQ(NbCamerasSites, 2000);
  EXPECT_EQ(NouvelleCameraSite(), nullptr);
  EXPECT_EQ(NbCamerasSites, 2000);
  EXPECT_EQ(CamerasSites[1999].IdCamera, 2000);
}

TEST(SiteModel, NewEntriesAreZeroedEvenAfterAnEarlierModel) {
  VideModeleSites();
  TCameraSite* c = NouvelleCameraSite();
  CopieTexte(c->Nom,
             "Entr\xE9"
             "e");
  c->Port = 6000;
  c->BlocLEO.Nb = 2;
  TEcran* e = NouvelEcran();
  e->CodeMosaique = 3;
  e->Cameras[15].Plan = 1;

  VideModeleSites();
  c = NouvelleCameraSite();
  EXPECT_STREQ(c->Nom, "");
  EXPECT_EQ(c->Port, 0);
  EXPECT_EQ(c->BlocLEO.Nb, 0);
  e = NouvelEcran();
  EXPECT_EQ(e->CodeMosaique, 0);
  EXPECT_EQ(e->Cameras[15].Plan, 0);
}

TEST(SiteModel, ScreenTableStopsAtOneHundred) {
  VideModeleSites();
  for (int i = 0; i < kNbMaxEcrans; ++i) ASSERT_NE(NouvelEcran(), nullptr) << i;
  EXPECT_EQ(NouvelEcran(), nullptr);
  EXPECT_EQ(NbEcrans, 100);
}

TEST(SiteModel, MapsAreKeptOnlyWithAnIconOrAButtonAndAtMostSixteen) {
  VideModeleSites();
  struct Cas {
    const char* quoi;
    std::int32_t TPlanVisu::*compte;
  };
  const Cas cas[] = {{"cameras", &TPlanVisu::NbCameras},
                     {"commandes", &TPlanVisu::NbCommandes},
                     {"etats", &TPlanVisu::NbEtats},
                     {"boutons seuls", &TPlanVisu::NbLiens}};
  // An empty map is not kept, and the next map reuses its entry.
  TPlanVisu* vide = PlanVisuEnConstruction();
  ASSERT_NE(vide, nullptr);
  CopieTexte(vide->Nom, "vide");
  EXPECT_FALSE(GardePlanVisu());
  EXPECT_EQ(NbPlansVisu, 0);
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    TPlanVisu* p = PlanVisuEnConstruction();
    ASSERT_EQ(p, &Plans[NbPlansVisu]);
    EXPECT_STREQ(p->Nom, "");  // zeroed
    p->*c.compte = 1;
    EXPECT_TRUE(GardePlanVisu());
  }
  EXPECT_EQ(NbPlansVisu, 4);
  // Twenty maps with icons: the first sixteen are kept.
  for (int i = 4; i < 20; ++i) {
    TPlanVisu* p = PlanVisuEnConstruction();
    if (p == nullptr) break;
    p->Id = static_cast<std::uint32_t>(i);
    p->NbCameras = 1;
    GardePlanVisu();
  }
  EXPECT_EQ(NbPlansVisu, 16);
  EXPECT_EQ(PlanVisuEnConstruction(), nullptr);
  EXPECT_FALSE(GardePlanVisu());
  EXPECT_EQ(Plans[15].Id, 15u);
}

TEST(SiteModel, EmptyingTheModelClearsTheCountsAndTheTileCount) {
  NbCamerasSites = 12;
  NbEcrans = 3;
  NbPlansVisu = 2;
  NbTuiles = 9;
  NbSites = 4;
  VideModeleSites();
  EXPECT_EQ(NbCamerasSites, 0);
  EXPECT_EQ(NbEcrans, 0);
  EXPECT_EQ(NbPlansVisu, 0);
  EXPECT_EQ(NbTuiles, 0);
  EXPECT_EQ(NbSites, 4);  // the site list survives a rebuild
}

TEST(SiteModel, SitesBeforeReadingHaveNoNameNoAddressAndPort6000) {
  NbSites = 3;
  CopieTexte(NomsSites[2], "Lyon");
  CopieTexte(AdressesSites[99], "10.0.0.1");
  PortsSites[0] = 7000;
  InitialiseSites();
  EXPECT_EQ(NbSites, 0);
  EXPECT_STREQ(NomsSites[2], "");
  EXPECT_STREQ(AdressesSites[99], "");
  EXPECT_EQ(PortsSites[0], 6000);
}

TEST(SiteModel, FreeChannelHasNoCameraAndKeepsItsBuffers) {
  std::uint8_t image[64], son[16];
  TVoie& v = Voies[4];
  v.TamponImage = image;
  v.TamponSon = son;
  v.ImageDirect = image + 10;
  v.DirectActif = 1;
  v.VoieEnregistreur = 3;
  v.IdCamera = 12;
  v.DemandeGpr = 1;
  CopieTexte(v.NomCamera, "Parking");
  v.BlocAXC.Nb = 2;
  EXPECT_FALSE(VoieLibre(v));

  InitialiseVoie(v);
  EXPECT_TRUE(VoieLibre(v));
  EXPECT_EQ(v.VoieEnregistreur, -1);
  EXPECT_EQ(v.IdCamera, -1);
  EXPECT_EQ(v.EmplacementAffichage, -1);
  EXPECT_EQ(v.IntervalleImage, 50);
  EXPECT_EQ(v.DirectActif, 0);
  EXPECT_EQ(v.DemandeGpr, 0);
  EXPECT_STREQ(v.NomCamera, "");
  EXPECT_EQ(v.BlocAXC.Nb, 0);
  EXPECT_EQ(v.TamponImage, image);
  EXPECT_EQ(v.ImageDirect, image);  // the picture starts at the frame buffer again
  EXPECT_EQ(v.TamponSon, son);
  v.TamponImage = v.ImageDirect = v.TamponSon = nullptr;

  InitialiseVoies();
  for (const auto& voie : Voies) EXPECT_TRUE(VoieLibre(voie));
  // A channel with a camera id but no recorder number is not free.
  Voies[0].IdCamera = 5;
  EXPECT_FALSE(VoieLibre(Voies[0]));
}

TEST(SiteModel, TextsKeepTheirLimit) {
  TCameraSite c{};
  CopieTexte(c.Nom, "Une cam\xE9ra au nom beaucoup trop long");
  EXPECT_EQ(std::strlen(c.Nom), 20u);
  EXPECT_EQ(std::string(c.Nom), std::string("Une cam\xE9ra au nom be"));
  CopieTexte(c.Nom, "court");
  EXPECT_STREQ(c.Nom, "court");
  CopieTexte(c.Nom, std::string_view("ab\0cd", 5));
  EXPECT_STREQ(c.Nom, "ab");
  CopieTexte(c.ImagePlan, std::string(400, 'x'));
  EXPECT_EQ(std::strlen(c.ImagePlan), 300u);
  CopieTexte(c.RacineEnregistrement, std::string(400, 'y'));
  EXPECT_EQ(std::strlen(c.RacineEnregistrement), 200u);
  char un[1] = {'z'};
  CopieTexte(un, "abc");
  EXPECT_EQ(un[0], '\0');
}

TEST(SiteModel, TileCountsOfTheLayoutCodes) {
  const std::int32_t attendu[15] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2, 5, 2};
  for (int code = 0; code < 15; ++code) EXPECT_EQ(NbTuilesMosaique(code), attendu[code]) << code;
  EXPECT_EQ(NbTuilesMosaique(-1), 0);
  EXPECT_EQ(NbTuilesMosaique(15), 0);
}

TEST(SiteModel, ZoneRightsIndexIsValueMinusOneOr49) {
  const struct {
    std::int32_t valeur, index;
  } cas[] = {{1, 0}, {2, 1}, {49, 48}, {50, 49}, {0, 49}, {51, 49}, {-3, 49}};
  for (const auto& c : cas) EXPECT_EQ(IndexDroitsZone(c.valeur), c.index) << c.valeur;
}

TEST(SiteModel, PlaybackSpeedStaysBetweenATenthAndSixteen) {
  EXPECT_EQ(BorneVitesseMagneto(1.0), 1.0);
  EXPECT_EQ(BorneVitesseMagneto(0.01), 0.1);
  EXPECT_EQ(BorneVitesseMagneto(-4), 0.1);
  EXPECT_EQ(BorneVitesseMagneto(16), 16.0);
  EXPECT_EQ(BorneVitesseMagneto(32), 16.0);
  EXPECT_EQ(BorneVitesseMagneto(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST(SiteModel, ZoneTableIsAllocatedZeroedAndFreed) {
  ASSERT_TRUE(AlloueZones());
  ASSERT_NE(Zones, nullptr);
  EXPECT_EQ(NbZones, 0);
  EXPECT_STREQ(Zones[1999].NomCamera, "");
  EXPECT_EQ(Zones[1999].IdCamera, 0);
  Zones[0].IdCamera = 4;
  NbZones = 1;
  ASSERT_TRUE(AlloueZones());  // again: a fresh table, no leak
  EXPECT_EQ(Zones[0].IdCamera, 0);
  EXPECT_EQ(NbZones, 0);
  LibereZones();
  EXPECT_EQ(Zones, nullptr);
  LibereZones();
}

}  // namespace
