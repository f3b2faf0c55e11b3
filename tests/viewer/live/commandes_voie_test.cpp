#include <gtest/gtest.h>

#include <string>

#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/commandes_voie.h"

namespace {

class FileSorties : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TVoie& v : voies) v.IdCamera = -1;
    sites.NbTuiles = 9;
  }
  void TearDown() override { FermeVerrous(voies); }

  // The owners the queue is handed: the test's own (its locks made, its records free).
  testing_support::HarnaisThreads h;
  TJeuVoies& voies = h.Voies();
  TModeleSites& sites = h.Sites();
};

TEST_F(FileSorties, ChannelChoiceByKindCameraAndLayout) {
  voies[2].IdCamera = 31;  // tile 3
  voies[4].IdCamera = 31;  // tile 5
  voies[0].TuilePlan = 1;  // a map: never takes a command
  voies[1].IdCamera = 12;

  // The camera shown twice: the first of its tiles.
  EXPECT_EQ(DemandeCommandeSortie(voies, sites, "", 2, 1, kGenreSortieCamera, 31), 2);
  EXPECT_EQ(voies[2].DemandeIO, 1);
  EXPECT_EQ(voies[2].SortieIO, 2);
  EXPECT_EQ(voies[2].EtatIO, 1);
  // A camera on no tile: the first channel past the layout, which takes its id.
  EXPECT_EQ(DemandeCommandeSortie(voies, sites, "", 3, 0, kGenreSortieIsin, 55), 9);
  EXPECT_EQ(voies[9].IdCamera, 55);
  EXPECT_EQ(voies[9].DemandeIsinIO, 1);
  EXPECT_EQ(voies[9].SortieIsinIO, 3);
  EXPECT_EQ(voies[9].EtatIsinIO, 0);
  EXPECT_EQ(DemandeCommandeSortie(voies, sites, "", 4, 9, kGenreSortieTov, 12), 1);
  EXPECT_EQ(voies[1].DemandeTovIO, 1);
  EXPECT_EQ(voies[1].EtatTovIO, 1);
  // NetIO: the first channel without a map; state 1 for any non-zero value, which is kept.
  EXPECT_EQ(DemandeCommandeSortie(voies, sites, "NETIO-BOITE-DU-HALL-EST", 6, 5, 3, 0), 1);
  EXPECT_EQ(voies[1].DemandeNetIO, 1);
  EXPECT_EQ(voies[1].EtatNetIO, 1);
  EXPECT_EQ(voies[1].ValeurNetIO, 5);
  EXPECT_EQ(voies[1].SortieNetIO, 6);
  EXPECT_EQ(std::string(voies[1].PeripheriqueNetIO), "NETIO-BOITE-DU-HALL-");
  // A newer request of a kind overwrites the pending one.
  EXPECT_EQ(DemandeCommandeSortie(voies, sites, "", 7, 0, kGenreSortieCamera, 31), 2);
  EXPECT_EQ(voies[2].SortieIO, 7);
  EXPECT_EQ(voies[2].EtatIO, 0);

  // A full layout without the camera drops the command.
  sites.NbTuiles = 16;
  EXPECT_EQ(DemandeCommandeSortie(voies, sites, "", 1, 1, kGenreSortieCamera, 99), -1);
  for (const TVoie& v : voies) EXPECT_NE(v.IdCamera, 99);
}

TEST_F(FileSorties, TakenCommandsAreClearedAndCarryTheChannelsRecorder) {
  TVoie& v = voies[3];
  CopieTexte(v.Hote, "10.1.2.3");
  v.Port = 6100;
  CopieTexte(v.NomCamera, "Entr\xE9" "e");
  v.DemandeMvt = 1;
  v.DemandeStp = 1;
  v.ZoneX = 0, v.ZoneY = 20, v.ZoneH = 1, v.ZoneW = 41;
  v.DemandeZoomPlus = 1;
  v.DemandeGpr = 1;
  TCommandesPrises p = PrendCommandesVoie(voies, 3);
  EXPECT_EQ(p.Hote, "10.1.2.3");
  EXPECT_EQ(p.Port, 6100);
  EXPECT_EQ(p.Textes, (std::vector<std::string>{"MVT;Entr\xE9" "e;X=0;Y=20;H=1;W=41;",
                                                 "ZOO;Entr\xE9" "e;P;"}));
  p = PrendCommandesVoie(voies, 3);
  EXPECT_EQ(p.Textes, (std::vector<std::string>{"STP;Entr\xE9" "e;", "GPR;Entr\xE9" "e;0;"}));
  EXPECT_TRUE(PrendCommandesVoie(voies, 3).Textes.empty());
  EXPECT_TRUE(PrendCommandesVoie(voies, 16).Textes.empty());  // the preview channel takes none
}

}  // namespace
