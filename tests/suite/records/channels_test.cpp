// Recorder channels: camera lookups, free channel, storage folder proposal.
#include "suite/records/channels.h"

#include <cstring>

#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/recorder.h"
#include "suite/records/till.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using VoiesTest = RecordsTest;

// Exercises the channel functions on the global tables: finding a camera's channel, finding a free
// one, proposing a storage folder, and cleaning or counting the references to a camera. Tests
// write the tables directly, call one function, then read its result or the tables again.
// Enregistreur prepares a single recorder with id 1 and leaves its channel entries alone, so
// entries are written separately. ReferencesTest first empties the tables that can name a camera,
// and its Cameras helper numbers the cameras from 1. Channel numbers start at 1 while Voies is
// indexed from 0, and 0 stands for no camera, no recorder or no channel.
void Enregistreur(int nbVoies) {
  TableEnregistreurs.NbEnregistreurs = 1;
  TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = nbVoies;
}

TEST_F(VoiesTest, ChannelOfACamera) {
  // With 10 channels in use, indexes 0 to 9 count for RechercheVoieCamera, so the entry at index
  // 12 must stay invisible to it.
  Enregistreur(10);
  TableEnregistreurs.ParamEnregistreurs[0].Voies[2] = 7;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[5] = 7;   // a second entry: the first counts
  TableEnregistreurs.ParamEnregistreurs[0].Voies[12] = 9;  // beyond the channels in use
  // The outputs start at 55, a value no lookup here returns, so a result that was not written
  // would show.
  std::uint32_t enr = 55;
  std::int32_t voie = 55;
  // Camera 7 sits at index 2 and again at 5; the first match gives index 2 + 1 = channel 3.
  RechercheVoieCamera(7, enr, voie);
  EXPECT_EQ(enr, 1u);
  EXPECT_EQ(voie, 3);
  // A camera that is not found must reset both outputs to 0, or the caller would keep recorder 1
  // and channel 3 from the lookup before.
  RechercheVoieCamera(8, enr, voie);
  EXPECT_EQ(enr, 0u);
  EXPECT_EQ(voie, 0);
  RechercheVoieCamera(9, enr, voie);
  EXPECT_EQ(voie, 0);
  // VoieCamera looks at all 100 entries.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[99] = 11;
  // Index 99 gives channel 100, the top of the scan.
  EXPECT_EQ(VoieCamera(11), 100);
  // Camera 9 at index 12 is found as channel 13 here, although RechercheVoieCamera just gave 0 for
  // it: VoieCamera does not stop at NbVoies.
  EXPECT_EQ(VoieCamera(9), 13);
  EXPECT_EQ(VoieCamera(7), 3);
  EXPECT_EQ(VoieCamera(8), 0);
}

TEST_F(VoiesTest, FirstFreeChannel) {
  Enregistreur(3);
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 4;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[1] = 5;
  std::uint32_t enr = 0;
  std::int32_t voie = 0;
  // Indexes 0 and 1 are taken and the recorder has 3 channels, so index 2 is free and comes back
  // as channel 3.
  PremiereVoieLibre(enr, voie);
  EXPECT_EQ(enr, 1u);
  EXPECT_EQ(voie, 3);
  TableEnregistreurs.ParamEnregistreurs[0].Voies[2] = 6;
  // With the third entry filled, the search must stop at NbVoies = 3; the empty entries behind it
  // are not channels in use, so both outputs become 0.
  PremiereVoieLibre(enr, voie);
  EXPECT_EQ(enr, 0u);
  EXPECT_EQ(voie, 0);
  TableEnregistreurs.NbEnregistreurs = 0;
  // The entry is free again, but with a recorder count of 0 the record no longer takes part in the
  // search.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[2] = 0;
  PremiereVoieLibre(enr, voie);
  EXPECT_EQ(voie, 0);
}

// The proposal replaces the old camera name at the end of the old folder with the new name,
// trimmed and in lower case. If the old folder does not end in the lower-case old name, the new
// name is added below it: "Cam 1" differs in case from "cam 1", so that folder stays as the
// parent.
TEST_F(VoiesTest, StorageFolderProposal) {
  Enregistreur(10);
  // This folder is the base when a camera has no old folder but has a recorder, as in the "CAM 2"
  // row. Without a recorder (-1) the base is c:\stockage.
  plat::text::CopyField(TableEnregistreurs.ParamEnregistreurs[0].RepStockage, "e:\\videos");
  struct Cas {
    int enregistreur;
    const char *ancienRep, *ancien, *nouveau, *attendu;
  };
  // The later rows cover the edges: accented capitals are lowered too, a trailing backslash is not
  // doubled, and a folder made of nothing but the old name leaves no parent, so the default base
  // is used.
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

// The tables the camera references live in, emptied, with one recorder and cameras 1..n.
class ReferencesTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The zeroing covers the whole array and not just the counted records, because tests here also
    // rely on list places beyond the counts being empty.
    std::memset(static_cast<void*>(TableEnregistreurs.ParamEnregistreurs), 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    std::memset(static_cast<void*>(TableCameras.ParamCameras), 0, sizeof TableCameras.ParamCameras);
    std::memset(static_cast<void*>(TableMonitorings.ParamMonitorings), 0,
                sizeof TableMonitorings.ParamMonitorings);
    std::memset(static_cast<void*>(TablePlans.ParamPlans), 0, sizeof TablePlans.ParamPlans);
    std::memset(static_cast<void*>(TableAlarmes.ParamAlarmes), 0, sizeof TableAlarmes.ParamAlarmes);
    std::memset(static_cast<void*>(TableDestinataires.ParamDestinataires), 0,
                sizeof TableDestinataires.ParamDestinataires);
    std::memset(static_cast<void*>(TableCaisses.ParamCaisses), 0, sizeof TableCaisses.ParamCaisses);
    std::memset(static_cast<void*>(TableAcces.ParamAcces), 0, sizeof TableAcces.ParamAcces);
    std::memset(static_cast<void*>(TableMesures.ParamMesures), 0, sizeof TableMesures.ParamMesures);
    TableCameras.NbCameras = TablePlans.NbPlans = TableAlarmes.NbAlarmes =
        TableDestinataires.NbDestinataires = TableCaisses.NbCaisses = TableAcces.NbAcces =
            TableMesures.NbMesures = 0;
    // One monitoring is counted so that the screens of ParamMonitorings[0] take part in the scans;
    // the other counts stay 0 until a test raises them.
    TableMonitorings.NbMonitorings = 1;
    // This must follow the zeroing above, which would otherwise wipe the recorder's id and channel
    // count.
    Enregistreur(16);
  }
  void TearDown() override {
    // Setting the counts to 0 is enough to make the records unused for later tests; their contents
    // are left, which is why SetUp zeroes them.
    TableMonitorings.NbMonitorings = TablePlans.NbPlans = TableAlarmes.NbAlarmes =
        TableDestinataires.NbDestinataires = TableCaisses.NbCaisses = TableAcces.NbAcces =
            TableMesures.NbMesures = TableCameras.NbCameras = TableEnregistreurs.NbEnregistreurs =
                0;
    RecordsTest::TearDown();
  }
  static void Cameras(int n) {
    // Index i holds id i + 1, so camera 5 is at index 4 and id 0 stays free to mean no camera.
    for (int i = 0; i < n; ++i) TableCameras.ParamCameras[i].IdCamera = i + 1;
    TableCameras.NbCameras = n;
  }
};

TEST_F(ReferencesTest, FreeChannelsGoToTheFirstCamerasWithoutChannel) {
  Cameras(5);
  // Lowers the 16 channels from SetUp to 4, fewer than the 5 cameras.
  Enregistreur(4);
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 2;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[2] = 4;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[10] =
      5;  // beyond the channels in use: camera 5 has none
  // Cameras 2 and 4 keep their channels. Cameras 1, 3 and 5 have none and indexes 1 and 3 are
  // free, so in rising order camera 1 goes to index 1 and camera 3 to index 3.
  AffecteVoiesLibres();
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[0]), 2u);
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[1]), 1u);
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[2]), 4u);
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[3]), 3u);
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[4]),
            0u);                                       // camera 5 stays without channel
  AffecteVoiesLibres();                                // nothing left to place or free
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[4]), 0u);
}

TEST_F(ReferencesTest, LoweredChannelCountRemovesTheReferencesOfTheCamerasLeft) {
  Cameras(16);
  for (int v = 0; v < 16; ++v)
    TableEnregistreurs.ParamEnregistreurs[0].Voies[v] = static_cast<std::uint32_t>(v + 1);
  // What the recorder page does when the count drops to 8.
  for (int v = 8; v < 16; ++v) TableEnregistreurs.ParamEnregistreurs[0].Voies[v] = 0;
  // Cameras 9 to 16 now have no channel on the recorder, so references to them must go, while
  // those to cameras 1 to 8 must stay.
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 8;

  // A cell far into the table, at screen index 99 and cell index 15, shows that the scan goes that
  // deep. It names camera 9, which goes; the cell set next names camera 3, which stays.
  TableMonitorings.ParamMonitorings[0].Ecrans[99].Cellules[15] = {1, 9, 0, {}};
  TableMonitorings.ParamMonitorings[0].Ecrans[0].Cellules[0] = {1, 3, 0, {}};
  TablePlans.NbPlans = 1;
  TParamPlan& p = TablePlans.ParamPlans[0];
  // Icon k points to camera k + 1, so the first 8 icons survive and the last 8 are removed.
  for (int k = 0; k < 16; ++k) p.Cameras[k] = {k, k, static_cast<std::uint32_t>(k + 1), {1}, ""};
  p.NbCameras = 16;
  TableAlarmes.NbAlarmes = 1;
  TParamAlarme& a = TableAlarmes.ParamAlarmes[0];
  const std::uint32_t listees[] = {10, 10, 2, 12, 3};  // 10 twice in a row
  // The repeated 10 matters because removing an entry moves the next one into its place; a loop
  // that then stepped on would skip the second 10.
  for (int k = 0; k < 5; ++k) a.CamerasListe[k] = listees[k];
  a.NbCamerasListe = 5;
  TableDestinataires.NbDestinataires = 2;
  TableDestinataires.ParamDestinataires[0].CameraPreset = 11;
  TableDestinataires.ParamDestinataires[0].NoPreset = 3;
  TableDestinataires.ParamDestinataires[0].DureePreset = 60;
  TableDestinataires.ParamDestinataires[1].CameraPreset = 1;
  TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures = 1;
  TableCaisses.ParamCaisses[0].Cameras[0] = 13;
  TableCaisses.ParamCaisses[0].Cameras[1] = 1;
  TableCaisses.ParamCaisses[0].NbCameras = 2;
  TableAcces.ParamAcces[0].Cameras[0] = 14;
  TableAcces.ParamAcces[0].NbCameras = 1;
  // The nine places before it are empty but counted. Just the entry naming camera 16 is taken out,
  // so the count goes from 10 to 9 and empty places are not squeezed out.
  TableMesures.ParamMesures[0].Cameras[9] = 16;  // the last place
  TableMesures.ParamMesures[0].NbCameras = 10;

  // The result is true because references were removed.
  EXPECT_TRUE(RetireCamerasSansVoie());

  const TCelluleEcran& c = TableMonitorings.ParamMonitorings[0].Ecrans[99].Cellules[15];
  // The recorder id is cleared with the camera, so the cell does not keep half a reference.
  EXPECT_EQ(Val(c.IdEnregistreur), 0u);
  EXPECT_EQ(Val(c.IdCamera), 0u);
  EXPECT_EQ(Val(TableMonitorings.ParamMonitorings[0].Ecrans[0].Cellules[0].IdCamera), 3u);
  EXPECT_EQ(Val(p.NbCameras), 8);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Val(p.Cameras[k].IdCamera), k + 1u) << k;
  // The places freed at the end are zeroed, not just left outside the count.
  for (int k = 8; k < 16; ++k) EXPECT_EQ(Val(p.Cameras[k].IdCamera), 0u) << k;
  // The list 10, 10, 2, 12, 3 becomes 2, 3 with the order kept.
  EXPECT_EQ(Val(a.CamerasListe[0]), 2u);
  EXPECT_EQ(Val(a.CamerasListe[1]), 3u);
  EXPECT_EQ(Val(a.CamerasListe[2]), 0u);
  EXPECT_EQ(Val(a.NbCamerasListe), 2);
  EXPECT_EQ(Val(TableDestinataires.ParamDestinataires[0].CameraPreset), 0u);
  EXPECT_EQ(Val(TableDestinataires.ParamDestinataires[0].NoPreset), 0);
  // Losing the preset camera puts the duration back to 5, not to 0, while the preset number does
  // become 0.
  EXPECT_EQ(Val(TableDestinataires.ParamDestinataires[0].DureePreset), 5);
  EXPECT_EQ(Val(TableDestinataires.ParamDestinataires[1].CameraPreset), 1u);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].Cameras[0]), 1u);
  EXPECT_EQ(Val(TableCaisses.ParamCaisses[0].NbCameras), 1);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].Cameras[0]), 0u);
  EXPECT_EQ(Val(TableAcces.ParamAcces[0].NbCameras), 0);
  EXPECT_EQ(Val(TableMesures.ParamMesures[0].Cameras[9]), 0u);
  EXPECT_EQ(Val(TableMesures.ParamMesures[0].NbCameras), 9);
  EXPECT_EQ(Val(TableCameras.ParamCameras[15].IdCamera), 16);  // the camera records stay
}

TEST_F(ReferencesTest, UsageReportCountsScreensMapsRulesAndRecipients) {
  Cameras(3);
  EXPECT_EQ(UtilisationCamera(2), "");
  // Id 0 needs its own answer: the emptied cells and lists all hold 0, so a plain search would
  // report them as uses.
  EXPECT_EQ(UtilisationCamera(0), "");
  TableMonitorings.ParamMonitorings[0].Ecrans[5].Cellules[0].IdCamera = 2;
  // Two cells of the same screen name camera 2, yet the report counts that screen once.
  TableMonitorings.ParamMonitorings[0].Ecrans[5].Cellules[7].IdCamera = 2;
  TablePlans.NbPlans = 1;
  // The map's NbCameras is still 0, so this shows that the count looks at places beyond it.
  TablePlans.ParamPlans[0].Cameras[15].IdCamera = 2;
  EXPECT_EQ(UtilisationCamera(2), "1 ecran(s)\r\n1 plan(s)\r\n");
  TableAlarmes.NbAlarmes = 2;
  TableAlarmes.ParamAlarmes[0].CamerasListe[99] = 2;
  TableAlarmes.ParamAlarmes[1].CamerasListe[0] = 2;
  TableDestinataires.NbDestinataires = 1;
  TableDestinataires.ParamDestinataires[0].CameraPreset = 2;
  TableMonitorings.ParamMonitorings[0].Ecrans[80].Cellules[3].IdCamera = 2;
  // Screen 80 raises the first figure to 2. The lines keep a fixed order, and the earlier report
  // shows that a kind with no use gets no line.
  EXPECT_EQ(UtilisationCamera(2),
            "2 ecran(s)\r\n1 plan(s)\r\n2 alarme(s)\r\n1 destinataire(s) d'alarme\r\n");
}

TEST_F(ReferencesTest, DeviceInputInUseByAnAlarmRule) {
  TableAlarmes.NbAlarmes = 2;
  // An entry pairs a device id with an input number: input 2 of device 3.
  TableAlarmes.ParamAlarmes[0].EntreesListe[0] = {3, 2};
  EXPECT_FALSE(EntreeUtiliseeParAlarme(3, 2));  // its device-input trigger is off
  TableAlarmes.ParamAlarmes[1].SurAlarmeIo = 1;
  TableAlarmes.ParamAlarmes[1].EntreesListe[99] = {3, 2};  // beyond the count: scanned all the same
  EXPECT_TRUE(EntreeUtiliseeParAlarme(3, 2));
  // Device and input must both match: neither input 1 of device 3 nor input 2 of device 2 is
  // listed.
  EXPECT_FALSE(EntreeUtiliseeParAlarme(3, 1));
  EXPECT_FALSE(EntreeUtiliseeParAlarme(2, 2));
  // With IoGeneral set, the list no longer limits the rule, so input 1 of device 7 counts as used
  // although no list names it.
  TableAlarmes.ParamAlarmes[1].IoGeneral = 1;
  EXPECT_TRUE(EntreeUtiliseeParAlarme(7, 1));
}

}  // namespace
}  // namespace records_test
