// The recorder record: default record, load-time repair and the saver's copies.
#include "suite/records/recorder.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

using EnregistreurTest = RecordsTest;

// With no file in the data folder, the loader builds one record and marks the configuration as
// changed, without a report. Saving then writes that record, which gives the test a file to check
// at fixed offsets.
TEST_F(EnregistreurTest, MissingFileGivesTheDefaultRecord) {
  ASSERT_TRUE(ChargeParametresEnregistreurs());
  EXPECT_EQ(TableEnregistreurs.NbEnregistreurs, 1);
  EXPECT_TRUE(ConfigModifiee);
  AttendAucunRapport();
  ASSERT_TRUE(SauveParametresEnregistreurs());
  const std::string f = Lit("enregistreurs_v1.dat");
  // The size is asserted before the reads below because they go to fixed offsets as far as 3350.
  ASSERT_EQ(f.size(), 7815u);
  EXPECT_EQ(GetI32(f, 4), 1);
  EXPECT_EQ(GetText(f, 8), "192.168.1.20");
  EXPECT_EQ(GetText(f, 48), "Enregistreur");
  EXPECT_EQ(GetI32(f, 79), 100);
  for (int v = 0; v < 100; ++v) EXPECT_EQ(GetI32(f, 83 + 4 * v), 0);
  EXPECT_EQ(GetText(f, 2483), "c:\\stockage");
  EXPECT_EQ(GetI32(f, 2739), 10);
  EXPECT_EQ(GetText(f, 2755), "192.168.1.20");
  // These pairs serve twice: read back one by one, so that a failure names its offset, and written
  // into the expected record further down.
  const std::pair<int, int> ports[] = {{2743, 80},   {2747, 6000}, {2751, 6001}, {2795, 6003},
                                       {2799, 70},   {2803, 7001}, {2807, 8000}, {2815, 9000},
                                       {2828, 9001}, {2833, 9002}, {3100, 9003}};
  for (const auto& [offset, port] : ports) EXPECT_EQ(GetI32(f, offset), port) << offset;
  EXPECT_EQ(GetI32(f, 2811), 90);
  EXPECT_EQ(GetI32(f, 2819), 30);
  EXPECT_EQ(GetI32(f, 3094), 500);
  EXPECT_EQ(GetU8(f, 3098), 0);
  EXPECT_EQ(GetU8(f, 3108), 1);
  EXPECT_EQ(GetU8(f, 3350), 1);
  // Nothing else is set.
  Bytes attendu(7815);
  attendu.U32(4, 1).Text(8, "192.168.1.20").Text(48, "Enregistreur").I32(79, 100);
  attendu.Text(2483, "c:\\stockage").I32(2739, 10).Text(2755, "192.168.1.20");
  for (const auto& [offset, port] : ports) attendu.I32(offset, port);
  attendu.I32(2811, 90).I32(2819, 30).I32(3094, 500).U8(3108, 1).U8(3350, 1);
  // Comparing the whole file proves that each byte not listed above is zero, which the separate
  // reads cannot show.
  EXPECT_EQ(f, attendu.str());
}

// Reserved and unread areas of the record hold patterns, so equality after load and save shows
// that they are carried along, not rebuilt.
TEST_F(EnregistreurTest, ValidRecordComesBackByteForByte) {
  Ecrit("enregistreurs_v1.dat", EnregistreurOctets().str());
  ASSERT_TRUE(ChargeParametresEnregistreurs());
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresEnregistreurs());
  EXPECT_EQ(Lit("enregistreurs_v1.dat"), EnregistreurOctets().str());
  // The saver refreshed the copies used by the camera list export.
  EXPECT_EQ(TableEnregistreurs.CheminFichierGeneral, "\\\\serveur\\partage\\cameras.csv");
  // These three come from offsets 8, 48 and 2747 of the record, and the path above from 3109.
  EXPECT_EQ(TableEnregistreurs.AdresseEnregistreurGeneral, "10.0.0.1");
  EXPECT_EQ(TableEnregistreurs.LibelleEnregistreurGeneral, "ENR NORD");
  EXPECT_EQ(TableEnregistreurs.PortVideoEnregistreurGeneral, 6100);
  AttendAucunRapport();
}

TEST_F(EnregistreurTest, SecondRecordOfTheFileIsIgnored) {
  Bytes second = EnregistreurOctets();
  second.U32(4, 2).Text(48, "AUTRE");
  // The file is 15,630 bytes long; the loader takes the first 7,815 and returns true without a
  // report about the rest.
  Ecrit("enregistreurs_v1.dat", EnregistreurOctets().str() + second.str());
  EXPECT_TRUE(ChargeParametresEnregistreurs());
  EXPECT_EQ(TableEnregistreurs.NbEnregistreurs, 1);
  EXPECT_EQ(GetText(Octets(TableEnregistreurs.ParamEnregistreurs[0]), 48), "ENR NORD");
  AttendAucunRapport();
}

// Each case puts one wrong value into a valid record. Such a value may go to the nearest bound or
// to the default: at 2819, 120 becomes 90 and -3 becomes 7, while 0 becomes 30.
TEST_F(EnregistreurTest, RepairBringsValuesIntoRange) {
  struct Cas {
    int offset;
    std::int32_t stocke, attendu;
  };
  const Cas cas[] = {
      {2819, -3, 7},          {2819, 0, 30},   {2819, 120, 90},      {3094, 50, 500},
      {3094, 200000, 100000}, {2743, 0, 80},   {2743, 70000, 65535}, {2739, 5, 10},
      {2739, 95, 90},         {79, 0, 100},    {79, 101, 100},       {2811, 12, 90},
      {2747, -1, 6000},       {3100, 0, 9003}, {2828, 0, 9001},      {2833, 0, 9002},
  };
  for (const Cas& c : cas) {
    // Cleared for each case, so that a flag left set by the case before cannot make the check
    // below pass.
    ConfigModifiee = false;
    Ecrit("enregistreurs_v1.dat", EnregistreurOctets().I32(c.offset, c.stocke).str());
    ASSERT_TRUE(ChargeParametresEnregistreurs());
    const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
    EXPECT_EQ(GetI32(r, c.offset), c.attendu) << c.offset << " " << c.stocke;
    EXPECT_TRUE(ConfigModifiee) << c.offset << " " << c.stocke;
    // Nothing else moved.
    EXPECT_EQ(r, EnregistreurOctets().I32(c.offset, c.attendu).str());
  }
}

// The id is the place plus one: the stored 5 becomes 1 at place 0. The flag stays false and the
// old id finds nothing.
TEST_F(EnregistreurTest, IdFollowsThePlaceWithoutCountingAsAChange) {
  Ecrit("enregistreurs_v1.dat", EnregistreurOctets().U32(4, 5).str());
  ASSERT_TRUE(ChargeParametresEnregistreurs());
  EXPECT_EQ(Val(TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur), 1u);
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_EQ(IndexEnregistreur(1), 0);
  EXPECT_EQ(IndexEnregistreur(5), -1);
}

TEST_F(EnregistreurTest, EmptyTextsGetTheirDefaults) {
  Bytes b = EnregistreurOctets();
  b.Fill(8, 40, '\0').Fill(48, 31, '\0').Fill(2483, 256, '\0').Fill(2755, 40, '\0');
  b.U8(3350, 0).U8(3108, 0).U8(3098, 1);
  Ecrit("enregistreurs_v1.dat", b.str());
  Dossiers.AdresseIpPoste.clear();  // a machine whose name does not resolve
  ASSERT_TRUE(ChargeParametresEnregistreurs());
  EXPECT_TRUE(ConfigModifiee);
  const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
  // The expected record starts as a copy of the emptied one, so the two addresses, at 8 and 2755,
  // must stay empty when the machine has no address to offer, and the 1 at 3098 must be kept.
  Bytes attendu = b;
  attendu.Text(48, "Enregistreur").U8(3350, 1).U8(3108, 1).Text(2483, "c:\\stockage");
  EXPECT_EQ(r, attendu.str());
}

}  // namespace
}  // namespace records_test
