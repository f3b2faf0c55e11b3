// The scheduled-output rule: load, sort and save, new rules and the output list rules.
#include "settings/common/records/telecommande.h"

#include <cstring>

#include "tests/settings/common/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetText;

class TelecommandeTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Tests compare whole records byte for byte, so stale bytes would matter even with the count
    // at 0.
    std::memset(ParamTelecommandes, 0, sizeof ParamTelecommandes);
    NbTelecommandes = 0;
  }
};

// The output list starts at 705 and holds 132 entries of 41 bytes, which ends it at 6117; the last
// 5000 bytes bring the record to 11117.
constexpr std::size_t kTaille = 11117;

// Builds a record as it lies in the file. The filler bytes mark areas the test sets no field in,
// so a load and save that dropped or cleared them would show.
Bytes TelecommandeOctets(std::uint32_t id, const std::string& libelle) {
  Bytes b(kTaille);
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle);
  // The planning starts at 29 with 96 quarter hours per day: 08:00 is slot 32, and the last slot
  // of day 6 is byte 700, just before the output count.
  b.U8(29 + 32, 1).U8(29 + 96 * 6 + 95, 1);  // Monday 08:00, Sunday 23:45
  b.I32(701, 2);
  // Output 1: device 7 output 3, pulse of 5 s; output 2: device 8 output 1, stable.
  b.Fill(705, 8, '\x11').U32(705 + 8, 7).I32(705 + 12, 3).U8(705 + 16, 0).I32(705 + 17, 5);
  b.Fill(705 + 21, 20, '\x12');
  // The second entry starts at 705 + 41 = 746.
  b.U32(746 + 8, 8).I32(746 + 12, 1).U8(746 + 16, 1);
  // The filler depends on the id, so tails exchanged during the sort would be noticed.
  b.Fill(6117, 5000, static_cast<char>(0x40 + id));
  return b;
}

TEST_F(TelecommandeTest, RulesLoadSortedByLabelAndSaveUnchanged) {
  const std::string s = TelecommandeOctets(1, "soir").str();
  const std::string m = TelecommandeOctets(2, "Matin").str();
  Ecrit("telecommandes_v1.dat", s + m);
  ASSERT_TRUE(ChargeParametresTelecommandes());
  ASSERT_EQ(NbTelecommandes, 2);
  EXPECT_EQ(IndexTelecommande(2), 0);
  EXPECT_EQ(IndexTelecommande(1), 1);
  EXPECT_EQ(MaxIdTelecommandes(), 2);
  const TParamTelecommande& t = ParamTelecommandes[0];
  EXPECT_EQ(t.Planning[0][32], 1);
  EXPECT_EQ(t.Planning[6][95], 1);
  EXPECT_EQ(t.Planning[0][33], 0);
  EXPECT_EQ(Val(t.NbSorties), 2);
  EXPECT_EQ(Val(t.Sorties[0].IdPeripherique), 7u);
  EXPECT_EQ(Val(t.Sorties[0].NumeroSortie), 3);
  EXPECT_EQ(t.Sorties[0].Stable, 0);
  EXPECT_EQ(Val(t.Sorties[0].DureeImpulsion), 5);
  EXPECT_EQ(t.Sorties[1].Stable, 1);
  // Sorting during the load does not count as a change to the configuration.
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresTelecommandes());
  EXPECT_EQ(Lit("telecommandes_v1.dat"), m + s);
  AttendAucunRapport();
}

TEST_F(TelecommandeTest, NewRuleSetsItsIdAndLabelOnly) {
  EXPECT_EQ(InitNouvelleTelecommande(0), 1);
  NbTelecommandes = 1;
  EXPECT_EQ(InitNouvelleTelecommande(1), 2);
  NbTelecommandes = 2;
  // Number 1 is now unused while record 1 holds number 2, so the new label takes 1, the lowest
  // free number. The id is chosen separately as the highest id plus one: 8 gives 9.
  plat::text::CopyField(ParamTelecommandes[0].Libelle, "SORTIES PROG. 3");
  ParamTelecommandes[1].IdTelecommande = 8;
  EXPECT_EQ(InitNouvelleTelecommande(2), 9);
  Bytes attendu(kTaille);
  attendu.U32(4, 9).Text(8, "SORTIES PROG. 1");
  EXPECT_EQ(Octets(ParamTelecommandes[2]), attendu.str());
  EXPECT_EQ(GetText(Octets(ParamTelecommandes[1]), 8), "SORTIES PROG. 2");
  EXPECT_EQ(InitNouvelleTelecommande(100), 0);
}

TEST_F(TelecommandeTest, OutputListRefusesDuplicatesAndTheHundredThirtyThird) {
  TParamTelecommande& t = ParamTelecommandes[0];
  EXPECT_EQ(AjouteSortieTelecommande(t, 7, 3, true, 30), TAjoutSortie::Ajoutee);
  // Device and output number alone make a duplicate; a different mode or duration does not matter.
  EXPECT_EQ(AjouteSortieTelecommande(t, 7, 3, false, 5), TAjoutSortie::Doublon);
  EXPECT_EQ(AjouteSortieTelecommande(t, 7, 4, false, 5), TAjoutSortie::Ajoutee);
  EXPECT_EQ(AjouteSortieTelecommande(t, 8, 3, false, 1), TAjoutSortie::Ajoutee);
  EXPECT_EQ(AjouteSortieTelecommande(t, 9, 3, false, 900), TAjoutSortie::Ajoutee);
  EXPECT_EQ(Val(t.NbSorties), 4);
  // Pulse durations are brought into range: 1 is stored as 2 and 900 as 250, while 5 stays.
  Bytes attendu(41 * 4);
  attendu.U32(8, 7).I32(12, 3).U8(16, 1).I32(17, 0);  // stable: no duration
  attendu.U32(41 + 8, 7).I32(41 + 12, 4).I32(41 + 17, 5);
  attendu.U32(82 + 8, 8).I32(82 + 12, 3).I32(82 + 17, 2);
  attendu.U32(123 + 8, 9).I32(123 + 12, 3).I32(123 + 17, 250);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Sorties), 41 * 4), attendu.str());

  // Adds 127 outputs to the 4 present, leaving one free place of 132.
  for (int n = 4; n < 131; ++n) {
    ASSERT_EQ(AjouteSortieTelecommande(t, 20, n, true, 0), TAjoutSortie::Ajoutee);
  }
  EXPECT_EQ(Val(t.NbSorties), 131);
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 1, true, 0), TAjoutSortie::Ajoutee);
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 2, true, 0), TAjoutSortie::ListePleine);
  EXPECT_EQ(Val(t.NbSorties), 132);
  EXPECT_EQ(GetText(Octets(t), 6117), "");  // nothing written past the list
  t.NbSorties = 5000;                       // an out-of-range stored count
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 2, true, 0), TAjoutSortie::ListePleine);
  // A negative count is treated as an empty list, so the addition brings it to 1.
  t.NbSorties = -2;
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 2, true, 0), TAjoutSortie::Ajoutee);
  EXPECT_EQ(Val(t.NbSorties), 1);
}

}  // namespace
}  // namespace records_test
