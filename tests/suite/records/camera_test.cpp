// The camera record: load-time repair and the new-camera defaults.
#include <cstring>

#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/recorder.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

using CameraTest = RecordsTest;

// Loads one camera record and returns its bytes after the repair.
std::string Repare(const Bytes& b) {
  testing_support::WriteAll(Dossiers.RepDonnees + "/cameras_v1.dat", b.str());
  // A repair does not make the load fail; only ConfigModifiee tells that a value was changed.
  EXPECT_TRUE(ChargeParametresCameras());
  EXPECT_EQ(TableCameras.NbCameras, 1);
  return Octets(TableCameras.ParamCameras[0]);
}

TEST_F(CameraTest, ValidRecordIsLeftAlone) {
  EXPECT_EQ(Repare(CameraOctets(1, "CAM 1")), CameraOctets(1, "CAM 1").str());
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(CameraTest, RepairBringsValuesIntoRange) {
  // offset is the place of a 32-bit number in the record, stocke its value in the file and attendu
  // its value after the load.
  struct Cas {
    int offset;
    std::int32_t stocke, attendu;
  };
  // Too small a value does not always give the lower limit. At 152, 0 becomes 1 and 120 becomes
  // 90, the two ends of the range; at 134, 0 becomes 80 while 70000 is cut to 65535.
  const Cas cas[] = {
      {134, 0, 80},   {134, 70000, 65535}, {138, -2, 554}, {11279, 0, 10000}, {152, 0, 1},
      {152, 120, 90}, {9538, 0, 1},        {10204, 0, 1},  {10204, 101, 100}, {516, 0, 1},
      {520, -4, 1},   {524, 0, 1},         {10305, 0, 1},  {10425, 0, 1},     {629, 0, 1},
      {629, 50, 20},  {633, 0, 1},         {633, 61, 60},  {144, 0, 1},       {148, 0, 1},
      {11269, 0, 20}, {11269, -5, 20},
  };
  for (const Cas& c : cas) {
    ConfigModifiee = false;
    const std::string r = Repare(CameraOctets(1, "C").I32(c.offset, c.stocke));
    // Compares whole records, so a repair that also touched a neighbouring field would fail.
    EXPECT_EQ(r, CameraOctets(1, "C").I32(c.offset, c.attendu).str())
        << c.offset << " " << c.stocke;
    EXPECT_TRUE(ConfigModifiee) << c.offset;
  }
  // A double-stream rate above the page's range is kept.
  ConfigModifiee = false;
  // This field is corrected at the low end only: 0 and -5 gave 20 in the table above, while 30
  // stays.
  EXPECT_EQ(GetI32(Repare(CameraOctets(1, "C").I32(11269, 30)), 11269), 30);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(CameraTest, SeveralRepairsAtOnce) {
  // Three fields out of range in one record: the load must go on after its first repair.
  const std::string r = Repare(CameraOctets(1, "C").I32(134, 0).I32(152, 120).I32(629, 50));
  EXPECT_EQ(GetI32(r, 134), 80);
  EXPECT_EQ(GetI32(r, 152), 90);
  EXPECT_EQ(GetI32(r, 629), 20);
  EXPECT_TRUE(ConfigModifiee);
}

TEST_F(CameraTest, ExternalAlarmInputAndAddress) {
  // Input 0 becomes 1; an address without a device is emptied.
  std::string r = Repare(CameraOctets(1, "C").U8(10570, 0).Text(10529, "10.1.1.1"));
  EXPECT_EQ(GetU8(r, 10570), 1);
  EXPECT_EQ(GetText(r, 10529), "");
  EXPECT_TRUE(ConfigModifiee);
  // With a device the address stays.
  ConfigModifiee = false;
  r = Repare(CameraOctets(1, "C").U32(10525, 4).Text(10529, "10.1.1.1").U8(10570, 3));
  EXPECT_EQ(GetText(r, 10529), "10.1.1.1");
  EXPECT_EQ(GetU8(r, 10570), 3);
  EXPECT_FALSE(ConfigModifiee);
}

// Builds a camera with two detection regions; parRegion, at 10203, is the switch that decides
// whether the load keeps them.
Bytes AvecRegions(std::uint8_t parRegion) {
  Bytes b = CameraOctets(1, "C");
  b.U8(10203, parRegion).U8(10199, 1).U8(10200, 1);
  // Point counts of the two regions, 3 and 2. The points start at 9558 as pairs of 4-byte numbers,
  // with 160 bytes or 20 points for each region, so the second region starts at 9558 + 160 = 9718.
  b.I32(9542, 3).I32(9542 + 4, 2);
  for (int p = 0; p < 3; ++p) b.I32(9558 + 8 * p, 10 + p).I32(9558 + 8 * p + 4, 20 + p);
  for (int p = 0; p < 2; ++p) b.I32(9558 + 160 + 8 * p, 50 + p).I32(9558 + 160 + 8 * p + 4, 60);
  return b;
}

TEST_F(CameraTest, RegionsAreClearedWhenDetectionByRegionIsOff) {
  const std::string r = Repare(AvecRegions(0));
  EXPECT_TRUE(ConfigModifiee);
  Bytes attendu = AvecRegions(0);
  // Clearing covers both flags, both counts and the full 320 bytes of points, not just the five
  // points in use.
  attendu.U8(10199, 0).U8(10200, 0).I32(9542, 0).I32(9546, 0).Fill(9558, 320, '\0');
  EXPECT_EQ(r, attendu.str());

  ConfigModifiee = false;
  // The same regions with the switch on must come through byte for byte.
  EXPECT_EQ(Repare(AvecRegions(1)), AvecRegions(1).str());
  EXPECT_FALSE(ConfigModifiee);
}

using NouvelleCameraTest = RecordsTest;

// Gives the first recorder the settings that a new camera draws on: the storage root for its
// folder, the channels to be placed on and the default number of storage days.
void PrepareEnregistreur(const char* racine, int nbVoies) {
  ASSERT_TRUE(ChargeParametresEnregistreurs());  // default record
  TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
  plat::text::CopyField(e.RepStockage, racine);
  e.NbVoies = nbVoies;
  // Turns up in the new camera at offset 152, where DefaultsOfANewCamera expects 12.
  e.JoursStockDefaut = 12;
}

// Appends a camera whose id is its position plus 1. The count serves as the index of the new
// place, so it is raised last.
void AjouteCamera(const char* libelle) {
  TableCameras.ParamCameras[TableCameras.NbCameras].IdCamera = TableCameras.NbCameras + 1;
  plat::text::CopyField(TableCameras.ParamCameras[TableCameras.NbCameras].Libelle, libelle);
  ++TableCameras.NbCameras;
}

TEST_F(NouvelleCameraTest, DefaultsOfANewCamera) {
  PrepareEnregistreur("c:\\stockage", 100);
  // Channel 0 belongs to camera 7, which leaves channel 1 as the first free one.
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 7;
  // Fills the place with 0xEE so that a byte which InitNouvelleCamera leaves unset shows against
  // the expected record.
  std::memset(&TableCameras.ParamCameras[0], 0xEE, sizeof TableCameras.ParamCameras[0]);
  EXPECT_EQ(InitNouvelleCamera(0), 1);
  const std::string r = Octets(TableCameras.ParamCameras[0]);
  // The whole record is expected to be zero except for the defaults written below.
  Bytes attendu(15928);
  attendu.I32(4, 1).Text(8, "CAM 1").U8(39, 1).Text(92, "root").Text(113, "kvmz");
  attendu.I32(134, 80).I32(138, 554).I32(11279, 10000).I32(11363, 22136).I32(152, 12);
  attendu.I32(9538, 50).I32(10204, 25).I32(516, 1).I32(520, 1).I32(524, 1).I32(10305, 1);
  attendu.I32(629, 1).I32(633, 1).I32(144, 1).I32(148, 10).U8(10570, 1).U8(10571, 1);
  // The folder is the storage root, a backslash and the label in lower case, so CAM 1 gives cam 1.
  attendu.U8(10928, 1).Text(156, "c:\\stockage\\cam 1");
  EXPECT_EQ(r, attendu.str());
  // Placed on the first free channel.
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[1]), 1u);
}

TEST_F(NouvelleCameraTest, LabelTakesTheFirstFreeNumberIgnoringCase) {
  PrepareEnregistreur("c:\\stockage", 100);
  AjouteCamera("CAM 1");
  AjouteCamera("cam 3");
  // The id is the highest one plus 1, here 3, while the label fills the gap at 2, so the two
  // numbers may differ.
  EXPECT_EQ(InitNouvelleCamera(TableCameras.NbCameras), 3);
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[2]), 8), "CAM 2");
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[2]), 156), "c:\\stockage\\cam 2");

  // Only the count goes back to 0; AjouteCamera then writes over the old places. With 1 and 2 both
  // taken, the next label is 3.
  TableCameras.NbCameras = 0;
  AjouteCamera("CAM 1");
  AjouteCamera("Cam 2");
  InitNouvelleCamera(TableCameras.NbCameras);
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[2]), 8), "CAM 3");
}

TEST_F(NouvelleCameraTest, StorageRootEndingWithABackslash) {
  PrepareEnregistreur("d:\\enr\\", 100);
  AjouteCamera("CAM 1");
  InitNouvelleCamera(TableCameras.NbCameras);
  // The root already ends with a backslash, so no second one is put before cam 2.
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[1]), 156), "d:\\enr\\cam 2");
}

TEST_F(NouvelleCameraTest, NoFreeChannelStillGivesAFolder) {
  PrepareEnregistreur("c:\\stockage", 2);
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 5;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[1] = 6;
  // Copies 400 bytes, far more than the two channels in use, so that a write to a channel past
  // NbVoies would show as well.
  const std::string voies(
      reinterpret_cast<const char*>(TableEnregistreurs.ParamEnregistreurs[0].Voies), 400);
  const std::int32_t id = InitNouvelleCamera(0);
  EXPECT_EQ(std::string(
                reinterpret_cast<const char*>(TableEnregistreurs.ParamEnregistreurs[0].Voies), 400),
            voies);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[0]), 156), "c:\\stockage\\cam 1");
}

TEST_F(NouvelleCameraTest, WithoutRecorderTheFolderStaysEmpty) {
  // With no recorder there is neither a storage root to build the folder from nor a channel to
  // place the camera on.
  TableEnregistreurs.NbEnregistreurs = 0;
  InitNouvelleCamera(0);
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[0]), 156), "");
  // The first record stays in memory although the count is 0, and its first channel must not have
  // been given away.
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].Voies[0]), 0u);
}

TEST_F(NouvelleCameraTest, DefaultPasswordComesFromTheSettings) {
  PrepareEnregistreur("c:\\stockage", 100);
  // Has 22 characters, while the field at 113 ends at 133, just before the number at 134: 20
  // characters are kept and a closing zero follows.
  Dossiers.MotDePasseCameraDefaut = "0123456789abcdefghijKL";
  InitNouvelleCamera(0);
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[0]), 113), "0123456789abcdefghij");
}

}  // namespace
}  // namespace records_test
