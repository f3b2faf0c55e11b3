// The map record: layout of the icon lists, load, sort by name, save, new maps.
#include <cstring>
#include <functional>

#include "suite/records/map.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;

using PlanTest = RecordsTest;

// A map as a file holds it: one entry of every icon kind plus patterns in every area no
// program reads. The counts are stored as written, whatever their value.
Bytes PlanOctets(std::uint32_t id, const std::string& nom) {
  // The image name starts at 35 and its 256 bytes end at 291, where the camera count begins. Each
  // icon list below is a 4-byte count followed by a fixed number of places, used or not.
  Bytes b(5871);
  b.U32(0, id).Text(4, nom).Fill(25, 10, '\x11').Text(35, "etage1.bmp");
  // Camera icons: two entries.
  b.I32(291, 2);
  // Camera icons take 36 bytes each: position, camera id, a 4-byte value at 307 and a 20-byte
  // image name. The second entry starts at 295 + 36 = 331, and 16 places end at 871.
  b.I32(295, 10).I32(299, 20).U32(303, 7).U32(307, 1).Text(311, "cam_rouge.bmp");
  b.I32(331, 55).I32(335, 65).U32(339, 9).U32(343, 1);
  // Command icon.
  b.I32(871, 1);
  // A command icon takes 41 bytes because its flag at 891 is one byte, which leaves the duration
  // at 892. The 16 places end at 875 + 16 * 41 = 1531.
  b.I32(875, 30).I32(879, 40).U32(883, 4).I32(887, 3).U8(891, 1).I32(892, 12);
  b.Fill(896, 20, '\x22');
  // State icon.
  b.I32(1531, 1);
  // State icons take 36 bytes, so their 16 places end at 2111, where the button count follows.
  b.I32(1535, 5).I32(1539, 95).U32(1543, 4).I32(1547, 8).Fill(1551, 20, '\x33');
  // Navigation buttons: the last of the 50 places.
  b.I32(2111, 50);
  // Buttons take 53 bytes, which puts index 49 at 4712 and the end of the list at 4765.
  const std::size_t bouton = 2115 + 49 * 53;
  b.I32(bouton, 70).I32(bouton + 4, 80).U32(bouton + 8, 7).U8(bouton + 12, 2);
  b.U8(bouton + 13, 16).Text(bouton + 14, "preset.bmp").Fill(bouton + 35, 18, '\x44');
  b.Fill(4765, 1106, '\x55');
  return b;
}

TEST_F(PlanTest, FieldsSitAtTheirFileOffsets) {
  Ecrit("plans_v1.dat", PlanOctets(3, "ETAGE").str());
  ASSERT_TRUE(ChargeParametresPlans());
  ASSERT_EQ(TablePlans.NbPlans, 1);
  const TParamPlan& p = TablePlans.ParamPlans[0];
  EXPECT_EQ(Val(p.IdPlan), 3u);
  EXPECT_STREQ(p.Libelle, "ETAGE");
  EXPECT_STREQ(p.CheminImage, "etage1.bmp");
  EXPECT_EQ(Val(p.NbCameras), 2);
  EXPECT_EQ(Val(p.Cameras[0].X), 10);
  EXPECT_EQ(Val(p.Cameras[0].Y), 20);
  EXPECT_EQ(Val(p.Cameras[0].IdCamera), 7u);
  // This and TypeIcone are both read from the four bytes at 307: the two names share one place, so
  // writing one changes the other.
  EXPECT_EQ(Val(p.Cameras[0].IdEnregistreur), 1u);
  EXPECT_EQ(Val(p.Cameras[0].TypeIcone), 1);
  EXPECT_STREQ(p.Cameras[0].Image, "cam_rouge.bmp");
  EXPECT_EQ(Val(p.Cameras[1].IdCamera), 9u);
  EXPECT_EQ(Val(p.NbCommandes), 1);
  EXPECT_EQ(Val(p.Commandes[0].IdPeripherique), 4u);
  EXPECT_EQ(Val(p.Commandes[0].NumSortie), 3);
  EXPECT_EQ(Val(p.Commandes[0].Stable), 1);
  EXPECT_EQ(Val(p.Commandes[0].Duree), 12);
  EXPECT_EQ(Val(p.Etats[0].Y), 95);
  EXPECT_EQ(Val(p.Etats[0].NumEntree), 8);
  // The count is 50 although the first 49 places are empty; the load does not compare the two.
  EXPECT_EQ(Val(p.NbBoutons), 50);
  EXPECT_EQ(Val(p.Boutons[49].X), 70);
  EXPECT_EQ(Val(p.Boutons[49].IdObjet), 7u);
  EXPECT_EQ(Val(p.Boutons[49].TypeAction), 2);
  EXPECT_EQ(Val(p.Boutons[49].Preset), 16);
  EXPECT_STREQ(p.Boutons[49].Image, "preset.bmp");
  EXPECT_FALSE(ConfigModifiee);  // the load-time check changes nothing
  AttendAucunRapport();
}

TEST_F(PlanTest, TableLoadsSortedByNameAndSavesUnchanged) {
  Bytes horsLimites = PlanOctets(2, "Accueil");
  horsLimites.I32(291, 40).I32(2111, -1);  // counts out of range are kept as stored
  const std::string a = PlanOctets(5, "zone b").str(), b = horsLimites.str(),
                    c = PlanOctets(9, "atelier").str();
  // In the file the order is zone b, Accueil, atelier; the load must turn it into Accueil,
  // atelier, zone b.
  Ecrit("plans_v1.dat", a + b + c);
  ASSERT_TRUE(ChargeParametresPlans());
  ASSERT_EQ(TablePlans.NbPlans, 3);
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_EQ(IndexPlan(2), 0);  // id at offset 0
  EXPECT_EQ(IndexPlan(9), 1);
  EXPECT_EQ(IndexPlan(5), 2);
  EXPECT_EQ(IndexPlan(0), -1);
  EXPECT_EQ(MaxIdPlans(), 9);
  ASSERT_TRUE(SauveParametresPlans());
  // The map with the counts 40 and -1 comes back byte for byte, so saving does not correct them
  // either.
  EXPECT_EQ(Lit("plans_v1.dat"), b + c + a);
  AttendAucunRapport();
}

TEST_F(PlanTest, PartialRecordIsAReadError) {
  // The second map has 3000 of its 5871 bytes, so the load fails but keeps the first map.
  Ecrit("plans_v1.dat", PlanOctets(1, "A").str() + PlanOctets(2, "B").str().substr(0, 3000));
  EXPECT_FALSE(ChargeParametresPlans());
  EXPECT_EQ(TablePlans.NbPlans, 1);
  AttendRapports({{"erreur : ChargeParametresPlans", "Initialisation"},
                  {"erreur: read, ChargeParametresPlans", "Initialisation"}});
}

class NouveauPlanTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::memset(TablePlans.ParamPlans, 0, sizeof TablePlans.ParamPlans);
    TablePlans.NbPlans = 0;
  }
  // Adds a map directly at the end of the table and counts it, without sorting and without
  // checking the name or the id.
  void Ajoute(std::uint32_t id, const char* nom) {
    TablePlans.ParamPlans[TablePlans.NbPlans].IdPlan = id;
    plat::text::CopyField(TablePlans.ParamPlans[TablePlans.NbPlans].Libelle, nom);
    ++TablePlans.NbPlans;
  }
};

TEST_F(NouveauPlanTest, NewMapIsZeroedWithTheNextIdAndTheFirstFreeName) {
  Ajoute(4, "PLAN 1");
  Ajoute(2, "PLAN 3");
  std::memset(&TablePlans.ParamPlans[2], 0xA5,
              sizeof(TParamPlan));  // left behind in the free place
  // The largest id is 4, so the new map gets 5. "PLAN 1" and "PLAN 3" are taken, which leaves
  // "PLAN 2" as the first free name.
  EXPECT_EQ(InitNouveauPlan(2), 5);
  // Comparing the full 5871 bytes proves that the 0xA5 filler is gone from every field, including
  // the unread areas.
  EXPECT_EQ(Octets(TablePlans.ParamPlans[2]), Bytes(5871).U32(0, 5).Text(4, "PLAN 2").str());
  EXPECT_EQ(TablePlans.NbPlans, 2);  // the caller counts it
}

TEST_F(NouveauPlanTest, NameSearch) {
  struct Cas {
    std::vector<const char*> noms;
    const char* attendu;
  };
  // The names are compared as whole texts, not by their number: "PLAN 01" and "PLAN 1 " with a
  // trailing space do not occupy "PLAN 1".
  const Cas cas[] = {
      {{}, "PLAN 1"},
      {{"PLAN 1", "PLAN 2", "PLAN 4"}, "PLAN 3"},
      {{"plan 1"}, "PLAN 2"},  // the page refuses names equal without regard to case
      {{"PLAN 01", "PLAN 1 "}, "PLAN 1"},
  };
  for (const Cas& c : cas) {
    std::memset(TablePlans.ParamPlans, 0, sizeof TablePlans.ParamPlans);
    TablePlans.NbPlans = 0;
    // The ids run 1, 2, 3 with the count, so the next id is the count plus 1.
    for (const char* nom : c.noms) Ajoute(static_cast<std::uint32_t>(TablePlans.NbPlans + 1), nom);
    EXPECT_EQ(InitNouveauPlan(TablePlans.NbPlans), TablePlans.NbPlans + 1);
    EXPECT_EQ(GetText(Octets(TablePlans.ParamPlans[TablePlans.NbPlans]), 4), c.attendu);
  }
  // Indexes outside the table give 0, which is not a valid new id here since numbering starts at
  // 1.
  EXPECT_EQ(InitNouveauPlan(-1), 0);
  EXPECT_EQ(InitNouveauPlan(kNbMaxPlans), 0);
}

// The map page's icon rules on a working copy.
TEST(PlanIcones, NewIconsArePlacedInTheMiddleWithTheirLimitedTexts) {
  // The icon functions work on the record they are given and not on the table, so an empty local
  // map is enough.
  TParamPlan p{};
  EXPECT_TRUE(AjouteIconeCamera(p, 7, std::string(25, 'c')).Resultat);
  EXPECT_TRUE(AjouteIconeCommande(p, 4, 3, true, 12).Resultat);
  EXPECT_TRUE(AjouteIconeEtat(p, 4, 8).Resultat);
  const TVerdictSaisie v = AjouteBoutonPlan(p, 9, 2, 16, std::string(25, 'b'));
  EXPECT_TRUE(v.Resultat);
  EXPECT_EQ(v.Texte, "");
  Bytes attendu(5871);
  // A new icon starts at 50, 50, and its recorder is set to 1. The 25-character image name is cut
  // to 19 for a camera but to 20 for a button, whose field is one byte longer.
  attendu.I32(291, 1).I32(295, 50).I32(299, 50).U32(303, 7).U32(307, 1).Text(311,
                                                                             std::string(19, 'c'));
  attendu.I32(871, 1).I32(875, 50).I32(879, 50).U32(883, 4).I32(887, 3).U8(891, 1).I32(892, 12);
  attendu.I32(1531, 1).I32(1535, 50).I32(1539, 50).U32(1543, 4).I32(1547, 8);
  attendu.I32(2111, 1).I32(2115, 50).I32(2119, 50).U32(2123, 9).U8(2127, 2).U8(2128, 16);
  attendu.Text(2129, std::string(20, 'b'));
  EXPECT_EQ(Octets(p), attendu.str());

  // A dragged icon stores its new position.
  EXPECT_TRUE(PlaceIcone(p, TGenreIcone::Etat, 0, 100, 0));
  // The I32 calls change attendu itself, so the comparison after the refused move below also
  // expects the new position.
  EXPECT_EQ(Octets(p), attendu.I32(1535, 100).I32(1539, 0).str());
  // The map has one state icon at index 0; index 1 is a free place and cannot be moved.
  EXPECT_FALSE(PlaceIcone(p, TGenreIcone::Etat, 1, 5, 5));
  EXPECT_EQ(Octets(p), attendu.str());
}

TEST(PlanIcones, FullListsRefuseWithMaximumAtteint) {
  // Pairs each kind of icon with its limit and a call that adds one, so the same loop can test the
  // four lists.
  struct Genre {
    TGenreIcone genre;
    int capacite;
    std::function<TVerdictSaisie(TParamPlan&)> ajoute;
  };
  const Genre genres[] = {
      {TGenreIcone::Camera, 16, [](TParamPlan& p) { return AjouteIconeCamera(p, 1, "c.bmp"); }},
      {TGenreIcone::Commande, 16,
       [](TParamPlan& p) { return AjouteIconeCommande(p, 1, 1, false, 2); }},
      {TGenreIcone::Etat, 16, [](TParamPlan& p) { return AjouteIconeEtat(p, 1, 1); }},
      {TGenreIcone::Bouton, 50,
       [](TParamPlan& p) { return AjouteBoutonPlan(p, 1, 1, 0, "b.bmp"); }},
  };
  TParamPlan p{};
  // The map is not reset between kinds, so each list is filled while the ones before it are
  // already full.
  for (const Genre& g : genres) {
    EXPECT_EQ(NbMaxIcones(g.genre), g.capacite);
    for (int n = 0; n < g.capacite; ++n) {
      EXPECT_TRUE(ControleAjoutIcone(p, g.genre).Resultat);
      ASSERT_TRUE(g.ajoute(p).Resultat) << n;
    }
    EXPECT_EQ(NbIcones(p, g.genre), g.capacite);
    // Taken with the list full, to show below that a refused addition changes neither the count
    // nor an entry.
    const std::string avant = Octets(p);
    // The check made beforehand and the addition itself must refuse with the same verdict.
    for (const TVerdictSaisie& v : {ControleAjoutIcone(p, g.genre), g.ajoute(p)}) {
      EXPECT_FALSE(v.Resultat);
      EXPECT_EQ(v.Texte, "maximum atteint");
      EXPECT_EQ(v.Titre, "");  // the page's caption, from its language file
    }
    EXPECT_EQ(Octets(p), avant);
  }
  // Each list has its own limit: 16 commands leave room for buttons, and the other way.
  TParamPlan q{};
  // Fills the command list to its limit and leaves the buttons one short of theirs.
  for (int n = 0; n < 16; ++n) AjouteIconeCommande(q, 1, n + 1, true, 0);
  for (int n = 0; n < 49; ++n) AjouteBoutonPlan(q, 1, 1, 0, "");
  EXPECT_TRUE(AjouteBoutonPlan(q, 1, 1, 0, "").Resultat);   // the 50th
  EXPECT_FALSE(AjouteBoutonPlan(q, 1, 1, 0, "").Resultat);  // the 51st
  EXPECT_TRUE(AjouteIconeCamera(q, 1, "").Resultat);
  // A count stored out of range is taken within the list.
  TParamPlan r{};
  // A count of 40 is treated as the limit of 16, so the list is full and nothing is written
  // outside it.
  r.NbCameras = 40;
  EXPECT_EQ(ControleAjoutIcone(r, TGenreIcone::Camera).Texte, "maximum atteint");
  // A count of -3 is treated as 0, so the new icon goes to the first place and the count becomes
  // 1.
  r.NbEtats = -3;
  EXPECT_TRUE(AjouteIconeEtat(r, 2, 2).Resultat);
  EXPECT_EQ(Val(r.NbEtats), 1);
}

TEST(PlanIcones, RemovingAnEntryKeepsTheListPacked) {
  Bytes b = PlanOctets(3, "ETAGE");
  // The third camera entry starts at 295 + 2 * 36 = 367.
  b.I32(291, 3).I32(367, 77).U32(375, 11).U32(379, 1).Text(383, "trois.bmp");  // third camera
  TParamPlan p;
  std::memcpy(&p, b.str().data(), sizeof p);
  // Removes the middle of three entries, so the one behind it has to move down.
  EXPECT_TRUE(RetireIcone(p, TGenreIcone::Camera, 1));
  Bytes attendu = b;
  // Zeroes the 72 bytes of the second and third entries; the third is then written 36 bytes lower,
  // from 367 to 331. The place it left must stay zero.
  attendu.I32(291, 2).Fill(331, 72, '\0');
  attendu.I32(331, 77).U32(339, 11).U32(343, 1).Text(347, "trois.bmp");
  EXPECT_EQ(Octets(p), attendu.str());

  // The last of the 50 buttons, and a place that is not a used entry.
  EXPECT_TRUE(RetireIcone(p, TGenreIcone::Bouton, 49));
  // The last button has nothing behind it to move, so its 53 bytes are cleared and the count drops
  // to 49.
  attendu.I32(2111, 49).Fill(2115 + 49 * 53, 53, '\0');
  EXPECT_EQ(Octets(p), attendu.str());
  // The same index is now outside the count of 49, so a second removal is refused.
  EXPECT_FALSE(RetireIcone(p, TGenreIcone::Bouton, 49));
  EXPECT_FALSE(RetireIcone(p, TGenreIcone::Commande, 1));
  EXPECT_FALSE(RetireIcone(p, TGenreIcone::Etat, -1));
  EXPECT_TRUE(RetireIcone(p, TGenreIcone::Commande, 0));
  // The single command leaves a count of 0 and 41 zeroed bytes.
  attendu.I32(871, 0).Fill(875, 41, '\0');
  EXPECT_EQ(Octets(p), attendu.str());
}

TEST_F(NouveauPlanTest, StoringTheWorkingCopyCutsItsTextsAndSortsTheTable) {
  Ajoute(1, "B");
  Ajoute(2, "C");
  // The working copy starts as map "C" with id 2; changes to it do not reach the table until
  // StockePlan.
  TParamPlan copie = TablePlans.ParamPlans[1];
  AjouteIconeCamera(copie, 5, "cam.bmp");
  // The new name starts with "A" and sorts before "B", so the map moves from index 1 to 0. The
  // return value is that new position, which the caller needs to find the map again.
  EXPECT_EQ(StockePlan(1, copie, "A" + std::string(30, 'x'), std::string(300, 'p')), 0);
  // The 31 characters are cut to 20, and the 300 of the image name to 255.
  EXPECT_EQ(std::string(TablePlans.ParamPlans[0].Libelle), "A" + std::string(19, 'x'));
  EXPECT_EQ(std::string(TablePlans.ParamPlans[0].CheminImage), std::string(255, 'p'));
  EXPECT_EQ(Val(TablePlans.ParamPlans[0].IdPlan), 2u);
  EXPECT_EQ(Val(TablePlans.ParamPlans[0].NbCameras), 1);
  // The copy was given no texts directly, yet it equals the stored map: StockePlan writes the cut
  // texts into the caller's copy as well.
  EXPECT_EQ(Octets(TablePlans.ParamPlans[0]), Octets(copie));
  EXPECT_STREQ(TablePlans.ParamPlans[1].Libelle, "B");
  // The table holds two maps, so index 2 is refused with -1.
  EXPECT_EQ(StockePlan(2, copie, "x", ""), -1);
}

}  // namespace
}  // namespace records_test
