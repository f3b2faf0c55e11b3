// The monitoring record: its default record, the load-time repair, the screens' sort, lookup
// and new screens, and the screen page's cell rules.
#include "suite/records/monitoring.h"

#include <cstring>

#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;

// The record table is global, so its content would carry over from one test to the next. The tests
// that fill it by hand, without loading a file, rely on zeroed places and a count of 0.
class MonitoringTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TableMonitorings.ParamMonitorings, 0, sizeof TableMonitorings.ParamMonitorings);
    TableMonitorings.NbMonitorings = 0;
  }
};

// A 31-byte header, 100 screens of 1059 bytes and a 5000-byte tail: 31 + 105900 + 5000 = 110931.
constexpr std::size_t kTailleMonitoring = 110931;
// A screen is a 31-byte label, a 4-byte layout, 16 cells of 32 bytes, a 4-byte id and 508 further
// bytes: 31 + 4 + 512 + 4 + 508 = 1059.
constexpr std::size_t kEcran = 1059;

// Screen 0 starts right after the header at offset 31, screen 1 at 1090.
std::size_t Ecran(int j) {
  return 31 + kEcran * static_cast<std::size_t>(j);
}

// A screen at place j: label, layout, a camera cell and a map cell, patterns where nothing is
// read.
void PoseEcran(Bytes& b, int j, const std::string& libelle, std::uint32_t id, int disposition) {
  const std::size_t e = Ecran(j);
  b.Text(e, libelle).I32(e + 31, disposition);
  // In a cell the recorder id is at 0, the camera id at 4, the map id at 8, and filler from 12 on.
  // Camera and map ids follow the screen id, so screen 2 has camera 12 and map 32 wherever the
  // sort puts it.
  b.U32(e + 35, 1).U32(e + 39, 10 + id).Fill(e + 47, 20, '\x44');  // cell 0: a camera
  b.U32(e + 35 + 32 * 15 + 8, 30 + id);                            // cell 15: a map
  // The filler depends on the place j, not on the id, so after a sort it still tells where a
  // screen came from.
  b.U32(e + 547, id).Fill(e + 551, 508, static_cast<char>(0x50 + j));
}

// The header values are all in range, so loading this record without screens leaves ConfigModifiee
// unset. The tests then spoil one field at a time.
Bytes MonitoringOctets(int nbEcrans) {
  Bytes b(kTailleMonitoring);
  b.Fill(0, 4, '\x5A').U32(4, 1).I32(8, nbEcrans).U8(12, 0x61).I32(13, 20).Fill(17, 2, '\x62');
  b.I32(19, 7000).I32(23, 7001).I32(27, 9001).Fill(105931, 5000, '\x63');
  return b;
}

TEST_F(MonitoringTest, MissingFileGivesTheDefaultRecord) {
  ASSERT_TRUE(ChargeParametresMonitoring());
  EXPECT_EQ(TableMonitorings.NbMonitorings, 1);
  // Falling back on the default record counts as a change, even though the load succeeds.
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(IndexMonitoring(1), 0);
  EXPECT_EQ(MaxIdMonitorings(), 1);
  EXPECT_EQ(MaxIdEcrans(), 0);
  ASSERT_TRUE(SauveParametresMonitorings());
  Bytes attendu(kTailleMonitoring);
  attendu.U32(4, 1).I32(13, 10).I32(19, 6000).I32(23, 6001).I32(27, 8001);
  EXPECT_EQ(Lit("monitorings_v1.dat"), attendu.str());
  AttendAucunRapport();
}

TEST_F(MonitoringTest, ScreensLoadSortedByLabelAndSaveUnchanged) {
  Bytes fichier = MonitoringOctets(3);
  PoseEcran(fichier, 0, "zz", 3, 2);
  PoseEcran(fichier, 1, "Bureau", 1, 0);
  PoseEcran(fichier, 2, "accueil", 2, 12);
  // "AAA" would sort first if the sort ran past the count of 3.
  PoseEcran(fichier, 3, "AAA", 8, 1);  // beyond the count: not moved
  Ecrit("monitorings_v1.dat", fichier.str());
  ASSERT_TRUE(ChargeParametresMonitoring());
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_EQ(TableMonitorings.NbMonitorings, 1);
  const TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  EXPECT_EQ(Val(m.NbEcrans), 3);
  EXPECT_EQ(Val(m.Reglage), 20);
  EXPECT_EQ(Val(m.Port1), 7000);
  EXPECT_EQ(Val(m.Port3), 9001);
  EXPECT_STREQ(m.Ecrans[0].Libelle, "accueil");
  EXPECT_EQ(Val(m.Ecrans[0].Disposition), 12);
  EXPECT_EQ(Val(m.Ecrans[0].Cellules[0].IdCamera), 12u);
  EXPECT_EQ(Val(m.Ecrans[0].Cellules[15].IdPlan), 32u);
  EXPECT_EQ(IndexEcran(2), 0);
  EXPECT_EQ(IndexEcran(1), 1);
  EXPECT_EQ(IndexEcran(3), 2);
  EXPECT_EQ(IndexEcran(8), -1);  // beyond the count
  EXPECT_EQ(MaxIdEcrans(), 3);

  ASSERT_TRUE(SauveParametresMonitorings());
  Bytes trie = MonitoringOctets(3);
  PoseEcran(trie, 0, "accueil", 2, 12);
  PoseEcran(trie, 1, "Bureau", 1, 0);
  PoseEcran(trie, 2, "zz", 3, 2);
  PoseEcran(trie, 3, "AAA", 8, 1);
  // Each screen moved whole, its unread bytes with it.
  for (int j = 0; j < 3; ++j) {
    // PoseEcran filled each place by its new position. The sort swaps places 0 and 2, so place 0
    // must hold 0x52 and place 2 must hold 0x50.
    const int origine = j == 0 ? 2 : j == 1 ? 1 : 0;
    trie.Fill(Ecran(j) + 551, 508, static_cast<char>(0x50 + origine));
  }
  EXPECT_EQ(Lit("monitorings_v1.dat"), trie.str());
  AttendAucunRapport();
}

TEST_F(MonitoringTest, RepairBringsTheHeaderIntoRange) {
  struct Cas {
    std::size_t offset;
    std::int32_t stocke, attendu;
  };
  // A value below its range takes the default, not the lower bound: 4 at offset 13 becomes 10
  // although 5 is allowed. A value above it takes the maximum, so 301 becomes 300.
  const Cas cas[] = {
      {4, 0, 1},     {8, 250, 100},      {8, -3, 0},     {13, 4, 10},   {13, 301, 300},
      {19, 0, 6000}, {19, 70000, 65535}, {23, -1, 6001}, {27, 0, 8001}, {27, 65536, 65535},
  };
  for (const Cas& c : cas) {
    // The flag stays set once raised, so it is cleared for each case to prove that this repair
    // raised it.
    ConfigModifiee = false;
    Ecrit("monitorings_v1.dat", MonitoringOctets(0).I32(c.offset, c.stocke).str());
    ASSERT_TRUE(ChargeParametresMonitoring());
    const std::string r = Octets(TableMonitorings.ParamMonitorings[0]);
    EXPECT_EQ(GetI32(r, c.offset), c.attendu) << c.offset << " " << c.stocke;
    EXPECT_TRUE(ConfigModifiee) << c.offset << " " << c.stocke;
    // A count of 250 becomes 100, and those blank screens have id 0, for which the load gives out
    // fresh ids. More than the count then differs, so the whole record is not compared.
    if (c.offset != 8) {
      EXPECT_EQ(r, MonitoringOctets(0).I32(c.offset, c.attendu).str());
    }
  }
  // Values at their bounds are kept.
  for (const std::int32_t reglage : {5, 300}) {
    ConfigModifiee = false;
    Ecrit("monitorings_v1.dat", MonitoringOctets(0).I32(13, reglage).str());
    ASSERT_TRUE(ChargeParametresMonitoring());
    EXPECT_FALSE(ConfigModifiee);
  }
}

TEST_F(MonitoringTest, ScreensWithoutIdGetFreshOnesSilently) {
  // Fresh ids continue from the largest one present: with 0, 5, 0 the first screen gets 6 and the
  // last gets 7.
  Bytes fichier = MonitoringOctets(3);
  PoseEcran(fichier, 0, "a", 0, 0);
  PoseEcran(fichier, 1, "b", 5, 0);
  PoseEcran(fichier, 2, "c", 0, 0);
  Ecrit("monitorings_v1.dat", fichier.str());
  ASSERT_TRUE(ChargeParametresMonitoring());
  const TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  EXPECT_EQ(Val(m.Ecrans[0].IdEcran), 6u);
  EXPECT_EQ(Val(m.Ecrans[1].IdEcran), 5u);
  EXPECT_EQ(Val(m.Ecrans[2].IdEcran), 7u);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(MonitoringTest, PartialRecordReportsAndStillGivesTheDefault) {
  // Id 4 and port 7000 are in the bytes that do get read. Finding id 1 and port 6000 afterwards
  // shows that the cut record was dropped, not repaired.
  Ecrit("monitorings_v1.dat", MonitoringOctets(0).U32(4, 4).str().substr(0, 50000));
  EXPECT_FALSE(ChargeParametresMonitoring());
  EXPECT_EQ(TableMonitorings.NbMonitorings, 1);
  EXPECT_EQ(Val(TableMonitorings.ParamMonitorings[0].IdMonitoring), 1u);
  EXPECT_EQ(Val(TableMonitorings.ParamMonitorings[0].Port1), 6000);
  AttendRapports({{"erreur : ChargeParametresMonitoring", "Initialisation"},
                  {"erreur : read", "ChargeParametresMonitoring"}});
}

TEST_F(MonitoringTest, NewScreenTakesTheFirstFreeLabelAndTheNextId) {
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  TableMonitorings.NbMonitorings = 1;
  // The result is the new screen's id, and 0 means refusal. The test raises NbEcrans itself
  // between calls, because only counted screens are searched for labels and ids.
  EXPECT_EQ(InitNouvelEcran(0, 0), 1);
  m.NbEcrans = 1;
  EXPECT_EQ(InitNouvelEcran(0, 1), 2);
  m.NbEcrans = 2;
  plat::text::CopyField(m.Ecrans[1].Libelle, "ecran 2");  // ASCII case folded
  m.Ecrans[1].IdEcran = 9;
  std::memset(&m.Ecrans[2], 0x7F, sizeof m.Ecrans[2]);  // a used place is cleared
  // The id is the largest in use plus one, 9 + 1 = 10, and does not follow the place or the label
  // number.
  EXPECT_EQ(InitNouvelEcran(0, 2), 10);
  Bytes attendu(kEcran);
  attendu.Text(0, "ECRAN 3").U32(547, 10);
  EXPECT_EQ(Octets(m.Ecrans[2]), attendu.str());
  EXPECT_STREQ(m.Ecrans[0].Libelle, "ECRAN 1");
  // Place 100 is one past the last screen, and record 1 is beyond the count of 1.
  EXPECT_EQ(InitNouvelEcran(0, 100), 0);
  EXPECT_EQ(InitNouvelEcran(1, 0), 0);
}

TEST_F(MonitoringTest, OutOfRangeScreenCountStaysWithinTheScreens) {
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  TableMonitorings.NbMonitorings = 1;
  for (int j = 0; j < kNbMaxEcrans; ++j) m.Ecrans[j].IdEcran = static_cast<std::uint32_t>(j + 1);
  // No load runs here, so the count is not repaired first: each function has to limit it to 0..100
  // itself.
  m.NbEcrans = 1000;
  EXPECT_EQ(MaxIdEcrans(), 100);
  EXPECT_EQ(IndexEcran(100), 99);
  EXPECT_EQ(IndexEcran(101), -1);
  // No result is checked. The call only has to stay within the array while the count says 1000.
  TriEcrans();
  m.NbEcrans = -4;
  EXPECT_EQ(MaxIdEcrans(), 0);
  EXPECT_EQ(IndexEcran(1), -1);
}

TEST_F(MonitoringTest, CellsHoldEachCameraOnceAndOneMap) {
  TCelluleEcran cellules[kNbCellulesEcran] = {};
  cellules[5].IdEnregistreur = 1;
  cellules[5].IdCamera = 12;
  cellules[6].IdEnregistreur = 2;  // the same camera id on another recorder
  cellules[6].IdCamera = 12;
  cellules[7].IdPlan = 4;
  cellules[3].Inutilise[0] = 0x55;
  // Recorder and camera id together identify a camera. Camera 12 of recorder 1 moves from cell 5
  // to cell 2, while cell 6 keeps its own.
  PlaceCameraCellule(cellules, 2, 1, 12);
  EXPECT_EQ(Val(cellules[2].IdEnregistreur), 1u);
  EXPECT_EQ(Val(cellules[2].IdCamera), 12u);
  EXPECT_EQ(Val(cellules[5].IdEnregistreur) + Val(cellules[5].IdCamera), 0u);
  EXPECT_EQ(Val(cellules[6].IdEnregistreur), 2u);

  // Map 4 leaves cell 7 although the new map is a different one, since the screen holds a single
  // map.
  PlacePlanCellule(cellules, 3, 8);
  EXPECT_EQ(Val(cellules[3].IdPlan), 8u);
  EXPECT_EQ(Val(cellules[7].IdPlan), 0u);
  EXPECT_EQ(cellules[3].Inutilise[0], 0x55);

  // A camera replaces the map of its cell; a map replaces the camera of its cell.
  PlaceCameraCellule(cellules, 3, 1, 13);
  EXPECT_EQ(Val(cellules[3].IdPlan), 0u);
  PlacePlanCellule(cellules, 2, 9);
  EXPECT_EQ(Val(cellules[2].IdEnregistreur) + Val(cellules[2].IdCamera), 0u);
  EXPECT_EQ(Val(cellules[3].IdCamera), 13u);

  // Camera 13 and map 9 are both on the screen at this point. A function that cleared the old cell
  // before checking the new index would lose them, and the byte comparison would show it.
  const std::string avant(reinterpret_cast<const char*>(cellules), sizeof cellules);
  PlaceCameraCellule(cellules, 16, 1, 13);
  PlacePlanCellule(cellules, -1, 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cellules), sizeof cellules), avant);
}

TEST_F(MonitoringTest, StoringAScreenWritesLabelLayoutAndCellsOnly) {
  Bytes fichier = MonitoringOctets(1);
  PoseEcran(fichier, 0, "accueil", 4, 0);
  Ecrit("monitorings_v1.dat", fichier.str());
  ASSERT_TRUE(ChargeParametresMonitoring());
  TParamEcran& e = TableMonitorings.ParamMonitorings[0].Ecrans[0];
  // The page's working copy of the cells, edited: the camera of cell 0 moves to cell 2, a map
  // into cell 4 empties cell 15, cell 9 is emptied.
  TCelluleEcran cellules[kNbCellulesEcran];
  std::memcpy(cellules, e.Cellules, sizeof cellules);
  // Camera 77 exists only in the working copy, so once the cell is emptied nothing of it may reach
  // the record.
  cellules[9].IdCamera = 77;
  PlaceCameraCellule(cellules, 2, 1, 14);
  PlacePlanCellule(cellules, 4, 40);
  VideCellule(cellules, 9);
  VideCellule(cellules, 16);
  // The literal is split after \xE9 because the following "e" would otherwise be read as another
  // hex digit.
  StockeEcran(e,
              "Hall d'entr\xE9"
              "e principal nord",
              2, cellules);
  Bytes attendu = fichier;
  const std::size_t c = Ecran(0) + 35;
  attendu.Fill(Ecran(0), 31, '\0')
      .Text(Ecran(0),
            "Hall d'entr\xE9"
            "e princi");  // 20 characters
  attendu.I32(Ecran(0) + 31, 2);
  attendu.U32(c, 0).U32(c + 4, 0);  // cell 0: its unread bytes stay
  // Cells are 32 bytes apart: c + 64 is cell 2, c + 128 + 8 the map of cell 4, and c + 480 + 8 the
  // map of cell 15.
  attendu.U32(c + 64, 1).U32(c + 68, 14).U32(c + 128 + 8, 40).U32(c + 32 * 15 + 8, 0);
  EXPECT_EQ(Octets(TableMonitorings.ParamMonitorings[0]), attendu.str());
  ASSERT_TRUE(SauveParametresMonitorings());
  EXPECT_EQ(Lit("monitorings_v1.dat"), attendu.str());
}

TEST_F(MonitoringTest, TilesOfEachLayout) {
  // The position in the array is the layout code, so the order matters. Codes outside 0..12 give 0
  // tiles.
  const int tuiles[] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2};
  for (int code = 0; code < 13; ++code) EXPECT_EQ(NbTuilesDisposition(code), tuiles[code]);
  EXPECT_EQ(NbTuilesDisposition(-1), 0);
  EXPECT_EQ(NbTuilesDisposition(13), 0);
}

}  // namespace
}  // namespace records_test
