// Recorder channels: camera lookups, free channel, storage folder proposal.
#include "settings/common/records/channels.h"
#include "settings/common/records/recorder.h"
#include "tests/settings/common/records/records_fixture.h"

namespace records_test {
namespace {

using VoiesTest = RecordsTest;

// Sets only the id and the number of channels in use; the camera entries in Voies are left to each
// test.
void Enregistreur(int nbVoies) {
  NbEnregistreurs = 1;
  ParamEnregistreurs[0].IdEnregistreur = 1;
  ParamEnregistreurs[0].NbVoies = nbVoies;
}

TEST_F(VoiesTest, ChannelOfACamera) {
  Enregistreur(10);
  ParamEnregistreurs[0].Voies[2] = 7;
  ParamEnregistreurs[0].Voies[5] = 7;   // a second entry: the first counts
  ParamEnregistreurs[0].Voies[12] = 9;  // beyond the channels in use
  // Non-zero start values show that the lookup writes both outputs.
  std::uint32_t enr = 55;
  std::int32_t voie = 55;
  RechercheVoieCamera(7, enr, voie);
  EXPECT_EQ(enr, 1u);
  // Channels count from 1, so index 2 is channel 3.
  EXPECT_EQ(voie, 3);
  RechercheVoieCamera(8, enr, voie);
  EXPECT_EQ(enr, 0u);
  EXPECT_EQ(voie, 0);
  // Camera 9 sits at index 12, past the 10 channels in use, so this lookup misses it; VoieCamera
  // below finds it as channel 13.
  RechercheVoieCamera(9, enr, voie);
  EXPECT_EQ(voie, 0);
  // VoieCamera looks at all 100 entries.
  ParamEnregistreurs[0].Voies[99] = 11;
  EXPECT_EQ(VoieCamera(11), 100);
  EXPECT_EQ(VoieCamera(9), 13);
  EXPECT_EQ(VoieCamera(7), 3);
  EXPECT_EQ(VoieCamera(8), 0);
}

TEST_F(VoiesTest, FirstFreeChannel) {
  Enregistreur(3);
  ParamEnregistreurs[0].Voies[0] = 4;
  ParamEnregistreurs[0].Voies[1] = 5;
  std::uint32_t enr = 0;
  std::int32_t voie = 0;
  PremiereVoieLibre(enr, voie);
  EXPECT_EQ(enr, 1u);
  EXPECT_EQ(voie, 3);
  ParamEnregistreurs[0].Voies[2] = 6;
  PremiereVoieLibre(enr, voie);
  EXPECT_EQ(enr, 0u);
  EXPECT_EQ(voie, 0);
  NbEnregistreurs = 0;
  // Channel 3 is free again, but with no recorder there is nothing to search.
  ParamEnregistreurs[0].Voies[2] = 0;
  PremiereVoieLibre(enr, voie);
  EXPECT_EQ(voie, 0);
}

TEST_F(VoiesTest, StorageFolderProposal) {
  Enregistreur(10);
  plat::text::CopyField(ParamEnregistreurs[0].RepStockage, "e:\\videos");
  struct Cas {
    int enregistreur;
    const char *ancienRep, *ancien, *nouveau, *attendu;
  };
  // An old folder ending in the lower-case old name has that part replaced: c:\stockage\cam 1
  // becomes c:\stockage\parking. D:\Video\Cam 1 has a capital C, does not match, and gets the new
  // name appended. An empty folder falls back to the recorder's e:\videos, or to c:\stockage for
  // index -1. The new name is trimmed and lower-cased.
  const Cas cas[] = {
      {0, "c:\\stockage\\cam 1", "CAM 1", "Parking", "c:\\stockage\\parking"},
      {0, "D:\\Video\\Cam 1", "CAM 1", "Parking", "D:\\Video\\Cam 1\\parking"},
      {-1, "", "CAM 1", "Parking", "c:\\stockage\\parking"},
      {0, "", "CAM 2", "CAM 2", "e:\\videos\\cam 2"},
      {0, "c:\\stockage\\cam 1", "CAM 1",
       " Entr\xC9"
       "e ",
       "c:\\stockage\\entr\xE9"
       "e"},
      {0, "c:\\stockage\\", "", "Hall", "c:\\stockage\\hall"},
      {-1, "cam 1", "cam 1", "Quai", "c:\\stockage\\quai"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(CheminStockageCamera(0, c.enregistreur, 0, c.ancienRep, c.ancien, c.nouveau),
              c.attendu)
        << c.ancienRep << " / " << c.nouveau;
  }
}

}  // namespace
}  // namespace records_test
