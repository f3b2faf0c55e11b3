#include <gtest/gtest.h>

#include <string>

#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/commandes_voie.h"

namespace {

class FileSorties : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < kNbVoies; ++n) ASSERT_TRUE(JeuVoies.CreeVerrou(n));
    JeuVoies.InitialiseVoies();
    for (TVoie& v : JeuVoies) v.IdCamera = -1;
    ModeleSites.NbTuiles = 9;
  }
  void TearDown() override { FermeVerrous(JeuVoies); }
};

TEST_F(FileSorties, ChannelChoiceByKindCameraAndLayout) {
  JeuVoies[2].IdCamera = 31;  // tile 3
  JeuVoies[4].IdCamera = 31;  // tile 5
  JeuVoies[0].TuilePlan = 1;  // a map: never takes a command
  JeuVoies[1].IdCamera = 12;

  // The camera shown twice: the first of its tiles.
  EXPECT_EQ(DemandeCommandeSortie(JeuVoies, ModeleSites, "", 2, 1, kGenreSortieCamera, 31), 2);
  EXPECT_EQ(JeuVoies[2].DemandeIO, 1);
  EXPECT_EQ(JeuVoies[2].SortieIO, 2);
  EXPECT_EQ(JeuVoies[2].EtatIO, 1);
  // A camera on no tile: the first channel past the layout, which takes its id.
  EXPECT_EQ(DemandeCommandeSortie(JeuVoies, ModeleSites, "", 3, 0, kGenreSortieIsin, 55), 9);
  EXPECT_EQ(JeuVoies[9].IdCamera, 55);
  EXPECT_EQ(JeuVoies[9].DemandeIsinIO, 1);
  EXPECT_EQ(JeuVoies[9].SortieIsinIO, 3);
  EXPECT_EQ(JeuVoies[9].EtatIsinIO, 0);
  EXPECT_EQ(DemandeCommandeSortie(JeuVoies, ModeleSites, "", 4, 9, kGenreSortieTov, 12), 1);
  EXPECT_EQ(JeuVoies[1].DemandeTovIO, 1);
  EXPECT_EQ(JeuVoies[1].EtatTovIO, 1);
  // NetIO: the first channel without a map; state 1 for any non-zero value, which is kept.
  EXPECT_EQ(DemandeCommandeSortie(JeuVoies, ModeleSites, "NETIO-BOITE-DU-HALL-EST", 6, 5, 3, 0), 1);
  EXPECT_EQ(JeuVoies[1].DemandeNetIO, 1);
  EXPECT_EQ(JeuVoies[1].EtatNetIO, 1);
  EXPECT_EQ(JeuVoies[1].ValeurNetIO, 5);
  EXPECT_EQ(JeuVoies[1].SortieNetIO, 6);
  EXPECT_EQ(std::string(JeuVoies[1].PeripheriqueNetIO), "NETIO-BOITE-DU-HALL-");
  // A newer request of a kind overwrites the pending one.
  EXPECT_EQ(DemandeCommandeSortie(JeuVoies, ModeleSites, "", 7, 0, kGenreSortieCamera, 31), 2);
  EXPECT_EQ(JeuVoies[2].SortieIO, 7);
  EXPECT_EQ(JeuVoies[2].EtatIO, 0);

  // A full layout without the camera drops the command.
  ModeleSites.NbTuiles = 16;
  EXPECT_EQ(DemandeCommandeSortie(JeuVoies, ModeleSites, "", 1, 1, kGenreSortieCamera, 99), -1);
  for (const TVoie& v : JeuVoies) EXPECT_NE(v.IdCamera, 99);
}

TEST_F(FileSorties, TakenCommandsAreClearedAndCarryTheChannelsRecorder) {
  TVoie& v = JeuVoies[3];
  CopieTexte(v.Hote, "10.1.2.3");
  v.Port = 6100;
  CopieTexte(v.NomCamera, "Entr\xE9" "e");
  v.DemandeMvt = 1;
  v.DemandeStp = 1;
  v.ZoneX = 0, v.ZoneY = 20, v.ZoneH = 1, v.ZoneW = 41;
  v.DemandeZoomPlus = 1;
  v.DemandeGpr = 1;
  TCommandesPrises p = PrendCommandesVoie(JeuVoies, 3);
  EXPECT_EQ(p.Hote, "10.1.2.3");
  EXPECT_EQ(p.Port, 6100);
  EXPECT_EQ(p.Textes, (std::vector<std::string>{"MVT;Entr\xE9" "e;X=0;Y=20;H=1;W=41;",
                                                 "ZOO;Entr\xE9" "e;P;"}));
  p = PrendCommandesVoie(JeuVoies, 3);
  EXPECT_EQ(p.Textes, (std::vector<std::string>{"STP;Entr\xE9" "e;", "GPR;Entr\xE9" "e;0;"}));
  EXPECT_TRUE(PrendCommandesVoie(JeuVoies, 3).Textes.empty());
  EXPECT_TRUE(PrendCommandesVoie(JeuVoies, 16).Textes.empty());  // the preview channel takes none
}

}  // namespace
