/*
 * Checks the global site model: its start values, the limits of its tables, the zeroing of reused
 * entries, the text copy limits and the small layout and zone lookups. The cases work on the same
 * ModeleSites and JeuVoies objects, so a case that counts entries empties the model or sets the
 * counts itself first. Start values cannot be read inside a case, because an earlier one may have
 * changed them; a global test environment copies them before the first case, and the defaults case
 * compares that copy.
 */
#include "viewer/core/site_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/core/channel_set.h"

namespace {

// The values the program starts with, taken before the first case runs (the cases of this
// program share one process and fill the tables).
struct ModeleAuDepart {
  std::int32_t nbCamerasSites, nbEcrans, nbPlansVisu, nbSites, nbZones, nbTuiles;
  // Only the pointer is copied, which is enough to check that no zone table exists at the start.
  TZone* zones;
  std::vector<std::string> nomsSites, adressesSites;
  std::vector<std::int32_t> portsSites;
  double vitesseMagneto;
  std::uint8_t arretGeneral, connexionAnonyme;
  std::string dateCurseur, adresseServeurDroits;
};
ModeleAuDepart Depart;

// googletest calls SetUp from main, before the first case, so the globals of the other source
// files are already constructed when they are copied.
class ReleveDepart : public ::testing::Environment {
 public:
  void SetUp() override {
    // The braces fill the fields in declaration order, so a field added to ModeleAuDepart needs
    // its value at the same position here. The three empty lists are filled by the loop below.
    Depart = {ModeleSites.NbCamerasSites,
              ModeleSites.NbEcrans,
              ModeleSites.NbPlansVisu,
              ModeleSites.NbSites,
              ModeleSites.NbZones,
              ModeleSites.NbTuiles,
              ModeleSites.Zones,
              {},
              {},
              {},
              LectureMagneto.VitesseMagneto,
              ArretGeneral,
              ModeleSites.ConnexionAnonyme,
              LectureMagneto.CurseurMagneto.Date,
              ModeleSites.AdresseServeurDroits};
    // The assignment above has just emptied the lists, so a repeated SetUp does not append to an
    // earlier copy.
    for (int s = 0; s < kNbMaxSites; ++s) {
      Depart.nomsSites.push_back(ModeleSites.NomsSites[s]);
      Depart.adressesSites.push_back(ModeleSites.AdressesSites[s]);
      Depart.portsSites.push_back(ModeleSites.PortsSites[s]);
    }
  }
};
// googletest takes ownership of the environment and deletes it. The variable exists so that the
// registration runs during static initialisation; nothing reads it afterwards.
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
  // The size is asserted first because the loop indexes the three lists up to kNbMaxSites; if the
  // copy had not been taken, it would read past their end.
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
  // A failure here means that a field or the packing has changed. The figures fit together: after
  // the 4 leading bytes, 314 leaves 310 = 5 x 62, and 1904 leaves 1900 = 5 x 380, where offset 379
  // is the last byte of an entry.
  EXPECT_EQ(sizeof(BlocLEO), 1904u);
  EXPECT_EQ(offsetof(BlocLEO, Caisses), 4u);
  EXPECT_EQ(offsetof(TEntreeLEO, LibelleCaisse), 4u);
  EXPECT_EQ(offsetof(TEntreeLEO, OuvertureAuto), 379u);  // the display option is last
  EXPECT_EQ(sizeof(BlocAXC), 314u);
  EXPECT_EQ(offsetof(BlocAXC, Acces), 4u);
  EXPECT_EQ(sizeof(TEntreeAXC), 62u);
}

TEST(SiteModel, CameraTableStopsAtTwoThousand) {
  ModeleSites.Vide();
  for (int i = 0; i < kNbMaxCamerasSites; ++i) {
    TCameraSite* c = ModeleSites.NouvelleCameraSite();
    ASSERT_NE(c, nullptr) << i;
    // Entries are handed out in table order, so the newest one is at NbCamerasSites - 1.
    ASSERT_EQ(c, &ModeleSites.CamerasSites[i]);
    c->IdCamera = i + 1;
  }
  EXPECT_EQ(ModeleSites.NbCamerasSites, 2000);
  // A refused call must also leave the count alone: at 2001, a loop over the table would run past
  // its end.
  EXPECT_EQ(ModeleSites.NouvelleCameraSite(), nullptr);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 2000);
  EXPECT_EQ(ModeleSites.CamerasSites[1999].IdCamera, 2000);
}

TEST(SiteModel, NewEntriesAreZeroedEvenAfterAnEarlierModel) {
  ModeleSites.Vide();
  TCameraSite* c = ModeleSites.NouvelleCameraSite();
  // The literal is split because a hex escape takes every hex digit that follows it: written in
  // one piece, the last e would become part of the escape.
  CopieTexte(c->Nom,
             "Entr\xE9"
             "e");
  c->Port = 6000;
  c->BlocLEO.Nb = 2;
  TEcran* e = ModeleSites.NouvelEcran();
  e->CodeMosaique = 3;
  e->Cameras[15].Plan = 1;

  // The first camera and screen entries are handed out again after this call, so any value left
  // from above would show. Cell 15 checks that the zeroing also covers the nested cells.
  ModeleSites.Vide();
  c = ModeleSites.NouvelleCameraSite();
  EXPECT_STREQ(c->Nom, "");
  EXPECT_EQ(c->Port, 0);
  EXPECT_EQ(c->BlocLEO.Nb, 0);
  e = ModeleSites.NouvelEcran();
  EXPECT_EQ(e->CodeMosaique, 0);
  EXPECT_EQ(e->Cameras[15].Plan, 0);
}

TEST(SiteModel, ScreenTableStopsAtOneHundred) {
  ModeleSites.Vide();
  for (int i = 0; i < kNbMaxEcrans; ++i) ASSERT_NE(ModeleSites.NouvelEcran(), nullptr) << i;
  EXPECT_EQ(ModeleSites.NouvelEcran(), nullptr);
  EXPECT_EQ(ModeleSites.NbEcrans, 100);
}

TEST(SiteModel, MapsAreKeptOnlyWithAnIconOrAButtonAndAtMostSixteen) {
  ModeleSites.Vide();
  struct Cas {
    const char* quoi;
    // The pointer to member says which count the row sets to 1, so one loop covers the four
    // reasons for keeping a map.
    std::int32_t TPlanVisu::*compte;
  };
  const Cas cas[] = {{"cameras", &TPlanVisu::NbCameras},
                     {"commandes", &TPlanVisu::NbCommandes},
                     {"etats", &TPlanVisu::NbEtats},
                     {"boutons seuls", &TPlanVisu::NbLiens}};
  // An empty map is not kept, and the next map reuses its entry.
  TPlanVisu* vide = ModeleSites.PlanVisuEnConstruction();
  ASSERT_NE(vide, nullptr);
  CopieTexte(vide->Nom, "vide");
  // PlanVisuEnConstruction hands out the first free entry without counting it; only GardePlanVisu
  // raises NbPlansVisu. An abandoned map therefore needs no removal.
  EXPECT_FALSE(ModeleSites.GardePlanVisu());
  EXPECT_EQ(ModeleSites.NbPlansVisu, 0);
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    TPlanVisu* p = ModeleSites.PlanVisuEnConstruction();
    // On the first pass this is entry 0 again, which still had the name "vide" when it was
    // refused, so the empty name below shows that the entry is cleared on each request.
    ASSERT_EQ(p, &ModeleSites.Plans[ModeleSites.NbPlansVisu]);
    EXPECT_STREQ(p->Nom, "");  // zeroed
    p->*c.compte = 1;
    EXPECT_TRUE(ModeleSites.GardePlanVisu());
  }
  EXPECT_EQ(ModeleSites.NbPlansVisu, 4);
  // Twenty maps with icons: the first sixteen are kept.
  for (int i = 4; i < 20; ++i) {
    TPlanVisu* p = ModeleSites.PlanVisuEnConstruction();
    // Four maps are already kept, so i is also the entry's index: 4 to 15 fill the table, and i =
    // 16 gets null and ends the loop. That is why the last entry has Id 15.
    if (p == nullptr) break;
    p->Id = static_cast<std::uint32_t>(i);
    p->NbCameras = 1;
    ModeleSites.GardePlanVisu();
  }
  EXPECT_EQ(ModeleSites.NbPlansVisu, 16);
  EXPECT_EQ(ModeleSites.PlanVisuEnConstruction(), nullptr);
  // With the table full no map is under construction, and a seventeenth must not be counted.
  EXPECT_FALSE(ModeleSites.GardePlanVisu());
  EXPECT_EQ(ModeleSites.Plans[15].Id, 15u);
}

TEST(SiteModel, EmptyingTheModelClearsTheCountsAndTheTileCount) {
  ModeleSites.NbCamerasSites = 12;
  ModeleSites.NbEcrans = 3;
  ModeleSites.NbPlansVisu = 2;
  ModeleSites.NbTuiles = 9;
  ModeleSites.NbSites = 4;
  ModeleSites.Vide();
  EXPECT_EQ(ModeleSites.NbCamerasSites, 0);
  EXPECT_EQ(ModeleSites.NbEcrans, 0);
  EXPECT_EQ(ModeleSites.NbPlansVisu, 0);
  EXPECT_EQ(ModeleSites.NbTuiles, 0);
  EXPECT_EQ(ModeleSites.NbSites, 4);  // the site list survives a rebuild
}

TEST(SiteModel, SitesBeforeReadingHaveNoNameNoAddressAndPort6000) {
  ModeleSites.NbSites = 3;
  CopieTexte(ModeleSites.NomsSites[2], "Lyon");
  // This entry lies far beyond NbSites = 3: the reset has to cover the whole table, not only the
  // sites in use.
  CopieTexte(ModeleSites.AdressesSites[99], "10.0.0.1");
  ModeleSites.PortsSites[0] = 7000;
  ModeleSites.InitialiseSites();
  EXPECT_EQ(ModeleSites.NbSites, 0);
  EXPECT_STREQ(ModeleSites.NomsSites[2], "");
  EXPECT_STREQ(ModeleSites.AdressesSites[99], "");
  EXPECT_EQ(ModeleSites.PortsSites[0], 6000);
}

TEST(SiteModel, FreeChannelHasNoCameraAndKeepsItsBuffers) {
  std::uint8_t image[64], son[16];
  TVoie& v = JeuVoies[4];
  v.TamponImage = image;
  v.TamponSon = son;
  // Ten bytes into the frame, so that the check below can tell a pointer moved back to TamponImage
  // from one left alone or set to null.
  v.ImageDirect = image + 10;
  v.DirectActif = 1;
  v.VoieEnregistreur = 3;
  v.IdCamera = 12;
  v.DemandeGpr = 1;
  CopieTexte(v.NomCamera, "Parking");
  v.BlocAXC.Nb = 2;

  InitialiseVoie(v);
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
  // JeuVoies outlives this case while image and son are locals, so the pointers are dropped before
  // they dangle.
  v.TamponImage = v.ImageDirect = v.TamponSon = nullptr;

  JeuVoies.InitialiseVoies();
  for (const auto& voie : JeuVoies) {
    EXPECT_EQ(voie.VoieEnregistreur, -1);
    EXPECT_EQ(voie.IdCamera, -1);
  }
}

TEST(SiteModel, TextsKeepTheirLimit) {
  TCameraSite c{};
  CopieTexte(c.Nom, "Une cam\xE9ra au nom beaucoup trop long");
  EXPECT_EQ(std::strlen(c.Nom), 20u);
  // The accented letter is one byte here, so the 20 bytes kept are 20 characters, cut after the
  // "be" of "beaucoup".
  EXPECT_EQ(std::string(c.Nom), std::string("Une cam\xE9ra au nom be"));
  CopieTexte(c.Nom, "court");
  EXPECT_STREQ(c.Nom, "court");
  // The length is given because a view made from the plain literal would end at the embedded zero,
  // and CopieTexte would not be handed the characters behind it.
  CopieTexte(c.Nom, std::string_view("ab\0cd", 5));
  EXPECT_STREQ(c.Nom, "ab");
  CopieTexte(c.ImagePlan, std::string(400, 'x'));
  EXPECT_EQ(std::strlen(c.ImagePlan), 300u);
  CopieTexte(c.RacineEnregistrement, std::string(400, 'y'));
  EXPECT_EQ(std::strlen(c.RacineEnregistrement), 200u);
  // An array of one has room for the terminator only, so any text becomes the empty text.
  char un[1] = {'z'};
  CopieTexte(un, "abc");
  EXPECT_EQ(un[0], '\0');
}

TEST(SiteModel, TileCountsOfTheLayoutCodes) {
  // The position is the layout code: code 0 has 16 tiles, code 1 has 9, and codes 5 and 11 have
  // one each. Codes outside 0 to 14 give 0.
  const std::int32_t attendu[15] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2, 5, 2};
  for (int code = 0; code < 15; ++code) EXPECT_EQ(NbTuilesMosaique(code), attendu[code]) << code;
  EXPECT_EQ(NbTuilesMosaique(-1), 0);
  EXPECT_EQ(NbTuilesMosaique(15), 0);
}

TEST(SiteModel, ZoneRightsIndexIsValueMinusOneOr49) {
  const struct {
    // Values 1 to 49 give value - 1, and 50 gives 49 by either rule. The rows 0, 51 and -3 show
    // that a value out of range shares index 49 instead of reaching outside the rights.
    std::int32_t valeur, index;
  } cas[] = {{1, 0}, {2, 1}, {49, 48}, {50, 49}, {0, 49}, {51, 49}, {-3, 49}};
  for (const auto& c : cas) EXPECT_EQ(IndexDroitsZone(c.valeur), c.index) << c.valeur;
}

TEST(SiteModel, ZoneTableIsAllocatedZeroedAndFreed) {
  ASSERT_TRUE(ModeleSites.AlloueZones());
  ASSERT_NE(ModeleSites.Zones, nullptr);
  EXPECT_EQ(ModeleSites.NbZones, 0);
  EXPECT_STREQ(ModeleSites.Zones[1999].NomCamera, "");
  EXPECT_EQ(ModeleSites.Zones[1999].IdCamera, 0);
  ModeleSites.Zones[0].IdCamera = 4;
  ModeleSites.NbZones = 1;
  ASSERT_TRUE(ModeleSites.AlloueZones());  // again: a fresh table, no leak
  EXPECT_EQ(ModeleSites.Zones[0].IdCamera, 0);
  EXPECT_EQ(ModeleSites.NbZones, 0);
  ModeleSites.LibereZones();
  EXPECT_EQ(ModeleSites.Zones, nullptr);
  // Freeing with no table allocated is allowed, so a teardown can call it without asking first.
  ModeleSites.LibereZones();
}

}  // namespace
