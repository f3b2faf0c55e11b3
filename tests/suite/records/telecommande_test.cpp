// The scheduled-output rule: load, sort and save, new rules and the output list rules.
#include "suite/records/telecommande.h"

#include <cstring>

#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetText;

// Starts each test with the rule table zeroed and its count at 0. Tests write straight into places
// without counting them, and compare whole records byte for byte, so leftovers in the array could
// change the results.
class TelecommandeTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TableTelecommandes.ParamTelecommandes, 0,
                sizeof TableTelecommandes.ParamTelecommandes);
    TableTelecommandes.NbTelecommandes = 0;
  }
};

// The size follows from the layout: a grid of 7 times 96 bytes from 29 to 700, the count at 701,
// 132 outputs of 41 bytes from 705 to 6116, then 5,000 bytes.
constexpr std::size_t kTailleTelecommande = 11117;

// Builds a rule as a file holds it, with patterns in bytes that are no field. The tail pattern
// depends on the id (0x41 for rule 1, 0x42 for rule 2), so a tail that ends up with the wrong rule
// shows.
Bytes TelecommandeOctets(std::uint32_t id, const std::string& libelle) {
  Bytes b(kTailleTelecommande);
  b.Fill(0, 4, '\x5A').U32(4, id).Text(8, libelle);
  // The offset is 29 + 96 * day + quarter of an hour: 32 quarters make eight hours, and 29 + 671 =
  // 700 is the last byte of the grid.
  b.U8(29 + 32, 1).U8(29 + 96 * 6 + 95, 1);  // Monday 08:00, Sunday 23:45
  b.I32(701, 2);
  // Output 1: device 7 output 3, pulse of 5 s; output 2: device 8 output 1, stable.
  b.Fill(705, 8, '\x11').U32(705 + 8, 7).I32(705 + 12, 3).U8(705 + 16, 0).I32(705 + 17, 5);
  // Within an output of 41 bytes, the device is at 8, the output number at 12, the stable flag at
  // 16 and the duration at 17; the 20 bytes from 21 on hold a pattern.
  b.Fill(705 + 21, 20, '\x12');
  b.U32(746 + 8, 8).I32(746 + 12, 1).U8(746 + 16, 1);
  b.Fill(6117, 5000, static_cast<char>(0x40 + id));
  return b;
}

TEST_F(TelecommandeTest, RulesLoadSortedByLabelAndSaveUnchanged) {
  const std::string s = TelecommandeOctets(1, "soir").str();
  const std::string m = TelecommandeOctets(2, "Matin").str();
  Ecrit("telecommandes_v1.dat", s + m);
  ASSERT_TRUE(ChargeParametresTelecommandes());
  ASSERT_EQ(TableTelecommandes.NbTelecommandes, 2);
  EXPECT_EQ(IndexTelecommande(2), 0);
  EXPECT_EQ(IndexTelecommande(1), 1);
  EXPECT_EQ(MaxIdTelecommandes(), 2);
  const TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[0];
  EXPECT_EQ(t.Planning[0][32], 1);
  EXPECT_EQ(t.Planning[6][95], 1);
  EXPECT_EQ(t.Planning[0][33], 0);
  EXPECT_EQ(Val(t.NbSorties), 2);
  EXPECT_EQ(Val(t.Sorties[0].IdPeripherique), 7u);
  EXPECT_EQ(Val(t.Sorties[0].NumeroSortie), 3);
  EXPECT_EQ(t.Sorties[0].Stable, 0);
  EXPECT_EQ(Val(t.Sorties[0].DureeImpulsion), 5);
  EXPECT_EQ(t.Sorties[1].Stable, 1);
  // The load has reordered the rules, yet sorting alone does not mark the configuration as
  // changed; the save then writes them in the new order.
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_TRUE(SauveParametresTelecommandes());
  EXPECT_EQ(Lit("telecommandes_v1.dat"), m + s);
  AttendAucunRapport();
}

TEST_F(TelecommandeTest, NewRuleSetsItsIdAndLabelOnly) {
  EXPECT_EQ(InitNouvelleTelecommande(0), 1);
  TableTelecommandes.NbTelecommandes = 1;
  EXPECT_EQ(InitNouvelleTelecommande(1), 2);
  TableTelecommandes.NbTelecommandes = 2;
  plat::text::CopyField(TableTelecommandes.ParamTelecommandes[0].Libelle, "SORTIES PROG. 3");
  // The new id is the highest one plus one, here 8 + 1 = 9, while the label takes the first free
  // number: 3 and 2 are in use, so 1.
  TableTelecommandes.ParamTelecommandes[1].IdTelecommande = 8;
  EXPECT_EQ(InitNouvelleTelecommande(2), 9);
  Bytes attendu(kTailleTelecommande);
  attendu.U32(4, 9).Text(8, "SORTIES PROG. 1");
  EXPECT_EQ(Octets(TableTelecommandes.ParamTelecommandes[2]), attendu.str());
  EXPECT_EQ(GetText(Octets(TableTelecommandes.ParamTelecommandes[1]), 8), "SORTIES PROG. 2");
  EXPECT_EQ(InitNouvelleTelecommande(100), 0);
}

TEST_F(TelecommandeTest, OutputListRefusesDuplicatesAndTheHundredThirtyThird) {
  TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[0];
  EXPECT_EQ(AjouteSortieTelecommande(t, 7, 3, true, 30).Resultat, TAjoutSortie::Ajoutee);
  // Device and output number alone make a duplicate; the different stable flag and duration do not
  // matter.
  EXPECT_EQ(AjouteSortieTelecommande(t, 7, 3, false, 5).Resultat, TAjoutSortie::Doublon);
  EXPECT_EQ(AjouteSortieTelecommande(t, 7, 4, false, 5).Resultat, TAjoutSortie::Ajoutee);
  EXPECT_EQ(AjouteSortieTelecommande(t, 8, 3, false, 1).Resultat, TAjoutSortie::Ajoutee);
  EXPECT_EQ(AjouteSortieTelecommande(t, 9, 3, false, 900).Resultat, TAjoutSortie::Ajoutee);
  EXPECT_EQ(Val(t.NbSorties), 4);
  Bytes attendu(41 * 4);
  attendu.U32(8, 7).I32(12, 3).U8(16, 1).I32(17, 0);  // stable: no duration
  attendu.U32(41 + 8, 7).I32(41 + 12, 4).I32(41 + 17, 5);
  // A pulse is kept between 2 and 250: the 1 passed for device 8 is stored as 2, and the 900 for
  // device 9 as 250.
  attendu.U32(82 + 8, 8).I32(82 + 12, 3).I32(82 + 17, 2);
  attendu.U32(123 + 8, 9).I32(123 + 12, 3).I32(123 + 17, 250);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Sorties), 41 * 4), attendu.str());

  // Outputs 4 to 130 add 127 entries to the 4 present, which leaves one free place of the 132.
  for (int n = 4; n < 131; ++n) {
    ASSERT_EQ(AjouteSortieTelecommande(t, 20, n, true, 0).Resultat, TAjoutSortie::Ajoutee);
  }
  EXPECT_EQ(Val(t.NbSorties), 131);
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 1, true, 0).Resultat, TAjoutSortie::Ajoutee);
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 2, true, 0).Resultat, TAjoutSortie::ListePleine);
  EXPECT_EQ(Val(t.NbSorties), 132);
  EXPECT_EQ(GetText(Octets(t), 6117), "");  // nothing written past the list
  t.NbSorties = 5000;                       // an out-of-range stored count
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 2, true, 0).Resultat, TAjoutSortie::ListePleine);
  // A negative count is taken as an empty list, so the output lands in the first place and the
  // count becomes 1.
  t.NbSorties = -2;
  EXPECT_EQ(AjouteSortieTelecommande(t, 21, 2, true, 0).Resultat, TAjoutSortie::Ajoutee);
  EXPECT_EQ(Val(t.NbSorties), 1);
}

TEST_F(TelecommandeTest, RefusalsCarryTheirTextsAndCaptions) {
  TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[0];
  // ControleAjoutSortie takes the list alone, so it can tell whether there is room but not whether
  // an output is a duplicate.
  auto v = ControleAjoutSortie(t);
  EXPECT_EQ(v.Resultat, TAjoutSortie::Ajoutee);
  EXPECT_EQ(v.Texte, "");
  AjouteSortieTelecommande(t, 7, 3, true, 0);
  v = AjouteSortieTelecommande(t, 7, 3, true, 0);
  EXPECT_EQ(v.Resultat, TAjoutSortie::Doublon);
  EXPECT_EQ(v.Texte, "Cette sortie existe d\xE9j\xE0 dans la liste");
  EXPECT_EQ(v.Titre, "doublon");
  t.NbSorties = 132;
  for (const auto& plein : {ControleAjoutSortie(t), AjouteSortieTelecommande(t, 9, 9, true, 0)}) {
    EXPECT_EQ(plein.Resultat, TAjoutSortie::ListePleine);
    EXPECT_EQ(plein.Texte, "Nombre maximum d'\xE9l\xE9ments atteint");
    EXPECT_EQ(plein.Titre, "Limite");
  }
  t.NbSorties = 131;
  EXPECT_EQ(ControleAjoutSortie(t).Resultat, TAjoutSortie::Ajoutee);
}

TEST_F(TelecommandeTest, ChangingAndRemovingListedOutputs) {
  TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[0];
  AjouteSortieTelecommande(t, 7, 3, true, 0);
  AjouteSortieTelecommande(t, 7, 4, false, 10);
  AjouteSortieTelecommande(t, 8, 1, true, 0);
  // Its own values again are accepted; another listed output's are refused.
  EXPECT_EQ(ModifieSortieTelecommande(t, 1, 7, 4, true, 99).Resultat, TAjoutSortie::Ajoutee);
  // Entry 2 already holds device 8 output 1. The refusal changes nothing: entry 1 is still device
  // 7 output 4 in the bytes compared below.
  const auto v = ModifieSortieTelecommande(t, 1, 8, 1, true, 0);
  EXPECT_EQ(v.Resultat, TAjoutSortie::Doublon);
  EXPECT_EQ(v.Titre, "doublon");
  EXPECT_EQ(ModifieSortieTelecommande(t, 3, 9, 9, true, 0).Resultat, TAjoutSortie::Absente);
  EXPECT_EQ(ModifieSortieTelecommande(t, 2, 8, 2, false, 1).Resultat, TAjoutSortie::Ajoutee);
  Bytes attendu(41 * 3);
  attendu.U32(8, 7).I32(12, 3).U8(16, 1);
  attendu.U32(41 + 8, 7).I32(41 + 12, 4).U8(41 + 16, 1);  // stable now: duration 0
  attendu.U32(82 + 8, 8).I32(82 + 12, 2).I32(82 + 17, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Sorties), 41 * 3), attendu.str());

  EXPECT_TRUE(RetireSortieTelecommande(t, 0));
  EXPECT_EQ(Val(t.NbSorties), 2);
  // The third entry stays zero here: a removal moves the later entries down and clears the place
  // left at the end.
  Bytes reste(41 * 3);
  reste.U32(8, 7).I32(12, 4).U8(16, 1).U32(41 + 8, 8).I32(41 + 12, 2).I32(41 + 17, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Sorties), 41 * 3), reste.str());
  EXPECT_FALSE(RetireSortieTelecommande(t, 2));
  EXPECT_FALSE(RetireSortieTelecommande(t, -1));
}

// The bytes after the output list (6,117 to 11,116) are no field of this system: whatever a
// file holds there comes back unchanged through a load, the page's edits, a sort and a save.
TEST_F(TelecommandeTest, UndescribedTailSurvivesLoadEditsAndSave) {
  Bytes a = TelecommandeOctets(1, "b");
  Bytes b = TelecommandeOctets(2, "A");
  // The patterns have periods of 256 and 251 bytes, so a tail shifted by a few bytes or swapped
  // with the other rule's would not compare equal.
  for (int k = 0; k < 5000; ++k) {
    a.U8(6117 + k, static_cast<std::uint8_t>(k * 7 + 1));
    b.U8(6117 + k, static_cast<std::uint8_t>(255 - k % 251));
  }
  Ecrit("telecommandes_v1.dat", a.str() + b.str());
  ASSERT_TRUE(ChargeParametresTelecommandes());
  ASSERT_EQ(IndexTelecommande(2), 0);
  TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[1];
  ASSERT_EQ(AjouteSortieTelecommande(t, 9, 2, true, 0).Resultat, TAjoutSortie::Ajoutee);
  ASSERT_TRUE(RetireSortieTelecommande(t, 0));
  t.Planning[3][40] = 1;
  ASSERT_TRUE(SauveParametresTelecommandes());
  const std::string fichier = Lit("telecommandes_v1.dat");
  ASSERT_EQ(fichier.size(), 2 * kTailleTelecommande);
  EXPECT_EQ(fichier.substr(6117, 5000), b.str().substr(6117));
  EXPECT_EQ(fichier.substr(kTailleTelecommande + 6117), a.str().substr(6117));
  // The described part of the edited rule, byte for byte.
  Bytes edite = a;
  edite.U8(29 + 3 * 96 + 40, 1).I32(701, 2);
  // The copy of a still has output 1's patterns here, while the entry moved down and the new one
  // have zeros in those bytes, so both places are cleared first.
  edite.Fill(705, 41, '\0').U32(705 + 8, 8).I32(705 + 12, 1).U8(705 + 16, 1);
  edite.Fill(746, 41, '\0').U32(746 + 8, 9).I32(746 + 12, 2).U8(746 + 16, 1);
  EXPECT_EQ(fichier.substr(kTailleTelecommande), edite.str());
  AttendAucunRapport();
}

}  // namespace
}  // namespace records_test
