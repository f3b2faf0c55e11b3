// The input/output device record: new devices, the load-time repair, the table's load and
// save, and the page's storing of one input.
#include "suite/records/device.h"

#include "suite/records/camera.h"

#include <cstring>

#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;

// Checks device records mostly byte for byte against images built by hand, since a record has the
// same layout in memory as in its file. PeripheriqueOctets makes a filled record, including
// patterns in areas that must survive a load and save unchanged. Load tests write the file with
// Ecrit, call the loader, look at the table and, where saving matters, read the file back with
// Lit. ConfigModifiee shows whether loading had to repair a value, and the reports show which
// errors were announced. The fixture empties the table and its count before each test.
class PeripheriqueTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TablePeripheriques.NbPeripheriques = 0;
  }
};

// The last area written below starts at 22860 and is 4943 bytes long, which ends exactly at this
// size.
constexpr std::size_t kTaillePeripherique = 27803;

// A device as the file holds it, every value in range, patterns in the areas no program reads.
Bytes PeripheriqueOctets(std::uint32_t id, const std::string& libelle) {
  Bytes b(kTaillePeripherique);
  // The label field runs from 8 to 38, so the model number at 39 is not aligned; the record is
  // packed.
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle).I32(39, 2).Text(43, "10.1.1.9");
  // The 136 inputs take 24 bytes each from offset 83: a 4-byte normal state, then 20 unread bytes.
  // Even indexes get state 0 and odd ones 1. The block ends at 83 + 24 * 136 = 3347, where the
  // audio names begin.
  for (int n = 0; n < 136; ++n) b.I32(83 + 24 * n, n % 2).Fill(87 + 24 * n, 20, '\x11');
  // Audio names have 31 bytes per input and texts 81, terminator included. The audio block ends at
  // 3347 + 31 * 136 = 7563, and index 135 fills the last text place.
  b.Text(3347 + 31 * 2, "sirene.wav").Text(7563 + 81 * 135, "Porte arri\xE8re ouverte");
  // After the unread area come the input count, output count, camera id and HTTP port, in that
  // order.
  b.Fill(18579, 4216, '\x22').I32(22795, 24).I32(22799, 20).U32(22803, 7).I32(22807, 8080);
  // The remote flag takes a single byte, then the LAN address has 40 bytes before the two
  // temperature thresholds.
  b.U8(22811, 1).Text(22812, "192.168.0.50").I32(22852, -5).I32(22856, 60);
  b.Fill(22860, 4943, '\x33');
  return b;
}

TEST_F(PeripheriqueTest, NewDeviceHasItsDefaults) {
  // On an empty table the first device gets id 1, which is also the return value.
  EXPECT_EQ(InitNouveauPeripherique(0), 1);
  Bytes attendu(kTaillePeripherique);
  attendu.U32(4, 1).Text(8, "PERIPH 1").I32(22795, 8).I32(22799, 8).I32(22807, 80);
  // The normal state is 1 for all 136 inputs, although the new device announces just 8 of them.
  for (int n = 0; n < 136; ++n) attendu.I32(83 + 24 * n, 1);
  EXPECT_EQ(Octets(TablePeripheriques.ParamPeripheriques[0]), attendu.str());

  // The first free number, labels compared like every label of the store (ASCII case
  // folded); the id follows the largest one.
  const std::pair<std::uint32_t, const char*> existants[] = {
      {4, "PERIPH 1"}, {9, "periph 2"}, {2, "PERIPH 3"}};
  TablePeripheriques.NbPeripheriques = 0;
  for (const auto& [id, libelle] : existants) {
    TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques].IdPeripherique = id;
    plat::text::CopyField(
        TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques].Libelle, libelle);
    ++TablePeripheriques.NbPeripheriques;
  }
  std::memset(TablePeripheriques.ParamPeripheriques[3].Inutilise2, 0x7F,
              10);  // a used place is cleared
  // The largest id is 9, so the new one is 10; the gaps in the ids are not filled. Numbers 1, 2
  // and 3 are taken among the labels, the second through "periph 2", which leaves "PERIPH 4".
  EXPECT_EQ(InitNouveauPeripherique(3), 10);
  EXPECT_EQ(GetText(Octets(TablePeripheriques.ParamPeripheriques[3]), 8), "PERIPH 4");
  EXPECT_EQ(Val(TablePeripheriques.ParamPeripheriques[3].Inutilise2[0]), 0);
  // Index 100 lies outside the table, and 0 reports that no device was made.
  EXPECT_EQ(InitNouveauPeripherique(100), 0);
  // Preparing a new record does not by itself mark the configuration as changed.
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(PeripheriqueTest, TableLoadsSortedByLabelAndSavesUnchanged) {
  const std::string z = PeripheriqueOctets(1, "zone B").str();
  const std::string a = PeripheriqueOctets(2, "Accueil").str();
  const std::string b = PeripheriqueOctets(3, "barri\xE8re").str();
  // The ids follow the file order 1, 2, 3, while the labels sort as Accueil, barrière, zone B, so
  // position and id differ after the load.
  Ecrit("peripheriques_v2.dat", z + a + b);
  ASSERT_TRUE(ChargeParametresPeripheriques());
  // Records with values in range need no repair, so loading must leave the flag off; sorting does
  // not count as a change.
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_EQ(TablePeripheriques.NbPeripheriques, 3);
  // The lookup goes from id to position after the sort: device 2 moved to place 0. An unknown id
  // gives -1.
  EXPECT_EQ(IndexPeripherique(2), 0);
  EXPECT_EQ(IndexPeripherique(3), 1);
  EXPECT_EQ(IndexPeripherique(1), 2);
  EXPECT_EQ(IndexPeripherique(4), -1);
  EXPECT_EQ(MaxIdPeripheriques(), 3);
  // The fields at their file offsets.
  const TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[0];
  EXPECT_EQ(Val(p.Modele), 2);
  EXPECT_STREQ(p.AdresseIp, "10.1.1.9");
  EXPECT_EQ(Val(p.Entrees[1].EtatNormal), 1);
  EXPECT_STREQ(p.MsgAudioEntrees[2], "sirene.wav");
  EXPECT_STREQ(p.MsgTexteEntrees[135], "Porte arri\xE8re ouverte");
  EXPECT_EQ(Val(p.NbEntrees), 24);
  EXPECT_EQ(Val(p.NbSorties), 20);
  EXPECT_EQ(Val(p.IdCamera), 7u);
  EXPECT_EQ(Val(p.PortHttp), 8080);
  EXPECT_EQ(p.Distant, 1);
  EXPECT_STREQ(p.AdresseIpLan, "192.168.0.50");
  EXPECT_EQ(Val(p.SeuilTemp1), -5);
  EXPECT_EQ(Val(p.SeuilTemp2), 60);

  ASSERT_TRUE(SauveParametresPeripheriques());
  // Saving follows the sorted table and not the old file order. The comparison covers the unread
  // patterns too, so the load must keep them.
  EXPECT_EQ(Lit("peripheriques_v2.dat"), a + b + z);
  AttendAucunRapport();
}

TEST_F(PeripheriqueTest, RepairGivesPortZeroItsDefaultOnly) {
  const std::pair<std::int32_t, std::int32_t> cas[] = {{0, 80}, {8080, 8080}, {80, 80}};
  for (const auto& [stocke, attendu] : cas) {
    // The first case sets the flag, so it is cleared before each load to judge the cases
    // separately.
    ConfigModifiee = false;
    Ecrit("peripheriques_v2.dat", PeripheriqueOctets(1, "P").I32(22807, stocke).str());
    ASSERT_TRUE(ChargeParametresPeripheriques());
    // Comparing the whole record shows that the repair touches the four port bytes and nothing
    // else.
    EXPECT_EQ(Octets(TablePeripheriques.ParamPeripheriques[0]),
              PeripheriqueOctets(1, "P").I32(22807, attendu).str());
    EXPECT_EQ(ConfigModifiee, stocke == 0) << stocke;
  }
  // Indexes outside the table are refused with false.
  EXPECT_FALSE(ControlePeripherique(-1));
  EXPECT_FALSE(ControlePeripherique(100));
}

TEST_F(PeripheriqueTest, HalfRecordIsAReadErrorUnderTheLoadersName) {
  const std::string premier = PeripheriqueOctets(5, "P").str();
  // The second record stops after 13901 bytes, half of 27803 rounded down.
  Ecrit("peripheriques_v2.dat", premier + premier.substr(0, kTaillePeripherique / 2));
  EXPECT_FALSE(ChargeParametresPeripheriques());
  // The complete record before the break stays loaded and counted even though the load as a whole
  // fails.
  ASSERT_EQ(TablePeripheriques.NbPeripheriques, 1);
  EXPECT_EQ(Octets(TablePeripheriques.ParamPeripheriques[0]), premier);
  // The bytes already read of the broken record are cleared, so no half-filled device is left
  // behind the count.
  EXPECT_EQ(Octets(TablePeripheriques.ParamPeripheriques[1]),
            std::string(kTaillePeripherique, '\0'));
  AttendRapports({{"erreur : ChargeParametresPeripheriques", "Initialisation"},
                  {"erreur : read", "ChargeParametresPeripheriques"}});
}

TEST_F(PeripheriqueTest, MissingOrEmptyFileGivesAnEmptyTable) {
  TablePeripheriques.NbPeripheriques = 3;
  // Old content is planted so that the test can tell an emptied table from one the loader left
  // alone.
  TablePeripheriques.ParamPeripheriques[0].IdPeripherique = 9;
  // A missing file counts as an empty table and not as an error.
  EXPECT_TRUE(ChargeParametresPeripheriques());
  EXPECT_EQ(TablePeripheriques.NbPeripheriques, 0);
  EXPECT_EQ(Val(TablePeripheriques.ParamPeripheriques[0].IdPeripherique), 0u);
  Ecrit("peripheriques_v2.dat", "");
  EXPECT_TRUE(ChargeParametresPeripheriques());
  EXPECT_EQ(TablePeripheriques.NbPeripheriques, 0);
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresPeripheriques());
  EXPECT_EQ(Lit("peripheriques_v2.dat"), "");
  AttendAucunRapport();
}

TEST_F(PeripheriqueTest, StoringAnInputCutsItsTexts) {
  TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[0];
  InitNouveauPeripherique(0);
  // Input numbers start at 1, so input 4 is stored at index 3. It goes in before input 3: an
  // overlong name for input 3 would run into "quatre.wav".
  StockeEntreePeripherique(p, 4, 1, "quatre.wav", "");
  const std::string audio(40, 'a');
  const std::string texte(90, 't');
  // The 40 and 90 characters are cut to 30 and 80, which leaves room for the terminator in the 31-
  // and 81-byte fields.
  StockeEntreePeripherique(p, 3, 0, audio, texte);
  Bytes attendu(kTaillePeripherique);
  attendu.U32(4, 1).Text(8, "PERIPH 1").I32(22795, 8).I32(22799, 8).I32(22807, 80);
  for (int n = 0; n < 136; ++n) attendu.I32(83 + 24 * n, n == 2 ? 0 : 1);
  attendu.Text(3347 + 31 * 2, audio.substr(0, 30)).Text(3347 + 31 * 3, "quatre.wav");
  attendu.Text(7563 + 81 * 2, texte.substr(0, 80));
  EXPECT_EQ(Octets(p), attendu.str());
  // The valid numbers are 1 to 136; 0 and 137 must leave the record as it was.
  StockeEntreePeripherique(p, 0, 0, "x", "x");
  StockeEntreePeripherique(p, 137, 0, "x", "x");
  EXPECT_EQ(Octets(p), attendu.str());
}

// After the device page stored a device, the cameras recording on its alarms take its
// address and the normal state of their input.
TEST_F(PeripheriqueTest, StoredDeviceIsCopiedIntoItsAlarmCameras) {
  std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
  TableCameras.NbCameras = 4;
  // Cameras 1, 2 and 4 take their alarm from device 5, camera 3 from device 6.
  const std::uint32_t periph[] = {5, 5, 6, 5};
  const std::uint8_t entrees[] = {3, 4, 3, 200};
  for (int i = 0; i < 4; ++i) {
    TableCameras.ParamCameras[i].IdCamera = static_cast<std::uint32_t>(i + 1);
    TableCameras.ParamCameras[i].PeriphAlarme = periph[i];
    TableCameras.ParamCameras[i].EntreeAlarme = entrees[i];
    // The flag starts at 1, so camera 1 turning to 0 proves that the state was copied.
    TableCameras.ParamCameras[i].AlarmeSiFermee = 1;
    plat::text::CopyField(TableCameras.ParamCameras[i].AdresseAlarme, "ancienne");
  }
  TableCameras.ParamCameras[4] = TableCameras.ParamCameras[0];  // beyond the count
  InitNouveauPeripherique(0);
  TablePeripheriques.NbPeripheriques = 1;
  TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[0];
  p.IdPeripherique = 5;
  plat::text::CopyField(p.AdresseIp, "10.20.30.40");
  p.Entrees[2].EtatNormal = 0;  // input 3
  // A state of 7 must arrive in the camera as 1: the flag holds zero or one, not the raw number.
  p.Entrees[3].EtatNormal = 7;  // input 4
  // These copies are compared after the call: the camera of another device and the one beyond the
  // count must not change by a single byte.
  const std::string autre = Octets(TableCameras.ParamCameras[2]),
                    hors = Octets(TableCameras.ParamCameras[4]);
  ReporteEntreesCameras(0);
  EXPECT_EQ(TableCameras.ParamCameras[0].AlarmeSiFermee, 0);
  EXPECT_EQ(TableCameras.ParamCameras[1].AlarmeSiFermee, 1);
  EXPECT_EQ(TableCameras.ParamCameras[3].AlarmeSiFermee, 1);  // no input 200: the flag stays
  // Camera 4 gets the address although its input 200 does not exist; the address depends on the
  // device alone.
  for (int i : {0, 1, 3})
    EXPECT_STREQ(TableCameras.ParamCameras[i].AdresseAlarme, "10.20.30.40") << i;
  EXPECT_EQ(Octets(TableCameras.ParamCameras[2]), autre);
  EXPECT_EQ(Octets(TableCameras.ParamCameras[4]), hors);
  // The camera record's bytes at their offsets.
  const std::string c = Octets(TableCameras.ParamCameras[0]);
  EXPECT_EQ(GetText(c, 10529), "10.20.30.40");
  EXPECT_EQ(static_cast<int>(c[10571]), 0);
  ReporteEntreesCameras(1);  // outside the table: nothing
  EXPECT_EQ(Octets(TableCameras.ParamCameras[0]), c);
}

}  // namespace
}  // namespace records_test
