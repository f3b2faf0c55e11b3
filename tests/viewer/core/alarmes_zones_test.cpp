/*
 * Feeds alarm datagrams, as text plus a sender address, to UDPAlDataAvailable and checks what they
 * change: the motion, fault and recording fields of the channels, the recording flag of the site's
 * cameras, and the tiles asked to be marked. The channel table and the site model are globals that
 * SetUp fills again before each test. Marks and time go through modules_, which records the former
 * and fixes the latter.
 */
#include "viewer/core/alarmes_zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/core/channel_set.h"
#include "viewer/core/site_model.h"

namespace {

class ZoneAlarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModeleSites.NbTuiles = 4;
    // Tiles 0 and 2 show camera 12 of 10.0.0.5, tile 1 camera 12 of another recorder, tile 3
    // camera 12 of a recorder written as a name.
    const char* hotes[] = {"10.0.0.5", "10.0.0.6", "10.0.0.5", "enregistreur"};
    for (int t = 0; t < 4; ++t) {
      JeuVoies[t] = TVoie{};
      JeuVoies[t].IdCamera = 12;
      CopieTexte(JeuVoies[t].Hote, hotes[t]);
    }
    // Same camera and same recorder as tiles 0 and 2, so a search that ran past NbTuiles would
    // count motion here.
    JeuVoies[4].IdCamera = 12;  // beyond the layout
    CopieTexte(JeuVoies[4].Hote, "10.0.0.5");
    ModeleSites.NbCamerasSites = 2;
    ModeleSites.CamerasSites[0].IdCamera = 12;
    CopieTexte(ModeleSites.CamerasSites[0].Hote, "10.0.0.5");
    ModeleSites.CamerasSites[1].IdCamera = 12;
    CopieTexte(ModeleSites.CamerasSites[1].Hote, "10.0.0.6");
  }
  void Recoit(const std::string& texte, const std::string& de = "10.0.0.5") {
    UDPAlDataAvailable(JeuVoies, ModeleSites, texte, de, modules_);
  }
  // Each mark is kept as tile * 10 + mode: 21 is tile 2 in mode 1, and 1 is tile 0 in mode 1.
  std::vector<int> marques_;
  const TModulesAlarmesZones modules_{
      .MarqueAlarmeTuile = [this](int t, int mode) { marques_.push_back(t * 10 + mode); },
      .HorlogeSecondes = [] { return 1'700'000'000; },
  };
};

TEST_F(ZoneAlarmTest, MotionMarksEveryTileOfThatCameraFromThatRecorderOnly) {
  Recoit("MVT;12;");
  EXPECT_EQ(marques_, (std::vector<int>{1, 21}));
  for (int t : {0, 2}) {
    EXPECT_EQ(JeuVoies[t].CompteurMouvement, 1);
    EXPECT_EQ(JeuVoies[t].HeureMouvement, 1'700'000'000);
  }
  for (int t : {1, 3, 4}) EXPECT_EQ(JeuVoies[t].CompteurMouvement, 0) << t;
  marques_.clear();
  // No tile shows a recorder with this address, so it adds no mark; the 11 expected below comes
  // from the external alarm alone.
  Recoit("MVT;12;", "10.0.0.9");
  Recoit("ALEXT;12;NON;", "10.0.0.6");  // an external alarm marks whatever its word
  EXPECT_EQ(marques_, std::vector<int>{11});
}

TEST_F(ZoneAlarmTest, FaultAndRecordingFlagsFollowTheExactWordOui) {
  Recoit("DEF;12;OUI;");
  EXPECT_EQ(JeuVoies[0].Defaut, 1);
  EXPECT_EQ(JeuVoies[1].Defaut, 0);
  // The comparison is case-sensitive, and a word other than OUI clears the flag instead of leaving
  // it set.
  Recoit("DEF;12;oui;");
  EXPECT_EQ(JeuVoies[0].Defaut, 0);
  Recoit("ENREG;12;OUI;");
  EXPECT_EQ(JeuVoies[2].Enregistrement, 1);
  EXPECT_EQ(ModeleSites.CamerasSites[0].Enregistrement, 1);
  EXPECT_EQ(ModeleSites.CamerasSites[1].Enregistrement, 0);
  EXPECT_TRUE(marques_.empty());
}

TEST_F(ZoneAlarmTest, SeveralItemsInOneDatagramAndMalformedOnes) {
  Recoit("MVT;12;DEF;12;OUI;");
  EXPECT_EQ(JeuVoies[0].CompteurMouvement, 1);
  EXPECT_EQ(JeuVoies[0].Defaut, 1);
  // The reset also wipes the camera number and host, which must be put back or the tile would
  // match nothing and the checks below would pass for the wrong reason.
  JeuVoies[0] = TVoie{};
  JeuVoies[0].IdCamera = 12;
  CopieTexte(JeuVoies[0].Hote, "10.0.0.5");
  marques_.clear();
  for (const char* texte : {"MVT;12", "DEF;12;OUI", "MVT;x12;", "DEF;12OUI;"}) {
    Recoit(texte);
    EXPECT_EQ(JeuVoies[0].Defaut, 0) << texte;
  }
  EXPECT_TRUE(marques_.empty());  // "MVT;x12;" names camera 0
  Recoit("MV;");                  // too short: dropped
  Recoit(std::string(5001, 'M'));
  EXPECT_TRUE(marques_.empty());
  Recoit("MVT;0012abc;");  // digits up to the first non-digit
  EXPECT_EQ(marques_, (std::vector<int>{1, 21}));
}

}  // namespace
